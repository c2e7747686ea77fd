// sip_ports.cpp: the SIP listening sockets and the local address towards a
// destination (see sip_ports.h). Under srv_run_mutex: the SIP thread at its
// start, "System restart" through reopen_sip_ports_for_restart, and the
// serializer on the SIP threads.
#include "sip_ports.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <list>

#include "address_placeholder.h"
#include "constants.h"
#include "log.h"
#include "network_discovery.h"
#include "process.h"
#include "service_port.h"
#include "settings.h"
#include "sip_connection.h"

namespace kovo {

std::map<str, UDP, sip_port_key_order>& sip_udp_ports = *new std::map<str, UDP, sip_port_key_order>;
std::map<int, sip_tcp_port>& sip_tcp_ports = *new std::map<int, sip_tcp_port>;
sip_port_defaults default_sip_ports;

PBX_STR_CONSTANT_LEN(sip_multicast_group, sip_multicast_group_block, "\xE0\x00\x01\x4B", 4);

namespace {

// Counters of the keys; never reset, so a reopened socket never takes the
// key of an old one. srv_run_mutex.
int next_udp_port_key = 1;
int next_tcp_port_key = 1;

// The setting texts the current sockets were opened from; empty at start.
// srv_run_mutex.
str& opened_udp_ports = *new str;
str& opened_tcp_ports = *new str;
str& opened_tls_ports = *new str;
bool ports_opened = false;   // the texts above are valid (an empty text is a valid setting)

void log_port_line(const str& text)
{
    if (log_enabled(0, 0)) log(0, 0, text, str::null);
}

bool is_any_address(const str& ip)
{
    return ip.is_empty() || ip.equals(c_0_0_0_0) || ip.equals(c_0000000000000000);
}

void open_sip_udp_ports(const str& ports)
{
    std::list<str> entries;
    expand_listen_addresses(ports, entries);
    str tos = get_setting(setting_tos_sip);
    bool multicast = !get_setting(setting_sip_mcast_net).equals("false");
    for (const str& entry : entries) {
        str ip;
        int port;
        split_listen_entry(entry, ip, port);
        if (port < 1 || port > 65535) {
            log_port_line(str::format("SIP: UDP port number %d is invalid, taking %d instead", port,
                                      default_sip_ports.udp));
            port = default_sip_ports.udp;
        }
        str key = str::format("udp:%d", next_udp_port_key++);
        UDP& sock = sip_udp_ports[key];
        if (!sock.open(port, ip, true)) {
            str address = format_ip_address(ip, true);
            stop_on_port_failure(str::format("FATAL: Could not open UDP port %s:%d for SIP", &address, port));
        } else {
            sock.set_tos(tos);
            // Without it Linux never reports an ICMP refusal on an
            // unconnected datagram socket.
            sock.enable_icmp_errors();
            if (ip.length() != 16 && multicast) sock.join_multicast(sip_multicast_group);
        }
        if (!sock.is_open()) sip_udp_ports.erase(key);
    }
}

}  // namespace

void open_sip_listeners(const str& ports, bool tls)
{
    mutex::assert_held(srv_run_mutex, "open_sip_listeners");
    std::list<str> entries;
    expand_listen_addresses(ports, entries);
    for (const str& entry : entries) {
        str ip;
        int port;
        split_listen_entry(entry, ip, port);
        if (port < 1 || port > 65535) {
            int standard = tls ? default_sip_ports.tls : default_sip_ports.tcp;
            log_port_line(str::format("SIP: Port number %d is invalid, taking %d instead", port, standard));
            port = standard;
        }
        int key = next_tcp_port_key++;
        sip_tcp_port& added = sip_tcp_ports[key];
        added.tls = tls;
        if (!added.listener.open(port, ip))
            stop_on_port_failure(str::format("FATAL: Could not open TCP port %d for SIP", port));
        if (added.listener.fd() < 0) sip_tcp_ports.erase(key);
    }
}

void open_sip_ports()
{
    mutex::assert_held(srv_run_mutex, "open_sip_ports");
    str udp = get_setting(setting_ip_sip_udp_port);
    str tcp = get_setting(setting_ip_sip_tcp_port);
    str tls = get_setting(setting_ip_sip_tls_port);
    if (ports_opened && udp.equals(opened_udp_ports) && tcp.equals(opened_tcp_ports) &&
        tls.equals(opened_tls_ports))
        return;
    ports_opened = true;
    opened_udp_ports = udp;
    opened_tcp_ports = tcp;
    opened_tls_ports = tls;
    bool had_sockets = !sip_udp_ports.empty() || !sip_tcp_ports.empty();
    sip_udp_ports.clear();
    sip_tcp_ports.clear();
    // Lets the kernel finish closing before the same ports are bound again.
    if (had_sockets) usleep(2000);
    open_sip_udp_ports(udp);
    open_sip_listeners(tcp, false);
    open_sip_listeners(tls, true);
    wake_sip_thread();
}

void reopen_sip_ports_for_restart()
{
    srv_run_mutex.lock();
    open_sip_ports();
    srv_run_mutex.unlock();
}

void close_sip_ports_nolock()
{
    mutex::assert_held(srv_run_mutex, "close_sip_ports_nolock");
    sip_udp_ports.clear();
    sip_tcp_ports.clear();
    ports_opened = false;
    opened_udp_ports = str();
    opened_tcp_ports = str();
    opened_tls_ports = str();
}

str sip_udp_port_for_family(const str& ip)
{
    mutex::assert_held(srv_run_mutex, "sip_udp_port_for_family");
    bool v6 = ip.length() == 16;
    for (auto& entry : sip_udp_ports)
        if ((entry.second.bound_ip().length() == 16) == v6) return entry.first;
    return str();
}

transport_address local_sip_address(const str& key, const sip_transport& transport, const str& destination)
{
    transport_address local;
    if (!key.is_empty()) {
        if (transport.type == sip_transport::udp) {
            auto found = sip_udp_ports.find(key);
            if (found != sip_udp_ports.end()) {
                local.ip = routed_local_address(destination, found->second.bound_ip());
                local.port = found->second.local_port();
            }
        } else {
            mutex::assert_held(srv_run_mutex, "local_sip_address");
            sip_connection* connection = find_sip_connection(key);
            if (connection) {
                local = connection->socket.local_address();
                local.ip = routed_local_address(destination, local.ip);
            }
        }
    }
    if (local.port == 0) {
        if (transport.type == sip_transport::udp) {
            bool v6 = destination.length() == 16;
            for (auto& entry : sip_udp_ports) {
                if ((entry.second.bound_ip().length() == 16) != v6) continue;
                local.port = entry.second.local_port();
                break;
            }
        } else if (transport.type == sip_transport::tcp || transport.type == sip_transport::tls) {
            bool tls = transport.type == sip_transport::tls;
            // Every match overwrites: the last listener in key order wins.
            for (auto& entry : sip_tcp_ports)
                if (entry.second.tls == tls) local.port = entry.second.listener.bound_port();
        }
    }
    if (is_any_address(local.ip)) local.ip = local_address_for(destination);
    return local;
}

void install_sip_port_sources() { set_local_sip_address_source(local_sip_address); }

int sip_thread_wakeup_fd()
{
    // Created on first use (the initialisation of a local static is
    // thread-safe) and kept as long as the process lives.
    static const int wakeup_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return wakeup_fd;
}

void wake_sip_thread()
{
    int fd = sip_thread_wakeup_fd();
    if (fd < 0) return;
    uint64_t one = 1;
    ssize_t written = write(fd, &one, sizeof one);
    (void)written;   // a full counter already wakes the thread
}

void clear_sip_thread_wakeup()
{
    int fd = sip_thread_wakeup_fd();
    if (fd < 0) return;
    uint64_t count;
    ssize_t got = read(fd, &count, sizeof count);
    (void)got;   // EAGAIN: already empty
}

}  // namespace kovo
