// service_port.h: the listening sockets of the control half that are not
// SIP: the TCP listeners of the web server (HTTP, HTTPS) and of the LDAP
// directory in listen_ports, and the UDP sockets of the SNMP agent and the
// TFTP server; the listen-address list syntax of every port setting (SIP's
// too); the end of the process when a listening port cannot be opened
// while check_ports is set; and the address under which a peer reaches
// this server's web interface.
//
// Threads: the main loop calls open_web_ports, open_snmp_ports and
// open_tftp_ports once at start-up, before it first polls; "System
// restart" calls open_web_ports again with pbx_mutex held. The lists are
// walked by the main loop under pbx_mutex. get_pbx_web_address runs on
// threads of both halves and reads only the atomic port copies, never the
// list.
#pragma once

#include <list>

#include "str.h"
#include "tcp.h"
#include "udp.h"

namespace kovo {

constexpr int listen_kind_web = 0;
constexpr int listen_kind_ldap = 3;

// One listening TCP socket of the web side.
struct listen_port {
    TCP_listener listener;       // its port is the entry's port
    unsigned char https = 0;     // 1 for an HTTPS listener
    int kind = listen_kind_web;  // listen_kind_web or listen_kind_ldap
};

// In opening order: every HTTP entry, then HTTPS, then LDAP. Guarded by
// pbx_mutex once the threads run.
extern std::list<listen_port>& listen_ports;
// The sockets of the SNMP agent and the TFTP server, opened at start-up
// only. Read by the main loop.
extern std::list<UDP>& snmp_ports;
extern std::list<UDP>& tftp_read_ports;

// True unless the command line holds --no-check-ports: a listening port
// that cannot be opened then ends the process (stop_on_port_failure). Set
// by start-up before any port is opened; read without a lock.
extern bool check_ports;

// Called by stop_on_port_failure just before the process ends, so that
// start-up can hand the log's last lines to the disk. Null: nothing.
extern void (*before_port_exit)();

// The standard ports that replace invalid port numbers, and that the web
// ports fall back to when no listener could be opened: 80, 443, 161 and
// 69. Tests set high ports instead, so they never bind privileged ones.
struct service_port_defaults {
    int http = 80;
    int https = 443;
    int snmp = 161;
    int tftp = 69;
};
extern service_port_defaults default_service_ports;

// Appends the entries of a listen-address list to out. Words are separated
// by runs of blanks (the first empty word ends the list); each is a bare
// port ("5060"), host and port ("192.168.1.10:5060") or a bracketed IPv6
// address and port ("[2001:db8::1]:5060"). A bare port gives "0.0.0.0/port"
// when system_ipv4 is set and "[::]/port" when system_ipv6 is set; a host
// and port give "host/port" (without brackets).
void expand_listen_addresses(const str& list, std::list<str>& out);

// The raw address (before the first '/', brackets removed) and the decimal
// port (after it) of an entry of expand_listen_addresses.
void split_listen_entry(const str& entry, str& ip, int& port);

// Logs message (general, level 0; it begins "FATAL:"). While check_ports is
// set, writes message to "pbx_startup_err.txt" in the working directory
// (replacing what it held), calls before_port_exit and ends the process
// with status 1 (_exit, so no destructor runs under the feet of live
// threads). Returns only while check_ports is clear. Also for the SIP
// ports.
void stop_on_port_failure(const str& message);

// Opens one TCP listener (backlog 10) per entry of list into listen_ports,
// with https and kind. A port outside 1 to 65535 becomes the standard HTTPS
// or HTTP port ("HTTP: Port number %d is invalid, taking %d instead"; LDAP
// too). A listener that cannot be opened gives "FATAL: Could not open TCP
// port %d for HTTP/HTTPS" (stop_on_port_failure) and is left out, as is one
// whose listen failed.
void open_listen_ports(const str& list, bool https, int kind);

// (Re)opens the web listeners when any of settings ip_http_port,
// ip_https_port and ip_ldap_port differs from the texts it last acted on:
// closes them all (waiting 2 ms when there were any), then opens the HTTP,
// HTTPS and LDAP lists. When nothing could be opened it logs "Could not get
// http port, resetting to use default setting", stores and saves the
// standard HTTP and HTTPS ports in the settings and tries once more.
void open_web_ports();

// Open the SNMP agent's and the TFTP server's sockets from settings
// ip_snmp_port and ip_tftp_port when the text differs from the one last
// acted on. Invalid ports become the standard one ("SNMP: Port number %d is
// invalid, taking %d instead", "TFTP: ..."); a socket that cannot be opened
// is logged ("Could not open UDP port %d for SNMP", "... for TFTP") and
// left out.
void open_snmp_ports();
void open_tftp_ports();

// Closes every service socket, empties the lists and forgets the setting
// texts, so the next open_* call opens again. For tests.
void reset_service_ports();

// Host and optional port of this server's web interface as seen from peer
// (4 or 16 raw bytes): the local address towards the peer (IPv6 in
// brackets; "localhost" when there is none), followed by ":port" unless
// the port is the standard one of the scheme. The port is that of the last
// web listener of the scheme opened, the standard port when there is none.
str get_pbx_web_address(const str& peer, bool https);

}  // namespace kovo
