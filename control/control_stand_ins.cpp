// control_stand_ins.cpp: the control message queue and the dispatcher
// stand-in (see control_stand_ins.h).
#include "control_stand_ins.h"

#include <atomic>

#include "log.h"
#include "timer.h"

namespace kovo {

mutex& ctrl_queue_mutex = *new mutex;              // never destroyed: threads use it until the process ends
std::list<str>& ctrl_queue = *new std::list<str>;

namespace {

std::atomic<void (*)()> ctrl_drain{nullptr};
// One run of the drain is pending at most: arming it again while it waits
// keeps one run, which finds every message queued until it starts.
timeout& ctrl_drain_timeout = *new timeout;

}  // namespace

void set_ctrl_drain(void (*drain)()) { ctrl_drain.store(drain, std::memory_order_relaxed); }

void queue_ctrl_soap(const str& text)
{
    ctrl_queue_mutex.lock();
    ctrl_queue.push_back(text);
    ctrl_queue_mutex.unlock();
    void (*drain)() = ctrl_drain.load(std::memory_order_relaxed);
    if (drain) ctrl_drain_timeout.start(http_thread_queue, rtimestamp(), callback(drain));
}

void handle_ctrl_soap(const str& text)
{
    if (log_enabled(0, 5))
        log(0, 5, str::format("handle_ctrl_soap: not built yet, would dispatch %s", &text), str::null);
}

void send_ctrl_black_list_adr(const str& address_text, bool blocked, const str&)
{
    if (log_enabled(0, 5))
        log(0, 5,
            str::format("send_ctrl_black_list_adr: not built yet, would report %s as %S", &address_text,
                        blocked ? "blocked" : "unblocked"),
            str::null);
}

}  // namespace kovo
