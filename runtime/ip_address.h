// ip_address.h: IP addresses as raw bytes (a str of 4 bytes for IPv4, 16 for
// IPv6, empty for none) and their text forms both ways; the test that tells
// an address literal from a host name; trusted-address lists; address
// classes; and the transport address (address and port) with its texts and
// socket-address forms. Used by every subsystem that talks to the network.
// Pure functions and value types: any thread, no lock.
#pragma once

#include "encoding.h"
#include "str.h"

struct sockaddr_in;
struct sockaddr_in6;

namespace kovo {

// A SIP transport by its code.
struct sip_transport {
    static constexpr int udp = 1;
    static constexpr int tcp = 2;
    static constexpr int tls = 3;

    int type = 0;   // udp, tcp or tls; 0 = none

    constexpr sip_transport() = default;
    constexpr explicit sip_transport(int code) : type(code) {}

    // "udp", "tcp" or "tls"; str::null for any other code.
    str name() const;
};

// An IP address and a port.
struct transport_address {
    str ip;         // 4 or 16 raw bytes; empty = unset or any
    int port = 0;   // 0 = none

    transport_address() = default;
    transport_address(const str& address, int port_number) : ip(address), port(port_number) {}

    void clear()
    {
        ip = str();
        port = 0;
    }
    // True when the address or the port is missing.
    bool is_unset() const { return ip.is_empty() || port == 0; }

    // The IPv4 socket address: the port in network order and the 4 address
    // bytes; any other address length gives the any-address 0.0.0.0.
    // Always true.
    bool to_sockaddr_in(sockaddr_in& out) const;
    // The IPv6 socket address: the port in network order and the 16 address
    // bytes; any other address length gives the any-address ::. Always true.
    bool to_sockaddr_in6(sockaddr_in6& out) const;
};

// IP text to raw address; never fails. "[...]" is read inside the
// brackets. A text with a ':' before any '.' is IPv6: groups of up to four
// hex digits (more keep their last four, other characters count as 0),
// "::" filled with zeros up to 16 bytes; too many groups give more than 16
// bytes. Any other text is IPv4: the low bytes of the decimal words 0 to 3
// at '.', missing or non-numeric words giving 0 ("" and "localhost" give
// 0.0.0.0, "192.0.2.1:5060" gives 192.0.2.1).
str parse_ip_address(const str& text);

// "a.b.c.d" for 4 bytes; format_ipv6 for 16 bytes, as "[...]" with
// bracket_v6; "0.0.0.0" for any other length.
str format_ip_address(const str& ip, bool bracket_v6);
// The 16-bit groups in lower-case hex without leading zeros, joined by ':'.
str format_ipv6_groups(const str& ip);
// As format_ipv6_groups with the longest run of zero groups (a single zero
// group counts; the first among equals) written "::": 2001:db8:0:1:1:1:1:1
// gives "2001:db8::1:1:1:1:1".
str format_ipv6(const str& ip);

// False when text is an address literal (in brackets; only hex digits and
// ':' with at least two colons; or four numbers 0 to 255 at dots, runs of
// dots counting as one), true for anything to resolve as a name.
bool is_host_name(const str& text);
// True for exactly four decimal numbers 0 to 255 at '.'.
bool is_ipv4_text(const str& text);

// True when ip matches an entry of list (entries separated by blanks, tabs
// or line breaks): "network/bits" matches the addresses whose first bits
// equal the network's (bits 0 to 32 for an IPv4 network, 0 to 128 for an
// IPv6 one; any other or non-numeric bits make the entry match nothing);
// "localhost" (any case) matches 127.0.0.1; any other entry matches its own
// address. IPv4 entries match IPv4 addresses and IPv4-mapped IPv6 addresses
// (::ffff:a.b.c.d), IPv6 entries only IPv6 addresses.
bool ip_in_list(const str& ip, const str& list);

// "udp:192.0.2.1:5060", "tls:[2001:db8::1]:5061"; an empty first field for a
// transport without a name.
str format_transport_address(const sip_transport& transport, const transport_address& address);
// "192.0.2.1:5060", "[2001:db8::1]:5060".
str format_address_port(const transport_address& address);

// Address classes. Private: 10/8, 172.16/12, 192.168/16, 169.254/16,
// 0.0.0.0 and 255.255.255.255. Global: everything except 10/8, 172.16/12,
// 192.168/16, 0.0.0.0, 255.255.255.255 and 127.0.0.1 (169.254/16 counts as
// global). The _address forms read bytes 0 to 3 of an address.
bool is_private_ipv4(int a, int b, int c, int d);
bool is_global_ipv4(int a, int b, int c, int d);
bool is_link_local_ipv4(int a, int b);
bool is_private_address(const str& ip);
bool is_global_address(const str& ip);

// The IPv4 address inside an IPv4-mapped IPv6 address (::ffff:a.b.c.d), the
// address itself when it has 4 bytes, else str::null.
str ipv4_of(const str& ip);

}  // namespace kovo
