// Tests of the main loop: the wait and pacing rules, the order and limits of
// the services in one pass, with real loopback sockets and the test clock.
#include "main_loop.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "ip_address.h"
#include "log.h"
#include "provisioning_stand_ins.h"
#include "service_port.h"
#include "service_stand_ins.h"
#include "settings.h"

using namespace kovo;
using kovo_test::take_log_texts;

namespace {

// Binds to port 0 on loopback so that the system picks a free port, which local_port reports.
UDP open_loopback_udp()
{
    UDP sock;
    EXPECT_TRUE(sock.open(0, parse_ip_address(str("127.0.0.1")), true));
    return sock;
}

// Sends one datagram from a throwaway socket and checks that all of its bytes went out.
void send_datagram(int port, const std::string& data)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(data.size()));
    close(fd);
}

// The connection waits in the listener's backlog until a pass accepts it. The caller owns the
// returned descriptor; tests put it in descriptors so that TearDown closes it.
int connect_to(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return fd;
}

// The log texts queued since the last call. A unique marker is logged and
// dropped after them, so that the next identical message is queued again
// instead of being folded into "Last message repeated".
std::vector<std::string> take_texts()
{
    // The counter makes each marker differ from the last, so the marker itself is never folded as
    // a repeat. The second take discards it.
    static int marker = 0;
    std::vector<std::string> texts = take_log_texts();
    log(0, 0, str::format("-- test marker %d --", ++marker), str::null);
    take_log_texts();
    return texts;
}

// rfind with a start position of 0 matches only at the beginning, so this counts the texts that
// start with prefix.
int count_prefix(const std::vector<std::string>& texts, const std::string& prefix)
{
    return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                          [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
}

}  // namespace

// A single state is carried through all the passes of a test, so last_accept and
// consecutive_timeouts set by one pass affect the next.
class main_loop_fixture : public ::testing::Test {
protected:
    main_loop_state state;
    std::vector<int> descriptors;   // closed at the end

    void SetUp() override
    {
        set_log_up(true);
        set_log_level(9);
        take_texts();
        // Only the sockets a test adds are polled: the service lists, TFTP transfers and NTP ports
        // all start empty or closed.
        reset_service_ports();
        tftp_transfers.clear();
        ntp_port4.close();
        ntp_port6.close();
        set_test_monotonic_offset(rtimestamp());
        // By default the listeners stay out (thread limit reached) and a pass
        // waits at most 5 s, so a pass with nothing ready cannot hang.
        http_thread_number = 1;
        max_http_threads = 1;
        http_accept_period = 5000;
    }
    void TearDown() override
    {
        for (int fd : descriptors) close(fd);
        reset_service_ports();
        set_test_monotonic_offset(rtimestamp());
    }
    // A web listener on 127.0.0.1; its port in port.
    void add_listener(int& port)
    {
        // The listener binds to port 0, and bound_port reads the port it was given.
        // reset_service_ports in TearDown removes the entry again.
        listen_port entry;
        ASSERT_TRUE(entry.listener.open(0, parse_ip_address(str("127.0.0.1"))));
        ASSERT_GE(entry.listener.fd(), 0);
        port = entry.listener.bound_port();
        listen_ports.push_back(entry);
    }
};

// Worked examples with now at 1000 s: with a 200 ms period and the last accept 150 ms ago, 50 ms
// remain. With a 100 ms period, the wait is -50, meaning the period is already over. With no
// accept yet or no pacing, the wait is 0. Once threads reach the limit, the full period is
// returned, or http_limit_recheck_ms when there is no pacing. A limit of 0 counts as reached even
// with no threads.
TEST(accept_wait, rules)
{
    const rtimestamp now = rtimestamp::from_seconds(1000);
    const rtimestamp before_150ms = now - rtimestamp::from_ms(150);
    struct {
        const char* name;
        int threads, max_threads, period;
        rtimestamp last_accept;
        int wait;
    } cases[] = {
        {"no accept yet", 0, 50, 200, rtimestamp(), 0},
        {"rest of the period", 3, 50, 200, before_150ms, 50},
        {"period over", 3, 50, 100, before_150ms, -50},
        {"no pacing", 3, 50, 0, before_150ms, 0},
        {"limit reached, paced", 50, 50, 200, before_150ms, 200},
        {"limit reached, no pacing: the limit still holds", 50, 50, 0, rtimestamp(), http_limit_recheck_ms},
        {"limit of 0", 0, 0, 200, rtimestamp(), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(accept_wait_ms(c.threads, c.max_threads, c.period, c.last_accept, now), c.wait);
    }
}

// The period is 1000 ms divided by the rate and rounded down: 5 gives 200, 3 gives 333 and 1000
// gives 1. A rate of 0, a negative rate or a non-number gives 0, meaning no pacing. An empty
// thread setting reads as 0.
TEST(accept_wait, limits_from_the_settings)
{
    struct {
        const char* rate;
        const char* threads;
        int period, max_threads;
    } cases[] = {
        {"5", "50", 200, 50}, {"3", "10", 333, 10}, {"0", "50", 0, 50}, {"-2", "7", 0, 7}, {"x", "", 0, 0},
        {"1000", "1", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        set_setting_raw(setting_http_rate, str(c.rate));
        set_setting_raw(setting_http_threads, str(c.threads));
        read_http_limits();
        EXPECT_EQ(http_accept_period, c.period);
        EXPECT_EQ(max_http_threads, c.max_threads);
    }
}

// Each case puts one fresh socket in exactly one service and sends one datagram. The pass counts
// as served even when the handler drops a datagram that is too short.
TEST_F(main_loop_fixture, datagrams_reach_their_service)
{
    struct {
        const char* name;
        int service;   // 0 SNMP, 1 SNTP, 2 TFTP server port
        std::string datagram;
        const char* handled;   // the handler's log prefix; null: dropped
    } cases[] = {
        {"SNMP request", 0, std::string("\x30\x26\x02\x01\x00", 5), "handle_snmp_packet:"},
        {"SNMP datagram of 4 bytes", 0, "\x30\x26\x02\x01", nullptr},
        {"SNTP request", 1, std::string(48, '\x1b'), "answer_sntp_request:"},
        {"empty SNTP datagram", 1, "", nullptr},
        {"TFTP request", 2, std::string("\0\1boot.cfg\0octet\0", 17), "tftp_on_packet:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's socket is cleared out so that only this case's socket is polled.
        snmp_ports.clear();
        tftp_read_ports.clear();
        ntp_port4.close();
        UDP sock = open_loopback_udp();
        if (c.service == 0) snmp_ports.push_back(sock);
        if (c.service == 1) ntp_port4 = sock;
        if (c.service == 2) tftp_read_ports.push_back(sock);
        send_datagram(sock.local_port(), c.datagram);
        // Drops the texts logged before the pass, so only the handler's output is counted.
        take_texts();

        EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::served);

        std::vector<std::string> texts = take_texts();
        for (const char* handler : {"handle_snmp_packet:", "answer_sntp_request:", "tftp_on_packet:"})
            EXPECT_EQ(count_prefix(texts, handler), c.handled && std::string(handler) == c.handled ? 1 : 0) << handler;
    }
    // ntp_port4 still holds the last SNTP case's socket.
    ntp_port4.close();
}

// Two transfers each have a datagram waiting, but a pass serves only one of them, so two passes
// are needed and each logs a single transfer.
TEST_F(main_loop_fixture, one_tftp_transfer_per_pass)
{
    for (int key : {1, 2}) {
        tftp_transfers[key].sock = open_loopback_udp();
        send_datagram(tftp_transfers[key].sock.local_port(), std::string("\0\4\0\1", 4));
    }
    for (int pass = 1; pass <= 2; pass++) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::served);
        EXPECT_EQ(count_prefix(take_texts(), "tftp_on_transfer:"), 1);
    }
}

