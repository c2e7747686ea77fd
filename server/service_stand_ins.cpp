// service_stand_ins.cpp: stand-ins of the server's own services (see
// service_stand_ins.h).
#include "service_stand_ins.h"

#include <sys/socket.h>
#include <unistd.h>

#include "log.h"
#include "timer.h"

namespace kovo {

// Both ports are shared with the main loop, which polls each of them only while its descriptor
// passes is_valid_fd, and reads from them with pbx_mutex held.
UDP& ntp_port4 = *new UDP;   // never destroyed: threads outlive main
UDP& ntp_port6 = *new UDP;
int http_thread_number = 0;

namespace {

// The message is formatted only when general logging at that level is enabled; %S takes the two C
// strings, the function name and what it would do.
void log_stand_in(int level, const char* function, const char* what)
{
    if (log_enabled(0, level))
        log(0, level, str::format("%S: not built yet, would %S", function, what), str::null);
}

}  // namespace

void upgrade_data() { log_stand_in(5, "upgrade_data", "fill defaults and convert old data"); }

void prepare_runtime_tables() { log_stand_in(5, "prepare_runtime_tables", "rebuild registrations and the access list"); }

void load_certificate_table() { log_stand_in(5, "load_certificate_table", "load the certificates table"); }

void open_ntp_ports() { log_stand_in(5, "open_ntp_ports", "open the SNTP ports of ip_ntp_port"); }

void start_http_connection(listen_port& entry)
{
    log_stand_in(5, "start_http_connection", "serve the connection on its own thread");
    // Accepting and closing at once takes the connection off the listener, so a ready listener
    // does not stay readable and wake every later poll of the main loop. When accept4 fails, fd is
    // negative and nothing is closed.
    int fd = accept4(entry.listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) close(fd);
}

void handle_snmp_packet(UDP&, const str&, const transport_address&)
{
    log_stand_in(5, "handle_snmp_packet", "answer an SNMP request");
}

void answer_sntp_request(UDP&, const str&, const transport_address&)
{
    log_stand_in(5, "answer_sntp_request", "answer an SNTP request");
}

void record_trunk_usage(const str&, timestamp, int, int)
{
    log_stand_in(8, "record_trunk_usage", "record the call counts");
}

void record_system_usage(timestamp, int, int)
{
    log_stand_in(8, "record_system_usage", "record the registration counts");
}

void start_cpu_sampler() { log_stand_in(5, "start_cpu_sampler", "sample the CPU every 3 seconds"); }

void run_housekeeping()
{
    log_stand_in(5, "run_housekeeping", "run the quarter-hour housekeeping");
    // No code posts this semaphore, so the housekeeping thread blocks here for good. The loop
    // waits again if a wait returns, and the object is left allocated because the function never
    // returns.
    semaphore& never_posted = *new semaphore;
    for (;;) never_posted.wait();
}

}  // namespace kovo
