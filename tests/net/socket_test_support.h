// socket_test_support.h: what the socket tests share: the log lines queued
// since the last look (level and text), plain loopback peers built without
// the code under test (a datagram socket and a stream listener on a free
// port, IPv4 or IPv6), and bounded waits on a descriptor. Everything binds
// loopback addresses on kernel-chosen high ports.
#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "log.h"
#include "str.h"
#include "support/test_support.h"

namespace socket_test {

using logged = kovo_test::log_line;
using kovo_test::take_log;
using kovo_test::to_std;

// Logging on at level 9 with nothing pending. The marker line ends any run
// of repeats left by an earlier test, so no "Last message repeated" line
// turns up in this one.
inline void start_log()
{
    kovo::set_log_up(true);
    kovo::set_log_level(9);
    kovo::log(0, 0, kovo::str("-- test --"), kovo::str::null);
    take_log();
}

// The loopback socket address of a family with a port.
inline socklen_t loopback_address(bool v6, int port, sockaddr_storage& s)
{
    s = {};
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(static_cast<uint16_t>(port));
        return sizeof *a;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&s);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(static_cast<uint16_t>(port));
    return sizeof *a;
}

inline int port_of(int fd)
{
    sockaddr_storage s;
    socklen_t n = sizeof s;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&s), &n) != 0) return 0;
    return ntohs(s.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
}

// True when fd reports any of events within the bound.
inline bool wait_for(int fd, short events, int ms = 2000)
{
    pollfd p = {fd, events, 0};
    return poll(&p, 1, ms) == 1;
}

// A plain socket bound to the loopback address of a family on a free port
// (type SOCK_DGRAM or SOCK_STREAM; a stream socket listens). fd is -1 when
// the host lacks the family.
struct loopback_peer {
    int fd = -1;
    int port = 0;
    loopback_peer(int type, bool v6)
    {
        fd = socket(v6 ? AF_INET6 : AF_INET, type, 0);
        sockaddr_storage s;
        socklen_t n = loopback_address(v6, 0, s);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&s), n) != 0 ||
            (type == SOCK_STREAM && listen(fd, 16) != 0)) {
            if (fd >= 0) close(fd);
            fd = -1;
            return;
        }
        port = port_of(fd);
    }
    ~loopback_peer()
    {
        if (fd >= 0) close(fd);
    }
    loopback_peer(const loopback_peer&) = delete;
    loopback_peer& operator=(const loopback_peer&) = delete;

    // One datagram (or one read of a stream), or "<none>" after the bound.
    std::string receive(int ms = 2000)
    {
        if (!wait_for(fd, POLLIN, ms)) return "<none>";
        std::string buffer(70000, '\0');
        ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        return n < 0 ? "<error>" : buffer.substr(0, static_cast<size_t>(n));
    }
    // One datagram to the loopback address of the family on port.
    bool send_to(bool v6, int to_port, const std::string& data)
    {
        sockaddr_storage s;
        socklen_t n = loopback_address(v6, to_port, s);
        return sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&s), n) ==
               static_cast<ssize_t>(data.size());
    }
};

}  // namespace socket_test
