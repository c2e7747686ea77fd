// The UDP handle: binding (any port, busy port, illegal port, both families
// on one port, the broadcast address) with its log lines, sends of whole
// and partial data, reads with their sources (into a reused buffer without
// a new block per datagram), the error-queue report of a refused
// destination, the DSCP texts and the TOS byte on the wire, time stamps,
// multicast refusals, and the reference count that closes the socket with
// the last copy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "constants.h"
#include "log.h"
#include "socket_test_support.h"
#include "udp.h"

using namespace kovo;
using namespace socket_test;

namespace {

class udp : public ::testing::Test {
protected:
    void SetUp() override { start_log(); }
};

str raw(const char* text) { return parse_ip_address(str(text)); }

}  // namespace

TEST_F(udp, sends_to_the_stored_destination)
{
    loopback_peer r(SOCK_DGRAM, false);
    UDP sock;
    ASSERT_TRUE(sock.open(0, str(), true));
    EXPECT_GT(sock.local_port(), 0);
    EXPECT_TRUE(fcntl(sock.fd(), F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(take_log(), (std::vector<logged>{{7, "UDP: Opening socket on "}}));

    EXPECT_FALSE(sock.send(str("no destination yet")));
    ASSERT_TRUE(sock.set(transport_address(c_127_0_0_1, r.port)));
    struct { const char* data; int count; bool sent; const char* received; } cases[] = {
        {"hello", -2, true, "hello"},   // -2: the whole-data form
        {"hello", 3, true, "hel"},
        {"hello", 99, true, "hello"},
        {"hello", 0, false, nullptr},
        {"", -2, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data) + "/" + std::to_string(c.count));
        str data(c.data);
        bool sent = c.count == -2 ? sock.send(data) : sock.send(data, c.count);
        EXPECT_EQ(sent, c.sent);
        if (c.received) {
            EXPECT_EQ(r.receive(), c.received);
        }
    }
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

TEST_F(udp, bind_failures_and_illegal_ports)
{
    loopback_peer busy(SOCK_DGRAM, false);   // holds 127.0.0.1:port
    loopback_peer busy6(SOCK_DGRAM, true);
    UDP sock;
    str loopback = c_127_0_0_1;
    EXPECT_FALSE(sock.open(busy.port, loopback, false));
    EXPECT_EQ(take_log(), std::vector<logged>{});
    struct { str ip; int port; std::string line; } failures[] = {
        {loopback, busy.port, "UDP: bind() to port 127.0.0.1:" + std::to_string(busy.port) + " failed"},
        {c_0_0_0_0, busy.port, "UDP: bind() to port 0.0.0.0:" + std::to_string(busy.port) + " failed"},
        {str(), busy.port, "UDP: bind() to port " + std::to_string(busy.port) + " failed"},
        {c_0000000000000001, busy6.port,
         "UDP: bind() to port [::1]:" + std::to_string(busy6.port) + " failed (errno=" + std::to_string(EADDRINUSE) +
             ")"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.line);
        if (c.ip.length() == 16 && busy6.fd < 0) continue;
        EXPECT_FALSE(sock.open(c.port, c.ip, true));
        EXPECT_EQ(take_log(), (std::vector<logged>{{0, c.line}}));
        EXPECT_FALSE(sock.is_open());
        EXPECT_EQ(sock.local_port(), 0);
    }
    // A quiet open logs at level 9 only.
    EXPECT_TRUE(sock.open(0, loopback, false));
    EXPECT_EQ(take_log(), (std::vector<logged>{{9, "UDP: Opening socket on 127.0.0.1"}}));
    // An illegal port is refused before anything changes, open socket included.
    for (int port : {-1, 65536}) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(sock.open(port, str(), false));
        EXPECT_TRUE(sock.is_open());
    }
    EXPECT_EQ(take_log(), (std::vector<logged>{{0, "UDP: Illegal port number"}}));   // the repeat is counted
}

TEST_F(udp, reopening_closes_the_previous_socket)
{
    for (const str& any : {str(), c_0000000000000000}) {
        SCOPED_TRACE(any.length());
        UDP sock;
        ASSERT_TRUE(sock.open(0, any, false));
        int first_fd = sock.fd();
        int first_port = sock.local_port();
        ASSERT_GT(first_port, 0);
        ASSERT_TRUE(sock.open(first_port, any, false));   // the same port is free again
        EXPECT_EQ(sock.local_port(), first_port);
        if (sock.fd() != first_fd) {
            errno = 0;
            EXPECT_EQ(fcntl(first_fd, F_GETFD), -1);
            EXPECT_EQ(errno, EBADF);
        }
        // Another port: the new one is reported, not the cached one.
        loopback_peer spare(SOCK_DGRAM, false);
        int other = spare.port;
        close(spare.fd);
        spare.fd = -1;
        ASSERT_TRUE(sock.open(other, any, false));
        EXPECT_EQ(sock.local_port(), other);
        sock.close();
        EXPECT_EQ(sock.local_port(), 0);
    }
}

TEST_F(udp, both_families_share_one_port)
{
    UDP v6;
    if (!v6.open(0, c_0000000000000000, false)) GTEST_SKIP() << "no IPv6 on this host";
    int port = v6.local_port();
    UDP v4;
    EXPECT_TRUE(v4.open(port, str(), true));
    UDP second_v4;
    EXPECT_FALSE(second_v4.open(port, c_0_0_0_0, false));   // the port is still one socket per family

    // The broadcast address is what inet_addr cannot tell from a failure:
    // it binds to any.
    UDP broadcast;
    ASSERT_TRUE(broadcast.open(0, raw("255.255.255.255"), false));
    sockaddr_in bound;
    socklen_t n = sizeof bound;
    ASSERT_EQ(getsockname(broadcast.fd(), reinterpret_cast<sockaddr*>(&bound), &n), 0);
    EXPECT_EQ(bound.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(to_std(broadcast.bound_ip()), to_std(raw("255.255.255.255")));
}

TEST_F(udp, receives_datagrams_with_their_source)
{
    for (bool v6 : {false, true}) {
        SCOPED_TRACE(v6 ? "IPv6" : "IPv4");
        loopback_peer peer(SOCK_DGRAM, v6);
        if (peer.fd < 0) continue;
        UDP sock;
        ASSERT_TRUE(sock.open(0, v6 ? c_0000000000000001 : c_127_0_0_1, false));
        take_log();
        struct { std::string data; bool into; } cases[] = {
            {"hello", false}, {std::string(1000, 'x'), false}, {std::string("a\0b", 3), false},
            {"hello", true},  {std::string(1000, 'y'), true},
        };
        str buffer;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.data.substr(0, 8) + (c.into ? " into" : ""));
            ASSERT_TRUE(peer.send_to(v6, sock.local_port(), c.data));
            ASSERT_TRUE(wait_for(sock.fd(), POLLIN));
            str data;
            transport_address source;
            if (c.into)
                sock.receive_into(data, source, buffer, 1500);
            else
                sock.receive(data, source);
            EXPECT_EQ(to_std(data), c.data);
            EXPECT_EQ(to_std(source.ip), to_std(v6 ? c_0000000000000001 : c_127_0_0_1));
            EXPECT_EQ(source.port, peer.port);
        }
        // A datagram of length 0 reads like nothing at all.
        ASSERT_TRUE(peer.send_to(v6, sock.local_port(), ""));
        ASSERT_TRUE(wait_for(sock.fd(), POLLIN));
        str data("stale");
        transport_address source;
        sock.receive(data, source);
        EXPECT_TRUE(data.is_empty());
        EXPECT_EQ(take_log(), std::vector<logged>{});
    }
}

