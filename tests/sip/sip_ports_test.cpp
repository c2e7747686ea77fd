// SIP listening ports: opening and reopening from the three settings with
// keys that are never reused, invalid and busy ports, the multicast group,
// the port of a family, and the local address advertised towards a
// destination.
#include "sip_ports.h"

#include <gtest/gtest.h>

#include "sip_transport_support.h"

using namespace kovo;
using namespace sip_test;

namespace {

// Copies the UDP port map's keys into std::string in map iteration order, so one assertion checks
// both which sockets are open and their order.
std::vector<std::string> udp_keys()
{
    std::vector<std::string> keys;
    for (auto& entry : sip_udp_ports) keys.push_back(to_std(entry.first));
    return keys;
}

// Calls open_sip_ports while holding srv_run_mutex, the lock these tests take around every use of
// the SIP port maps.
void reopen()
{
    srv_run_mutex.lock();
    open_sip_ports();
    srv_run_mutex.unlock();
}

}  // namespace

// Empty subclass, so the tests below run under the name sip_ports with the setup of
// sip_ports_fixture.
class sip_ports : public sip_ports_fixture {};

TEST_F(sip_ports, reopen_only_on_a_changed_setting_with_new_keys)
{
    // The fixture opened udp:1 and listener 1.
    ASSERT_EQ(udp_keys(), std::vector<std::string>{"udp:1"});
    ASSERT_EQ(sip_tcp_ports.size(), 1u);
    // The descriptor is kept so that a reopen with unchanged settings can be shown to leave this
    // socket in place rather than closing and reopening it.
    int first_fd = sip_udp_ports.begin()->second.fd();

    // None of the three settings changed, so the key, the descriptor and the empty log must all
    // stay as they were.
    reopen();
    EXPECT_EQ(udp_keys(), std::vector<std::string>{"udp:1"});
    EXPECT_EQ(sip_udp_ports.begin()->second.fd(), first_fd);
    EXPECT_TRUE(take_texts().empty());

    // Changing only the TLS text reopens everything under new keys.
    int tls_port = free_port(SOCK_STREAM);
    // The UDP and TCP texts keep their ports and only the third (TLS) text is new. The UDP socket
    // still moves from udp:1 to udp:2, and the TCP map moves from listener 1 to 2 and 3.
    set_ports("127.0.0.1:" + std::to_string(udp_port), "127.0.0.1:" + std::to_string(tcp_port),
              "127.0.0.1:" + std::to_string(tls_port));
    reopen();
    EXPECT_EQ(udp_keys(), std::vector<std::string>{"udp:2"});
    ASSERT_EQ(sip_tcp_ports.size(), 2u);
    // The plain TCP listener gets key 2 and the TLS listener key 3, so iterating the map gives TCP
    // before TLS, which is the order they were opened.
    EXPECT_EQ(sip_tcp_ports.begin()->first, 2);
    EXPECT_FALSE(sip_tcp_ports.begin()->second.tls);
    EXPECT_EQ(sip_tcp_ports.rbegin()->first, 3);
    EXPECT_TRUE(sip_tcp_ports.rbegin()->second.tls);
    EXPECT_EQ(sip_tcp_ports.rbegin()->second.listener.bound_port(), tls_port);

    // Ten reopenings later the keys still walk in opening order.
    for (int i = 0; i < 10; i++) {
        // The UDP text is the same on every pass, but the TCP text alternates between " " and "".
        // Each pass is therefore a change and forces a reopen, and each pass opens two UDP
        // sockets, one per address.
        set_ports("127.0.0.1:" + std::to_string(udp_port) + " 127.0.0.2:" + std::to_string(udp_port),
                  i % 2 ? "" : " ", "");
        reopen();
    }
    // The UDP keys count separately from the TCP keys: udp:2 after the TLS change, then 3 and 4 on
    // the first pass, up to 21 and 22 on the tenth.
    EXPECT_EQ(udp_keys(), (std::vector<std::string>{"udp:21", "udp:22"}));
    EXPECT_EQ(format_ip_address(sip_udp_ports.begin()->second.bound_ip(), true), str("127.0.0.1"));
}

TEST_F(sip_ports, invalid_and_busy_ports)
{
    // These free ports become the defaults that replace invalid port numbers, so the replacement
    // sockets can actually open.
    int standard_udp = free_port(SOCK_DGRAM);
    int standard_tls = free_port(SOCK_STREAM);
    default_sip_ports.udp = standard_udp;
    default_sip_ports.tls = standard_tls;
    // Each loopback_peer keeps its port bound, so opening the same port for SIP fails as busy.
    loopback_peer busy_udp(SOCK_DGRAM, false);
    loopback_peer busy_tcp(SOCK_STREAM, false);
    // 70000 is above the 16-bit port range and 0 is rejected as well. Both are replaced by the
    // defaults set above, and the expected log lines show that only the UDP message names its
    // protocol.
    set_ports("127.0.0.1:70000 127.0.0.1:" + std::to_string(busy_udp.port), "127.0.0.1:" + std::to_string(busy_tcp.port),
              "127.0.0.1:0");
    reopen();
    std::vector<std::string> lines = take_texts();
    for (const std::string& expected :
         {"SIP: UDP port number 70000 is invalid, taking " + std::to_string(standard_udp) + " instead",
          "FATAL: Could not open UDP port 127.0.0.1:" + std::to_string(busy_udp.port) + " for SIP",
          "FATAL: Could not open TCP port " + std::to_string(busy_tcp.port) + " for SIP",
          "SIP: Port number 0 is invalid, taking " + std::to_string(standard_tls) + " instead"}) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(contains(lines, expected));
    }
    // Only the sockets that opened stay, under the keys they were given.
    ASSERT_EQ(udp_keys(), std::vector<std::string>{"udp:2"});
    // The UDP entry that survives is the one whose invalid number was replaced by standard_udp.
    // The busy port leaves no entry.
    EXPECT_EQ(sip_udp_ports.begin()->second.local_port(), standard_udp);
    ASSERT_EQ(sip_tcp_ports.size(), 1u);
    // The single TCP entry is the TLS listener on the default TLS port; the busy TCP port left
    // nothing behind.
    EXPECT_TRUE(sip_tcp_ports.begin()->second.tls);
    EXPECT_EQ(sip_tcp_ports.begin()->second.listener.bound_port(), standard_tls);
}

