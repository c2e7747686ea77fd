// mutex.cpp: the lock wrapper, its alerts and the single_threaded flag.
#include "mutex.h"

namespace kovo {

std::atomic<bool> single_threaded{true};
FILE* log_file = nullptr;

namespace {
pthread_mutex_t log_file_guard = PTHREAD_MUTEX_INITIALIZER;
}

void clear_single_threaded() { single_threaded.store(false, std::memory_order_relaxed); }

void log_file_guard_lock() { pthread_mutex_lock(&log_file_guard); }
void log_file_guard_unlock() { pthread_mutex_unlock(&log_file_guard); }

mutex::~mutex()
{
    // A non-zero depth here means the lock is destroyed while still held; this is reported, and
    // the lock is destroyed anyway.
    if (held != 0) alert(*this, "Destroy Mutex");
    pthread_mutex_destroy(&m);
}

void mutex::lock()
{
    // While the flag is set, lock and unlock leave held at 0, so a pair must not straddle
    // clear_single_threaded.
    if (single_threaded.load(std::memory_order_relaxed)) return;
    pthread_mutex_lock(&m);
    // m is recursive, so a nested lock by the holder succeeds; held is then already 1 and the
    // nesting is reported.
    if (held != 0) alert(*this, "Allocate Mutex");
    held += 1;
}

void mutex::unlock()
{
    if (single_threaded.load(std::memory_order_relaxed)) return;
    held -= 1;
    // After the decrement, a positive depth means a nested hold, and a negative one means one
    // unlock too many.
    if (held != 0) alert(*this, "Release Mutex");
    pthread_mutex_unlock(&m);
}

void mutex::alert(const mutex& m, const char* message)
{
    // Taking the guard keeps the log writer from closing the file while this writes to it.
    pthread_mutex_lock(&log_file_guard);
    if (log_file) {
        if (m.name)
            fprintf(log_file, "ALERT: %s: %s\n", m.name, message);
        else
            fprintf(log_file, "ALERT: %s\n", message);
        fflush(log_file);
    }
    pthread_mutex_unlock(&log_file_guard);
}

}  // namespace kovo
