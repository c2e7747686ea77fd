// main_loop.cpp: the main loop (see main_loop.h). Main thread; pbx_mutex is
// held from step 7 of the preparation on, except around each wait.
#include "main_loop.h"

#include <errno.h>

#include <algorithm>

#include "access_list.h"
#include "app_timers.h"
#include "log.h"
#include "mail_stand_ins.h"
#include "process.h"
#include "provisioning_stand_ins.h"
#include "schema.h"
#include "service_port.h"
#include "service_stand_ins.h"
#include "settings.h"
#include "small_services.h"
#include "start_threads.h"
#include "web_stand_ins.h"

namespace kovo {

int max_http_threads = 0;
int http_accept_period = 0;

namespace {

// After poll: the fds sorted by descriptor, so each service finds its own
// result whatever happened to the lists during the wait.
bool is_readable(const std::vector<pollfd>& sorted, int fd)
{
    if (!is_valid_fd(fd)) return false;
    auto found = std::lower_bound(sorted.begin(), sorted.end(), fd,
                                  [](const pollfd& p, int value) { return p.fd < value; });
    if (found == sorted.end() || found->fd != fd) return false;
    return (found->revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

void add_fd(std::vector<pollfd>& fds, int fd)
{
    if (is_valid_fd(fd)) fds.push_back(pollfd{fd, POLLIN, 0});
}

}  // namespace

int accept_wait_ms(int thread_count, int max_threads, int period_ms, const rtimestamp& last_accept,
                   const rtimestamp& now)
{
    if (thread_count >= max_threads) return period_ms > 0 ? period_ms : http_limit_recheck_ms;
    if (period_ms <= 0 || last_accept.is_zero()) return 0;
    return period_ms - rtimestamp::ms_diff(now, last_accept);
}

void read_http_limits()
{
    int rate = get_setting(setting_http_rate).to_int();
    http_accept_period = rate > 0 ? 1000 / rate : 0;
    max_http_threads = get_setting(setting_http_threads).to_int();
}

void prepare_main_loop()
{
    open_ntp_ports();
    // A reboot requested before this start is not carried over.
    set_setting(setting_reboot, str::null, true);
    send_system_email(setting_email_restart_system, str("PBX Start"), str("PBX system is started"), str::null);
    define_cdr_columns();
    define_rate_columns();
    start_threads();
    setup_all_trunks();
    pbx_mutex.lock();
    keep_alive_timeout.start(http_thread_queue, rtimestamp::from_seconds(10), callback(keep_alive_timer));
    start_cpu_sampler();
    open_web_ports();
    open_snmp_ports();
    open_tftp_ports();
    read_http_limits();
}

void count_main_loop_timeout(main_loop_state& state)
{
    unsigned before = state.consecutive_timeouts++;
    if (before != 0 && before % 60 == 0 && log_enabled(0, 4))
        log(0, 4, str::format("HTTP/NTP/SNMP client waited for %d sec!", static_cast<int>((before + 1) / 2)),
            str::null);
}

main_loop_pass run_main_loop_pass(main_loop_state& state)
{
    mutex::assert_held(pbx_mutex, "run_main_loop_pass");
    std::vector<pollfd>& fds = state.fds;
    fds.clear();
    for (UDP& sock : snmp_ports) add_fd(fds, sock.fd());
    add_fd(fds, ntp_port4.fd());
    add_fd(fds, ntp_port6.fd());
    for (UDP& sock : tftp_read_ports) add_fd(fds, sock.fd());
    for (auto& transfer : tftp_transfers) add_fd(fds, transfer.second.sock.fd());

    int wait = accept_wait_ms(http_thread_number, max_http_threads, http_accept_period, state.last_accept,
                              rtimestamp::now());
    bool listening = wait <= 0;
    if (listening)
        for (listen_port& entry : listen_ports) add_fd(fds, entry.listener.fd());

    // With nothing to poll and a time limit, the poll is a plain sleep and
    // ends as a time-out.
    pbx_mutex.unlock();
    int ready = poll(fds.data(), fds.size(), listening ? -1 : wait);
    int error = errno;
    pbx_mutex.lock();

    if (ready < 0) {
        // EBADF: a socket closed by another part between two passes.
        if (error != EINTR && error != EBADF && log_enabled(0, 4))
            log(0, 4, str::format("select returns error %d", error), str::null);
        return main_loop_pass::failed;
    }
    if (ready == 0) {
        count_main_loop_timeout(state);
        return main_loop_pass::timed_out;
    }
    state.consecutive_timeouts = 0;
    std::sort(fds.begin(), fds.end(), [](const pollfd& a, const pollfd& b) { return a.fd < b.fd; });

    // One datagram per ready socket; an empty read (a spurious wake-up of
    // the non-blocking socket, or an empty datagram) serves nothing.
    str data;
    transport_address source;
    for (UDP& sock : snmp_ports) {
        if (!is_readable(fds, sock.fd())) continue;
        sock.receive(data, source);
        // Shorter than any SNMP message: dropped unanswered.
        if (data.length() >= 5 && bw_is_allowed(source.ip)) handle_snmp_packet(sock, data, source);
    }
    for (UDP* sock : {&ntp_port4, &ntp_port6}) {
        if (!is_readable(fds, sock->fd())) continue;
        sock->receive(data, source);
        if (!data.is_empty()) answer_sntp_request(*sock, data, source);
    }
    for (UDP& sock : tftp_read_ports) {
        if (!is_readable(fds, sock.fd())) continue;
        sock.receive(data, source);
        if (!data.is_empty() && bw_is_allowed(source.ip)) tftp_on_packet(sock, data, source);
    }
    // One transfer per pass: serving it may end it, and a burst of transfer
    // packets must not starve the other services.
    for (auto& entry : tftp_transfers) {
        tftp_transfer& transfer = entry.second;
        if (!is_readable(fds, transfer.sock.fd())) continue;
        transfer.sock.receive(data, source);
        if (!data.is_empty() && bw_is_allowed(source.ip)) tftp_on_transfer(transfer, data);
        break;
    }
    if (listening) {
        for (listen_port& entry : listen_ports) {
            // The limit holds within a pass too, with several listeners ready.
            if (http_thread_number >= max_http_threads) break;
            if (!is_readable(fds, entry.listener.fd())) continue;
            start_http_connection(entry);
            state.last_accept = rtimestamp::now();
        }
    }
    return main_loop_pass::served;
}

void main_loop()
{
    prepare_main_loop();
    main_loop_state state;
    for (;;) run_main_loop_pass(state);
}

}  // namespace kovo
