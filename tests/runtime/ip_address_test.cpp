// IP addresses: parsing with its quirks (groups longer than four digits,
// "::" in every position, the dotted tail that is not read as IPv4),
// printing with the compression of single zero groups, parse/print round
// trips, the host-name test, trusted-address lists (a mistyped prefix must
// never trust everyone, and IPv4 entries must not match IPv6 sources that
// merely begin with the same bytes), address classes and transport texts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

#include "encoding.h"
#include "ip_address.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

// Lowercase hex text of the bytes, so that each table can state the expected bytes as readable
// text and gtest prints a mismatch legibly.
std::string hex(const str& s) { return to_std(to_hex(s, false)); }
// Turns a table's hex text back into raw address bytes, the input the formatting and list tests
// need.
str raw(const char* hex_text) { return hex_to_bytes(str(hex_text)); }

}  // namespace

TEST(ip_address, parse_table)
{
    struct { const char* text; const char* hex; } cases[] = {
        {"", "00000000"},
        {"localhost", "00000000"},
        {"192.0.2.1", "c0000201"},
        {"1.2.3.4.5", "01020304"},
        {"1.2.3", "01020300"},
        {"192.0.2.1:5060", "c0000201"},
        {"300.1.1.1", "2c010101"},   // the low byte, no range check
        {"[]", "00000000"},
        {"fe80::1", "fe800000000000000000000000000001"},
        {"FEC0:0:0:FFFF::3", "fec000000000ffff0000000000000003"},
        {"::", "00000000000000000000000000000000"},
        {"[::1]", "00000000000000000000000000000001"},
        {"1::", "00010000000000000000000000000000"},
        {"2001:db8:0:1:1:1:1:1", "20010db8000000010001000100010001"},
        {"::ffff:1.2.3.4", "000000000000000000000000ffff0304"},   // '.' counts as 0; not IPv4-mapped
        {"12345::", "23450000000000000000000000000000"},   // a long group keeps its last four digits
        {"1::2::3", "00010000000200000000000000000003"},
        {"1:2:3:4:5:6:7:8:9", "000100020003000400050006000700080009"},   // too many groups: 18 bytes
        {"[1.2.3.4]", "01020304"},
        {"::1:2:3:4:5:6:7", "00000001000200030004000500060007"},   // "::" for exactly one group
        {"1:2:3:4:5:6:7::", "00010002000300040005000600070000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing hex text rather than raw bytes makes a wrong length show up as plainly as a
        // wrong byte.
        EXPECT_EQ(hex(parse_ip_address(str(c.text))), c.hex);
    }
}

TEST(ip_address, format_table_and_round_trip)
{
    struct { const char* hex; const char* text; const char* bracketed; } cases[] = {
        {"01020304", "1.2.3.4", "1.2.3.4"},
        {"ffffffff", "255.255.255.255", "255.255.255.255"},
        {"00000000000000000000000000000000", "::", "[::]"},
        {"00000000000000000000000000000001", "::1", "[::1]"},
        {"fe800000000000000000000000000001", "fe80::1", "[fe80::1]"},
        {"00010000000200000000000300040005", "1:0:2::3:4:5", "[1:0:2::3:4:5]"},
        {"20010db8000000010001000100010001", "2001:db8::1:1:1:1:1", "[2001:db8::1:1:1:1:1]"},
        {"00010000000000020000000000030004", "1::2:0:0:3:4", "[1::2:0:0:3:4]"},   // the first of equal runs
        {"00010000000000000000000000000000", "1::", "[1::]"},
        {"0001000200030004000500060007abcd", "1:2:3:4:5:6:7:abcd", "[1:2:3:4:5:6:7:abcd]"},
        {"00005008000520010db8000000105060", "::5008:5:2001:db8:0:10:5060", "[::5008:5:2001:db8:0:10:5060]"},
        {"00010002000300040005000600070000", "1:2:3:4:5:6:7::", "[1:2:3:4:5:6:7::]"},
        {"0102030405", "0.0.0.0", "0.0.0.0"},
        {"", "0.0.0.0", "0.0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        str ip = raw(c.hex);
        EXPECT_EQ(to_std(format_ip_address(ip, false)), c.text);
        EXPECT_EQ(to_std(format_ip_address(ip, true)), c.bracketed);
        if (ip.length() == 4 || ip.length() == 16) {
            EXPECT_EQ(hex(parse_ip_address(format_ip_address(ip, false))), c.hex);
            EXPECT_EQ(hex(parse_ip_address(format_ip_address(ip, true))), c.hex);
            if (ip.length() == 16) {
                // The uncompressed eight-group form must parse back to the same bytes as the
                // compressed one.
                EXPECT_EQ(hex(parse_ip_address(format_ipv6_groups(ip))), c.hex);
            }
        }
    }
    // Every zero group is written out here: fe80 and 1 with six zeros between them.
    EXPECT_EQ(to_std(format_ipv6_groups(raw("fe800000000000000000000000000001"))), "fe80:0:0:0:0:0:0:1");
}

TEST(ip_address, host_name_and_ipv4_text)
{
    struct { const char* text; bool host_name; bool ipv4; } cases[] = {
        {"::1", false, false},
        {"[fe80::1]", false, false},
        {"a:b:c", false, false},
        {"ab:cd", true, false},         // one colon: a name with a port
        {"cafe", true, false},
        {"192.0.2.256", true, false},
        {"192.0.2.1", false, true},
        {"1..2.3.4", false, true},      // runs of dots count as one
        {"1.2.3.4.5", true, false},
        {"1.2.3", true, false},
        {"example.com", true, false},
        {"", true, false},
        {"[]", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_host_name(str(c.text)), c.host_name);
        // Both functions run on every row, so a case claims a value for each.
        EXPECT_EQ(is_ipv4_text(str(c.text)), c.ipv4);
    }
}

TEST(ip_address, ip_in_list_table)
{
    const char* mixed = "192.168.0.0/16 10.1.2.3 localhost [2001:db8::5]";
    struct { const char* list; const char* ip; bool expected; } cases[] = {
        {mixed, "192.168.44.1", true},
        {mixed, "192.169.0.1", false},
        {mixed, "10.1.2.3", true},
        {mixed, "10.1.2.4", false},
        {mixed, "127.0.0.1", true},
        {mixed, "::1", false},
        {mixed, "2001:db8::5", true},
        {mixed, "mapped 192.168.1.1", true},      // IPv4-mapped sources match IPv4 entries
        {mixed, "mapped 127.0.0.1", true},
        {mixed, "mapped 10.1.2.3", true},
        {mixed, "mapped 10.1.2.4", false},
        {"0.0.0.0/0", "mapped 1.2.3.4", true},
        {"0.0.0.0/0", "::1.2.3.4", false},        // not mapped: the FF FF bytes are missing
        {"", "1.2.3.4", false},
        {"10.0.0.0/8", "10.200.1.1", true},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"192.0.2.0/abc", "8.8.8.8", false},      // a mistyped prefix matches nothing
        {"192.0.2.0/abc", "192.0.2.0", false},
        {"192.0.2.7/40", "192.0.2.7", false},
        {"192.0.2.0/-1", "192.0.2.0", false},
        {"192.0.2.0/", "192.0.2.0", false},
        {"192.0.2.0/8x", "192.0.2.0", false},
        {"0.0.0.0/0", "1.2.3.4", true},
        {"0.0.0.0/0", "2001:db8::1", false},
        {"0.0.0.0/0", "", false},
        {"127.0.0.0/8", "7f00::1", false},        // an IPv6 source that begins with 7f
        {"1.2.3.4/32", "1.2.3.4", true},
        {"1.2.3.4/31", "1.2.3.5", true},
        {"1.2.3.4/31", "1.2.3.6", false},
        {"1.2.3.0/25", "1.2.3.127", true},
        {"1.2.3.0/25", "1.2.3.128", false},
        {"2001:db8::/32", "2001:db8:1::1", true},
        {"2001:db8::/32", "2001:db9::1", false},
        {"2001:db8::/32", "32.1.13.184", false},  // the same first bytes as IPv4
        {"2001:db8::/129", "2001:db8::", false},
        {"[2001:db8::]/48", "2001:db8:0:1::1", true},
        {"LocalHost", "127.0.0.1", true},
        {"LocalHost", "::1", false},
        {"10.0.0.0/8\t\r\n  1.1.1.1", "1.1.1.1", true},
        {"1.1.1.1 2.2.2.2 3.3.3.3", "3.3.3.3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " <- " + c.ip);
        str text(c.ip);
        str ip = text.is_empty() ? str() : parse_ip_address(text);
        if (text.word(0, ' ').equals("mapped")) ip = raw("00000000000000000000ffff") + parse_ip_address(text.word(1, ' '));
        EXPECT_EQ(ip_in_list(ip, str(c.list)), c.expected);
    }
}

TEST(ip_address, transport_texts)
{
    struct { int code; const char* ip; int port; const char* transport; const char* address; } cases[] = {
        {sip_transport::udp, "192.0.2.1", 5060, "udp:192.0.2.1:5060", "192.0.2.1:5060"},
        {sip_transport::tls, "2001:db8::1", 5061, "tls:[2001:db8::1]:5061", "[2001:db8::1]:5061"},
        {sip_transport::tcp, "10.0.0.1", 0, "tcp:10.0.0.1:0", "10.0.0.1:0"},
        {7, "192.0.2.1", 5060, ":192.0.2.1:5060", "192.0.2.1:5060"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport);
        // The address holds the parsed bytes and the port. Both formatters bracket IPv6 so that
        // the port colon stays unambiguous.
        transport_address address(parse_ip_address(str(c.ip)), c.port);
        EXPECT_EQ(to_std(format_transport_address(sip_transport(c.code), address)), c.transport);
        EXPECT_EQ(to_std(format_address_port(address)), c.address);
    }
    // Only codes 1 to 3 have names; 0, 4 and -1 all yield empty text.
    struct { int code; const char* name; } names[] = {{0, ""}, {1, "udp"}, {2, "tcp"}, {3, "tls"}, {4, ""}, {-1, ""}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.code);
        EXPECT_EQ(to_std(sip_transport(n.code).name()), n.name);
    }
}

TEST(ip_address, socket_addresses)
{
    // Each address fills both socket structures. The family it does not belong to gets that
    // family's unspecified address, and an empty address is unspecified in both.
    struct { const char* ip; int port; const char* v4; const char* v6; } cases[] = {
        {"192.0.2.1", 5060, "192.0.2.1", "::"},
        {"", 514, "0.0.0.0", "::"},
        {"2001:db8::1", 5061, "0.0.0.0", "2001:db8::1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        transport_address address(*c.ip ? parse_ip_address(str(c.ip)) : str(), c.port);
        sockaddr_in a4;
        // The 0xAB fill shows that the conversion itself writes every field checked below,
        // including sin_zero, flowinfo and scope id, rather than leaving that to zero
        // initialisation.
        memset(&a4, 0xAB, sizeof a4);
        EXPECT_TRUE(address.to_sockaddr_in(a4));
        char text[INET6_ADDRSTRLEN];
        EXPECT_EQ(a4.sin_family, AF_INET);
        // The port is stored in network byte order, so ntohs must restore the table value, for
        // example 5060.
        EXPECT_EQ(ntohs(a4.sin_port), c.port);
        EXPECT_STREQ(inet_ntop(AF_INET, &a4.sin_addr, text, sizeof text), c.v4);
        EXPECT_EQ(a4.sin_zero[0], 0);
        sockaddr_in6 a6;
        memset(&a6, 0xAB, sizeof a6);
        EXPECT_TRUE(address.to_sockaddr_in6(a6));
        EXPECT_EQ(a6.sin6_family, AF_INET6);
        EXPECT_EQ(ntohs(a6.sin6_port), c.port);
        EXPECT_STREQ(inet_ntop(AF_INET6, &a6.sin6_addr, text, sizeof text), c.v6);
        EXPECT_EQ(a6.sin6_flowinfo, 0u);
        EXPECT_EQ(a6.sin6_scope_id, 0u);
    }
}

TEST(ip_address, classes)
{
    struct { int a, b, c, d; bool is_private, is_global, link_local; } cases[] = {
        {10, 0, 0, 1, true, false, false},
        {172, 16, 0, 1, true, false, false},
        {172, 31, 255, 255, true, false, false},
        {172, 32, 0, 1, false, true, false},
        {172, 15, 0, 1, false, true, false},
        {192, 168, 1, 1, true, false, false},
        {169, 254, 1, 1, true, true, true},
        {127, 0, 0, 1, false, false, false},
        {127, 0, 0, 2, false, true, false},
        {0, 0, 0, 0, true, false, false},
        {255, 255, 255, 255, true, false, false},
        {8, 8, 8, 8, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "." + std::to_string(c.b) + "." + std::to_string(c.c) + "." +
                     std::to_string(c.d));
        EXPECT_EQ(is_private_ipv4(c.a, c.b, c.c, c.d), c.is_private);
        EXPECT_EQ(is_global_ipv4(c.a, c.b, c.c, c.d), c.is_global);
        EXPECT_EQ(is_link_local_ipv4(c.a, c.b), c.link_local);
        // The explicit cast to char avoids a narrowing error for values above 127, such as 172 or
        // 255. The byte-string functions must then agree with the four-integer ones on every row.
        char bytes[4] = {static_cast<char>(c.a), static_cast<char>(c.b), static_cast<char>(c.c), static_cast<char>(c.d)};
        EXPECT_EQ(is_private_address(str(bytes, 4)), c.is_private);
        EXPECT_EQ(is_global_address(str(bytes, 4)), c.is_global);
    }
}
