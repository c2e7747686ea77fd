// media_loop.cpp: the media thread's loop and its CPU meter (see
// media_loop.h). Media thread, srv_run_mutex held except around the wait;
// media_busy_percent from the CPU sampler's thread.
#include "media_loop.h"

#include <errno.h>
#include <time.h>

#include <atomic>

#include "log.h"
#include "process.h"
#include "timer.h"

namespace kovo {

namespace {

void no_sockets(std::vector<media_socket>&) {}
void read_nothing(const media_socket&, rtimestamp) {}

std::atomic<media_socket_collector> collector_hook{no_sockets};
std::atomic<media_socket_reader> reader_hook{read_nothing};

// The CPU meter's sums (ns), added by the media loop, taken by
// media_busy_percent.
std::atomic<int64_t> media_busy_ns{0};
std::atomic<int64_t> media_idle_ns{0};

// Any entry's serial differs from the remembered one changed by this, so
// the wait it ends runs no timer.
constexpr uint64_t serial_spoiler = uint64_t(1) << 31;

timespec to_timespec(int64_t us)
{
    timespec t;
    t.tv_sec = static_cast<time_t>(us / 1000000);
    t.tv_nsec = static_cast<long>(us % 1000000) * 1000;
    return t;
}

}  // namespace

void set_media_sockets(media_socket_collector collector, media_socket_reader reader)
{
    collector_hook.store(collector ? collector : no_sockets, std::memory_order_relaxed);
    reader_hook.store(reader ? reader : read_nothing, std::memory_order_relaxed);
}

void account_media_wait(const rtimestamp& last_wait_end, const rtimestamp& wait_start, const rtimestamp& wait_end)
{
    if (last_wait_end.is_zero() || wait_start.is_zero() || wait_end.is_zero()) return;
    int64_t busy = (wait_start - last_wait_end).ns;
    int64_t idle = (wait_end - wait_start).ns;
    if (busy < 0 || idle < 0 || busy > media_busy_sample_limit_ns) return;
    media_busy_ns.fetch_add(busy, std::memory_order_relaxed);
    media_idle_ns.fetch_add(idle, std::memory_order_relaxed);
}

int media_busy_percent()
{
    int64_t busy = media_busy_ns.exchange(0, std::memory_order_relaxed);
    int64_t idle = media_idle_ns.exchange(0, std::memory_order_relaxed);
    if (busy + idle <= 0) return 0;
    return static_cast<int>(busy * 100 / (busy + idle));
}

void run_media_loop_pass(media_loop_state& state, semaphore& sleeper)
{
    mutex::assert_held(srv_run_mutex, "run_media_loop_pass");
    std::vector<media_socket>& sockets = state.sockets;
    std::vector<pollfd>& fds = state.fds;
    sockets.clear();
    fds.clear();
    collector_hook.load(std::memory_order_relaxed)(sockets);
    for (const media_socket& s : sockets) fds.push_back(pollfd{s.fd, POLLIN, 0});
    bool have_sockets = !fds.empty();

    // Without sockets the semaphore is the wait; it is registered in the
    // same hold of timer_mutex that reads the first entry, so an earlier
    // entry queued afterwards always cuts the wait short.
    uint64_t serial = 0;
    timer_mutex.lock();
    int ms = rtp_thread_queue.time_to_first_nolock(state.wait_start, serial, false);
    if (ms != 0 && !have_sockets) rtp_thread_queue.wakeup = &sleeper;
    timer_mutex.unlock();

    bool run_timer = false;
    if (ms != 0) {
        if (ms < 0 || ms > media_wait_cap_ms) {
            ms = media_wait_capped_ms;
            serial ^= serial_spoiler;
        }
        int64_t limit_us = static_cast<int64_t>(ms) * 1000 - rtimestamp::cpu_offset_us;
        if (limit_us <= 0) limit_us = 100;
        if (!have_sockets) {
            srv_run_mutex.unlock();
            int outcome = sleeper.wait_ms(static_cast<unsigned>(limit_us / 1000));
            srv_run_mutex.lock();
            rtp_thread_queue.clear_wakeup();
            if (outcome != 1) return;   // posted: an earlier entry came, look again
            state.last_wait_end.clear();
            run_timer = true;
        } else {
            timespec limit = to_timespec(limit_us);
            srv_run_mutex.unlock();
            int ready = ppoll(fds.data(), fds.size(), &limit, nullptr);
            int error = errno;
            srv_run_mutex.lock();
            if (ready < 0) {
                if (error != EINTR && error != EBADF && log_enabled(0, 4))
                    log(0, 4, str::format("select returns error %d (rtp)", error), str::null);
                return;
            }
            state.wait_end = rtimestamp::now();
            account_media_wait(state.last_wait_end, state.wait_start, state.wait_end);
            state.last_wait_end = state.wait_end;
            run_timer = ready == 0;
        }
    } else {
        // A timer is due: look at the sockets without waiting.
        if (have_sockets) {
            timespec zero{0, 0};
            if (ppoll(fds.data(), fds.size(), &zero, nullptr) < 0) {
                int error = errno;
                if (error != EINTR && error != EBADF && log_enabled(0, 4))
                    log(0, 4, str::format("select returns error %d (rtp)", error), str::null);
                for (pollfd& p : fds) p.revents = 0;
            }
        }
        state.wait_end.clear();
        state.last_wait_end.clear();
        state.wait_start.clear();
        run_timer = true;
    }
    if (run_timer) rtp_thread_queue.run_first(serial);

    rtimestamp receive_time = state.wait_end.is_zero() ? rtimestamp() : state.wait_end;
    media_socket_reader reader = reader_hook.load(std::memory_order_relaxed);
    for (size_t i = 0; i < fds.size(); i++) {
        if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
        if (receive_time.is_zero()) receive_time = rtimestamp::now();
        reader(sockets[i], receive_time);
    }
}

void run_zedovu_rtp()
{
    semaphore& sleeper = *new semaphore;   // never destroyed: the queue may point at it
    media_loop_state state;
    srv_run_mutex.lock();
    for (;;) run_media_loop_pass(state, sleeper);
}

}  // namespace kovo
