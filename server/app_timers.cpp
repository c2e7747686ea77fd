// app_timers.cpp: the application timer thread, the control drain and the
// keep-alive timer (see app_timers.h). Application timer thread, pbx_mutex
// held in every callback.
#include "app_timers.h"

#include "control_stand_ins.h"
#include "log.h"
#include "pbx_stand_ins.h"
#include "process.h"
#include "schema.h"
#include "service_stand_ins.h"

namespace kovo {

timeout& keep_alive_timeout = *new timeout;   // never destroyed: the timer thread outlives main
timestamp last_usage_recording;

namespace {

// Usage is recorded on the first run and then on the first run after more
// than this many seconds.
constexpr int usage_recording_period_s = 240;

}  // namespace

void run_http_timers() { run_queue_thread(http_thread_queue, pbx_mutex); }

void vantrel_soap()
{
    ctrl_queue_mutex.lock();
    while (!ctrl_queue.empty()) {
        str text = ctrl_queue.front();
        ctrl_queue.pop_front();
        ctrl_queue_mutex.unlock();
        handle_ctrl_soap(text);
        ctrl_queue_mutex.lock();
    }
    ctrl_queue_mutex.unlock();
}

void keep_alive_timer()
{
    mutex::assert_held(pbx_mutex, "keep_alive_timer");
    int seconds = evaluate_service_flags();

    timestamp now = timestamp::now();
    if (last_usage_recording.is_zero() ||
        timestamp::seconds_diff(now, last_usage_recording) > usage_recording_period_s) {
        record_trunk_usage(str::null, now, cobjs.size(), legs.size());
        record_system_usage(now, registrations.size(), registrations.count(registrations_event, str::null));
        last_usage_recording = now;
    }

    run_due_wakeup_calls();
    for (int row = colines.first_row(); row != 0; row = colines.next_row(row))
        if (!colines.get(row, colines_user).is_empty()) check_coline_seize_timeout(row);

    keep_alive_timeout.start(http_thread_queue, rtimestamp::from_seconds(seconds), callback(keep_alive_timer));
}

}  // namespace kovo
