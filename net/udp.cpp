// udp.cpp: the reference-counted UDP socket handle (see udp.h): open and
// bind with their log lines, the stored destination, send, the
// non-blocking reads with the error-queue report, type of service,
// multicast membership and receive time stamps; and parse_dscp. Runs on
// the thread that owns the socket; the owner's lock keeps open, close and
// set apart from use by other threads.
#include "udp.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "constants.h"
#include "log.h"

namespace kovo {

namespace {

bool is_ipv6_any(const str& ip) { return ip.length() == 16 && ip == c_0000000000000000; }

// The address text of an open or bind log line: empty for an empty ip,
// IPv6 in brackets.
str bind_address_text(const str& ip) { return ip.is_empty() ? str() : format_ip_address(ip, true); }

// Reads the sender out of a socket address of the expected family; false
// when the kernel returned a length of another family.
bool read_source(const sockaddr_storage& from, socklen_t length, bool v6, transport_address& source)
{
    // Reads a sockaddr_in6 only when the kernel reported exactly its length (a sockaddr_in length
    // on an IPv6 socket gives false); the IPv4 branch does the same for sockaddr_in, so source is
    // never filled from an address of the other family.
    if (v6) {
        if (length != sizeof(sockaddr_in6)) return false;
        const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
        store_raw_address(source.ip, &a.sin6_addr, 16);
        source.port = ntohs(a.sin6_port);
    } else {
        if (length != sizeof(sockaddr_in)) return false;
        const auto& a = reinterpret_cast<const sockaddr_in&>(from);
        store_raw_address(source.ip, &a.sin_addr, 4);
        source.port = ntohs(a.sin_port);
    }
    return true;
}

// Names for the "recvfrom returns %S" log line; null for any other code, so read_datagram logs
// that code as a number instead.
const char* recvfrom_error_name(int error)
{
    switch (error) {
    case EBADF: return "EBADF";
    case ENOTCONN: return "ENOTCONN";
    case ENOTSOCK: return "ENOTSOCK";
    case EAGAIN: return "EAGAIN";
    case EINTR: return "EINTR";
    case EFAULT: return "EFAULT";
    case EINVAL: return "EINVAL";
    case ENOENT: return "ENOENT";
    default: return nullptr;
    }
}

}  // namespace

// Writes in place only when ip already holds n bytes and shares its block with no other str;
// otherwise writing would also change the copies, so a new block is made.
void store_raw_address(str& ip, const void* bytes, int n)
{
    if (ip.length() == n && !ip.is_shared()) {
        memcpy(ip.writable_data(), bytes, static_cast<size_t>(n));
        return;
    }
    ip = str(bytes, n);
}

// A 16-byte ip gives an IPv6 address with the port. Otherwise the any-address with the port is
// built first, and a non-empty ip replaces it: its raw bytes are formatted to text and passed
// through inet_addr.
int make_bind_address(const str& ip, int port, sockaddr_storage& out)
{
    if (ip.length() == 16) {
        transport_address(ip, port).to_sockaddr_in6(reinterpret_cast<sockaddr_in6&>(out));
        return sizeof(sockaddr_in6);
    }
    auto& a = reinterpret_cast<sockaddr_in&>(out);
    transport_address(str(), port).to_sockaddr_in(a);
    if (!ip.is_empty()) {
        str text = format_ip_address(ip, false);
        in_addr_t bound = inet_addr(text.c_str());
        // INADDR_NONE is also the value of 255.255.255.255: both bind to any.
        a.sin_addr.s_addr = bound == INADDR_NONE ? htonl(INADDR_ANY) : bound;
    }
    return sizeof(sockaddr_in);
}

// IP_TOS is given as one byte and IPV6_TCLASS as an int. With tos 184, both are set to 184; an
// IPv4 socket stops after the first call.
bool set_socket_tos(int fd, bool v6, int tos)
{
    unsigned char byte = static_cast<unsigned char>(tos);
    if (setsockopt(fd, IPPROTO_IP, IP_TOS, &byte, sizeof byte) != 0) return false;
    if (!v6) return true;
    int traffic_class = tos;
    return setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &traffic_class, sizeof traffic_class) == 0;
}

