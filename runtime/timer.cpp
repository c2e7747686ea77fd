// timer.cpp: the semaphore, timeouts, the time-ordered queues and the loop of
// a queue thread. Locking as described in timer.h: timer_mutex around every
// queue and timeout field, never held while a callback runs.
#include "timer.h"

#include <errno.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "immortal.h"

namespace kovo {

namespace {
constinit immortal<mutex> timer_mutex_storage;
}
constinit mutex& timer_mutex = timer_mutex_storage.value;   // never destroyed: threads may arm timers at exit
uint64_t timeout_serial = 1;
std::atomic<int> timeout_objects{0};
std::atomic<queue_thread_hook> queue_thread_wait_hook{nullptr};

namespace {

// Storage for the three thread queues that is never destroyed: worker
// threads may still run timers while the process exits, and timeouts held
// by other static objects cancel themselves when those are destroyed.
constinit immortal<timeout_queue> sip_queue_storage;
constinit immortal<timeout_queue> rtp_queue_storage;
constinit immortal<timeout_queue> http_queue_storage;

// Order of runs: by due time, then by serial. Serials are compared by their
// signed distance, so the order survives a wrap of the counter.
bool runs_before(const timeout_entry& a, const timeout_entry& b)
{
    if (a.due != b.due) return a.due < b.due;
    return static_cast<int64_t>(a.serial - b.serial) < 0;
}

uint64_t take_serial_nolock()
{
    uint64_t serial = timeout_serial;
    timeout_serial += 1;
    if (timeout_serial == 0) timeout_serial = 1;
    return serial;
}

}  // namespace

constinit timeout_queue& sip_thread_queue = sip_queue_storage.value;
constinit timeout_queue& rtp_thread_queue = rtp_queue_storage.value;
constinit timeout_queue& http_thread_queue = http_queue_storage.value;

// ---- semaphore ----

semaphore::semaphore() : count(0), clock_id(CLOCK_MONOTONIC)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    if (pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) != 0) clock_id = CLOCK_REALTIME;
    pthread_cond_init(&cond, &attr);
    pthread_condattr_destroy(&attr);
    pthread_mutex_init(&lock, nullptr);
}

semaphore::~semaphore()
{
    pthread_cond_destroy(&cond);
    pthread_mutex_destroy(&lock);
}

void semaphore::post()
{
    pthread_mutex_lock(&lock);
    count += 1;
    pthread_cond_signal(&cond);
    pthread_mutex_unlock(&lock);
}

int semaphore::wait()
{
    int result = 2;
    pthread_mutex_lock(&lock);
    while (count == 0)
        if (pthread_cond_wait(&cond, &lock) != 0) result = 0;
    count -= 1;
    pthread_mutex_unlock(&lock);
    return result;
}

int semaphore::wait_ms(unsigned ms)
{
    pthread_mutex_lock(&lock);
    int result = 2;
    if (count == 0) {
        // One deadline for the whole wait: a spurious wake-up or a post
        // taken by another waiter does not restart the period.
        int64_t deadline_ns = read_system_clock_ns(clock_id) + static_cast<int64_t>(ms) * 1000000;
        struct timespec deadline;
        deadline.tv_sec = static_cast<time_t>(deadline_ns / 1000000000);
        deadline.tv_nsec = static_cast<long>(deadline_ns % 1000000000);
        while (count == 0) {
            int rc = pthread_cond_timedwait(&cond, &lock, &deadline);
            if (rc == ETIMEDOUT) {
                if (count == 0) result = 1;
                break;
            }
            if (rc != 0) {
                result = 0;
                break;
            }
        }
    }
    if (result == 2) count -= 1;
    pthread_mutex_unlock(&lock);
    return result;
}

// ---- timeout ----

timeout::timeout() : queue(nullptr), entry(-1) { timeout_objects.fetch_add(1, std::memory_order_relaxed); }

timeout::timeout(const timeout& other) : queue(nullptr), entry(-1)
{
    timeout_objects.fetch_add(1, std::memory_order_relaxed);
    timer_mutex.lock();
    timeout_queue* q = other.queue.load(std::memory_order_relaxed);
    if (q) {
        queue.store(q, std::memory_order_relaxed);
        schedule_nolock(q->entries[other.entry].due, other.action);
    }
    timer_mutex.unlock();
}

