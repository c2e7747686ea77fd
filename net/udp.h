// udp.h: the UDP socket handle: a reference-counted pointer to one shared
// socket, opened on a local port and address, with a stored destination for
// send. Used by the syslog client; the SIP, RTP and other socket code builds
// on it.
//
// Threads: copies of a handle may live on different threads (the count is
// atomic, and the last copy closes the socket). open and set change the
// shared socket and must not run while another thread uses it; the owner's
// lock sees to that.
#pragma once

#include <atomic>

#include "ip_address.h"
#include "str.h"

namespace kovo {

struct udp_socket {
    std::atomic<int> references{1};
    int fd = -1;                      // -1 when closed
    int local_port = 0;               // port bound, as the kernel reports it; 0 when closed
    str local_address;                // raw address bound; empty for any
    transport_address destination;    // where send goes; port 0 = none
};

class UDP {
public:
    UDP();                     // a new closed socket with one reference
    UDP(const UDP& other);
    UDP& operator=(const UDP& other);
    ~UDP();                    // the last reference closes the socket

    // Opens the socket bound to port (0 = any free port) on address: 16
    // bytes give an IPv6 socket (IPv6 only for the any-address), anything
    // else an IPv4 one (empty = any). An open socket is closed first. The
    // socket is non-blocking. On failure logs (general, level 0, when
    // report_failure is set) "UDP: bind() to port %s:%d failed (errno=%d)"
    // or the socket() variant, closes the socket and returns false; a port
    // outside 0 to 65535 always logs "UDP: Illegal port number".
    bool open(int port, const str& address, bool report_failure);
    void close();
    bool is_open() const { return shared->fd >= 0; }
    int fd() const { return shared->fd; }
    int local_port() const { return shared->local_port; }

    // Stores where send goes.
    bool set(const transport_address& destination);

    // One datagram of data (or of its first count bytes) to the stored
    // destination; true when every byte went out. False, without a log line,
    // for empty data, no socket, no destination port or a failed sendto.
    bool send(const str& data, int flags);
    bool send(const str& data, int count, int flags);

private:
    udp_socket* shared;   // never null
    void release();
};

}  // namespace kovo
