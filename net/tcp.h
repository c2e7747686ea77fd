// tcp.h: the stream sockets of the server (SIP over TCP and TLS, the web
// server's HTTP, HTTPS and LDAP connections, the SMTP and HTTP clients):
// TCP, a reference-counted connection with its unsent output, and
// TCP_listener, a reference-counted listening socket. Connecting (blocking
// or not), accepting with the access-list check, the non-blocking send
// path that keeps what the socket does not take, receiving, listening with
// the backlog clamp, and the type-of-service and linger options.
//
// Threads: a connection is read and written by the one thread that owns it
// (a SIP or HTTP connection thread, the SMTP or HTTP client thread); other
// threads may queue output for it under the owner's big lock. Copies of a
// handle may live on different threads: counts are atomic, and an accepted
// connection holds a count of its listener, so a listener lives as long as
// the last connection accepted from it.
#pragma once

#include <atomic>

#include "ip_address.h"
#include "str.h"

namespace kovo {

// At most this many bytes go to one send call; the rest waits for the
// next writable event.
constexpr int tcp_send_chunk = 65536;
// At most this many bytes are read by one TCP::receive.
constexpr int tcp_receive_chunk = 32768;
// Default cap on the output a connection keeps for a peer that does not
// read: 16 MB, the largest HTTP body the server sends. SIP connections set
// a lower one.
constexpr int tcp_default_output_limit = 16 * 1024 * 1024;

struct tcp_listener_socket {
    int sock = -1;                    // listening socket; -1 when closed
    std::atomic<int> references{1};   // handles and accepted connections sharing it
    int backlog = 0;                  // last backlog given to listen; 0 before the first
    int port = 0;                     // port asked for at open
    str ip;                           // raw address bound: 4 or 16 bytes; empty = any IPv4
};

class TCP_listener {
public:
    TCP_listener();   // a new closed listener with one reference
    TCP_listener(const TCP_listener& other);
    TCP_listener& operator=(const TCP_listener& other);
    ~TCP_listener();   // the last reference closes the socket

    // Binds a new listening socket to port on ip (16 bytes: IPv6, IPv6
    // only for the any-address; else IPv4, empty or unconvertible = any)
    // and listens with backlog 10; a socket the listener held is closed
    // first. The address may be reused at once after a restart
    // (SO_REUSEADDR; a second live listener on one port is still refused).
    // Logs at general level 0 "Could not open socket" or "Could not bind
    // socket to port %d[ on IP %s]" and returns false; success logs "TCP:
    // Opening socket on %s:%d" (level 7). A failed listen leaves fd() at -1
    // with a true result, so callers test fd().
    bool open(int port, const str& ip);
    // Clamps backlog to 0 to 128 and calls listen when it differs from the
    // last one given; on failure closes the socket and logs "Could not
    // listen". Nothing for a closed socket.
    void listen(int backlog);
    // Closes the listening socket; connections accepted from it stay.
    void close();

    int port() const { return shared->port; }
    // The port the kernel bound (the chosen one after open with port 0);
    // 0 when closed.
    int bound_port() const;
    int fd() const { return shared->sock; }
    str bound_ip() const { return shared->ip; }

private:
    tcp_listener_socket* shared;   // never null
    friend class TCP;
};

struct tcp_connection {
    int sock = -1;                             // -1 when closed
    std::atomic<int> references{1};            // handles sharing the connection
    str out_buffer;                            // bytes accepted for sending, not yet taken by the socket
    tcp_listener_socket* listener = nullptr;   // counted; null for outgoing connections
    transport_address remote;                  // the peer
    transport_address local;                   // the local end; port 0 until first asked
    int output_limit = tcp_default_output_limit;   // bytes out_buffer may hold
};

class TCP {
public:
    TCP() = default;   // a null handle: no connection
    // A new connection with a non-blocking connect to address (outgoing
    // SIP connections).
    explicit TCP(const transport_address& address);
    TCP(const TCP& other);
    TCP& operator=(const TCP& other);
    ~TCP();   // the last reference closes the socket and releases the listener

    // The next pending connection of listener. When the accept fails (no
    // connection pending) or the peer is refused by the access list
    // ("Rejecting blacklisted IP address %s", general level 8), the handle
    // has a connection whose fd() is -1. Accepted sockets are non-blocking.
    static TCP accept(const TCP_listener& listener);

    // Replaces the handle's connection by a new one to address. With
    // non_blocking the socket is non-blocking first and EINPROGRESS counts
    // as connected (the owner's poll loop learns the outcome). Failures
    // leave fd() at -1 and log "Could not open a socket for %s", "Could not
    // set socket for non blocking IO" (general, level 0) or "Could not
    // connect to %s" (level 3).
    void connect(const transport_address& address, bool non_blocking);

    // Appends data to the output and passes at most 64 KB of it to one
    // non-blocking send (MSG_NOSIGNAL: a closed peer raises no SIGPIPE);
    // what the socket does not take is kept for the next call, which may
    // pass empty data to flush. True when the bytes were sent or kept
    // (EAGAIN included). False, dropping the output, for a null handle or
    // a closed socket ("Could not send via TCP: %d bytes", level 1), a
    // failed send ("Could not send %d bytes", level 5) and output beyond
    // the connection's limit (the connection is then shut down, so its
    // owner sees the end at its next read).
    bool send(const str& data);
    // Appends data to the output without sending; the same limit applies.
    // A null handle logs "Could not append PDU because no connection
    // reference available" (level 0).
    void queue(const str& data);
    // One read of up to 32 KB; empty for a null handle, a closed peer or a
    // failed read, which callers take as the end of the connection. Call
    // it when poll reports the socket readable.
    str receive();

    // The local end, asked of the kernel once and kept; empty for a null
    // handle or when the kernel cannot tell.
    transport_address local_address();
    transport_address remote_address() const;
    int fd() const { return shared ? shared->sock : -1; }
    bool is_null() const { return shared == nullptr; }
    // True while output waits: the owner then polls for writable and calls
    // send with empty data.
    bool has_pending() const { return shared && !shared->out_buffer.is_empty(); }
    int pending_length() const { return shared ? shared->out_buffer.length() : 0; }
    // The cap on pending output (bytes); see send.
    void set_output_limit(int bytes);

    // IP_TOS (and the IPv6 traffic class) from parse_dscp(dscp); "TCP: TOS
    // could not be set" (level 1) on failure.
    void set_tos(const str& dscp);
    // SO_LINGER on with time 0: closing discards unsent data and resets the
    // connection. "TCP: SO_LINGER could not be set, code %d" (level 1).
    void set_linger();

private:
    tcp_connection* shared = nullptr;
    void release();
    bool append_output(const str& data);
};

}  // namespace kovo
