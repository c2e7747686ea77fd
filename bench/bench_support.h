// bench_support.h: helpers the benchmarks share.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

// A UDP socket bound to a free port of 127.0.0.1; address receives it.
inline int bound_loopback_socket(sockaddr_in& address)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), n);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &n);
    return fd;
}
