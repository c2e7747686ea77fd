// sip_ports.h: the SIP listening sockets: the UDP ports (sip_udp_ports) and
// the TCP and TLS listeners (sip_tcp_ports) opened from settings
// ip_sip_udp_port, ip_sip_tcp_port and ip_sip_tls_port, reopened when one
// of them changes; the SIP multicast membership; and the local address and
// port that Via, Contact and SDP advertise towards a destination.
//
// Threads: the maps are SIP-half data guarded by srv_run_mutex. The SIP
// thread opens them when it starts and walks them in its loop; "System
// restart" reopens them from the control half through
// reopen_sip_ports_for_restart, which takes srv_run_mutex itself (order
// pbx_mutex, then srv_run_mutex; the SIP half never takes pbx_mutex). The
// serializer asks local_sip_address on the SIP threads under
// srv_run_mutex.
#pragma once

#include <map>

#include "ip_address.h"
#include "str.h"
#include "tcp.h"
#include "udp.h"

namespace kovo {

// Orders "udp:2" before "udp:10": shorter keys first, then byte order, so
// the map walks the ports in the order they were opened.
struct sip_port_key_order {
    bool operator()(const str& a, const str& b) const
    {
        if (a.length() != b.length()) return a.length() < b.length();
        return b > a;
    }
};

// One SIP TCP or TLS listener.
struct sip_tcp_port {
    TCP_listener listener;
    bool tls = false;   // the port speaks TLS
};

// Key "udp:N" to socket. N comes from next_udp_port_key, which is never
// reset, so a reopened port gets a new key and a message that still names
// an old key can no longer be sent through it. Guarded by srv_run_mutex.
extern std::map<str, UDP, sip_port_key_order>& sip_udp_ports;
// Key N (shared counter of TCP and TLS) to listener; srv_run_mutex.
extern std::map<int, sip_tcp_port>& sip_tcp_ports;

// The standard ports that replace invalid port numbers: 5060 for UDP and
// TCP, 5061 for TLS. Tests set free high ports instead.
struct sip_port_defaults {
    int udp = 5060;
    int tcp = 5060;
    int tls = 5061;
};
extern sip_port_defaults default_sip_ports;

// The SIP multicast group 224.0.1.75, joined by the IPv4 UDP ports when
// setting sip_mcast_net is not "false".
extern const str sip_multicast_group;

// (Re)opens every SIP socket when any of the three port settings differs
// from the text the current sockets were opened from; otherwise does
// nothing, so the keys stay. Reopening closes all of them first (and waits
// 2 ms when there were any), then opens each listen-address entry: UDP
// sockets with the type of service of tos_sip, ICMP error reports and the
// multicast group, then the TCP and the TLS listeners. An invalid port
// number becomes the standard one ("SIP: UDP port number %d is invalid,
// taking %d instead", "SIP: Port number %d is invalid, taking %d
// instead"); a socket that cannot be opened is left out after "FATAL: Could
// not open UDP port %s:%d for SIP" or "FATAL: Could not open TCP port %d
// for SIP", which end the process while check_ports is set. Wakes the SIP
// thread so that its next wait covers the new sockets. Caller holds
// srv_run_mutex.
void open_sip_ports();

// open_sip_ports for "System restart" on a control-half thread:
// takes and releases srv_run_mutex around it.
void reopen_sip_ports_for_restart();

// Opens the TCP (tls false) or TLS listeners of one listen-address list
// into sip_tcp_ports. Caller holds srv_run_mutex.
void open_sip_listeners(const str& ports, bool tls);

// Closes every SIP socket and forgets the setting texts, so that the next
// open_sip_ports opens again; the key counters keep counting. For
// tests. Caller holds srv_run_mutex.
void close_sip_ports_nolock();

// The key of the first UDP port (key order) of the family of ip (16 bytes:
// IPv6; any other length: IPv4); empty when there is none. srv_run_mutex.
str sip_udp_port_for_family(const str& ip);

// The local address and port to advertise towards destination (raw
// bytes) for a message that leaves by socket key over transport: the
// socket's own address and port when the key names a UDP port or a
// connection; else the port of the first UDP port of the destination's
// family (udp) or of the last TCP or TLS listener (tcp, tls); an empty or
// any-address is replaced by the local address the routing list or the
// kernel picks for destination. Never fails: port 0 when nothing matches.
// Caller holds srv_run_mutex. Installed as the serializer's source of
// "{x-pre-adr}" and "{x-pre-port}" by install_sip_port_sources.
transport_address local_sip_address(const str& key, const sip_transport& transport, const str& destination);

// Registers local_sip_address with the address placeholders. Start-up,
// before the threads run.
void install_sip_port_sources();

// The SIP thread's wake-up: an event descriptor that its poll always
// watches, posted when the SIP sockets were reopened or a connection
// thread ended, so that the next wait covers the current sockets and
// listeners. Any thread; no lock.
int sip_thread_wakeup_fd();
void wake_sip_thread();
// Empties the wake-up after a poll reported it. SIP thread.
void clear_sip_thread_wakeup();

}  // namespace kovo
