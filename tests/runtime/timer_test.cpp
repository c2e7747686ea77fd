// Timers and thread queues. Three groups:
//  - the semaphore's outcomes;
//  - a queue driven by hand on a fixed monotonic clock: order of runs, serials,
//    re-arming, copies and assignment, waits and wake-ups, exact arithmetic;
//  - a real queue thread (run_queue_thread) under a big lock: wake-ups from
//    other threads, a callback destroying its own timeout, the zero-delay
//    insert between computing the wait and sleeping, a stepped wall clock,
//    and arming and cancelling from several threads at once.
// Monotonic time is moved with the test clock, so timers an hour away run in
// milliseconds; every wait on a result is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "start_threads.h"
#include "timer.h"

using namespace kovo;

namespace {

using steady = std::chrono::steady_clock;

std::string text_of(const str& s) { return std::string(s.bytes(), static_cast<size_t>(s.length())); }

// ---- what the callbacks did ----

struct run_log {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> ids;
    std::vector<std::string> texts;
};
run_log runs;

// The big lock of the running queue thread, to check that callbacks run
// under it; null when a test drives the queue by hand.
mutex* current_big_lock = nullptr;
std::atomic<int> runs_without_big_lock{0};

void note_lock()
{
    if (current_big_lock && current_big_lock->held == 0) runs_without_big_lock.fetch_add(1);
}

void record(int id)
{
    note_lock();
    std::lock_guard<std::mutex> g(runs.m);
    runs.ids.push_back(id);
    runs.cv.notify_all();
}

void record_text(const str& a, const str& b, const str& c)
{
    std::lock_guard<std::mutex> g(runs.m);
    runs.texts.push_back(text_of(a) + "|" + text_of(b) + "|" + text_of(c));
    runs.cv.notify_all();
}

bool wait_for_runs(size_t n, int seconds = 10)
{
    std::unique_lock<std::mutex> g(runs.m);
    return runs.cv.wait_for(g, std::chrono::seconds(seconds), [n] { return runs.ids.size() >= n; });
}

std::vector<int> run_ids()
{
    std::lock_guard<std::mutex> g(runs.m);
    return runs.ids;
}

// ---- the queue thread's computed waits (queue_thread_wait_hook) ----

struct wait_log {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> waits;
};
wait_log waits;

void note_wait(timeout_queue&, int ms)
{
    std::lock_guard<std::mutex> g(waits.m);
    waits.waits.push_back(ms);
    waits.cv.notify_all();
}

// Waits until the queue thread is about to sleep for more than ms (or for
// ever, -1 counting as longest).
bool wait_for_sleep_longer_than(int ms)
{
    std::unique_lock<std::mutex> g(waits.m);
    return waits.cv.wait_for(g, std::chrono::seconds(10), [ms] {
        return !waits.waits.empty() && (waits.waits.back() == -1 || waits.waits.back() > ms);
    });
}

// Resets everything global a test may touch, before and after it.
struct test_state {
    test_state() { reset(); }
    ~test_state() { reset(); }
    static void reset()
    {
        queue_thread_wait_hook.store(nullptr);
        set_test_wall_clock_offset(0);
        set_test_monotonic_offset(rtimestamp());
        set_test_monotonic_fixed(rtimestamp());
        std::lock_guard<std::mutex> g(runs.m);
        runs.ids.clear();
        runs.texts.clear();
        std::lock_guard<std::mutex> w(waits.m);
        waits.waits.clear();
        runs_without_big_lock.store(0);
    }
};

// A queue thread running run_queue_thread for the scope of a test.
struct running_queue {
    timeout_queue& queue;
    mutex& big_lock;
    std::thread thread;
    timeout poke;
    rtimestamp offset;   // how far the test clock has moved monotonic time

