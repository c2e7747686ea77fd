// timer.h: timers and the thread queues. A timeout is a callback armed on
// the time-ordered queue of one thread; the SIP timer thread runs
// sip_thread_queue and the media thread rtp_thread_queue under srv_run_mutex,
// the application timer thread runs http_thread_queue under pbx_mutex, each
// through run_queue_thread. Work handed to another thread is a timeout armed
// on that thread's queue with a delay of zero. The semaphore here is the
// sleeping primitive of those threads and of the other worker threads.
//
// Any thread may arm or cancel any timeout. timer_mutex guards every queue,
// the queue and entry fields of every timeout, its callback while it is
// scheduled or copied for a run, and timeout_serial. It is taken after a big
// lock and is never held while a callback runs; the semaphore's own lock is
// innermost. A callback always finds its own timeout unarmed, and may re-arm,
// cancel or destroy it.
#pragma once

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>

#include "callback.h"
#include "clock.h"
#include "mutex.h"

namespace kovo {

// A counting semaphore whose timed waits run on CLOCK_MONOTONIC, so a step
// of the wall clock neither lengthens nor shortens them. Usable before the
// threads start; its lock is a plain POSIX mutex, never the mutex wrapper.
class semaphore {
public:
    pthread_cond_t cond;
    pthread_mutex_t lock;
    int count;            // guarded by lock; never negative
    clockid_t clock_id;   // clock of the wait deadlines; CLOCK_REALTIME only where the monotonic one cannot be set

    semaphore();
    ~semaphore();
    semaphore(const semaphore&) = delete;
    semaphore& operator=(const semaphore&) = delete;

    // Raises the count by one and wakes one waiter.
    void post();
    // Waits until the count is positive and takes one: 2, or 0 when a
    // condition wait reported an error (the count is still taken).
    int wait();
    // Waits at most ms milliseconds for a positive count: 2 when one was
    // taken, 1 on time-out, 0 on an unexpected error (count untouched).
    // -1 reads as 4,294,967,295 ms (about 49.7 days): wait until posted.
    int wait_ms(unsigned ms);
};

class timeout;
class timeout_queue;

// One armed run: the heap slot of a timeout.
struct timeout_entry {
    rtimestamp due;      // when it runs (monotonic)
    uint64_t serial;     // order among equal due times; never 0
    timeout* owner;      // the armed timeout, whose entry field is this slot's index
};

class timeout {
public:
    callback action;                     // what runs; guarded by timer_mutex while armed
    std::atomic<timeout_queue*> queue;   // the queue it is armed on; null = not armed; written under timer_mutex
    int entry;                           // index of its slot in queue->entries while armed, -1 otherwise; timer_mutex

    // Unarmed, with an empty callback.
    timeout();
    // A copy of an armed timeout is armed as well, on the same queue at the
    // same due time with the same callback, after its source; a copy of an
    // unarmed one is unarmed with an empty callback. An armed timeout never
    // moves in memory: its entry points back at it.
    timeout(const timeout& other);
    // Cancels this timeout's pending run; then, when other is armed, arms
    // this one like the copy constructor. Assigning an unarmed timeout
    // leaves this one unarmed with its own callback.
    timeout& operator=(const timeout& other);
    // Cancels the pending run.
    ~timeout();

    // Replaces any pending run with cb at now + delay (now when delay <= 0)
    // on target_queue.
    void start(timeout_queue& target_queue, rtimestamp delay, const callback& cb);
    // The same with an absolute due time, used as it is even when it has
    // passed (pacing timers add ticks10 to their previous due time).
    void start_at(timeout_queue& target_queue, rtimestamp due, const callback& cb);
    // Removes the pending run; the callback stays. Unarmed: does nothing.
    void cancel();
    // cancel for a caller that holds timer_mutex.
    void clear_nolock();
    // Arms on the queue already set in queue at due with a new serial, then
    // stores cb. Caller holds timer_mutex; the timeout is not in the queue.
    void schedule_nolock(rtimestamp due, const callback& cb);
    // Whether a run is pending. Reads without timer_mutex, so the answer may
    // already be stale when another thread runs or cancels the timeout.
    bool is_set() const { return queue.load(std::memory_order_relaxed) != nullptr; }
    // Whole seconds until the run, rounded to the nearest; 0 when unarmed.
    // For the Expires values of SIP answers.
    int seconds_left() const;
};

class timeout_queue {
public:
    timeout_entry* entries;   // binary min-heap ordered by (due, serial); guarded by timer_mutex
    int entry_count;          // used slots of entries; timer_mutex
    int entry_capacity;       // allocated slots; timer_mutex
    semaphore* wakeup;        // the owning thread's semaphore while it is about to sleep or sleeping; timer_mutex
    bool stop_requested;      // set by stop_queue_thread, cleared by the loop as it returns; timer_mutex