TEST_F(udp, reading_into_a_kept_buffer_reuses_its_block)
{
    loopback_peer peer(SOCK_DGRAM, false);
    UDP sock;
    ASSERT_TRUE(sock.open(0, c_127_0_0_1, false));
    str buffer, data;
    transport_address source;
    const char* first_block = nullptr;
    const char* first_ip = nullptr;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        std::string text = "datagram " + std::to_string(i);
        ASSERT_TRUE(peer.send_to(false, sock.local_port(), text));
        ASSERT_TRUE(wait_for(sock.fd(), POLLIN));
        sock.receive_into(data, source, buffer, 2048);
        EXPECT_EQ(to_std(data), text);
        if (i == 0) {
            first_block = data.bytes();
            first_ip = source.ip.bytes();
        }
        EXPECT_EQ(data.bytes(), first_block);    // the same block, written in place
        EXPECT_EQ(source.ip.bytes(), first_ip);  // the source too
    }
    // A copy kept by the caller keeps its bytes: the next read takes a new block.
    str kept = data;
    ASSERT_TRUE(peer.send_to(false, sock.local_port(), "next"));
    ASSERT_TRUE(wait_for(sock.fd(), POLLIN));
    sock.receive_into(data, source, buffer, 2048);
    EXPECT_EQ(to_std(data), "next");
    EXPECT_EQ(to_std(kept), "datagram 2");
}