    running_queue(timeout_queue& q, mutex& lock) : queue(q), big_lock(lock)
    {
        leave_single_threaded_phase();
        current_big_lock = &lock;
        thread = std::thread(run_queue_thread, std::ref(q), std::ref(lock));
    }
    ~running_queue()
    {
        poke.cancel();
        stop_queue_thread(queue);
        thread.join();
        current_big_lock = nullptr;
    }
    // Lets monotonic time jump ahead by d, then wakes the thread with an
    // entry due before every other, so it reads the queue again.
    void advance(rtimestamp d)
    {
        offset += d;
        set_test_monotonic_offset(offset);
        poke.start_at(queue, rtimestamp(1), callback());
    }
};

// A queue driven by hand on a fixed monotonic clock.
const rtimestamp t0 = rtimestamp::from_seconds(1000);

struct fixed_clock {
    fixed_clock() { set_test_monotonic_fixed(t0); }
    ~fixed_clock() { set_test_monotonic_fixed(rtimestamp()); }
};

// Runs every entry of q, first to last, as a queue thread would once due.
void drain(timeout_queue& q)
{
    for (int guard = 0; guard < 100000; guard++) {
        uint64_t serial = q.first_serial();
        if (serial == 0) return;
        q.run_first(serial);
    }
    ADD_FAILURE() << "queue does not drain";
}

// For callbacks that act on their own timeout.
timeout* self_timeout = nullptr;
timeout_queue* self_queue = nullptr;

void destroy_self_then_record(const str& a, const str& b, const str& c)
{
    delete self_timeout;
    self_timeout = nullptr;
    // The texts belong to the running copy, not to the timeout just freed.
    record_text(a, b, c);
}

void rearm_self(int n)
{
    record(n);
    if (n < 3) self_timeout->start(*self_queue, rtimestamp::from_ms(1), callback(rearm_self, n + 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// semaphore

TEST(semaphore, outcomes_of_waits)
{
    semaphore s;
    EXPECT_EQ(s.clock_id, CLOCK_MONOTONIC);
    EXPECT_EQ(s.wait_ms(0), 1);   // nothing posted: time-out at once
    s.post();
    EXPECT_EQ(s.wait_ms(0), 2);   // posted: taken
    EXPECT_EQ(s.wait_ms(0), 1);   // and the count is 0 again
    s.post();
    s.post();
    EXPECT_EQ(s.wait(), 2);
    EXPECT_EQ(s.wait_ms(UINT_MAX), 2);   // -1: until posted; the count is there already
    EXPECT_EQ(s.count, 0);

    auto begin = steady::now();
    EXPECT_EQ(s.wait_ms(30), 1);
    EXPECT_GE(steady::now() - begin, std::chrono::milliseconds(29));
}

TEST(semaphore, post_from_another_thread_ends_a_wait)
{
    leave_single_threaded_phase();
    semaphore s;
    semaphore started;
    std::thread poster([&] {
        started.wait();
        s.post();
    });
    started.post();
    EXPECT_EQ(s.wait_ms(10000), 2);
    poster.join();
    EXPECT_EQ(s.count, 0);
}

// ---------------------------------------------------------------------------
// queue driven by hand

TEST(timeout_queue, equal_due_times_run_in_arming_order)
{
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    struct {
        int id;
        int due_ms;   // after t0; negative: overdue
    } arms[] = {
        {1, 50}, {2, 10}, {3, 50}, {4, 10}, {5, -20}, {6, 50}, {7, 0}, {8, 10}, {9, 0},
    };
    timeout timers[9];
    for (int i = 0; i < 9; i++) timers[i].start_at(q, t0 + rtimestamp::from_ms(arms[i].due_ms), callback(record, arms[i].id));
    drain(q);
    EXPECT_EQ(run_ids(), (std::vector<int>{5, 7, 9, 2, 4, 8, 1, 3, 6}));
    for (auto& t : timers) EXPECT_FALSE(t.is_set());
}

TEST(timeout_queue, order_matches_a_stable_sort_through_arms_rearms_and_cancels)
{
    // Many timeouts with few distinct due times, re-armed and cancelled at
    // random: the runs must come out as a stable sort by due time of the
    // last arming of every timeout still armed.
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    const int n = 2000;
    std::vector<timeout> timers(n);
    struct expected_run {
        int due;
        int sequence;   // order of the arming
        int id;
    };
    std::vector<int> due(n, -1);
    std::vector<int> sequence(n, -1);
    std::mt19937 rng(12345);
    int next_sequence = 0;
    for (int step = 0; step < 6 * n; step++) {
        int i = static_cast<int>(rng() % n);
        if (rng() % 4 == 0) {
            timers[i].cancel();
            due[i] = -1;
        } else {
            due[i] = static_cast<int>(rng() % 16);
            sequence[i] = next_sequence++;
            timers[i].start(q, rtimestamp::from_ms(due[i]), callback(record, i));
        }
    }
    std::vector<expected_run> expected;
    for (int i = 0; i < n; i++)
        if (due[i] >= 0) expected.push_back({due[i], sequence[i], i});
    std::sort(expected.begin(), expected.end(), [](const expected_run& a, const expected_run& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    std::vector<int> expected_ids;
    for (const auto& e : expected) expected_ids.push_back(e.id);

    EXPECT_EQ(q.count_entries(), static_cast<int>(expected.size()));
    drain(q);
    EXPECT_EQ(run_ids(), expected_ids);
}

TEST(timeout_queue, serials_never_take_zero_and_keep_order_across_a_wrap)
{
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    EXPECT_EQ(q.first_serial(), 0u);
    timeout a, b, c;
    uint64_t saved = timeout_serial;
    timeout_serial = UINT64_MAX;
    a.start(q, rtimestamp(), callback(record, 1));
    EXPECT_EQ(q.first_serial(), UINT64_MAX);
    b.start(q, rtimestamp(), callback(record, 2));   // the counter wrapped: 0 is skipped
    c.start(q, rtimestamp(), callback(record, 3));
    EXPECT_EQ(timeout_serial, 3u);
    EXPECT_EQ(q.first_serial(), UINT64_MAX);         // the oldest stays first
    drain(q);
    EXPECT_EQ(run_ids(), (std::vector<int>{1, 2, 3}));
    timeout_serial = saved;
}

TEST(timeout_queue, time_to_first_and_seconds_left)
{
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    rtimestamp now(7);
    uint64_t serial = 77;
    EXPECT_EQ(q.time_to_first(now, serial, false), -1);   // empty: outputs untouched
    EXPECT_EQ(now.ns, 7);
    EXPECT_EQ(serial, 77u);

    struct {
        const char* name;
        int64_t due_ns;   // after t0
        int ms;
        int seconds_left;
    } cases[] = {
        {"1.4 ms", 1400000, 1, 0},
        {"1.5 ms", 1500000, 2, 0},
        {"now", 0, 0, 0},
        {"overdue", -5000000, 0, 0},
        {"29.5 s", 29500000000, 29500, 30},
        {"29.4 s", 29400000000, 29400, 29},
        // Far beyond the range of an int of milliseconds: a long wait, never
        // a wrapped negative one that would run the entry at once.
        {"30 days", int64_t(30) * 86400 * 1000000000, INT_MAX, 2147484},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        timeout t;
        t.start_at(q, t0 + rtimestamp(c.due_ns), callback(record, 1));
        for (bool read_directly : {false, true}) {
            EXPECT_EQ(q.time_to_first(now, serial, read_directly), c.ms);
            EXPECT_EQ(now, t0);
            EXPECT_EQ(serial, q.first_serial());
        }
        EXPECT_EQ(t.seconds_left(), c.seconds_left);
    }
    timeout unarmed;
    EXPECT_EQ(unarmed.seconds_left(), 0);
}

TEST(timeout_queue, rearming_replaces_and_cancelling_removes_the_pending_run)
{
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    timeout t;
    EXPECT_FALSE(t.is_set());
    t.start(q, rtimestamp::from_ms(10), callback(record, 1));
    EXPECT_TRUE(t.is_set());
    t.start(q, rtimestamp::from_ms(20), callback(record, 2));   // replaces, later
    t.start(q, rtimestamp::from_ms(5), callback(record, 3));    // replaces, earlier
    EXPECT_EQ(q.count_entries(), 1);
    drain(q);
    EXPECT_EQ(run_ids(), (std::vector<int>{3}));

    t.start(q, rtimestamp::from_ms(10), callback(record, 4));
    t.cancel();
    t.cancel();   // unarmed: nothing
    EXPECT_FALSE(t.is_set());
    EXPECT_EQ(t.action.value, 4);   // the callback stays
    EXPECT_EQ(q.count_entries(), 0);

    // Moving to another queue leaves nothing behind on the first.
    timeout_queue other;
    t.start(q, rtimestamp(), callback(record, 5));
    t.start(other, rtimestamp(), callback(record, 6));
    EXPECT_EQ(q.count_entries(), 0);
    drain(other);
    EXPECT_EQ(run_ids(), (std::vector<int>{3, 6}));
}

TEST(timeout_queue, copies_and_assignment)
{
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    int objects = timeout_objects.load();

    // A copy of an armed timeout is armed too, after its source; destroying
    // the source leaves the copy armed.
    auto source = std::make_unique<timeout>();
    source->start(q, rtimestamp::from_ms(10), callback(record, 1));
    timeout copy(*source);
    EXPECT_TRUE(copy.is_set());
    timeout later;
    later.start(q, rtimestamp::from_ms(10), callback(record, 2));
    timeout copy2(*source);
    EXPECT_EQ(timeout_objects.load(), objects + 4);
    source.reset();
    EXPECT_TRUE(copy.is_set());
    EXPECT_EQ(timeout_objects.load(), objects + 3);
    drain(q);
    EXPECT_EQ(run_ids(), (std::vector<int>{1, 2, 1}));

    // A copy of an unarmed timeout is unarmed, with an empty callback.
    timeout idle;
    idle.action = callback(record, 9);
    timeout idle_copy(idle);
    EXPECT_FALSE(idle_copy.is_set());
    EXPECT_EQ(idle_copy.action.fn, nullptr);

    // Assigning an unarmed timeout disarms the target and keeps its callback.
    timeout target;
    target.start(q, rtimestamp::from_ms(5), callback(record, 3));
    target = idle;
    EXPECT_FALSE(target.is_set());
    EXPECT_EQ(target.action.value, 3);
    EXPECT_EQ(q.count_entries(), 0);

    // Assigning an armed timeout re-arms the target at the source's due time
    // with the source's callback, after the source.
    timeout armed;
    armed.start(q, rtimestamp::from_ms(30), callback(record, 4));
    target.start(q, rtimestamp::from_ms(1), callback(record, 5));
    target = armed;
    EXPECT_EQ(target.seconds_left(), armed.seconds_left());
    target = target;   // self-assignment keeps the pending run
    EXPECT_EQ(q.count_entries(), 2);
    drain(q);
    EXPECT_EQ(run_ids(), (std::vector<int>{1, 2, 1, 4, 4}));
}

TEST(timeout_queue, run_first_checks_the_serial)
{
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    EXPECT_FALSE(q.run_first(0));   // empty: nothing
    timeout a;
    a.start(q, rtimestamp(), callback(record, 1));
    uint64_t waited_for = q.first_serial();
    // While the queue thread slept, another thread replaced the entry with
    // one of the same due time: the thread must not run it on the old serial.
    a.start(q, rtimestamp(), callback(record, 2));
    EXPECT_FALSE(q.run_first(waited_for));
    EXPECT_TRUE(a.is_set());
    EXPECT_TRUE(q.run_first(q.first_serial()));
    EXPECT_EQ(run_ids(), (std::vector<int>{2}));
}

TEST(timeout_queue, insert_wakes_the_sleeper_only_for_a_new_first_entry)
{
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    semaphore s;
    q.set_wakeup(&s);
    timeout a, b, c;
    struct {
        const char* name;
        timeout* t;
        int due_ms;
        int wait_result;   // 2: posted, 1: not
    } cases[] = {
        {"first entry", &a, 50, 2},
        {"later entry", &b, 80, 1},
        {"earlier entry", &c, 10, 2},
        {"equal to the first", &b, 10, 1},   // goes after the existing one
        {"re-armed earliest", &a, 1, 2},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        step.t->start(q, rtimestamp::from_ms(step.due_ms), callback(record, 1));
        EXPECT_EQ(s.wait_ms(0), step.wait_result);
    }
    a.cancel();   // cancelling never wakes
    EXPECT_EQ(s.wait_ms(0), 1);
    q.clear_wakeup();
    timeout d;
    d.start(q, rtimestamp(), callback(record, 1));
    EXPECT_EQ(s.wait_ms(0), 1);
}

TEST(timeout_queue, callback_may_rearm_or_destroy_its_own_timeout)
{
    test_state state;
    fixed_clock clock;
    timeout_queue q;
    self_queue = &q;

    self_timeout = new timeout;
    self_timeout->start(q, rtimestamp(), callback(rearm_self, 1));
    drain(q);   // the fixed clock makes 1 ms later due as well once drained
    EXPECT_EQ(run_ids(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(self_timeout->is_set());
    delete self_timeout;

    // Texts that only the timeout holds stay valid for the whole call,
    // although the call frees the timeout first.
    self_timeout = new timeout;
    {
        str a = str::format("leg-%d", 17);
        str b = str::format("reason-%S", "timer");
        str c = str::format("%d", 480);
        self_timeout->start(q, rtimestamp(), callback(destroy_self_then_record, a, b, c));
    }
    drain(q);
    EXPECT_EQ(self_timeout, nullptr);
    ASSERT_EQ(runs.texts.size(), 1u);
    EXPECT_EQ(runs.texts[0], "leg-17|reason-timer|480");
}

TEST(timeout_queue, destroying_a_queue_unarms_its_timeouts)
{
    test_state state;
    fixed_clock clock;
    timeout t;
    {
        timeout_queue q;
        t.start(q, rtimestamp::from_ms(10), callback(record, 1));
        EXPECT_TRUE(t.is_set());
    }
    EXPECT_FALSE(t.is_set());
    t.cancel();   // nothing left to touch
}

TEST(timeout_queue, object_counts)
{
    int callbacks = callback_objects.load();
    int timeouts = timeout_objects.load();
    {
        fixed_clock clock;
        timeout_queue q;
        timeout a;
        a.start(q, rtimestamp(), callback(record, 1));
        timeout b(a);
        EXPECT_EQ(timeout_objects.load(), timeouts + 2);
        EXPECT_EQ(callback_objects.load(), callbacks + 2);   // one inside each timeout
        drain(q);
        EXPECT_EQ(callback_objects.load(), callbacks + 2);   // the run's copies are gone
    }
    EXPECT_EQ(timeout_objects.load(), timeouts);
    EXPECT_EQ(callback_objects.load(), callbacks);
    test_state::reset();
}

// ---------------------------------------------------------------------------
// a real queue thread

TEST(queue_thread, equal_due_times_in_order_and_an_earlier_entry_wakes_the_sleeper)
{
    test_state state;
    mutex big_lock;
    timeout_queue q;
    running_queue thread(q, big_lock);
    queue_thread_wait_hook.store(note_wait);

    timeout a, b, c, early;
    rtimestamp hour_ahead = rtimestamp::now() + rtimestamp::from_seconds(3600);
    a.start_at(q, hour_ahead, callback(record, 1));
    b.start_at(q, hour_ahead, callback(record, 2));
    c.start_at(q, hour_ahead, callback(record, 3));
    // The thread now sleeps towards the hour-ahead entries...
    ASSERT_TRUE(wait_for_sleep_longer_than(3000000));
    // ...and an earlier entry armed from this thread (which does not hold the
    // big lock) cuts that sleep short.
    early.start(q, rtimestamp::from_ms(5), callback(record, 0));
    ASSERT_TRUE(wait_for_runs(1));
    EXPECT_EQ(run_ids(), (std::vector<int>{0}));
    EXPECT_TRUE(a.is_set());

    thread.advance(rtimestamp::from_seconds(3600));
    ASSERT_TRUE(wait_for_runs(4));
    EXPECT_EQ(run_ids(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(runs_without_big_lock.load(), 0);
}

TEST(queue_thread, rearmed_and_copied_timeouts)
{
    test_state state;
    mutex big_lock;
    timeout_queue q;
    running_queue thread(q, big_lock);

    timeout rearmed, source, last;
    rearmed.start(q, rtimestamp::from_seconds(100), callback(record, 1));
    rearmed.start(q, rtimestamp::from_seconds(200), callback(record, 2));   // only this one runs
    source.start(q, rtimestamp::from_seconds(300), callback(record, 3));
    auto copy = std::make_unique<timeout>(source);
    timeout copy_of_copy(*copy);
    copy.reset();   // destroying a copy cancels only the copy's run
    last.start(q, rtimestamp::from_seconds(400), callback(record, 4));

    thread.advance(rtimestamp::from_seconds(500));
    ASSERT_TRUE(wait_for_runs(4));
    EXPECT_EQ(run_ids(), (std::vector<int>{2, 3, 3, 4}));
    EXPECT_EQ(q.count_entries(), 0);
    EXPECT_EQ(runs_without_big_lock.load(), 0);
}

TEST(queue_thread, callback_destroys_or_rearms_its_own_timeout)
{
    test_state state;
    mutex big_lock;
    timeout_queue q;
    running_queue thread(q, big_lock);
    self_queue = &q;

    // Built and armed under the big lock, since the callbacks touch the
    // pointer on the queue thread.
    big_lock.lock();
    self_timeout = new timeout;
    self_timeout->start(q, rtimestamp(), callback(rearm_self, 1));
    big_lock.unlock();
    ASSERT_TRUE(wait_for_runs(3));
    big_lock.lock();
    EXPECT_FALSE(self_timeout->is_set());
    delete self_timeout;
    self_timeout = new timeout;
    {
        str a = str::format("port-%d", 3);
        str b = str::format("%S", "dialog");
        self_timeout->start(q, rtimestamp::from_ms(2), callback(destroy_self_then_record, a, b, str("x")));
    }
    big_lock.unlock();
    {
        std::unique_lock<std::mutex> g(runs.m);
        ASSERT_TRUE(runs.cv.wait_for(g, std::chrono::seconds(10), [] { return !runs.texts.empty(); }));
        EXPECT_EQ(runs.texts[0], "port-3|dialog|x");
    }
    big_lock.lock();
    EXPECT_EQ(self_timeout, nullptr);
    big_lock.unlock();
    EXPECT_EQ(run_ids(), (std::vector<int>{1, 2, 3}));
}

namespace {

// The window between computing the wait and sleeping: the hook stops the
// queue thread there (big lock held, wait computed for an empty queue, that
// is for ever) until the test thread has armed a zero-delay timeout.
struct window_handshake {
    std::mutex m;
    std::condition_variable cv;
    bool in_window = false;
    bool inserted = false;
    std::atomic<bool> used{false};
};
window_handshake window;

void hold_the_window_open(timeout_queue&, int ms)
{
    if (ms != -1 || window.used.exchange(true)) return;
    std::unique_lock<std::mutex> g(window.m);
    window.in_window = true;
    window.cv.notify_all();
    window.cv.wait_for(g, std::chrono::seconds(10), [] { return window.inserted; });
}

}  // namespace

TEST(queue_thread, zero_delay_insert_between_computing_the_wait_and_sleeping_is_not_lost)
{
    test_state state;
    mutex big_lock;
    timeout_queue q;
    queue_thread_wait_hook.store(hold_the_window_open);
    running_queue thread(q, big_lock);
    {
        std::unique_lock<std::mutex> g(window.m);
        ASSERT_TRUE(window.cv.wait_for(g, std::chrono::seconds(10), [] { return window.in_window; }));
    }
    // The queue thread holds its big lock and has decided to sleep for ever;
    // this thread hands it work without taking that lock.
    timeout handed_over;
    auto begin = steady::now();
    handed_over.start(q, rtimestamp(), callback(record, 7));
    {
        std::lock_guard<std::mutex> g(window.m);
        window.inserted = true;
        window.cv.notify_all();
    }
    ASSERT_TRUE(wait_for_runs(1, 10));
    EXPECT_EQ(run_ids(), (std::vector<int>{7}));
    EXPECT_LT(steady::now() - begin, std::chrono::seconds(5));
}

TEST(queue_thread, stepped_wall_clock_does_not_move_a_timer)
{
    // A 50 ms timer fires after 50 ms whether the wall clock was stepped back
    // or forward an hour just before it was armed. The test clock's step
    // reaches every reader of the wall clock, the semaphore's deadline
    // included if it were ever computed on that clock.
    struct {
        const char* name;
        int64_t step_ms;
    } cases[] = {
        {"back an hour", -3600000},
        {"forward an hour", 3600000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_state state;
        mutex big_lock;
        timeout_queue q;
        running_queue thread(q, big_lock);
        timestamp wall_before = timestamp::now();
        set_test_wall_clock_offset(c.step_ms);
        EXPECT_NEAR(static_cast<double>(timestamp::ms_diff(timestamp::now(), wall_before)),
                    static_cast<double>(c.step_ms), 60000.0);

        timeout t;
        auto begin = steady::now();
        t.start(q, rtimestamp::from_ms(50), callback(record, 1));
        ASSERT_TRUE(wait_for_runs(1, 10));
        auto elapsed = steady::now() - begin;
        EXPECT_GE(elapsed, std::chrono::milliseconds(45));
        EXPECT_LT(elapsed, std::chrono::seconds(2));
    }
}

TEST(queue_thread, arming_and_cancelling_from_several_threads)
{
    // Four threads arm, re-arm and cancel timeouts on sip_thread_queue while
    // the queue thread runs them under srv_run_mutex. Cancelled ones (armed an
    // hour ahead first) never run; every other one runs exactly once.
    test_state state;
    running_queue thread(sip_thread_queue, srv_run_mutex);
    const int workers = 4;
    const int per_worker = 1500;
    std::vector<std::unique_ptr<timeout[]>> timers;
    for (int w = 0; w < workers; w++) timers.push_back(std::make_unique<timeout[]>(per_worker));
    std::vector<std::thread> threads;
    int expected_runs = 0;
    for (int w = 0; w < workers; w++) {
        for (int i = 0; i < per_worker; i++)
            if (i % 3 != 0) expected_runs++;
        threads.emplace_back([w, &timers] {
            std::mt19937 rng(static_cast<unsigned>(w));
            timeout* mine = timers[w].get();
            for (int i = 0; i < per_worker; i++) {
                int id = w * per_worker + i;
                if (i % 3 == 0) {
                    mine[i].start(sip_thread_queue, rtimestamp::from_seconds(3600), callback(record, id));
                    mine[i].cancel();
                } else {
                    mine[i].start(sip_thread_queue, rtimestamp::from_seconds(3600), callback(record, -1));
                    mine[i].start(sip_thread_queue, rtimestamp(static_cast<int64_t>(rng() % 3000000)), callback(record, id));
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_TRUE(wait_for_runs(static_cast<size_t>(expected_runs), 30));
    std::vector<int> ids = run_ids();
    std::sort(ids.begin(), ids.end());
    std::vector<int> expected;
    for (int w = 0; w < workers; w++)
        for (int i = 0; i < per_worker; i++)
            if (i % 3 != 0) expected.push_back(w * per_worker + i);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(sip_thread_queue.count_entries(), 0);
    EXPECT_EQ(runs_without_big_lock.load(), 0);
}
