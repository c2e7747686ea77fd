// start_threads.h: the worker threads of the process and the end of the
// single-threaded phase. start_threads runs once, on the main thread at the
// start of the main loop, while it holds no lock; the thread bodies run on
// their own threads.
#pragma once

#include "str.h"

namespace kovo {

// Logs "Starting threads", clears single_threaded (every mutex locks for
// real from here on) and creates, in this order, the media thread, the SIP
// thread, the SIP timer thread, the application timer thread, the e-mail
// thread, the HTTP client thread, the housekeeping thread, the log writer
// thread and the audio file thread. Each is named (as shown by ps -L and
// /proc/<pid>/task/<tid>/comm) and detached; a thread that cannot be
// created is logged and its service does not run.
void start_threads();

// Ends the single-threaded phase without creating the worker threads: for
// tests and benchmarks that start threads of their own.
void leave_single_threaded_phase();

// The media thread's set-up: real-time round-robin scheduling at the
// lowest priority ("Set scheduling priority to %d", or "Could not set
// scheduling priority"), then set_media_affinity. Called by the media
// thread on itself before its loop.
void set_media_scheduling();

// Binds the calling thread to the CPUs of setting affinity_mask (a number;
// anything else means CPU 0 only) and logs "Set process affinity to %d" or
// "Set process affinity to %d failed" with the mask.
void set_media_affinity();

// The mask set_media_affinity applies for a setting text: the value when
// the text is a number, else 1.
unsigned parse_affinity_mask(const str& text);

}  // namespace kovo