TEST_F(sip_ports, bare_port_opens_both_families_and_joins_multicast_on_ipv4_only)
{
    system_ipv4 = true;
    // IPv6 is enabled only if an IPv6 loopback socket can be created here, so the expectations
    // adapt to hosts without IPv6.
    system_ipv6 = loopback_peer(SOCK_DGRAM, true).fd >= 0;
    set_setting(setting_sip_mcast_net, str("true"), false);
    int port = free_port(SOCK_DGRAM);
    // A port with no address opens one UDP socket per enabled family.
    set_ports(std::to_string(port), "", "");
    reopen();
    std::vector<std::string> lines = take_texts();
    std::vector<std::string> expected_keys = {"udp:2"};
    if (system_ipv6) expected_keys.push_back("udp:3");
    ASSERT_EQ(udp_keys(), expected_keys);
    // bound_ip holds the raw address bytes: 4 for IPv4, 16 for IPv6.
    EXPECT_EQ(sip_udp_ports.begin()->second.bound_ip().length(), 4);
    if (system_ipv6) {
        EXPECT_EQ(sip_udp_ports.rbegin()->second.bound_ip().length(), 16);
    }
    // One attempt, on the IPv4 socket; it may fail where 224/4 has no route.
    EXPECT_EQ(count_containing(lines, "multicast group 224.0.1.75"), 1);

    set_setting(setting_sip_mcast_net, str("false"), false);
    // The trailing space makes the UDP text differ, so the reopen really happens with multicast
    // now off. Without it the sockets would be kept and no multicast line would be logged in
    // either case.
    set_ports(std::to_string(port) + " ", "", "");
    reopen();
    EXPECT_EQ(count_containing(take_texts(), "multicast group"), 0);
}

TEST_F(sip_ports, local_address_towards_a_destination)
{
    // parse_ip_address gives raw bytes, 4 long for v4 and 16 for v6, and the loop compares against
    // these lengths.
    str v4 = parse_ip_address(str("127.0.0.1"));
    str v6 = parse_ip_address(str("::1"));
    // The lock covers every local_sip_address call and the insert into sip_connections below.
    srv_run_mutex.lock();
    // Expected port 0 marks the cases with no socket to report: an IPv6 destination when the
    // fixture opened only IPv4, no TLS listener, and transport 0. An unknown key or an empty key
    // still gets the UDP port.
    struct {
        const char* name;
        str key;
        int transport;
        str destination;
        int port;
    } cases[] = {
        {"udp key", udp_key(), sip_transport::udp, v4, udp_port},
        {"udp without key", str(), sip_transport::udp, v4, udp_port},
        {"udp of another family", str(), sip_transport::udp, v6, 0},
        {"unknown udp key", str("udp:999"), sip_transport::udp, v4, udp_port},
        {"tcp listener", str(), sip_transport::tcp, v4, tcp_port},
        {"no tls listener", str(), sip_transport::tls, v4, 0},
        {"no transport", str(), 0, v4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport_address local = local_sip_address(c.key, sip_transport(c.transport), c.destination);
        EXPECT_EQ(local.port, c.port);
        // The bound address, or the kernel's choice towards the destination.
        EXPECT_EQ(local.ip.length(), c.destination.length());
    }
    // Gives the key of the UDP socket for the destination's address family, or an empty str when
    // no socket of that family is open.
    EXPECT_EQ(sip_udp_port_for_family(v4), udp_key());
    EXPECT_EQ(sip_udp_port_for_family(v6), str());

    // A connection's own local end.
    loopback_peer listener(SOCK_STREAM, false);
    // A real outgoing TCP connection is registered in sip_connections under its target's
    // address:port text. A lookup by that key then reports the connection's own local end, not a
    // listener port.
    TCP outgoing;
    transport_address target(v4, listener.port);
    outgoing.connect(target, false);
    str key = format_address_port(target);
    sip_connections.emplace(key, sip_connection(outgoing, 0));
    transport_address local = local_sip_address(key, sip_transport(sip_transport::tcp), v4);
    EXPECT_EQ(local.ip, v4);
    EXPECT_EQ(local.port, outgoing.local_address().port);
    srv_run_mutex.unlock();
}
