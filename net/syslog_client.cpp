// syslog_client.cpp: the remote syslog client sl_client and the local system
// log (see syslog_client.h). The client's lock guards its fields and the
// send; sockets are opened outside it, and nothing is logged under it.
#include "syslog_client.h"

#include <unistd.h>

#include <atomic>

#include "constants.h"
#include "immortal.h"
#include "ip_address.h"
#include "host.h"
#include "log.h"

namespace kovo {

namespace {


immortal<syslog_client> sl_client_storage;


const char* const month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int syslog_severity(int level)
{
    if (level <= 0) return 0;
    if (level <= 4) return level;
    if (level <= 6) return 5;
    if (level == 7) return 6;
    return 7;
}

constexpr int facility_local0 = 16;

str read_host_name()
{
    char name[128];
    if (gethostname(name, sizeof name) != 0) return str("unknown-pbx");
    name[sizeof name - 1] = 0;
    return str(name);
}

}  // namespace

syslog_client& sl_client = sl_client_storage.value;

str syslog_client::format_message(int level, const tm& local_time, const str& host, const str& text,
                                  const str& extra)
{
    int priority = facility_local0 * 8 + syslog_severity(level);
    int month = ((local_time.tm_mon % 12) + 12) % 12;
    str message = str::format("<%03d>%S %02d %02d:%02d:%02d %s %s %s", priority, month_names[month],
                              local_time.tm_mday, local_time.tm_hour, local_time.tm_min, local_time.tm_sec, &host,
                              &text, &extra);
    return message.length() > syslog_message_limit ? message.left(syslog_message_limit) : message;
}

void syslog_client::set_server(const str& text)
{
    // Sending stops first, and the old socket is closed before the new one
    // is bound, so that it can take the same local port again.
    guard.lock();
    enabled = false;
    sock.close();
    guard.unlock();

    if (text.is_empty()) {
        if (log_enabled(3, 7))   // application
            log(3, 7, str("syslog is disabled on the PBX"), str::null);
        return;
    }
    if (is_host_name(text)) {
        if (log_enabled(3, 1))
            log(3, 1, str::format("syslog server %s is not an IP address; syslog messages are not sent", &text),
                str::null);
        return;
    }
    str name = read_host_name();
    str ip = parse_ip_address(text);
    const str& any = ip.length() == 16 ? c_0000000000000000 : c_0_0_0_0;
    UDP fresh;
    bool opened = fresh.open(local_port, any, false);
    if (!opened) {
        opened = fresh.open(0, any, true);
        if (opened && log_enabled(3, 1))
            log(3, 1,
                str::format("syslog: local port %d is in use or not allowed; sending from port %d", local_port,
                            fresh.local_port()),
                str::null);
    }
    if (!opened) {
        if (log_enabled(3, 1))
            log(3, 1, str::format("syslog: no socket; syslog messages are not sent to %s", &text), str::null);
        return;
    }
    fresh.set(transport_address(ip, server_port));

    guard.lock();
    sock = fresh;
    host = name;
    enabled = true;
    guard.unlock();
    if (log_enabled(3, 1))
        log(3, 1, str::format("syslog messages will be sent to %s", &text), str::null);
}

bool syslog_client::send(int level, const str& text, const str& extra, const tm& local_time)
{
    guard.lock();
    // The datagram goes out under the lock (a non-blocking sendto), so that
    // set_server never closes the socket in the middle of a send.
    bool sent = enabled && sock.send(format_message(level, local_time, host, text, extra));
    guard.unlock();
    return sent;
}

str syslog_client::host_name()
{
    guard.lock();
    str name = host;
    guard.unlock();
    return name;
}

void set_syslog_server(const str& text) { sl_client.set_server(text); }

void open_system_log() { host_open_system_log(); }

void syslog_notice(const str& text) { host_system_log_notice(str::format("PBX: %s", &text)); }

}  // namespace kovo