// Anyone can send an empty datagram: it reads as length 0 with its sender,
// never as the failed read that reports an ICMP refusal.
TEST_F(udp, empty_datagram_is_not_a_failed_read)
{
    loopback_peer peer(SOCK_DGRAM, false);
    UDP sock;
    ASSERT_TRUE(sock.open(0, c_127_0_0_1, false));
    str buffer, data;
    transport_address source;
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(peer.send_to(false, sock.local_port(), ""));
        ASSERT_TRUE(wait_for(sock.fd(), POLLIN));
        int n = i == 0 ? sock.receive(data, source) : sock.receive_into(data, source, buffer, 2048);
        EXPECT_EQ(n, 0);
        EXPECT_TRUE(data.is_empty());
        EXPECT_EQ(source.port, peer.port);
    }
}

TEST_F(udp, failed_reads_report_the_error_queue)
{
    // Without the error queue Linux drops the ICMP report of an unconnected
    // socket: the read after a send to a closed port only finds nothing.
    struct { bool icmp_errors; const char* line; } cases[] = {
        {false, "UDP: recvfrom returns EAGAIN"},
        {true, "UDP: recvfrom returns ECONNREFUSED 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icmp_errors);
        loopback_peer closed(SOCK_DGRAM, false);
        int refused_port = closed.port;
        close(closed.fd);
        closed.fd = -1;

        UDP sock;
        ASSERT_TRUE(sock.open(0, c_127_0_0_1, false));
        if (c.icmp_errors) {
            EXPECT_TRUE(sock.enable_icmp_errors());
        }
        sock.set(transport_address(c_127_0_0_1, refused_port));
        ASSERT_TRUE(sock.send(str("anyone?")));
        if (c.icmp_errors) {
            EXPECT_TRUE(wait_for(sock.fd(), POLLERR));
        }
        take_log();
        str data;
        transport_address source;
        EXPECT_EQ(sock.receive(data, source), -1);
        EXPECT_TRUE(data.is_empty());
        std::string expected = c.line;
        if (c.icmp_errors) {
            expected += std::to_string(refused_port);
            EXPECT_EQ(source.port, refused_port);
        }
        EXPECT_EQ(take_log(), (std::vector<logged>{{5, expected}}));
        if (c.icmp_errors) {
            // The report is read once; the next read finds nothing again.
            sock.receive(data, source);
            EXPECT_EQ(take_log(), (std::vector<logged>{{5, "UDP: recvfrom returns EAGAIN"}}));
        }
    }
    UDP closed;
    str data;
    transport_address source;
    closed.receive(data, source);
    EXPECT_EQ(take_log(), (std::vector<logged>{{5, "UDP: recvfrom returns EBADF"}}));
}

TEST(parse_dscp, texts)
{
    struct { const char* text; int value; } cases[] = {
        {"CS5", 160}, {"cs5", 160}, {"cs0", 0},   {"cs9", 224}, {"cs", 0},     {"cs10", 0},
        {"af41", 136}, {"AF11", 40}, {"af4", 0},  {"ef", 184},  {"EF", 184},   {"eff", 0},
        {"46", 46},   {" 46 ", 46},  {"+46", 46}, {"300", 224}, {"-5", 0},     {"99999999999", 224},
        {"x", 0},     {"", 0},       {"4 6", 0},  {"46x", 0},   {"csx", 224}, {"cs!", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_dscp(str(c.text)), c.value);
    }
}

TEST_F(udp, tos_byte_on_the_wire)
{
    // The receiver asks for the TOS byte of each datagram it reads.
    loopback_peer r(SOCK_DGRAM, false);
    int on = 1;
    ASSERT_EQ(setsockopt(r.fd, IPPROTO_IP, IP_RECVTOS, &on, sizeof on), 0);
    UDP sock;
    ASSERT_TRUE(sock.open(0, str(), false));
    sock.set_tos(str("cs5"));
    unsigned char tos = 0;
    socklen_t n = sizeof tos;
    ASSERT_EQ(getsockopt(sock.fd(), IPPROTO_IP, IP_TOS, &tos, &n), 0);
    EXPECT_EQ(tos, 0xa0);
    sock.set(transport_address(c_127_0_0_1, r.port));
    ASSERT_TRUE(sock.send(str("marked")));
    ASSERT_TRUE(wait_for(r.fd, POLLIN));
    char payload[16];
    char control[64];
    iovec v = {payload, sizeof payload};
    msghdr m = {};
    m.msg_iov = &v;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ASSERT_EQ(recvmsg(r.fd, &m, 0), 6);
    int wire_tos = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS) wire_tos = *CMSG_DATA(c);
    EXPECT_EQ(wire_tos, 0xa0);

    // An IPv6 socket carries the byte as its traffic class.
    UDP v6;
    if (v6.open(0, c_0000000000000000, false)) {
        v6.set_tos(str("ef"));
        int traffic_class = 0;
        n = sizeof traffic_class;
        ASSERT_EQ(getsockopt(v6.fd(), IPPROTO_IPV6, IPV6_TCLASS, &traffic_class, &n), 0);
        EXPECT_EQ(traffic_class, 184);
    }
    take_log();
    UDP closed;
    closed.set_tos(str("cs5"));
    EXPECT_EQ(take_log(), (std::vector<logged>{{1, "UDP: TOS could not be set"}}));
}

