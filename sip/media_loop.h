// media_loop.h: the media thread's loop run_zedovu_rtp: one poll over every
// media socket (the RTP, RTCP, T.38 and pass-through sockets of the call
// ports, the music-on-hold streams and the multicast sockets), interleaved
// with the callbacks of rtp_thread_queue, and the CPU meter that measures
// the loop's busy share. The media layer owns the sockets: it installs a
// collector that lists them in the order they are served and a reader that
// reads one datagram of a ready socket and hands it to its handler.
//
// Threads: the loop runs on the media thread and holds srv_run_mutex except
// around its waits; the collector and the reader run under it.
// media_busy_percent is called by the CPU sampler on another thread; the
// meter's sums are atomics.
#pragma once

#include <poll.h>

#include <cstdint>
#include <vector>

#include "clock.h"

namespace kovo {

class semaphore;

// One socket the media loop waits on, named in the media layer's terms.
struct media_socket {
    int fd;      // the descriptor polled for reading
    int owner;   // the owner's number (a call port index, a stream number ...)
    int kind;    // which socket of the owner (RTP, RTCP, T.38 ...), the media layer's code
};

// Appends every socket to wait on, in the order they are served. Called
// once per pass with srv_run_mutex held.
using media_socket_collector = void (*)(std::vector<media_socket>& sockets);
// Serves one socket that poll reported readable: reads one datagram and
// hands it, with receive_time, to the owner's handler. The owner may have
// closed or replaced the socket during the wait; the reader looks it up
// again. srv_run_mutex held.
using media_socket_reader = void (*)(const media_socket& socket, rtimestamp receive_time);

// Installs the media layer's collector and reader; null for either
// restores the default, which has no socket. Start-up, before the threads.
void set_media_sockets(media_socket_collector collector, media_socket_reader reader);

// Longest wait of the loop (ms) when no timer is due sooner: a timer due
// later than media_wait_cap_ms is not waited for; the loop wakes after
// media_wait_capped_ms and runs nothing.
constexpr int media_wait_cap_ms = 300;
constexpr int media_wait_capped_ms = 200;
// A busy interval longer than this (ns) is not a sample of the loop's
// work (the thread was held up elsewhere) and is dropped.
constexpr int64_t media_busy_sample_limit_ns = 50 * 1000000LL;

// The loop's memory between passes; the time stamps are 0 when unset.
struct media_loop_state {
    rtimestamp wait_start;      // "now" of the last timer lookup of a non-empty queue
    rtimestamp wait_end;        // after the last wait, with the lock held again
    rtimestamp last_wait_end;   // wait_end of the previous wait
    std::vector<media_socket> sockets;   // this pass's sockets; storage reused
    std::vector<pollfd> fds;             // one per socket, same order
};

// One pass: collect the sockets, find the first timer of rtp_thread_queue,
// wait (poll, or the semaphore when there is no socket) until it is due or
// a socket is readable, run at most one timer, then serve every ready
// socket in order. The wait is shortened by the clock's resolution so that
// the loop never wakes late. Poll errors other than EINTR and EBADF log
// "select returns error %d (rtp)" (general, level 4). Called with
// srv_run_mutex held; released only around the wait. sleeper is the
// thread's own wake-up semaphore.
void run_media_loop_pass(media_loop_state& state, semaphore& sleeper);

// Body of the media thread after its scheduling is set: passes for ever.
[[noreturn]] void run_zedovu_rtp();

// Adds one wait to the CPU meter: busy = wait_start - last_wait_end, idle =
// wait_end - wait_start; nothing when a stamp is unset, either is negative
// or busy exceeds media_busy_sample_limit_ns.
void account_media_wait(const rtimestamp& last_wait_end, const rtimestamp& wait_start, const rtimestamp& wait_end);

// The loop's busy share in percent since the previous call (0 when nothing
// was measured); starts the next measurement. Any thread.
int media_busy_percent();

}  // namespace kovo
