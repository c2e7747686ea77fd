// main_loop.h: the main thread after start-up: it starts the worker
// threads, hands the trunks to the SIP half, arms the keep-alive timer,
// opens the service ports and then serves, in one poll loop, the SNMP
// agent, the SNTP server, the TFTP server and the accept side of the web
// and LDAP listeners, with accept pacing and a limit of connection
// threads. The main thread holds pbx_mutex except around its wait.
#pragma once

#include <poll.h>

#include <vector>

#include "clock.h"

namespace kovo {

// From setting http_threads: the most HTTP connection threads at a time.
extern int max_http_threads;
// From setting http_rate: 1000 / rate milliseconds between two accepts, 0
// (no pacing) for a rate of 0 or less.
extern int http_accept_period;

// At the thread limit with pacing off, the loop looks again this often (ms).
constexpr int http_limit_recheck_ms = 200;

// How long the next wait may last before the listeners must be polled
// again: 0 or less means "poll the listeners, no time limit". Below the
// thread limit: 0 before the first accept or without pacing, else the rest
// of the period since the last accept. At the limit: the period (or
// http_limit_recheck_ms without pacing); the listeners stay out, so the
// limit always holds.
int accept_wait_ms(int thread_count, int max_threads, int period_ms, const rtimestamp& last_accept,
                   const rtimestamp& now);

// The main loop's memory between passes.
struct main_loop_state {
    rtimestamp last_accept;            // 0 = no accept yet
    unsigned consecutive_timeouts = 0;
    std::vector<pollfd> fds;           // rebuilt on every pass; the storage is reused
};

// What one pass did.
enum class main_loop_pass { failed, timed_out, served };

// Steps before the first pass: SNTP ports, the pending reboot cleared and
// saved, the "PBX Start" e-mail, the call-record columns, start_threads,
// the trunks, pbx_mutex taken, the keep-alive timer armed for 10 s, the CPU
// sampler, the web, SNMP and TFTP ports, the HTTP limits read. Returns with
// pbx_mutex held.
void prepare_main_loop();

// Reads settings http_rate and http_threads into http_accept_period and
// max_http_threads.
void read_http_limits();

// One pass: poll, then serve SNMP, SNTP, TFTP, one TFTP transfer and the
// listeners in that order. Called with pbx_mutex held; releases it only
// around the wait.
main_loop_pass run_main_loop_pass(main_loop_state& state);

// Counts one pass that ended by its time limit; every 60th consecutive one
// after the first logs "HTTP/NTP/SNMP client waited for %d sec!" (general,
// level 4) with half the count, so the 61st logs 30.
void count_main_loop_timeout(main_loop_state& state);

// prepare_main_loop, then passes until the process ends.
[[noreturn]] void main_loop();

}  // namespace kovo
