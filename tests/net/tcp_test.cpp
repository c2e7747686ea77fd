// TCP connections and listeners: both families on one port, a restart that
// binds again while the last run's connection sits in TIME_WAIT, the
// backlog clamp, connects that succeed or fail, accepts refused by the
// access list, the send path that keeps what the socket does not take (the
// 64 KB step, EAGAIN, empty flushes, failures and the output cap), reads
// to the end, socket options, and a listener that outlives its last handle
// while a connection accepted from it lives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "access_list.h"
#include "constants.h"
#include "socket_test_support.h"
#include "tcp.h"

using namespace kovo;
using namespace socket_test;

namespace {

class tcp : public ::testing::Test {
protected:
    void SetUp() override
    {
        bw_clear();
        start_log();
    }
};

// A listener on loopback with one accepted connection and the plain client
// socket at its other end.
struct connected_pair {
    TCP_listener listener;
    TCP server;
    int client = -1;
    std::vector<logged> setup_log;

    // Buffer sizes are set on the client before it connects; 0 keeps the
    // kernel's.
    explicit connected_pair(int client_receive_buffer = 0, bool v6 = false)
    {
        if (!listener.open(0, v6 ? c_0000000000000001 : c_127_0_0_1)) return;
        client = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (client_receive_buffer > 0)
            setsockopt(client, SOL_SOCKET, SO_RCVBUF, &client_receive_buffer, sizeof client_receive_buffer);
        sockaddr_storage s;
        socklen_t n = loopback_address(v6, listener.bound_port(), s);
        if (connect(client, reinterpret_cast<sockaddr*>(&s), n) != 0) return;
        if (wait_for(listener.fd(), POLLIN)) server = TCP::accept(listener);
        // The lines of the set-up are kept apart from the test's.
        setup_log = take_log();
        start_log();
    }
    ~connected_pair()
    {
        if (client >= 0) close(client);
    }
    // Reads from the client until count bytes arrived or the bound passed.
    std::string read_client(size_t count)
    {
        std::string all;
        std::vector<char> buffer(1 << 16);
        while (all.size() < count && wait_for(client, POLLIN)) {
            ssize_t n = recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            all.append(buffer.data(), static_cast<size_t>(n));
        }
        return all;
    }
};

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

str from_std(const std::string& s) { return str(s.data(), static_cast<int>(s.size())); }

}  // namespace

TEST_F(tcp, both_families_share_one_port_and_restart_binds_again)
{
    TCP_listener v6;
    if (!v6.open(0, c_0000000000000000)) GTEST_SKIP() << "no IPv6 on this host";
    int port = v6.bound_port();
    TCP_listener v4;
    EXPECT_TRUE(v4.open(port, str()));
    EXPECT_EQ(v4.port(), port);
    TCP_listener second;
    take_log();
    EXPECT_FALSE(second.open(port, str()));   // one live listener per port and family
    EXPECT_EQ(take_log(), (std::vector<logged>{{0, "Could not bind socket to port " + std::to_string(port)}}));
    EXPECT_FALSE(second.open(port, c_127_0_0_1));
    EXPECT_EQ(take_log(), (std::vector<logged>{
                              {0, "Could not bind socket to port " + std::to_string(port) + " on IP 127.0.0.1"}}));

    // The server ends a connection first, so its side waits in TIME_WAIT;
    // a new listener on the same port must still bind.
    {
        connected_pair pair;
        ASSERT_GE(pair.server.fd(), 0);
        int restart_port = pair.listener.bound_port();
        pair.server = TCP();   // server closes first
        EXPECT_EQ(pair.read_client(1), "");   // the client sees the end
        close(pair.client);
        pair.client = -1;
        pair.listener.close();
        TCP_listener restarted;
        EXPECT_TRUE(restarted.open(restart_port, c_127_0_0_1));
        EXPECT_GE(restarted.fd(), 0);
        EXPECT_EQ(take_log(),
                  (std::vector<logged>{{7, "TCP: Opening socket on 127.0.0.1:" + std::to_string(restart_port)}}));
    }
}