// The first letters are folded to lower case with | 0x20, so "AF41" reads as "af41": 4 * 32 + 1 *
// 8 = 136. "CS5" gives 5 * 32 = 160.
int parse_dscp(const str& text)
{
    int n = text.length();
    int value = 0;
    if (n == 3 && (text.at(0) | 0x20) == 'c' && (text.at(1) | 0x20) == 's') {
        value = (text.at(2) - '0') * 32;
    } else if (n == 4 && (text.at(0) | 0x20) == 'a' && (text.at(1) | 0x20) == 'f') {
        value = (text.at(2) - '0') * 32 + (text.at(3) - '0') * 8;
    } else if (n == 2 && (text.at(0) | 0x20) == 'e' && (text.at(1) | 0x20) == 'f') {
        value = 184;
    } else {
        // A decimal number with optional blanks and sign; saturating, so a
        // long run of digits cannot wrap into range.
        int i = 0;
        while (i < n && (text.at(i) == ' ' || text.at(i) == '\t')) i++;
        bool negative = false;
        if (i < n && (text.at(i) == '+' || text.at(i) == '-')) negative = text.at(i++) == '-';
        int first_digit = i;
        while (i < n && text.at(i) >= '0' && text.at(i) <= '9') {
            // Digits stop counting once value reaches 1000. For "12345", value goes 1, 12, 123,
            // 1234, then stays 1234; the clamp below makes it 224.
            if (value < 1000) value = value * 10 + (text.at(i) - '0');
            i++;
        }
        bool digits = i > first_digit;
        while (i < n && (text.at(i) == ' ' || text.at(i) == '\t')) i++;
        // No digits, or anything but blanks after them, gives 0: "46x", "+" and "" all give 0,
        // while " 46 " gives 46.
        if (!digits || i != n) return 0;
        if (negative) value = -value;
    }
    // Negative numbers become 0, and values above 224 are cut to 224; "-5" gives 0 and "300" gives
    // 224.
    if (value < 0) return 0;
    return value > 224 ? 224 : value;
}

UDP::UDP() : shared(new udp_socket) {}

// A relaxed increment is enough because other already holds a reference, so the count cannot reach
// zero meanwhile.
UDP::UDP(const UDP& other) : shared(other.shared) { shared->references.fetch_add(1, std::memory_order_relaxed); }

UDP& UDP::operator=(const UDP& other)
{
    // A handle assigned a copy of its own socket (or itself) changes nothing, so the count stays
    // as it is.
    if (other.shared == shared) return *this;
    other.shared->references.fetch_add(1, std::memory_order_relaxed);
    release();
    shared = other.shared;
    return *this;
}

UDP::~UDP() { release(); }

void UDP::release()
{
    // acq_rel makes the last releaser see every other thread's writes to the socket before it
    // closes the fd and deletes it.
    if (shared->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (shared->fd >= 0) ::close(shared->fd);
    delete shared;
}

void UDP::close()
{
    // Resetting local_port makes local_port() ask the kernel again after the next open with port
    // 0.
    if (shared->fd >= 0) ::close(shared->fd);
    shared->fd = -1;
    shared->local_port = 0;
}

bool UDP::open(int port, const str& ip, bool report)
{
    // Checked before close(), so a bad port leaves a socket that was open still open.
    if (port < 0 || port > 65535) {
        if (log_enabled(0, 0))   // general
            log(0, 0, str("UDP: Illegal port number"), str::null);
        return false;
    }
    close();
    bool v6 = ip.length() == 16;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // close() already ran, so after a failed socket call the handle is closed and bound_ip()
        // returns empty.
        shared->local_ip = str();
        return false;
    }

    // The result is not checked; a failed IPV6_V6ONLY still goes on to bind.
    if (is_ipv6_any(ip)) {
        int only_v6 = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only_v6, sizeof only_v6);
    }
    sockaddr_storage a;
    int length = make_bind_address(ip, port, a);
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&a), static_cast<socklen_t>(length));
    if (rc != 0) {
        // Saved before ::close, which may overwrite errno.
        int error = errno;
        ::close(fd);
        shared->local_ip = str();
        if (report && log_enabled(0, 0)) {
            str text = bind_address_text(ip);
            if (v6)
                log(0, 0, str::format("UDP: bind() to port %s:%d failed (errno=%d)", &text, port, error), str::null);
            else if (ip.is_empty())
                log(0, 0, str::format("UDP: bind() to port %d failed", port), str::null);
            else
                log(0, 0, str::format("UDP: bind() to port %s:%d failed", &text, port), str::null);
        }
        return false;
    }
    int on = 1;
    ioctl(fd, FIONBIO, &on);
    shared->fd = fd;
    shared->local_ip = ip;
    // Port 0 is stored as 0, so local_port() later learns the kernel's choice through getsockname.
    shared->local_port = port;
    int level = report ? 7 : 9;
    if (log_enabled(0, level)) {
        str text = bind_address_text(ip);
        if (port == 0)
            log(0, level, str::format("UDP: Opening socket on %s", &text), str::null);
        else
            log(0, level, str::format("UDP: Opening socket on %s:%d", &text, port), str::null);
    }
    return true;
}

int UDP::local_port() const
{
    if (shared->fd < 0) return 0;
    // Once learned, the port is served from the cache without a system call.
    if (shared->local_port > 0) return shared->local_port;
    sockaddr_storage bound;
    socklen_t length = sizeof bound;
    if (getsockname(shared->fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
    // The family comes from what the kernel wrote, not from local_ip.
    int port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                           : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
    shared->local_port = port;
    return port;
}

bool UDP::set(const transport_address& destination)
{
    shared->destination = destination;
    return true;
}

bool UDP::send(const str& data) { return send(data, data.length()); }

bool UDP::send(const str& data, int length)
{
    // A length beyond the data is cut: 20 for 10 bytes of data sends 10.
    if (length > data.length()) length = data.length();
    const transport_address& to = shared->destination;
    if (length <= 0 || shared->fd < 0 || to.port == 0) return false;
    ssize_t sent;
    // The address family follows the destination's ip length, not the family of the socket.
    if (to.ip.length() == 16) {
        sockaddr_in6 a;
        to.to_sockaddr_in6(a);
        sent = sendto(shared->fd, data.bytes(), static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&a),
                      sizeof a);
    } else {
        sockaddr_in a;
        to.to_sockaddr_in(a);
        sent = sendto(shared->fd, data.bytes(), static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&a),
                      sizeof a);
    }
    // A short send counts as failure, and so does -1.
    return sent == length;
}