timeout& timeout::operator=(const timeout& other)
{
    if (this == &other) return *this;
    timer_mutex.lock();
    clear_nolock();
    timeout_queue* q = other.queue.load(std::memory_order_relaxed);
    if (q) {
        queue.store(q, std::memory_order_relaxed);
        schedule_nolock(q->entries[other.entry].due, other.action);
    }
    timer_mutex.unlock();
    return *this;
}

timeout::~timeout()
{
    timer_mutex.lock();
    clear_nolock();
    timer_mutex.unlock();
    timeout_objects.fetch_sub(1, std::memory_order_relaxed);
}

void timeout::start(timeout_queue& target_queue, rtimestamp delay, const callback& cb)
{
    rtimestamp due = rtimestamp::now();
    if (delay.ns > 0) due += delay;
    start_at(target_queue, due, cb);
}

void timeout::start_at(timeout_queue& target_queue, rtimestamp due, const callback& cb)
{
    timer_mutex.lock();
    clear_nolock();
    queue.store(&target_queue, std::memory_order_relaxed);
    schedule_nolock(due, cb);
    timer_mutex.unlock();
}

void timeout::cancel()
{
    timer_mutex.lock();
    clear_nolock();
    timer_mutex.unlock();
}

void timeout::clear_nolock()
{
    mutex::assert_held(timer_mutex, "timeout::clear_nolock");
    timeout_queue* q = queue.load(std::memory_order_relaxed);
    if (!q) return;
    q->erase_nolock(entry);
    entry = -1;
    queue.store(nullptr, std::memory_order_relaxed);
}

void timeout::schedule_nolock(rtimestamp due, const callback& cb)
{
    mutex::assert_held(timer_mutex, "timeout::schedule_nolock");
    timeout_queue* q = queue.load(std::memory_order_relaxed);
    assert(q && entry < 0);
    q->insert(due, take_serial_nolock(), this);
    action = cb;
}

int timeout::seconds_left() const
{
    rtimestamp now = rtimestamp::now();
    timer_mutex.lock();
    timeout_queue* q = queue.load(std::memory_order_relaxed);
    if (!q) {
        timer_mutex.unlock();
        return 0;
    }
    // In 64 bits: a far due time reads as INT_MAX ms, and + 500 must not wrap.
    int64_t ms = rtimestamp::ms_diff(q->entries[entry].due, now);
    timer_mutex.unlock();
    return static_cast<int>((ms + 500) / 1000);
}

// ---- timeout_queue ----

timeout_queue::~timeout_queue()
{
    timer_mutex.lock();
    for (int i = 0; i < entry_count; i++) {
        timeout* owner = entries[i].owner;
        owner->entry = -1;
        owner->queue.store(nullptr, std::memory_order_relaxed);
    }
    entry_count = 0;
    free(entries);
    entries = nullptr;
    entry_capacity = 0;
    timer_mutex.unlock();
}

void timeout_queue::place(int index, const timeout_entry& e)
{
    entries[index] = e;
    e.owner->entry = index;
}

void timeout_queue::sift_up(int index, const timeout_entry& e)
{
    while (index > 0) {
        int parent = (index - 1) / 2;
        if (!runs_before(e, entries[parent])) break;
        place(index, entries[parent]);
        index = parent;
    }
    place(index, e);
}

void timeout_queue::sift_down(int index, const timeout_entry& e)
{
    for (;;) {
        int child = 2 * index + 1;
        if (child >= entry_count) break;
        if (child + 1 < entry_count && runs_before(entries[child + 1], entries[child])) child += 1;
        if (!runs_before(entries[child], e)) break;
        place(index, entries[child]);
        index = child;
    }
    place(index, e);
}

void timeout_queue::insert(rtimestamp due, uint64_t serial, timeout* owner)
{
    mutex::assert_held(timer_mutex, "timeout_queue::insert");
    if (entry_count == entry_capacity) {
        int capacity = entry_capacity ? entry_capacity * 2 : 64;
        void* grown = realloc(entries, static_cast<size_t>(capacity) * sizeof(timeout_entry));
        if (!grown) {
            // Same policy as the buffer pool: memory running dry ends the process.
            fprintf(stderr, "timeout_queue: out of memory for %d entries\n", capacity);
            abort();
        }
        entries = static_cast<timeout_entry*>(grown);
        entry_capacity = capacity;
    }
    int index = entry_count;
    entry_count += 1;
    sift_up(index, timeout_entry{due, serial, owner});
    if (owner->entry == 0) trigger_wakeup_nolock();
}

