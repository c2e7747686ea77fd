// tcp.cpp: TCP connections and listeners (see tcp.h): connect, accept with
// the access-list check, the buffered non-blocking send, receive, listen
// with the backlog clamp, and the socket options. Runs on the thread that
// owns the connection or listener; the owner's lock covers output queued
// by other threads.
#include "tcp.h"

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "access_list.h"
#include "constants.h"
#include "log.h"
#include "udp.h"

namespace kovo {

namespace {

// Drops one reference; a null pointer is ignored. Only the caller that takes the count from 1 to 0
// closes the socket and deletes the object. acq_rel makes writes by other holders visible before
// the delete.
void release_listener(tcp_listener_socket* listener)
{
    if (!listener || listener->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (listener->sock >= 0) ::close(listener->sock);
    delete listener;
}

// FIONBIO with a nonzero value makes the descriptor non-blocking; true on success.
bool set_non_blocking(int fd)
{
    int on = 1;
    return ioctl(fd, FIONBIO, &on) == 0;
}

// The raw address and port of a socket address; false for another family.
bool read_address(const sockaddr_storage& a, transport_address& out)
{
    // The raw address is taken straight from the socket address (16 or 4 bytes), and the port is
    // converted from network order.
    if (a.ss_family == AF_INET6) {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(a);
        out = transport_address(str(&a6.sin6_addr, 16), ntohs(a6.sin6_port));
        return true;
    }
    if (a.ss_family == AF_INET) {
        const auto& a4 = reinterpret_cast<const sockaddr_in&>(a);
        out = transport_address(str(&a4.sin_addr, 4), ntohs(a4.sin_port));
        return true;
    }
    return false;
}

}  // namespace

// ---- TCP_listener ----

TCP_listener::TCP_listener() : shared(new tcp_listener_socket) {}

// Listener copies always share one object, since the default constructor allocates one. Relaxed is
// enough because the source already holds a reference.
TCP_listener::TCP_listener(const TCP_listener& other) : shared(other.shared)
{
    shared->references.fetch_add(1, std::memory_order_relaxed);
}

TCP_listener& TCP_listener::operator=(const TCP_listener& other)
{
    // Sharing the same object already, nothing changes; otherwise the new reference is taken
    // before the old one is dropped.
    if (other.shared == shared) return *this;
    other.shared->references.fetch_add(1, std::memory_order_relaxed);
    release_listener(shared);
    shared = other.shared;
    return *this;
}

TCP_listener::~TCP_listener() { release_listener(shared); }

// Closes the descriptor for every copy, since it lives in the shared object. The object itself
// lives on until its last reference goes.
void TCP_listener::close()
{
    if (shared->sock >= 0) ::close(shared->sock);
    shared->sock = -1;
}

bool TCP_listener::open(int port, const str& ip)
{
    // Any previous socket is closed first, so a failed open leaves the listener closed. A 16-byte
    // ip selects IPv6; any other length, empty included, gives IPv4.
    close();
    bool v6 = ip.length() == 16;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (log_enabled(0, 0))   // general
            log(0, 0, str("Could not open socket"), str::null);
        return false;
    }
    // A restart must be able to bind while connections of the previous run
    // sit in TIME_WAIT; Linux still refuses a second live listener.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // IPV6_V6ONLY keeps this socket to IPv6 traffic, so an IPv4 listener can bind the same port
    // beside it.
    if (v6 && ip == c_0000000000000000) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_storage a;
    int length = make_bind_address(ip, port, a);
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&a), static_cast<socklen_t>(length));
    if (rc != 0) {
        ::close(fd);
        if (log_enabled(0, 0)) {
            str text = format_ip_address(ip, false);
            if (ip.is_empty())
                log(0, 0, str::format("Could not bind socket to port %d", port), str::null);
            else
                log(0, 0, str::format("Could not bind socket to port %d on IP %s", port, &text), str::null);
        }
        return false;
    }
    // Non-blocking, so that an accept after poll never stalls when the peer
    // has reset the connection in between.
    set_non_blocking(fd);
    shared->sock = fd;
    // Resetting the stored backlog keeps listen(10) below from being skipped by its equal-value
    // test.
    shared->backlog = 0;   // a new socket: listen must run again
    shared->port = port;
    shared->ip = ip;
    if (log_enabled(0, 7)) {
        str text = format_ip_address(ip, true);
        log(0, 7, str::format("TCP: Opening socket on %s:%d", &text, port), str::null);
    }
    // A failing listen closes the socket, yet open still returns true; callers must test fd().
    listen(10);
    return true;
}

