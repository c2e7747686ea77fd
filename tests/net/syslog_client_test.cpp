// The syslog client: the datagram byte for byte (priority of every level,
// zero-padded day, host, text, the trailing blank), the cut at 1024 bytes,
// switching off and on again, an IPv6 server, a refused host name, and the
// fall-back to a free local port when the preferred one is taken, which must
// be logged once and still deliver. Tests use high loopback ports, never 514
// on the host, and run with real locks so a nested lock would show as an
// ALERT line.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <list>
#include <string>
#include <vector>

#include "log.h"
#include "mutex.h"
#include "start_threads.h"
#include "host_fake.h"
#include "support/test_support.h"
#include "syslog_client.h"

using namespace kovo;
using logged = kovo_test::log_line;
using kovo_test::take_log;
using kovo_test::to_std;

namespace {

using receiver = kovo_test::udp_receiver;

// A port that was free a moment ago.
int free_port()
{
    receiver r;
    return r.port;
}

tm april_5_09_07_03()
{
    tm t = {};
    t.tm_year = 124;
    t.tm_mon = 3;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    return t;
}

// The socket layer's line for the client's socket: the port asked for,
// none for any free port.
std::string opening(syslog_client& client)
{
    if (client.local_port == 0) return "UDP: Opening socket on 0.0.0.0";
    return "UDP: Opening socket on 0.0.0.0:" + std::to_string(client.sock.local_port());
}

class syslog_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        leave_single_threaded_phase();
        log_file = tmpfile();
        set_log_up(true);
        set_log_level(9);
        set_log_category(3, true);
        take_log();
    }
    void TearDown() override
    {
        fflush(log_file);
        EXPECT_EQ(ftell(log_file), 0L) << "a lock was nested or released twice";
        FILE* alerts = log_file;
        log_file = nullptr;
        fclose(alerts);
    }
};

}  // namespace

TEST(syslog_format, priorities_and_layout)
{
    struct { int level; const char* priority; } cases[] = {
        {-1, "<128>"}, {0, "<128>"}, {1, "<129>"}, {4, "<132>"}, {5, "<133>"}, {6, "<133>"},
        {7, "<134>"}, {8, "<135>"}, {9, "<135>"}, {100, "<135>"},
    };
    tm t = april_5_09_07_03();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(to_std(syslog_client::format_message(c.level, t, str("host1"), str("Ready"), str())),
                  std::string(c.priority) + "Apr 05 09:07:03 host1 Ready ");
    }
    tm late = t;
    late.tm_mon = 11;
    late.tm_mday = 31;
    late.tm_hour = 23;
    late.tm_min = 59;
    late.tm_sec = 60;
    EXPECT_EQ(to_std(syslog_client::format_message(3, late, str("h"), str("a b"), str("<x/>"))),
              "<131>Dec 31 23:59:60 h a b <x/>");
    late.tm_mon = 12;   // outside the table: never read past it
    EXPECT_EQ(to_std(syslog_client::format_message(3, late, str("h"), str("t"), str())).substr(5, 3), "Jan");
}

TEST_F(syslog_test, datagram_byte_for_byte_and_cut)
{
    receiver server;
    syslog_client client;
    client.server_port = server.port;
    client.local_port = 0;
    client.set_server(str("127.0.0.1"));
    EXPECT_EQ(take_log(), (std::vector<logged>{{9, opening(client)}, {1, "syslog messages will be sent to 127.0.0.1"}}));
    client.host = str("host1");

    tm t = april_5_09_07_03();
    EXPECT_TRUE(client.send(9, str("Ready"), str(), t));
    EXPECT_EQ(server.receive(), "<135>Apr 05 09:07:03 host1 Ready ");
    EXPECT_TRUE(client.send(2, str("Disk full"), str("extra text"), t));
    EXPECT_EQ(server.receive(), "<130>Apr 05 09:07:03 host1 Disk full extra text");

    std::string long_text(2000, 'x');
    EXPECT_TRUE(client.send(5, str(long_text.c_str()), str(), t));
    std::string expected = ("<133>Apr 05 09:07:03 host1 " + long_text).substr(0, 1024);
    EXPECT_EQ(server.receive(), expected);
}

