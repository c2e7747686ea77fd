// mutex.h: the wrapper of every lock of the process, and the process flag
// single_threaded that turns every lock and unlock into nothing until the
// worker threads start (so static initialisers and start-up may use locked
// code freely). Misuse (a nested lock, an unlock too many, destroying a held
// lock) is reported as "ALERT: ..." in the open log file.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdio>

namespace kovo {

// True from program load until start_threads clears it, just before the
// first worker thread is created; never set again. Relaxed reads suffice:
// thread creation orders the one write before every other thread's reads.
extern std::atomic<bool> single_threaded;

// Clears single_threaded; called by start_threads on the main thread while
// it holds no lock.
void clear_single_threaded();

class mutex {
public:
    int held;              // nesting depth of the holder; 0 when free
    pthread_mutex_t m;     // recursive
    const char* name;      // null in every instance

    constexpr mutex() : held(0), m(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP), name(nullptr) {}
    ~mutex();
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    void lock();
    void unlock();
    // Documents that the caller must hold the lock; checks nothing.
    static void assert_held(const mutex&, const char*) {}
    static void alert(const mutex& m, const char* message);
};

// The process's open log file, or null. The log writer opens and closes it
// only while it holds log_file_guard, which alerts take as well, so an alert
// never writes into a file that is being closed. The guard is innermost.
extern FILE* log_file;
void log_file_guard_lock();
void log_file_guard_unlock();

}  // namespace kovo