// Clamps to 0..128, so listen(500) asks for 128. Repeating the stored value skips the system call.
// On failure the socket closes but the new value stays stored.
void TCP_listener::listen(int backlog)
{
    if (shared->sock < 0) return;
    if (backlog < 0) backlog = 0;
    if (backlog > 128) backlog = 128;
    if (backlog == shared->backlog) return;
    shared->backlog = backlog;
    if (::listen(shared->sock, backlog) != 0) {
        close();
        if (log_enabled(0, 0)) log(0, 0, str("Could not listen"), str::null);
    }
}

// The port the system actually bound. Gives 0 when closed, when getsockname fails, or for a family
// other than IPv4 and IPv6.
int TCP_listener::bound_port() const
{
    if (shared->sock < 0) return 0;
    sockaddr_storage a;
    socklen_t length = sizeof a;
    transport_address bound;
    if (getsockname(shared->sock, reinterpret_cast<sockaddr*>(&a), &length) != 0 || !read_address(a, bound)) return 0;
    return bound.port;
}

// ---- TCP ----

TCP::TCP(const transport_address& address) { connect(address, true); }

// A TCP can hold no connection at all, so the count is touched only when one exists.
TCP::TCP(const TCP& other) : shared(other.shared)
{
    if (shared) shared->references.fetch_add(1, std::memory_order_relaxed);
}

TCP& TCP::operator=(const TCP& other)
{
    if (other.shared == shared) return *this;
    if (other.shared) other.shared->references.fetch_add(1, std::memory_order_relaxed);
    release();
    shared = other.shared;
    return *this;
}

TCP::~TCP() { release(); }

// shared is cleared before the count drops, so this object is empty afterwards. The last reference
// closes the socket and drops the listener reference taken in accept.
void TCP::release()
{
    tcp_connection* c = shared;
    shared = nullptr;
    if (!c || c->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (c->sock >= 0) ::close(c->sock);
    release_listener(c->listener);
    delete c;
}

// Always makes a fresh connection object holding the target address. On any failure the descriptor
// is closed and never stored, so the connection keeps the address but has no socket.
void TCP::connect(const transport_address& address, bool non_blocking)
{
    release();
    shared = new tcp_connection;
    shared->remote = address;
    bool v6 = address.ip.length() == 16;
    sockaddr_storage a;
    socklen_t length;
    if (v6) {
        address.to_sockaddr_in6(reinterpret_cast<sockaddr_in6&>(a));
        length = sizeof(sockaddr_in6);
    } else {
        address.to_sockaddr_in(reinterpret_cast<sockaddr_in&>(a));
        length = sizeof(sockaddr_in);
    }
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (log_enabled(0, 0)) {   // general
            str text = format_address_port(address);
            log(0, 0, str::format("Could not open a socket for %s", &text), str::null);
        }
        return;
    }
    if (non_blocking && !set_non_blocking(fd)) {
        ::close(fd);
        if (log_enabled(0, 0)) log(0, 0, str("Could not set socket for non blocking IO"), str::null);
        return;
    }
    // EINPROGRESS is how a non-blocking connect starts: it completes later and is treated as
    // success here.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        if (log_enabled(0, 3)) {
            str text = format_address_port(address);
            log(0, 3, str::format("Could not connect to %s", &text), str::null);
        }
        return;
    }
    shared->sock = fd;
}

// The connection is tied to the listener before accept4 runs. Even a failed accept returns a
// connection that keeps the listener object alive until release.
TCP TCP::accept(const TCP_listener& listener)
{
    TCP connection;
    tcp_connection* c = new tcp_connection;
    connection.shared = c;
    c->listener = listener.shared;
    c->listener->references.fetch_add(1, std::memory_order_relaxed);

    sockaddr_storage peer;
    socklen_t length = sizeof peer;
    int fd = accept4(listener.shared->sock, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) return connection;
    // The peer address is read before the access check so that the rejection log can name it.
    read_address(peer, c->remote);
    c->sock = fd;
    if (!bw_is_allowed(c->remote.ip)) {
        ::close(fd);
        c->sock = -1;
        if (log_enabled(0, 8)) {
            str text = format_ip_address(c->remote.ip, true);
            log(0, 8, str::format("Rejecting blacklisted IP address %s", &text), str::null);
        }
        return connection;
    }
    // Caches the local address in shared->local; the return value is not needed here.
    connection.local_address();
    if (!set_non_blocking(fd)) {
        ::close(fd);
        c->sock = -1;
        if (log_enabled(0, 0)) log(0, 0, str("Could not set non blocking IO"), str::null);
    }
    return connection;
}

// Has no effect on a TCP that holds no connection.
void TCP::set_output_limit(int bytes)
{
    if (shared) shared->output_limit = bytes;
}

