// udp.cpp: the reference-counted UDP socket handle (see udp.h). Open and
// bind with their log lines, the stored destination, and send. Any thread
// that holds a copy; the owner's lock keeps open and set apart from use.
#include "udp.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log.h"

namespace kovo {

UDP::UDP() : shared(new udp_socket) {}

UDP::UDP(const UDP& other) : shared(other.shared) { shared->references.fetch_add(1, std::memory_order_relaxed); }

UDP& UDP::operator=(const UDP& other)
{
    if (other.shared == shared) return *this;
    other.shared->references.fetch_add(1, std::memory_order_relaxed);
    release();
    shared = other.shared;
    return *this;
}

UDP::~UDP() { release(); }

void UDP::release()
{
    if (shared->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (shared->fd >= 0) ::close(shared->fd);
    delete shared;
}

void UDP::close()
{
    if (shared->fd >= 0) ::close(shared->fd);
    shared->fd = -1;
    shared->local_port = 0;
    shared->local_address = str();
}

bool UDP::open(int port, const str& address, bool report_failure)
{
    if (port < 0 || port > 65535) {
        if (log_enabled(0, 0))   // general
            log(0, 0, str("UDP: Illegal port number"), str::null);
        return false;
    }
    close();
    bool v6 = address.length() == 16;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (report_failure && log_enabled(0, 0))
            log(0, 0, str::format("UDP: socket() failed (errno=%d)", errno), str::null);
        return false;
    }
    transport_address local(address, port);
    sockaddr_storage bound;
    socklen_t bound_length;
    int rc;
    if (v6) {
        int only_v6 = 1;
        bool any = true;
        for (int i = 0; i < 16; i++) any = any && address.at(i) == 0;
        if (any) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only_v6, sizeof only_v6);
        sockaddr_in6 a;
        local.to_sockaddr_in6(a);
        rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a;
        local.to_sockaddr_in(a);
        rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) {
        int error = errno;
        ::close(fd);
        if (report_failure && log_enabled(0, 0)) {
            str text = format_ip_address(address, true);
            log(0, 0, str::format("UDP: bind() to port %s:%d failed (errno=%d)", &text, port, error), str::null);
        }
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    bound_length = sizeof bound;
    int actual_port = port;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length) == 0)
        actual_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    shared->fd = fd;
    shared->local_port = actual_port;
    shared->local_address = address;
    int level = report_failure ? 7 : 9;
    if (log_enabled(0, level)) {
        str text = format_ip_address(address, true);
        log(0, level, str::format("UDP: Opening socket on %s:%d", &text, actual_port), str::null);
    }
    return true;
}

bool UDP::set(const transport_address& destination)
{
    shared->destination = destination;
    return true;
}

bool UDP::send(const str& data, int flags) { return send(data, data.length(), flags); }

bool UDP::send(const str& data, int count, int flags)
{
    if (count > data.length()) count = data.length();
    const transport_address& to = shared->destination;
    if (count <= 0 || shared->fd < 0 || to.port == 0) return false;
    ssize_t sent;
    if (to.ip.length() == 16) {
        sockaddr_in6 a;
        to.to_sockaddr_in6(a);
        sent = sendto(shared->fd, data.bytes(), static_cast<size_t>(count), flags, reinterpret_cast<sockaddr*>(&a),
                      sizeof a);
    } else {
        sockaddr_in a;
        to.to_sockaddr_in(a);
        sent = sendto(shared->fd, data.bytes(), static_cast<size_t>(count), flags, reinterpret_cast<sockaddr*>(&a),
                      sizeof a);
    }
    return sent == count;
}

}  // namespace kovo
