// sip_threads.h: the threads of the SIP half other than the media thread:
// the SIP thread's listener loop run_zedovu_sip (SIP UDP ports with STUN,
// the TCP and TLS listeners with accept pacing and a thread limit, the DNS
// client's sockets), the SIP timer thread run_sip_timers, and one detached
// thread per SIP connection that reads it and enforces its size and idle
// limits. Also the DNS client's sockets and their send.
//
// Threads: every loop holds srv_run_mutex while it works and lets go of it
// only around its poll and around thread creation; the maps here are
// guarded by srv_run_mutex. The server's start_threads creates the SIP
// thread (which opens dns_port4 and dns_port6 first) and the SIP timer
// thread.
#pragma once

#include <poll.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "clock.h"
#include "ip_address.h"
#include "sip_ports.h"
#include "str.h"
#include "udp.h"

namespace kovo {

// The DNS client's sockets on the any-addresses, ports of the system's
// choosing; opened by the SIP thread before its loop; srv_run_mutex.
extern UDP& dns_port4;
extern UDP& dns_port6;

// Connection thread number to the key of the connection it serves; its
// size is the number of live connection threads. srv_run_mutex.
extern std::map<int, str>& sip_thread_keys;
// The last thread number given out; the first thread is number 1.
// srv_run_mutex.
extern int sip_thread_number;
// Setting sip_threads, read when the SIP thread starts: the most
// connection threads at a time. Listeners are not polled at the limit,
// whatever the accept rate.
extern int max_sip_threads;

// The SIP thread's loop between passes.
struct sip_loop_state {
    int accept_period_ms = 0;          // 1000 / sip_rate; 0 = no pacing
    rtimestamp last_accept;            // 0 = no connection accepted yet
    unsigned consecutive_timeouts = 0;
    std::vector<pollfd> fds;           // rebuilt on every pass; storage reused
    std::vector<std::pair<str, UDP>> ready_ports;   // UDP ports ready in this pass; storage reused
    std::vector<sip_tcp_port> ready_listeners;      // listeners ready in this pass; storage reused
    str receive_buffer;                // the datagram buffer, reused for every read
};

// What one pass did.
enum class sip_loop_pass { failed, timed_out, served };

// Steps before the first pass, srv_run_mutex held: the SIP sockets opened
// (open_sip_ports), the address placeholders pointed at them, and the
// settings sip_rate (default 2 per second) and sip_threads read.
void start_sip_loop(sip_loop_state& state);

// How long the next wait may last before the listeners must be polled
// again; 0 or less means "poll the listeners, no time limit". Below the
// thread limit: 0 before the first accept or without pacing, else the rest
// of the period since the last accept. At the limit: the period (0 without
// pacing: wait until a connection thread ends).
int sip_accept_wait_ms(int thread_count, int max_threads, int period_ms, const rtimestamp& last_accept,
                       const rtimestamp& now);

// One pass: poll the SIP UDP ports, the listeners (when the wait allows
// and the thread limit is not reached), the DNS sockets and the wake-up;
// then read one datagram from each ready UDP port (STUN, SIP or "Illegal
// pdu(%s=%d): %s", SIP level 8, for a datagram of more than 4 bytes that
// holds no message), accept the ready listeners and read the DNS answers.
// Time-outs are counted: every 60th consecutive one after the first logs
// "SIP client waited for %d sec!" (general, level 4) with half the count.
// Called with srv_run_mutex held; released only around the poll.
sip_loop_pass run_sip_loop_pass(sip_loop_state& state);

// Body of the SIP thread, after the DNS sockets are open: start_sip_loop,
// then passes for ever.
[[noreturn]] void run_zedovu_sip();

// Body of the SIP timer thread: runs the callbacks of sip_thread_queue
// under srv_run_mutex, one per wake-up, for ever.
void run_sip_timers();

// Accepts one pending connection of a listener, registers it (thread
// number, connection in sip_connections) and starts its thread. Nothing
// when no connection is pending or the access list refused the peer. A
// peer key already in use (an outgoing connection to the same address and
// port) refuses the new connection ("SIP connection from %s already
// exists, refusing the new one", SIP level 3). srv_run_mutex held.
void accept_sip_connection(const sip_tcp_port& port);

// Starts the detached thread of a registered connection, with a stack of
// setting thread_stack_size megabytes (1 to 10, else 4). Releases
// srv_run_mutex while it creates the thread. When creation fails ("PBX
// failed to create thread, error %d, current threads %d", general level
// 0), the thread number and the connection are removed, which closes the
// socket. Returns whether the thread runs. srv_run_mutex held.
bool create_sip_thread(int number);

// The body of a connection thread: sets the socket's type of service and
// reset-on-close, serves the connection, then removes its registrations,
// the connection and the thread number, and wakes the SIP thread (a
// listener may be polled again). Takes srv_run_mutex itself.
void sip_connection_thread(int number);

// The loop of one connection, until it is to be closed: the peer closed
// or failed, more than 65536 unframed bytes ("Received too long packet"),
// unframable input, no complete input unit for longer than its idle time
// ("SIP TCP/TLS timeout on %s, closing connection" when the poll timed
// out, "SIP transport layer timeout" while bytes trickle in), or a TLS
// connection (closed at once until the TLS layer is built). srv_run_mutex
// held; released around each poll.
void serve_sip_connection(const str& key);

// Removes every registration of the set (a copy is walked): "Registration
// %s closed connection, removing it" (registrations, level 5), then
// remove_registration. srv_run_mutex held.
void remove_connection_registrations(const std::set<str, sip_port_key_order>& registrations);

// Number of live connection threads; takes srv_run_mutex.
int count_sip_threads();

// Sends one DNS query to port 53 of server: through dns_port6 for a
// 16-byte address, else dns_port4. srv_run_mutex held.
void dns_send_query(const str& server, const str& packet);

}  // namespace kovo