    constexpr timeout_queue()
        : entries(nullptr), entry_count(0), entry_capacity(0), wakeup(nullptr), stop_requested(false) {}
    // Unarms every timeout still armed here, so none points into a freed
    // queue. The three thread queues are never destroyed.
    ~timeout_queue();
    timeout_queue(const timeout_queue&) = delete;
    timeout_queue& operator=(const timeout_queue&) = delete;

    // Adds the run {due, serial, owner} after every entry with the same due
    // time and keeps owner->entry up to date; posts the wake-up when it is
    // now the first. Caller holds timer_mutex.
    void insert(rtimestamp due, uint64_t serial, timeout* owner);
    // Removes the slot at index. Caller holds timer_mutex.
    void erase_nolock(int index);
    // Posts the registered wake-up semaphore, if any. Caller holds timer_mutex.
    void trigger_wakeup_nolock();
    void set_wakeup(semaphore* sema);
    void clear_wakeup();
    // Serial of the first entry; 0 when the queue is empty.
    uint64_t first_serial();
    // Milliseconds until the first entry is due (0 when it is overdue), -1
    // for an empty queue (now and serial are then left as they were).
    // Stores the time read (read_directly picks read_clock over now; both
    // read the same clock) and the first entry's serial. The _nolock form is
    // for a caller that holds timer_mutex.
    int time_to_first(rtimestamp& now, uint64_t& serial, bool read_directly);
    int time_to_first_nolock(rtimestamp& now, uint64_t& serial, bool read_directly);
    // Runs the first entry, if its serial is still expected_serial: unarms
    // its timeout, copies its callback, releases timer_mutex and invokes the
    // copy. Returns whether it ran. The due time is not checked; the caller
    // waited for it.
    bool run_first(uint64_t expected_serial);
    // Number of pending runs, for the statistics dump ("sip_thread_queue: %d").
    int count_entries();

private:
    void place(int index, const timeout_entry& e);
    void sift_up(int index, const timeout_entry& e);
    void sift_down(int index, const timeout_entry& e);
};

extern mutex& timer_mutex;
extern timeout_queue& sip_thread_queue;    // SIP timer thread, srv_run_mutex: SIP timers, commands for the SIP half
extern timeout_queue& rtp_thread_queue;    // media thread, srv_run_mutex: media pacing, conference mixing
extern timeout_queue& http_thread_queue;   // application timer thread, pbx_mutex: control-half timers and messages
// Serial of the next entry, guarded by timer_mutex. 64 bits never wrap in
// practice; if they did, the value 0 (which means "empty queue") is skipped
// and equal due times still keep their order.
extern uint64_t timeout_serial;
// Number of timeout objects alive; reported as "timeout_objects: %d".
extern std::atomic<int> timeout_objects;

// Body of a queue thread: takes big_lock, then repeatedly sleeps until the
// first entry of queue is due and runs it, holding big_lock except while it
// sleeps, until stop_queue_thread is called. Any insert that makes an entry
// the first, from any thread at any moment, wakes the sleeper.
void run_queue_thread(timeout_queue& queue, mutex& big_lock);
// Makes run_queue_thread on queue return after the callback it may be
// running. Any thread.
void stop_queue_thread(timeout_queue& queue);

// Test hook: called by the queue thread when it has computed a wait of ms
// (not 0) and registered its wake-up, while it still holds its big lock, just
// before it sleeps. Null in production.
using queue_thread_hook = void (*)(timeout_queue& queue, int ms);
extern std::atomic<queue_thread_hook> queue_thread_wait_hook;

}  // namespace kovo
