// The lock wrapper: no-ops before the threads start, nesting alerts after.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "mutex.h"
#include "start_threads.h"

using namespace kovo;

namespace {

struct alert_file {
    FILE* f;
    alert_file() : f(tmpfile())
    {
        log_file_guard_lock();
        log_file = f;
        log_file_guard_unlock();
    }
    ~alert_file()
    {
        log_file_guard_lock();
        log_file = nullptr;
        log_file_guard_unlock();
        fclose(f);
    }
    std::string read()
    {
        fflush(f);
        rewind(f);
        std::string out;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        return out;
    }
};

}  // namespace

TEST(mutex, does_nothing_before_threads_start)
{
    alert_file alerts;
    mutex m;
    m.lock();
    m.lock();
    m.unlock();
    EXPECT_EQ(m.held, 0);
    mutex::assert_held(m, "test");
    EXPECT_EQ(alerts.read(), "");
}

TEST(mutex, nesting_alerts_and_waiting)
{
    leave_single_threaded_phase();
    alert_file alerts;
    mutex m;
    m.lock();
    m.lock();
    EXPECT_EQ(m.held, 2);
    EXPECT_EQ(alerts.read(), "ALERT: Allocate Mutex\n");

    std::atomic<bool> got{false};
    std::thread other([&] {
        m.lock();
        got = true;
        m.unlock();
    });
    m.unlock();
    EXPECT_EQ(alerts.read(), "ALERT: Allocate Mutex\nALERT: Release Mutex\n");
    // Still held once: the other thread must be waiting.
    for (int i = 0; i < 1000; i++) std::this_thread::yield();
    EXPECT_FALSE(got.load());
    m.unlock();
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(alerts.read(), "ALERT: Allocate Mutex\nALERT: Release Mutex\n");
}

TEST(mutex, destroying_a_held_lock)
{
    leave_single_threaded_phase();
    alert_file alerts;
    {
        mutex m;
        m.lock();
        m.held = 1;
        // The POSIX lock must be free before it is destroyed; only the
        // counter says it is held.
        pthread_mutex_unlock(&m.m);
    }
    EXPECT_EQ(alerts.read(), "ALERT: Destroy Mutex\n");
}