int UDP::receive(str& data, transport_address& source)
{
    char buffer[udp_receive_size];
    int n = read_datagram(source, buffer, sizeof buffer);
    data = n > 0 ? str(buffer, n) : str();
    return n;
}

int UDP::receive_into(str& data, transport_address& source, str& buffer, int size)
{
    // Dropping the previous slice first leaves buffer private again, so it
    // is written in place.
    data.clear();
    if (size <= 0) size = udp_receive_size;
    // A new block is made only when the size differs or a slice of data kept from the last read
    // still shares buffer; otherwise the same bytes are reused.
    if (buffer.length() != size || buffer.is_shared()) {
        buffer.clear();
        buffer.writable(size);
    }
    int n = read_datagram(source, buffer.writable_data(), size);
    // A slice of buffer, not a copy; holding it past the next call makes that call allocate a new
    // buffer.
    if (n > 0) data = buffer.left(n);
    return n;
}

int UDP::read_datagram(transport_address& source, char* into, int size)
{
    // The family is taken from the ip given to open, which also chose the socket's family.
    bool v6 = shared->local_ip.length() == 16;
    sockaddr_storage from;
    socklen_t length = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    memset(&from, 0, length);
    ssize_t n = recvfrom(shared->fd, into, static_cast<size_t>(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                         &length);
    if (n >= 0) {
        // A sender of the wrong family is logged and cleared, but the datagram still counts and
        // its length is returned.
        if (!read_source(from, length, v6, source)) {
            if (log_enabled(0, 0))
                log(0, 0, str::format("UDP: from size = %d", static_cast<int>(length)), str::null);
            source.clear();
        }
        return static_cast<int>(n);
    }
    // Saved before the error-queue read, which changes errno.
    int error = errno;
    // The error queue holds the ICMP report with the destination it was
    // about; reading it also clears the error for the next read.
    length = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    memset(&from, 0, length);
    ssize_t queued = recvfrom(shared->fd, into, static_cast<size_t>(size), MSG_ERRQUEUE | MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&from), &length);
    if (queued < 0 || !read_source(from, length, v6, source)) source.clear();
    // The error queue has already been read and source set even when the log line is off.
    if (!log_enabled(0, 5)) return -1;
    if (error == ECONNREFUSED) {
        str text = format_address_port(source);
        log(0, 5, str::format("UDP: recvfrom returns ECONNREFUSED %s", &text), str::null);
    } else if (const char* name = recvfrom_error_name(error)) {
        log(0, 5, str::format("UDP: recvfrom returns %S", name), str::null);
    } else {
        log(0, 5, str::format("UDP: recvfrom returns error %d", error), str::null);
    }
    return -1;
}

void UDP::set_tos(const str& dscp)
{
    // A closed socket counts as failure and logs the same line.
    bool ok = shared->fd >= 0 && set_socket_tos(shared->fd, shared->local_ip.length() == 16, parse_dscp(dscp));
    if (!ok && log_enabled(0, 1)) log(0, 1, str("UDP: TOS could not be set"), str::null);
}

bool UDP::join_multicast(const str& group)
{
    ip_mreq request;
    memset(&request, 0, sizeof request);
    // Only a 4-byte group is copied; any other length makes ok false without a system call.
    if (group.length() == 4) memcpy(&request.imr_multiaddr, group.bytes(), 4);
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    bool ok = group.length() == 4 && shared->fd >= 0 &&
              setsockopt(shared->fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
    int level = ok ? 8 : 0;
    if (log_enabled(0, level)) {
        str text = format_ip_address(group, false);
        log(0, level, str::format(ok ? "Joined multicast group %s" : "Could not join multicast group %s", &text),
            str::null);
    }
    return ok;
}

uint32_t UDP::receive_timestamp() const
{
    timeval arrival;
    if (shared->fd < 0 || ioctl(shared->fd, SIOCGSTAMP, &arrival) != 0) return 0;
    // Example: 2 s and 250000 µs give 2 * 8000 + 250000 / 125 = 18000. Cutting to 32 bits wraps
    // the value every 2^32 / 8000 ≈ 536871 seconds.
    uint64_t ticks = static_cast<uint64_t>(arrival.tv_sec) * 8000 + static_cast<uint64_t>(arrival.tv_usec) / 125;
    return static_cast<uint32_t>(ticks);
}

bool UDP::enable_icmp_errors()
{
    if (shared->fd < 0) return false;
    int on = 1;
    // The option is chosen by the length of the ip given to open, matching the socket family
    // chosen there.
    if (shared->local_ip.length() == 16) return setsockopt(shared->fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on) == 0;
    return setsockopt(shared->fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0;
}

}  // namespace kovo
