// sip_receive.h: the entry of every SIP message the server receives (over a
// SIP UDP port, a TCP connection or, later, a tunnel) and the exit of every
// SIP text it sends. receive_sip_packet filters by length and access list,
// parses, counts, answers keep-alive probes itself, traces, drops
// retransmissions and hands requests (with their top Via rewritten for the
// source) and responses to the dispatchers. send_on_socket picks the socket
// by its key; local_socket_uri gives the Contact URI of a socket.
//
// Threads: everything runs on the SIP threads (the SIP thread, the
// connection threads, the SIP timer thread) with srv_run_mutex held. The
// counters are read by other threads without that lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "ip_address.h"
#include "sip_message.h"
#include "str.h"
#include "url.h"

namespace kovo {

// SIP messages accepted for processing (after the access list and the
// parse) and SIP texts handed to a socket. Only grow, wrapping at 2^32;
// written under srv_run_mutex, read by the web status pages, the
// performance e-mail and the SNMP agent from other threads.
extern std::atomic<uint32_t> sip_receive;
extern std::atomic<uint32_t> sip_transmit;

// Takes one received SIP text. Texts of 4 bytes or less are ignored;
// traffic refused by the access list logs "Traffic from %s ignored" (SIP,
// level 9). Requests other than SERVICE, OPTIONS and PING count as a failed
// attempt of the source at the access list. A PING with a Via, and over UDP
// a NOTIFY with Event keep-alive and a Via, are answered 200 "Keep Alive"
// through the same socket and go no further. Everything else gets its
// call-port index, is traced ("Rx"), is dropped when the transaction layer
// answered it as a retransmission ("Message repetition, packet dropped",
// SIP, level 9), and then goes to travel_forward (requests, after
// update_via_received) or travel_backward (responses). transport is the
// name "udp", "tcp" or "tls" (any case). srv_run_mutex held.
void receive_sip_packet(const str& socket_key, const str& text, const transport_address& source,
                        const str& transport);

// Rewrites the top Via of a request for its source: an "rport" parameter
// gets the source port; when the sent-by host is not the source address
// (an IPv6 host compared ignoring case, a host name always differs)
// ";received=" and the address are appended, and for an IPv4 source
// without "rport" ";rport=" and the port before that. A Via that needs
// neither stays byte for byte as received.
void update_via_received(sip_message& request, const transport_address& source);

// Sends text to destination through the socket named by key: a SIP UDP
// port (nothing for a destination without port) or a connection. A key
// that names nothing logs "Could not send on socket %s" (SIP, level 3) and
// drops the text. Tunnel keys ("t:" and a connection key) are sent once
// tunnel framing is built; until then they name nothing. sip_transmit
// counts every text handed to a socket. srv_run_mutex held.
void send_on_socket(const str& key, const transport_address& destination, const str& text,
                    const sip_transport& transport);

// The Contact URI of a socket: "sip:{x-pre-adr}:{x-pre-port}" for a UDP
// port or tunnel key, with ";transport=tcp" or "tls" for a connection;
// only the scheme, after "Socket %s not found" (SIP, level 4), for any
// other key. srv_run_mutex held.
url local_socket_uri(const str& key);

// The call legs own the two lookups below and install them at start-up;
// until then no message belongs to a call port and traces go to the log.

// The index of the call port whose local or remote tag matches a non-empty
// given tag; -1 when none.
using call_port_finder = int (*)(const str& call_id, const str& local_tag, const str& remote_tag);
void set_call_port_finder(call_port_finder finder);   // null restores the default

// Writes the SIP packet log and the call port's trace of a message; peer
// is format_transport_address of its transport and address, direction
// "Rx", "Tx" or "Tr". The default logs "%s %s" (direction, peer; SIP,
// level 9) with the text as the entry's extra text.
using sip_trace_writer = void (*)(const sip_message& message, const str& peer, const str& direction,
                                  const str& text);
void set_sip_trace_writer(sip_trace_writer writer);   // null restores the default
void trace_sip_message(const sip_message& message, const str& peer, const str& direction, const str& text);

}  // namespace kovo