// Appends data to the output unless that passes the limit; then the
// output is dropped and the connection shut down (the socket stays open
// until the owner lets go of it, so a poll on it elsewhere stays valid).
bool TCP::append_output(const str& data)
{
    // Summed in long long so the total cannot overflow int. With 60000 bytes queued, 10000 more
    // and a limit of 65536, the total is 70000 and everything queued is dropped.
    long long total = static_cast<long long>(shared->out_buffer.length()) + data.length();
    if (total > shared->output_limit) {
        if (log_enabled(0, 1)) {   // general
            str peer = format_address_port(shared->remote);
            log(0, 1,
                str::format("TCP: %d bytes waiting for %s pass the limit of %d; closing the connection",
                            total, &peer, shared->output_limit),
                str::null);
        }
        shared->out_buffer.clear();
        if (shared->sock >= 0) shutdown(shared->sock, SHUT_RDWR);
        return false;
    }
    // Needs shared to be set; both callers check that first.
    if (!data.is_empty()) shared->out_buffer += data;
    return true;
}

bool TCP::send(const str& data)
{
    // Without a socket, any queued output is discarded and the attempt is logged.
    if (!shared || shared->sock < 0) {
        if (shared) shared->out_buffer.clear();
        if (log_enabled(0, 1))   // general
            log(0, 1, str::format("Could not send via TCP: %d bytes", data.length()), str::null);
        return false;
    }
    if (!append_output(data)) return false;
    str& out = shared->out_buffer;
    if (out.is_empty()) return true;
    // At most tcp_send_chunk bytes go out per call; the rest stays queued for the next send, and
    // send of an empty str only flushes. MSG_NOSIGNAL turns a closed peer into an error instead of
    // SIGPIPE.
    int chunk = out.length() < tcp_send_chunk ? out.length() : tcp_send_chunk;
    ssize_t n = ::send(shared->sock, out.bytes(), static_cast<size_t>(chunk), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
        // A partial write keeps the tail: 5000 queued and 3000 sent leaves 2000.
        if (n >= out.length())
            out.clear();
        else
            out = out.mid(static_cast<int>(n));
        return true;
    }
    // A full socket buffer is not an error: the output stays queued and true is returned.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    if (log_enabled(0, 5)) log(0, 5, str::format("Could not send %d bytes", out.length()), str::null);
    // Any other error discards everything still queued.
    out.clear();
    return false;
}

// Only queues the data, within the output limit; the next send writes it out.
void TCP::queue(const str& data)
{
    if (!shared) {
        if (log_enabled(0, 0))
            log(0, 0, str("Could not append PDU because no connection reference available"), str::null);
        return;
    }
    append_output(data);
}

// One recv of at most tcp_receive_chunk bytes. An empty result stands equally for no socket, a
// closed peer and an error, EAGAIN included.
str TCP::receive()
{
    if (!shared || shared->sock < 0) return str();
    char buffer[tcp_receive_chunk];
    ssize_t n = recv(shared->sock, buffer, sizeof buffer, 0);
    return n > 0 ? str(buffer, static_cast<int>(n)) : str();
}

transport_address TCP::local_address()
{
    if (!shared) return transport_address();
    // Read once and cached; a port of 0 means not read yet, so a failed read is tried again on the
    // next call.
    if (shared->local.port == 0 && shared->sock >= 0) {
        sockaddr_storage a;
        socklen_t length = sizeof a;
        if (getsockname(shared->sock, reinterpret_cast<sockaddr*>(&a), &length) == 0) read_address(a, shared->local);
    }
    return shared->local;
}

transport_address TCP::remote_address() const { return shared ? shared->remote : transport_address(); }

void TCP::set_tos(const str& dscp)
{
    if (!shared || shared->sock < 0) return;
    // The option family follows the length of the remote address; parse_dscp turns the text into
    // the value set.
    if (!set_socket_tos(shared->sock, shared->remote.ip.length() == 16, parse_dscp(dscp)) && log_enabled(0, 1))
        log(0, 1, str("TCP: TOS could not be set"), str::null);
}

void TCP::set_linger()
{
    if (!shared || shared->sock < 0) return;
    // Linger on with a zero timeout makes close discard unsent data and reset the connection
    // instead of ending it gracefully.
    linger option = {1, 0};
    if (setsockopt(shared->sock, SOL_SOCKET, SO_LINGER, &option, sizeof option) != 0 && log_enabled(0, 1))
        log(0, 1, str::format("TCP: SO_LINGER could not be set, code %d", errno), str::null);
}

}  // namespace kovo
