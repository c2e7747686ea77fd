// app_timers.h: the control half's timer thread and the two callbacks of the
// main loop that run on it: the drain of the control messages from the SIP
// half (vantrel_soap) and the quarter-minute keep-alive timer. Every
// callback on http_thread_queue runs on the application timer thread with
// pbx_mutex held, one at a time.
#pragma once

#include "clock.h"
#include "timer.h"

namespace kovo {

// The keep-alive timer; armed once by the main loop (10 s after it starts),
// then by keep_alive_timer itself at every quarter minute of the wall clock.
extern timeout& keep_alive_timeout;

// Body of the application timer thread: runs http_thread_queue, holding
// pbx_mutex except while it waits. Never returns.
void run_http_timers();

// Handles every control message queued in ctrl_queue, oldest first, with
// ctrl_queue_mutex released while each is handled; messages queued
// meanwhile are handled in the same run. pbx_mutex held.
void vantrel_soap();

// Service flags, usage recording (at most every 240 s), due wake-up calls
// and CO line seize time-outs; then re-arms itself for the next quarter
// minute (the seconds evaluate_service_flags returns). pbx_mutex held.
void keep_alive_timer();

// When the usage was last recorded; 0 = not yet. Guarded by pbx_mutex.
extern timestamp last_usage_recording;

}  // namespace kovo
