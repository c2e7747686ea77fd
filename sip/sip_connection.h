// sip_connection.h: one SIP connection over TCP (TLS later), accepted by
// the SIP thread or opened by the transaction layer, in the map
// sip_connections under its peer's address text; its send path and the
// framing of the received byte stream into keep-alive line ends, STUN
// messages and SIP messages, each handed to the receive entry. Tunnel
// packets and the TLS layer join this file when they are built; until then
// a TLS connection is closed at once by its thread (sip_threads.cpp).
//
// Threads: every connection and the map are SIP-half data guarded by
// srv_run_mutex. The connection's own thread (sip_threads.cpp) calls
// on_input with the lock held; other SIP-half threads send on it under the
// same lock.
#pragma once

#include <atomic>
#include <map>
#include <set>

#include "clock.h"
#include "sip_ports.h"
#include "str.h"
#include "tcp.h"

namespace kovo {

// Bytes of unframed input a connection may hold; more closes it.
constexpr int sip_connection_input_limit = 65536;
// Bytes of unsent output a SIP connection may keep for a peer that does
// not read; more shuts the connection down (net/tcp.h).
constexpr int sip_connection_output_limit = 1024 * 1024;
// Seconds of silence after which a fresh connection is closed, until the
// registrar raises its idle_timeout: 8. Tests lower it.
extern int sip_connection_fresh_timeout;

class sip_connection {
public:
    str peer;                  // key in sip_connections: format_address_port of the peer
    str in_buffer;             // received plain bytes not yet framed
    bool use_tls = false;      // the connection speaks TLS
    TCP socket;
    int inbound = 0;           // 1 for an accepted connection, 0 for one the server opened
    int idle_timeout = sip_connection_fresh_timeout;   // seconds without input before it is closed
    std::set<str, sip_port_key_order> registrations;   // keys of the registrations bound to it
    rtimestamp last_activity;  // last input unit (keep-alive, STUN, SIP); 0 = none yet
    int outbound_flow = 0;     // 1: a registration over it announced SIP outbound; pings are answered
    bool framing_failed = false;   // the stream cannot be framed any more; its thread closes it

    // Live objects (copies included), for the statistics dump.
    static std::atomic<int> objects;

    sip_connection(const TCP& sock, int is_inbound);
    sip_connection(const sip_connection& other);
    sip_connection& operator=(const sip_connection& other) = default;
    ~sip_connection();

    // Sends SIP text (or an encoded tunnel packet) on the connection; what
    // the socket does not take waits in its output. Nothing is reported.
    void send(const str& text);
    // TCP::send of bytes already encoded for the wire.
    void send_tcp(const str& bytes);

    // Appends plain received bytes to in_buffer and takes from its front,
    // as long as something complete is there: keep-alive line ends (with
    // outbound_flow set, a CRLF CRLF ping is answered with one CRLF), STUN
    // messages (answered by handle_stun) and SIP messages (handed to
    // receive_sip_packet with peer as socket key). Each unit stamps
    // last_activity. A stream that cannot be framed sets framing_failed and
    // logs once. The connection may be gone when this returns (the receive
    // entry may have dispatched a message that closed it): callers look it
    // up again. srv_run_mutex held.
    void on_input(const str& bytes);

    // Answers a STUN Binding Request with the peer's address and port
    // (MAPPED-ADDRESS); any other type logs "STUN: Type %d not handled"
    // (SIP, level 8).
    void handle_stun(const str& message);
};

// Connections by peer key. srv_run_mutex.
extern std::map<str, sip_connection, sip_port_key_order>& sip_connections;

// The connection under key; null when none. srv_run_mutex.
sip_connection* find_sip_connection(const str& key);

// Entry count of sip_connections; the caller holds srv_run_mutex.
int sip_connections_size();

}  // namespace kovo