TEST_F(tcp, backlog_is_clamped)
{
    TCP_listener listener;
    ASSERT_TRUE(listener.open(0, c_127_0_0_1));
    struct { int asked; unsigned used; } cases[] = {{1000, 128}, {-5, 0}, {10, 10}, {128, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        listener.listen(c.asked);
        // For a listening socket the kernel reports its backlog here.
        tcp_info info = {};
        socklen_t n = sizeof info;
        ASSERT_EQ(getsockopt(listener.fd(), IPPROTO_TCP, TCP_INFO, &info, &n), 0);
        EXPECT_EQ(info.tcpi_sacked, c.used);
    }
    TCP_listener closed;
    closed.listen(5);   // nothing to listen on: no crash, no line
    EXPECT_EQ(closed.fd(), -1);
}

TEST_F(tcp, connects)
{
    loopback_peer listening(SOCK_STREAM, false);
    loopback_peer gone(SOCK_STREAM, false);
    int closed_port = gone.port;
    close(gone.fd);
    gone.fd = -1;
    struct { const char* name; int port; bool non_blocking; bool open; const char* line; } cases[] = {
        {"blocking to a listener", listening.port, false, true, nullptr},
        {"non-blocking to a listener", listening.port, true, true, nullptr},
        {"blocking to a closed port", closed_port, false, false, "Could not connect to 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCP connection;
        connection.connect(transport_address(c_127_0_0_1, c.port), c.non_blocking);
        EXPECT_EQ(connection.fd() >= 0, c.open);
        EXPECT_FALSE(connection.is_null());
        EXPECT_EQ(connection.remote_address().port, c.port);
        if (c.line) {
            EXPECT_EQ(take_log(), (std::vector<logged>{{3, c.line + std::to_string(c.port)}}));
        } else {
            EXPECT_EQ(take_log(), std::vector<logged>{});
            EXPECT_EQ(!!(fcntl(connection.fd(), F_GETFL) & O_NONBLOCK), c.non_blocking);
        }
    }
    // The outgoing-connection constructor connects without blocking.
    TCP outgoing(transport_address(c_127_0_0_1, listening.port));
    EXPECT_GE(outgoing.fd(), 0);
    EXPECT_TRUE(fcntl(outgoing.fd(), F_GETFL) & O_NONBLOCK);
    ASSERT_TRUE(wait_for(outgoing.fd(), POLLOUT));
    EXPECT_EQ(outgoing.local_address().ip.length(), 4);
    EXPECT_GT(outgoing.local_address().port, 0);
}

TEST_F(tcp, accept_checks_the_access_list)
{
    for (bool v6 : {false, true}) {
        SCOPED_TRACE(v6 ? "IPv6" : "IPv4");
        str loopback = v6 ? c_0000000000000001 : c_127_0_0_1;
        {
            connected_pair allowed(0, v6);
            if (!v6) {
                ASSERT_GE(allowed.server.fd(), 0);
            }
            if (allowed.server.fd() < 0) continue;   // no IPv6 here
            EXPECT_TRUE(fcntl(allowed.server.fd(), F_GETFL) & O_NONBLOCK);
            EXPECT_EQ(to_std(allowed.server.remote_address().ip), to_std(loopback));
            EXPECT_EQ(allowed.server.remote_address().port, port_of(allowed.client));
            EXPECT_EQ(allowed.server.local_address().port, allowed.listener.bound_port());
        }
        bw_set(loopback, v6 ? 128 : 32, false);
        take_log();
        connected_pair refused(0, v6);
        EXPECT_FALSE(refused.server.is_null());
        EXPECT_EQ(refused.server.fd(), -1);
        std::string address = to_std(format_ip_address(loopback, true));
        EXPECT_EQ(refused.setup_log, (std::vector<logged>{{7, "TCP: Opening socket on " + address + ":0"},
                                                          {8, "Rejecting blacklisted IP address " + address}}));
        EXPECT_EQ(refused.read_client(1), "");   // the peer sees the end at once
        bw_remove(loopback, v6 ? 128 : 32);
    }
    // Nothing pending: a closed connection, nothing logged.
    TCP_listener idle;
    ASSERT_TRUE(idle.open(0, c_127_0_0_1));
    take_log();
    TCP none = TCP::accept(idle);
    EXPECT_EQ(none.fd(), -1);
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

TEST_F(tcp, send_keeps_what_the_socket_does_not_take)
{
    // A client with a large receive window takes everything offered.
    connected_pair pair(4 << 20);
    ASSERT_GE(pair.server.fd(), 0);
    int large = 4 << 20;
    setsockopt(pair.server.fd(), SOL_SOCKET, SO_SNDBUF, &large, sizeof large);
    std::string data = pattern(100000);
    EXPECT_TRUE(pair.server.send(from_std(data)));
    EXPECT_EQ(pair.server.pending_length(), 100000 - 65536);   // one call, one 64 KB step
    EXPECT_TRUE(pair.server.has_pending());
    EXPECT_TRUE(pair.server.send(str()));   // a flush
    EXPECT_EQ(pair.server.pending_length(), 0);
    EXPECT_FALSE(pair.server.has_pending());
    EXPECT_TRUE(pair.server.send(str()));   // nothing to flush
    EXPECT_EQ(pair.read_client(data.size()), data);

    // Queued bytes wait for the next send and go out before its data.
    pair.server.queue(str("first "));
    EXPECT_EQ(pair.server.pending_length(), 6);
    EXPECT_TRUE(pair.server.send(str("second")));
    EXPECT_EQ(pair.read_client(12), "first second");
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

TEST_F(tcp, send_to_a_full_socket_keeps_every_byte)
{
    connected_pair pair(4096);
    ASSERT_GE(pair.server.fd(), 0);
    int small = 4096;
    setsockopt(pair.server.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // The client reads nothing: sooner or later a send finds the socket
    // full (EAGAIN) and keeps all 64 KB it was given.
    std::string block = pattern(65536);
    int calls = 0;
    bool kept_whole_block = false;
    while (!kept_whole_block && calls < 1000) {
        int before = pair.server.pending_length();
        ASSERT_TRUE(pair.server.send(from_std(block)));
        calls++;
        kept_whole_block = pair.server.pending_length() >= before + 65536;
    }
    ASSERT_TRUE(kept_whole_block);
    // Everything arrives, in order, once the client reads and the owner
    // flushes on each writable event.
    std::string expected;
    for (int i = 0; i < calls; i++) expected += block;
    std::string got;
    std::vector<char> buffer(1 << 16);
    while (got.size() < expected.size()) {
        if (pair.server.has_pending() && wait_for(pair.server.fd(), POLLOUT, 0)) pair.server.send(str());
        if (!wait_for(pair.client, POLLIN)) break;
        ssize_t n = recv(pair.client, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        got.append(buffer.data(), static_cast<size_t>(n));
    }
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

TEST_F(tcp, output_beyond_the_limit_ends_the_connection)
{
    connected_pair pair(4096);
    ASSERT_GE(pair.server.fd(), 0);
    pair.server.set_output_limit(100000);
    int small = 4096;
    setsockopt(pair.server.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string block = pattern(30000);
    bool ok = true;
    int calls = 0;
    while (ok && calls < 1000) {
        ok = pair.server.send(from_std(block));
        calls++;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(pair.server.pending_length(), 0);
    std::vector<logged> lines = take_log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].text.find("TCP: "), 0u);
    EXPECT_NE(lines[0].text.find("pass the limit of 100000; closing the connection"), std::string::npos);
    // The owner's next read sees the end.
    EXPECT_TRUE(wait_for(pair.server.fd(), POLLIN));
    EXPECT_TRUE(pair.server.receive().is_empty());
}

TEST_F(tcp, send_failures_drop_the_output)
{
    TCP null_handle;
    EXPECT_FALSE(null_handle.send(str("hello")));
    null_handle.queue(str("x"));
    EXPECT_FALSE(null_handle.has_pending());
    EXPECT_EQ(take_log(), (std::vector<logged>{{1, "Could not send via TCP: 5 bytes"},
                                                {0, "Could not append PDU because no connection reference available"}}));

    // A connection whose connect failed: queued output is dropped.
    loopback_peer gone(SOCK_STREAM, false);
    int closed_port = gone.port;
    close(gone.fd);
    gone.fd = -1;
    TCP failed;
    failed.connect(transport_address(c_127_0_0_1, closed_port), false);
    take_log();
    failed.queue(str("abc"));
    EXPECT_EQ(failed.pending_length(), 3);
    EXPECT_FALSE(failed.send(str("de")));
    EXPECT_EQ(failed.pending_length(), 0);
    EXPECT_EQ(take_log(), (std::vector<logged>{{1, "Could not send via TCP: 2 bytes"}}));

    // A peer that reset the connection: the send fails and nothing is kept.
    connected_pair pair;
    ASSERT_GE(pair.server.fd(), 0);
    linger reset = {1, 0};
    setsockopt(pair.client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(pair.client);
    pair.client = -1;
    ASSERT_TRUE(wait_for(pair.server.fd(), POLLIN));
    EXPECT_FALSE(pair.server.send(str("late")));
    EXPECT_EQ(pair.server.pending_length(), 0);
    EXPECT_EQ(take_log(), (std::vector<logged>{{5, "Could not send 4 bytes"}}));
}

TEST_F(tcp, receive_reads_up_to_the_end)
{
    connected_pair pair;
    ASSERT_GE(pair.server.fd(), 0);
    std::string big = pattern(50000);
    ASSERT_EQ(send(pair.client, big.data(), big.size(), 0), static_cast<ssize_t>(big.size()));
    std::string got;
    while (got.size() < big.size() && wait_for(pair.server.fd(), POLLIN)) {
        str piece = pair.server.receive();
        ASSERT_FALSE(piece.is_empty());
        EXPECT_LE(piece.length(), 32768);
        got += to_std(piece);
    }
    EXPECT_TRUE(got == big);
    close(pair.client);
    pair.client = -1;
    ASSERT_TRUE(wait_for(pair.server.fd(), POLLIN));
    EXPECT_TRUE(pair.server.receive().is_empty());
    EXPECT_TRUE(TCP().receive().is_empty());
}

TEST_F(tcp, socket_options)
{
    connected_pair pair;
    ASSERT_GE(pair.server.fd(), 0);
    pair.server.set_tos(str("cs5"));
    pair.server.set_linger();
    unsigned char tos = 0;
    socklen_t n = sizeof tos;
    ASSERT_EQ(getsockopt(pair.server.fd(), IPPROTO_IP, IP_TOS, &tos, &n), 0);
    EXPECT_EQ(tos, 0xa0);
    linger option = {};
    n = sizeof option;
    ASSERT_EQ(getsockopt(pair.server.fd(), SOL_SOCKET, SO_LINGER, &option, &n), 0);
    EXPECT_EQ(option.l_onoff, 1);
    EXPECT_EQ(option.l_linger, 0);
    // Null handles and closed sockets: nothing happens.
    TCP().set_tos(str("ef"));
    TCP().set_linger();
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

TEST_F(tcp, listener_lives_while_an_accepted_connection_does)
{
    auto pair = std::make_unique<connected_pair>();
    ASSERT_GE(pair->server.fd(), 0);
    int listening_fd = pair->listener.fd();
    TCP server = pair->server;     // a second handle on the connection
    pair->listener = TCP_listener();   // the last listener handle goes
    EXPECT_NE(fcntl(listening_fd, F_GETFD), -1);
    int connection_fd = server.fd();
    pair.reset();                  // the client and the pair's handle go
    EXPECT_NE(fcntl(connection_fd, F_GETFD), -1);
    server = TCP();                // the last handle: connection and listener close
    errno = 0;
    EXPECT_EQ(fcntl(connection_fd, F_GETFD), -1);
    EXPECT_EQ(fcntl(listening_fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}
