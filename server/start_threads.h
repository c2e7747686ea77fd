// start_threads.h: the start of the worker threads. For now it only ends the
// single-threaded phase (every mutex becomes real); the worker threads come
// with the main loop.
#pragma once

namespace kovo {

void start_threads();

}  // namespace kovo