TEST_F(udp, receive_timestamp_follows_the_arrival)
{
    loopback_peer peer(SOCK_DGRAM, false);
    UDP sock;
    ASSERT_TRUE(sock.open(0, c_127_0_0_1, false));
    EXPECT_EQ(sock.receive_timestamp(), 0u);   // nothing read yet
    ASSERT_TRUE(peer.send_to(false, sock.local_port(), "rtp"));
    ASSERT_TRUE(wait_for(sock.fd(), POLLIN));
    str data;
    transport_address source;
    sock.receive(data, source);
    timeval now;
    gettimeofday(&now, nullptr);
    uint32_t expected = static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 8000 + now.tv_usec / 125);
    // Within 2 s (16000 ticks) before now, on the 32-bit wrapping clock.
    EXPECT_LT(static_cast<uint32_t>(expected - sock.receive_timestamp()), 16000u);
}

TEST_F(udp, multicast_membership)
{
    UDP sock;
    ASSERT_TRUE(sock.open(0, str(), false));
    take_log();
    // A unicast address or a wrong length is refused by the kernel or here.
    EXPECT_FALSE(sock.join_multicast(raw("10.0.0.1")));
    EXPECT_FALSE(sock.join_multicast(c_0000000000000001));
    EXPECT_EQ(take_log(), (std::vector<logged>{{0, "Could not join multicast group 10.0.0.1"},
                                                {0, "Could not join multicast group ::1"}}));
    // A group joins where the host routes multicast.
    if (sock.join_multicast(raw("224.0.1.75"))) {
        EXPECT_EQ(take_log(), (std::vector<logged>{{8, "Joined multicast group 224.0.1.75"}}));
    }
}

TEST_F(udp, last_copy_closes_the_socket)
{
    loopback_peer r(SOCK_DGRAM, false);
    int fd;
    {
        UDP copy;
        {
            UDP sock;
            ASSERT_TRUE(sock.open(0, str(), false));
            sock.set(transport_address(c_127_0_0_1, r.port));
            fd = sock.fd();
            copy = sock;
            UDP third(copy);
            EXPECT_EQ(third.fd(), fd);
        }
        EXPECT_EQ(fcntl(fd, F_GETFD) == -1, false);   // still open through the copy
        EXPECT_TRUE(copy.send(str("via copy")));
        EXPECT_EQ(r.receive(), "via copy");
        UDP& same = copy;
        copy = same;   // self-assignment keeps it
        EXPECT_TRUE(copy.is_open());
    }
    errno = 0;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);

    // Assigning releases what the target held: its socket closes.
    UDP a, b;
    ASSERT_TRUE(a.open(0, str(), false));
    int a_fd = a.fd();
    a = b;
    errno = 0;
    EXPECT_EQ(fcntl(a_fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(udp, ipv6_any_address)
{
    UDP sock;
    if (!sock.open(0, c_0000000000000000, false)) GTEST_SKIP() << "no IPv6 on this host";
    int only_v6 = 0;
    socklen_t n = sizeof only_v6;
    ASSERT_EQ(getsockopt(sock.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &only_v6, &n), 0);
    EXPECT_EQ(only_v6, 1);
    // An IPv4 destination cannot be reached from an IPv6-only socket.
    sock.set(transport_address(c_127_0_0_1, 9));
    EXPECT_FALSE(sock.send(str("x")));
}

TEST(transport_address, unset)
{
    struct { const char* ip; int port; bool unset; } cases[] = {
        {"192.0.2.1", 5060, false}, {"192.0.2.1", 0, true}, {"", 5060, true}, {"", 0, true}, {"::1", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + ":" + std::to_string(c.port));
        transport_address a(*c.ip ? raw(c.ip) : str(), c.port);
        EXPECT_EQ(a.is_unset(), c.unset);
        a.clear();
        EXPECT_TRUE(a.is_unset());
        EXPECT_TRUE(a.ip.is_empty());
        EXPECT_EQ(a.port, 0);
    }
}