void timeout_queue::erase_nolock(int index)
{
    mutex::assert_held(timer_mutex, "timeout_queue::erase_nolock");
    assert(index >= 0 && index < entry_count);
    entry_count -= 1;
    if (index == entry_count) return;
    timeout_entry last = entries[entry_count];
    if (index > 0 && runs_before(last, entries[(index - 1) / 2]))
        sift_up(index, last);
    else
        sift_down(index, last);
}

void timeout_queue::trigger_wakeup_nolock()
{
    mutex::assert_held(timer_mutex, "timeout_queue::trigger_wakeup_nolock");
    if (wakeup) wakeup->post();
}

void timeout_queue::set_wakeup(semaphore* sema)
{
    timer_mutex.lock();
    wakeup = sema;
    timer_mutex.unlock();
}

void timeout_queue::clear_wakeup() { set_wakeup(nullptr); }

uint64_t timeout_queue::first_serial()
{
    timer_mutex.lock();
    uint64_t serial = entry_count ? entries[0].serial : 0;
    timer_mutex.unlock();
    return serial;
}

int timeout_queue::time_to_first_nolock(rtimestamp& now, uint64_t& serial, bool read_directly)
{
    mutex::assert_held(timer_mutex, "timeout_queue::time_to_first_nolock");
    if (entry_count == 0) return -1;
    now = read_directly ? rtimestamp::read_clock() : rtimestamp::now();
    serial = entries[0].serial;
    // ms_diff holds a far due time at INT_MAX instead of wrapping it into a
    // negative value, which would run the entry at once.
    int ms = rtimestamp::ms_diff(entries[0].due, now);
    return ms < 0 ? 0 : ms;
}

int timeout_queue::time_to_first(rtimestamp& now, uint64_t& serial, bool read_directly)
{
    timer_mutex.lock();
    int ms = time_to_first_nolock(now, serial, read_directly);
    timer_mutex.unlock();
    return ms;
}

bool timeout_queue::run_first(uint64_t expected_serial)
{
    timer_mutex.lock();
    // The serial is checked under the same lock that removes the entry, so a
    // cancel or re-arm by a thread without the big lock between the caller's
    // wait and this point cannot make another entry run early.
    if (entry_count == 0 || entries[0].serial != expected_serial) {
        timer_mutex.unlock();
        return false;
    }
    timeout* owner = entries[0].owner;
    callback run(owner->action);
    owner->entry = -1;
    owner->queue.store(nullptr, std::memory_order_relaxed);
    erase_nolock(0);
    timer_mutex.unlock();
    run.invoke();
    return true;
}

int timeout_queue::count_entries()
{
    timer_mutex.lock();
    int n = entry_count;
    timer_mutex.unlock();
    return n;
}

// ---- the queue thread ----

void run_queue_thread(timeout_queue& queue, mutex& big_lock)
{
    semaphore sleeper;
    big_lock.lock();
    for (;;) {
        rtimestamp now;
        uint64_t serial = 0;
        // The wake-up is registered in the same hold of timer_mutex that
        // reads the first entry, so an entry that becomes first afterwards
        // (a zero-delay hand-over from a thread without the big lock, say)
        // always posts the semaphore and cuts the sleep short.
        timer_mutex.lock();
        if (queue.stop_requested) {
            queue.stop_requested = false;
            queue.wakeup = nullptr;
            timer_mutex.unlock();
            break;
        }
        queue.wakeup = &sleeper;
        int ms = queue.time_to_first_nolock(now, serial, false);
        if (ms == 0) queue.wakeup = nullptr;
        timer_mutex.unlock();

        int outcome = 1;
        if (ms != 0) {
            queue_thread_hook hook = queue_thread_wait_hook.load(std::memory_order_relaxed);
            if (hook) hook(queue, ms);
            big_lock.unlock();
            outcome = sleeper.wait_ms(static_cast<unsigned>(ms));
            big_lock.lock();
            queue.clear_wakeup();
        }
        // Woken early by a post (an earlier entry, a stop) or an error: read
        // the queue again. Timed out: run the entry waited for, unless it
        // was cancelled or replaced meanwhile.
        if (outcome == 1 && serial != 0) queue.run_first(serial);
    }
    big_lock.unlock();
}

void stop_queue_thread(timeout_queue& queue)
{
    timer_mutex.lock();
    queue.stop_requested = true;
    queue.trigger_wakeup_nolock();
    timer_mutex.unlock();
}

}  // namespace kovo
