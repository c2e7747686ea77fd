// start_threads.cpp: ends the single-threaded phase of start-up. Runs once,
// on the main thread, while it holds no lock.
#include "start_threads.h"

#include "mutex.h"

namespace kovo {

void start_threads() { clear_single_threaded(); }

void leave_single_threaded_phase() { clear_single_threaded(); }

}  // namespace kovo
