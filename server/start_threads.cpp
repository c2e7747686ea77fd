// start_threads.cpp: the worker threads (see start_threads.h). start_threads
// on the main thread without a lock; each body on its own thread.
#include "start_threads.h"

#include <pthread.h>

#include "app_timers.h"
#include "command_line.h"
#include "host.h"
#include "log.h"
#include "log_writer.h"
#include "mail_stand_ins.h"
#include "media_stand_ins.h"
#include "mutex.h"
#include "net_stand_ins.h"
#include "process.h"
#include "service_stand_ins.h"
#include "settings.h"
#include "sip_threads.h"
#include "media_loop.h"

namespace kovo {

namespace {

void media_thread()
{
    aes_init_tables();
    set_media_scheduling();
    run_zedovu_rtp();
}

void sip_thread()
{
    // srv_run_mutex is held while the DNS ports open. Each family opens only when start-up marked
    // it usable in system_ipv4 or system_ipv6; for IPv6 that means a probe socket opened.
    srv_run_mutex.lock();
    if (system_ipv4) dns_port4.open(0, str('\0', 4), true);
    if (system_ipv6) dns_port6.open(0, str('\0', 16), true);
    srv_run_mutex.unlock();
    run_zedovu_sip();
}

struct worker_thread {
    const char* name;   // at most 15 characters (the kernel's limit)
    void (*body)();
};

// In the order of creation.
const worker_thread worker_threads[] = {
    {"media", media_thread},
    {"sip", sip_thread},
    {"sip timers", run_sip_timers},
    {"app timers", run_http_timers},
    {"email", run_email_client},
    {"web client", run_web_client},
    {"housekeeping", run_housekeeping},
    {"log writer", run_log_writer},
    {"audio files", audio_file_thread},
};

void* run_worker_thread(void* argument)
{
    // The argument points into the static worker_threads array, so it stays valid for the thread's
    // whole life. It is only read here, and the const_cast in start_threads only fits pthread's
    // void* parameter.
    static_cast<const worker_thread*>(argument)->body();
    return nullptr;
}

}  // namespace

void start_threads()
{
    if (log_enabled(0, 5)) log(0, 5, str("Starting threads"), str::null);
    // single_threaded is cleared before the first pthread_create. That way every mutex locks for
    // real before a second thread can run; otherwise the new threads would start while locks still
    // did nothing.
    clear_single_threaded();
    for (const worker_thread& worker : worker_threads) {
        pthread_t thread;
        int result = pthread_create(&thread, nullptr, run_worker_thread, const_cast<worker_thread*>(&worker));
        // A failed create is logged at level 0 and skipped. The later entries of worker_threads
        // are still started, so one missing service does not stop the others.
        if (result != 0) {
            if (log_enabled(0, 0))
                log(0, 0, str::format("Cannot create the %S thread (error %d)", worker.name, result), str::null);
            continue;
        }
        pthread_setname_np(thread, worker.name);
        // Detached threads release their own resources when their body returns, since no thread
        // ever joins them.
        pthread_detach(thread);
    }
}

void leave_single_threaded_phase() { clear_single_threaded(); }

void set_media_scheduling()
{
    int priority = 0;
    // A failed priority change is logged at level 0 but does not stop the affinity step that
    // follows.
    if (host_set_realtime_scheduling(priority)) {
        if (log_enabled(0, 5)) log(0, 5, str::format("Set scheduling priority to %d", priority), str::null);
    } else if (log_enabled(0, 0)) {
        log(0, 0, str("Could not set scheduling priority"), str::null);
    }
    set_media_affinity();
}

// Only a numeric text is taken as a mask: "3" gives 3 (CPUs 0 and 1), while "all" gives 1, CPU 0
// only.
unsigned parse_affinity_mask(const str& text) { return text.is_number() ? text.to_uint() : 1u; }

void set_media_affinity()
{
    unsigned mask = parse_affinity_mask(get_setting(setting_affinity_mask));
    if (host_set_cpu_affinity(mask)) {
        if (log_enabled(0, 5)) log(0, 5, str::format("Set process affinity to %d", mask), str::null);
    } else if (log_enabled(0, 2)) {
        log(0, 2, str::format("Set process affinity to %d failed", mask), str::null);
    }
}

}  // namespace kovo
