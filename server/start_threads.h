// start_threads.h: the end of the single-threaded phase of start-up. The
// worker threads themselves come with the main loop.
#pragma once

namespace kovo {

void start_threads();

// Ends the single-threaded phase without creating the worker threads: for
// tests and benchmarks that start threads of their own.
void leave_single_threaded_phase();

}  // namespace kovo