TEST_F(syslog_test, off_and_on_again)
{
    receiver server;
    syslog_client client;
    client.server_port = server.port;
    client.local_port = free_port();
    tm t = april_5_09_07_03();
    EXPECT_FALSE(client.send(5, str("before"), str(), t));   // off until a server is set

    client.set_server(str("127.0.0.1"));
    int local = client.sock.local_port();
    EXPECT_EQ(local, client.local_port);
    std::string opened = opening(client);
    client.set_server(str());
    EXPECT_EQ(take_log(), (std::vector<logged>{{9, opened},
                                                {1, "syslog messages will be sent to 127.0.0.1"},
                                                {7, "syslog is disabled on the PBX"}}));
    EXPECT_FALSE(client.send(5, str("while off"), str(), t));

    // Back on: the same local port again (the old socket was closed first),
    // and the host name read again.
    client.host = str("stale");
    client.set_server(str("127.0.0.1"));
    EXPECT_EQ(take_log(), (std::vector<logged>{{9, opened}, {1, "syslog messages will be sent to 127.0.0.1"}}));
    EXPECT_EQ(client.sock.local_port(), local);
    char name[128];
    ASSERT_EQ(gethostname(name, sizeof name), 0);
    EXPECT_EQ(to_std(client.host_name()), name);
    EXPECT_TRUE(client.send(5, str("after"), str(), t));
    EXPECT_EQ(server.receive(), "<133>Apr 05 09:07:03 " + std::string(name) + " after ");
}

TEST_F(syslog_test, busy_local_port_falls_back_to_a_free_one)
{
    receiver server;
    int taken_fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    ASSERT_EQ(bind(taken_fd, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    socklen_t n = sizeof any;
    getsockname(taken_fd, reinterpret_cast<sockaddr*>(&any), &n);
    int taken = ntohs(any.sin_port);

    syslog_client client;
    client.server_port = server.port;
    client.local_port = taken;
    client.set_server(str("127.0.0.1"));
    int used = client.sock.local_port();
    EXPECT_NE(used, taken);
    EXPECT_GT(used, 0);
    EXPECT_EQ(take_log(), (std::vector<logged>{
                              {7, "UDP: Opening socket on 0.0.0.0"},
                              {1, "syslog: local port " + std::to_string(taken) +
                                      " is in use or not allowed; sending from port " + std::to_string(used)},
                              {1, "syslog messages will be sent to 127.0.0.1"}}));
    client.host = str("h");
    EXPECT_TRUE(client.send(6, str("still delivered"), str(), april_5_09_07_03()));
    EXPECT_EQ(server.receive(), "<133>Apr 05 09:07:03 h still delivered ");
    close(taken_fd);
}

TEST_F(syslog_test, ipv6_server)
{
    receiver server(true);
    if (server.port == 0) GTEST_SKIP() << "no IPv6 loopback on this host";
    syslog_client client;
    client.server_port = server.port;
    client.local_port = 0;
    client.set_server(str("::1"));
    client.host = str("h6");
    EXPECT_TRUE(client.send(7, str("v6"), str(), april_5_09_07_03()));
    EXPECT_EQ(server.receive(), "<134>Apr 05 09:07:03 h6 v6 ");
    int v6_only = 0;
    socklen_t n = sizeof v6_only;
    EXPECT_EQ(getsockopt(client.sock.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, &n), 0);
}

TEST_F(syslog_test, host_names_are_refused)
{
    syslog_client client;
    client.local_port = 0;
    for (const char* text : {"logs.example.com", "192.0.2.256"}) {
        SCOPED_TRACE(text);
        client.set_server(str(text));
        EXPECT_EQ(take_log(), (std::vector<logged>{
                                  {1, "syslog server " + std::string(text) +
                                          " is not an IP address; syslog messages are not sent"}}));
        EXPECT_FALSE(client.enabled);
    }
}

TEST_F(syslog_test, process_client_and_notices)
{
    receiver server;
    sl_client.server_port = server.port;
    sl_client.local_port = 0;
    set_syslog_server(str("127.0.0.1"));
    EXPECT_TRUE(sl_client.send(0, str("via sl_client"), str(), april_5_09_07_03()));
    EXPECT_EQ(server.receive().substr(0, 5), "<128>");
    set_syslog_server(str());
    EXPECT_FALSE(sl_client.enabled);

    // The local system log is the host's: the fake host records the notice.
    kovo_test::clear_fake_host_actions();
    syslog_notice(str("Starting up"));
    EXPECT_EQ(kovo_test::fake_host_actions(), std::vector<std::string>{"notice PBX: Starting up"});
}
