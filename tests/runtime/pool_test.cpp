// Size classes, counters, reuse order and alignment of the buffer pool, and
// the global operator new that runs on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "pool.h"
#include "str.h"
#include "start_threads.h"

using namespace kovo;

TEST(pool, class_of_a_size)
{
    struct { long long size; int k; } cases[] = {
        {-5, 0}, {0, 0}, {44, 0}, {45, 1}, {172, 1}, {173, 2}, {16300, 7}, {67108780, 19}, {67108781, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(block_size_index(c.size), c.k);
    }
    for (int k = 0; k < size_class_count; k++) {
        EXPECT_EQ(block_size_capacity(k), (1 << (7 + k)) - 84);
        EXPECT_EQ(str::block_size[k].batch, k < 6 ? 64 >> k : 1);
    }
}

// A refill carves one batch and charges batch × (capacity + 20) bytes; the
// rest of the batch is then handed out without touching the counters.
TEST(pool, refill_counters)
{
    if (pool_is_passthrough()) GTEST_SKIP() << "counters count single blocks in passthrough mode";
    flush_thread_cache();
    // A plain array: a growing container would itself allocate from the pool.
    static cstring* held[100000];
    int count = 0;
    pool_counters before = get_pool_counters();
    // Drain what is already free in class 0 until a refill happens.
    for (;;) {
        ASSERT_LT(count, 100000 - 64);
        held[count++] = get_cstring_static(10, nullptr);
        pool_counters now = get_pool_counters();
        if (now.allocated_memory != before.allocated_memory) {
            EXPECT_EQ(now.allocated_memory - before.allocated_memory, 4096);
            EXPECT_EQ(now.allocated_size - before.allocated_size, 2816);
            break;
        }
    }
    pool_counters after_refill = get_pool_counters();
    for (int i = 0; i < 63; i++) held[count++] = get_cstring_static(44, nullptr);
    pool_counters later = get_pool_counters();
    EXPECT_EQ(later.allocated_memory, after_refill.allocated_memory);
    EXPECT_EQ(later.allocated_size, after_refill.allocated_size);
    for (int i = 0; i < count; i++) release_cstring(held[i]);
    EXPECT_EQ(get_pool_counters().allocated_memory, after_refill.allocated_memory);
}

TEST(pool, large_blocks)
{
    pool_counters before = get_pool_counters();
    cstring* b = get_cstring_static(67108781, nullptr);
    EXPECT_EQ(b->capacity, 67108864);
    pool_counters mid = get_pool_counters();
    EXPECT_EQ(mid.allocated_memory - before.allocated_memory, 67108864 + 20);
    EXPECT_EQ(mid.allocated_size - before.allocated_size, 67108864);
    EXPECT_EQ(mid.large_block_count - before.large_block_count, 1);
    release_cstring(b);
    pool_counters after = get_pool_counters();
    EXPECT_EQ(after.freed_memory - mid.freed_memory, 67108864 + 20);
    EXPECT_EQ(after.large_block_count, before.large_block_count);

    cstring* top = get_cstring_static(67108780, nullptr);
    EXPECT_EQ(top->capacity, 67108780);
    release_cstring(top);
}

TEST(pool, last_in_first_out)
{
    if (pool_is_passthrough()) GTEST_SKIP() << "no reuse in passthrough mode";
    cstring* a = get_cstring_static(300, nullptr);
    cstring* b = get_cstring_static(300, nullptr);
    release_cstring(a);
    release_cstring(b);
    EXPECT_EQ(get_cstring_static(400, nullptr), b);
    EXPECT_EQ(get_cstring_static(400, nullptr), a);
    release_cstring(a);
    release_cstring(b);
    // Releasing a class block changes no counter.
    pool_counters before = get_pool_counters();
    release_cstring(get_cstring_static(400, nullptr));
    pool_counters after = get_pool_counters();
    EXPECT_EQ(after.allocated_memory, before.allocated_memory);
    EXPECT_EQ(after.freed_memory, before.freed_memory);
}

TEST(pool, operator_new_alignment_and_edges)
{
    for (size_t n = 1; n <= 70000; n++) {
        char* p = new char[n];
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
        p[n - 1] = 1;
        delete[] p;
        void* q = ::operator new(n);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u) << n;
        ::operator delete(q, n);
    }
    void* zero = ::operator new(0);
    ASSERT_NE(zero, nullptr);
    ::operator delete(zero);
    ::operator delete(nullptr);
    delete[] static_cast<char*>(nullptr);
    EXPECT_EQ(::operator new(size_t(1) << 40, std::nothrow), nullptr);
}

TEST(pool_death, oversized_request_stops_the_process)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            volatile size_t n = size_t(1) << 40;
            void* p = ::operator new(n);
            ::operator delete(p);
        },
        "cannot allocate");
    EXPECT_DEATH(
        {
            volatile size_t n = size_t(3) << 30;   // above an int: never a small block
            void* p = ::operator new(n);
            ::operator delete(p);
        },
        "cannot allocate");
}

// Short-lived threads hand their cached blocks back when they end, so a
// steady churn of threads does not grow the carved memory. One thread at a
// time the figure is exact. With twenty at a time the peak of blocks in use
// or cached at once depends on scheduling (at worst twenty threads at their
// peak together, a few megabytes), while a missing flush would strand every
// thread's cache: about a hundred megabytes over 2,000 threads.
TEST(pool, thread_churn_does_not_grow)
{
    if (pool_is_passthrough()) GTEST_SKIP() << "nothing is carved in passthrough mode";
    leave_single_threaded_phase();
    auto work = [] {
        std::vector<str> strings;
        for (int i = 0; i < 50; i++) strings.push_back(str('x', 1 + (i * 97) % 5000));
        std::vector<int>* v = new std::vector<int>(1000, 7);
        delete v;
    };
    auto burst = [&](int threads, int at_once) {
        for (int done = 0; done < threads; done += at_once) {
            std::vector<std::thread> group;
            for (int i = 0; i < at_once; i++) group.emplace_back(work);
            for (auto& t : group) t.join();
        }
    };
    burst(100, 1);
    long long warm = carved_class_memory();
    burst(2000, 1);
    EXPECT_EQ(carved_class_memory(), warm);

    burst(400, 20);
    warm = carved_class_memory();
    burst(2000, 20);
    EXPECT_LT(carved_class_memory() - warm, 8 * 1024 * 1024);
}