// The thread count is at 0 of 50, with a 200 ms period. Two connections are queued; the first pass
// accepts one and records last_accept.
TEST_F(main_loop_fixture, accepts_are_paced)
{
    http_thread_number = 0;
    max_http_threads = 50;
    http_accept_period = 200;
    int port = 0;
    add_listener(port);
    // A datagram kept ready lets a pass without the listeners return at once.
    UDP snmp = open_loopback_udp();
    snmp_ports.push_back(snmp);
    descriptors.push_back(connect_to(port));
    descriptors.push_back(connect_to(port));

    EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::served);
    EXPECT_EQ(count_prefix(take_texts(), "start_http_connection:"), 1);
    EXPECT_FALSE(state.last_accept.is_zero());

    // 150 ms later the listeners are still out of the poll.
    set_test_monotonic_offset(rtimestamp::from_ms(150));
    send_datagram(snmp.local_port(), "12345");
    EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::served);
    std::vector<std::string> texts = take_texts();
    EXPECT_EQ(count_prefix(texts, "start_http_connection:"), 0);
    EXPECT_EQ(count_prefix(texts, "handle_snmp_packet:"), 1);

    // After the period the second connection is accepted.
    set_test_monotonic_offset(rtimestamp::from_ms(201));
    EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::served);
    EXPECT_EQ(count_prefix(take_texts(), "start_http_connection:"), 1);
}

// With no pacing and 2 of 2 threads, the queued connection is left waiting; the datagram keeps the
// first pass from waiting for the recheck.
TEST_F(main_loop_fixture, thread_limit_holds_without_pacing)
{
    http_accept_period = 0;   // http_rate 0: no pacing
    max_http_threads = 2;
    http_thread_number = 2;
    int port = 0;
    add_listener(port);
    UDP snmp = open_loopback_udp();
    snmp_ports.push_back(snmp);
    descriptors.push_back(connect_to(port));
    send_datagram(snmp.local_port(), "12345");

    EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::served);
    EXPECT_EQ(count_prefix(take_texts(), "start_http_connection:"), 0);

    http_thread_number = 1;   // a connection thread ended
    EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::served);
    EXPECT_EQ(count_prefix(take_texts(), "start_http_connection:"), 1);
}

// 121 counted timeouts yield exactly these two messages.
TEST_F(main_loop_fixture, long_idle_waits_are_logged_every_60)
{
    for (int i = 0; i < 121; i++) count_main_loop_timeout(state);
    std::vector<std::string> texts = take_texts();
    EXPECT_EQ(texts, (std::vector<std::string>{"HTTP/NTP/SNMP client waited for 30 sec!",
                                               "HTTP/NTP/SNMP client waited for 60 sec!"}));

    // A pass that serves something starts the count again.
    UDP snmp = open_loopback_udp();
    snmp_ports.push_back(snmp);
    send_datagram(snmp.local_port(), "12345");
    EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::served);
    // Serving anything sets the count back to zero.
    EXPECT_EQ(state.consecutive_timeouts, 0u);
}

TEST_F(main_loop_fixture, a_pass_with_nothing_ready_times_out)
{
    http_accept_period = 1;   // at the limit: a 1 ms wait, listeners out
    // Nothing is ready, so the pass ends after its wait and counts one timeout.
    EXPECT_EQ(run_main_loop_pass(state), main_loop_pass::timed_out);
    EXPECT_EQ(state.consecutive_timeouts, 1u);
}
