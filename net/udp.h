// udp.h: the UDP socket handle through which every datagram of the server
// goes (SIP, RTP and RTCP, STUN, DNS, SNTP, SNMP, TFTP, remote syslog): a
// reference-counted pointer to one shared socket, opened on a local port
// and address, with a stored destination for send, non-blocking reads that
// report ICMP errors from the socket's error queue, the DSCP text that sets
// the type-of-service byte, multicast membership and the kernel's receive
// time stamp. Also parse_dscp.
//
// Threads: each socket is read by the one poll loop that owns it (SIP
// thread, media thread, main thread); sends come from that thread or from
// another thread of the same half holding its big lock. Copies of a handle
// may live on different threads: the count is atomic and the last copy
// closes the socket. open, close and set change the shared socket and must
// not run while another thread uses it; the owner's lock sees to that.
#pragma once

#include <atomic>
#include <cstdint>

#include "ip_address.h"
#include "str.h"

struct sockaddr_storage;

namespace kovo {

// The size of the read buffer of UDP::receive: any datagram fits.
constexpr int udp_receive_size = 65536;

struct udp_socket {
    int fd = -1;                      // -1 when closed
    transport_address destination;    // where send goes; port 0 = none
    std::atomic<int> references{1};   // handles sharing this socket
    int local_port = 0;               // cached local port; 0 = not learned yet (or closed)
    str local_ip;                     // raw address bound: 4 or 16 bytes; empty = any IPv4
};

class UDP {
public:
    UDP();   // a new closed socket with one reference
    UDP(const UDP& other);
    UDP& operator=(const UDP& other);
    ~UDP();   // the last reference closes the socket

    // (Re)opens the socket bound to port (0 = any free port) on ip: 16
    // bytes give an IPv6 socket (IPv6 only for the any-address, so that an
    // IPv4 socket can share the port), anything else an IPv4 one (empty, or
    // a text inet_addr refuses such as 255.255.255.255, = any). An open
    // socket is closed first. The socket is non-blocking.
    // A port outside 0 to 65535 logs "UDP: Illegal port number" (general,
    // level 0) and returns false, leaving an open socket open. A failed
    // bind closes the socket and returns false, logged (level 0) only with
    // report: "UDP: bind() to port %d failed", "... %s:%d failed" or, for
    // IPv6, "... %s:%d failed (errno=%d)". A socket that cannot be created
    // gives false without a line. Success logs "UDP: Opening socket on %s"
    // (port 0) or "... on %s:%d" at level 7 with report, else 9.
    bool open(int port, const str& ip, bool report);
    // Closes the socket (when open); the local port is forgotten.
    void close();
    bool is_open() const { return shared->fd >= 0; }
    int fd() const { return shared->fd; }

    // The local port: the one asked for at open, or when that was 0 the one
    // the kernel chose (asked once, then cached); 0 when closed or unknown.
    int local_port() const;
    // The raw address given to open; empty for any IPv4.
    str bound_ip() const { return shared->local_ip; }

    // Stores where send goes; always true (every handle has a socket).
    bool set(const transport_address& destination);
    const transport_address& destination() const { return shared->destination; }

    // One datagram of data (or of its first length bytes) to the stored
    // destination with one sendto; true only when every byte went out.
    // False, with no system call and no log line, for empty data, a closed
    // socket or a destination without a port; a failed sendto is not
    // logged either (the callers decide).
    bool send(const str& data);
    bool send(const str& data, int length);

    // One non-blocking read into a 65536-byte buffer on the stack: data
    // becomes a copy of the datagram, source its sender. Returns the
    // datagram's length (0 for an empty datagram, whose sender is in
    // source), or -1 when the read failed. A failed read also reads the
    // socket's error queue, whose entry names the destination an ICMP
    // error was about (source; cleared when the queue is empty), and logs
    // "UDP: recvfrom returns ..." (general, level 5). Only -1 may be taken
    // for a refusal: anyone can send an empty datagram.
    int receive(str& data, transport_address& source);
    // The same read into buffer, which the caller keeps from one read to
    // the next: data becomes a slice of it, so nothing is allocated per
    // datagram while the caller drops data (and its copies) before the next
    // read and reuses source. size is the largest datagram taken.
    // Returns as receive does.
    int receive_into(str& data, transport_address& source, str& buffer, int size);

    // Sets the IP type-of-service byte (and the IPv6 traffic class on an
    // IPv6 socket) to parse_dscp(dscp); "UDP: TOS could not be set"
    // (general, level 1) on failure.
    void set_tos(const str& dscp);

    // Joins the IPv4 multicast group (4 raw bytes) on any interface. Logs
    // "Joined multicast group %s" (level 8) or "Could not join multicast
    // group %s" (level 0); false on failure.
    bool join_multicast(const str& group);

    // The arrival time of the last datagram read, on an 8 kHz clock (the
    // unit of narrow-band RTP time stamps): seconds * 8000 + microseconds /
    // 125, cut to 32 bits. 0 when the kernel has no time stamp (before the
    // first read).
    uint32_t receive_timestamp() const;

    // Asks the kernel to queue ICMP errors for this socket (IP_RECVERR or
    // IPV6_RECVERR), so that a read after a send to a refused destination
    // fails with ECONNREFUSED and names it. Without this, Linux drops ICMP
    // errors for unconnected datagram sockets. For the SIP ports; call it
    // after open. False (not logged) when the option cannot be set.
    bool enable_icmp_errors();

private:
    udp_socket* shared;   // never null
    void release();
    // One recvfrom into `into` (see receive): the byte count, -1 when the
    // read failed.
    int read_datagram(transport_address& source, char* into, int size);
};

// The type-of-service byte of a DSCP text: a decimal number is taken as the
// byte itself; "csN" gives N * 32, "afXY" X * 32 + Y * 8 and "ef" 184 (any
// case, exactly 3, 4 and 2 characters); anything else 0. The result is
// clamped to 0 to 224. "cs5" is 160, "af41" 136, "ef" 184.
int parse_dscp(const str& text);

// The socket address that a listening or datagram socket binds for ip and
// port, shared by UDP and TCP_listener: 16 bytes of ip give an IPv6
// address; otherwise IPv4, the any-address for an empty ip and for a text
// that inet_addr refuses (so 255.255.255.255 binds to any). Returns the
// length of the address written to out.
int make_bind_address(const str& ip, int port, sockaddr_storage& out);

// Sets IP_TOS to the byte tos and, on an IPv6 socket, the traffic class
// too (IP_TOS marks IPv4 packets only); false when either fails.
bool set_socket_tos(int fd, bool v6, int tos);

// Sets ip to n raw bytes, reusing its block when it holds n bytes of its
// own already (no allocation per datagram).
void store_raw_address(str& ip, const void* bytes, int n);

}  // namespace kovo
