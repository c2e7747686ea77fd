// The UDP handle: binding (any port, busy port, illegal port) with its log
// lines, sends of whole and partial data to a receiver on loopback, the
// refusals that send reports, and the reference count that closes the
// socket with the last copy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <string>
#include <vector>

#include "constants.h"
#include "log.h"
#include "udp.h"

using namespace kovo;

namespace {

std::string to_std(const str& s) { return std::string(s.bytes(), static_cast<size_t>(s.length())); }

struct logged {
    int level;
    std::string text;
    bool operator==(const logged& o) const { return level == o.level && text == o.text; }
};
std::ostream& operator<<(std::ostream& os, const logged& l) { return os << "{" << l.level << ", \"" << l.text << "\"}"; }

std::vector<logged> take_log()
{
    std::list<log_entry> entries;
    take_log_pending(entries);
    std::vector<logged> out;
    for (const log_entry& e : entries) out.push_back({e.level, to_std(e.text)});
    return out;
}

// A plain socket bound to 127.0.0.1 on a free port, read with a bounded wait.
struct receiver {
    int fd;
    int port = 0;
    receiver()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~receiver() { close(fd); }
    // One datagram, or "<none>" after 2 s.
    std::string receive()
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1) return "<none>";
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
    }
};

class udp : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_log_up(true);
        set_log_level(9);
        take_log();
    }
};

}  // namespace

TEST_F(udp, sends_to_the_stored_destination)
{
    receiver r;
    UDP sock;
    ASSERT_TRUE(sock.open(0, str(), true));
    EXPECT_GT(sock.local_port(), 0);
    EXPECT_TRUE(fcntl(sock.fd(), F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(take_log(), (std::vector<logged>{{7, "UDP: Opening socket on 0.0.0.0:" + std::to_string(sock.local_port())}}));

    EXPECT_FALSE(sock.send(str("no destination yet"), 0));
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
        bool sent = c.count == -2 ? sock.send(data, 0) : sock.send(data, c.count, 0);
        EXPECT_EQ(sent, c.sent);
        if (c.received) {
            EXPECT_EQ(r.receive(), c.received);
        }
    }
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

TEST_F(udp, bind_failures_and_illegal_ports)
{
    receiver busy;   // holds 127.0.0.1:port
    UDP sock;
    str loopback = c_127_0_0_1;
    EXPECT_FALSE(sock.open(busy.port, loopback, false));
    EXPECT_EQ(take_log(), std::vector<logged>{});
    EXPECT_FALSE(sock.open(busy.port, loopback, true));
    EXPECT_EQ(take_log(), (std::vector<logged>{{0, "UDP: bind() to port 127.0.0.1:" + std::to_string(busy.port) +
                                                        " failed (errno=" + std::to_string(EADDRINUSE) + ")"}}));
    EXPECT_FALSE(sock.is_open());
    // A quiet open logs at level 9 only.
    EXPECT_TRUE(sock.open(0, loopback, false));
    EXPECT_EQ(take_log(), (std::vector<logged>{{9, "UDP: Opening socket on 127.0.0.1:" + std::to_string(sock.local_port())}}));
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
    UDP sock;
    ASSERT_TRUE(sock.open(0, str(), false));
    int first_fd = sock.fd();
    int first_port = sock.local_port();
    ASSERT_TRUE(sock.open(first_port, str(), false));   // the same port is free again
    EXPECT_EQ(sock.local_port(), first_port);
    if (sock.fd() != first_fd) {
        errno = 0;
        EXPECT_EQ(fcntl(first_fd, F_GETFD), -1);
        EXPECT_EQ(errno, EBADF);
    }
}

TEST_F(udp, last_copy_closes_the_socket)
{
    receiver r;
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
        EXPECT_TRUE(copy.send(str("via copy"), 0));
        EXPECT_EQ(r.receive(), "via copy");
        UDP& same = copy;
        copy = same;   // self-assignment keeps it
        EXPECT_TRUE(copy.is_open());
    }
    errno = 0;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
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
    EXPECT_FALSE(sock.send(str("x"), 0));
}
