// The SIP thread's loop and the connection threads: the accept wait with
// pacing and the thread limit, what one datagram on a SIP UDP port becomes
// (STUN, SIP, "Illegal pdu" or silence), the time-out count, and
// connections served by their own threads up to their limits.
#include "sip_threads.h"

#include <gtest/gtest.h>

#include "start_threads.h"
#include "stun_message.h"
#include "sip_transport_support.h"

using namespace kovo;
using namespace sip_test;

TEST(sip_accept_wait_ms, pacing_and_the_thread_limit)
{
    rtimestamp now = rtimestamp::from_seconds(100);
    rtimestamp before = now - rtimestamp::from_ms(120);
    struct {
        const char* name;
        int threads, max, period;
        rtimestamp last_accept;
        int wait;
    } cases[] = {
        {"first accept", 0, 10, 500, rtimestamp(), 0},
        {"paced", 3, 10, 500, before, 380},
        {"period over", 3, 10, 100, before, -20},
        {"no pacing", 3, 10, 0, before, 0},
        {"at the limit", 10, 10, 500, before, 500},
        {"at the limit without pacing", 10, 10, 0, before, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sip_accept_wait_ms(c.threads, c.max, c.period, c.last_accept, now), c.wait);
    }
}

class sip_loop : public sip_ports_fixture {
protected:
    sip_loop_state state;

    void SetUp() override
    {
        sip_ports_fixture::SetUp();
        srv_run_mutex.lock();
        start_sip_loop(state);
        // Opening the ports woke the loop; the tests count their own passes.
        clear_sip_thread_wakeup();
        srv_run_mutex.unlock();
        take_texts();
    }

    sip_loop_pass pass()
    {
        srv_run_mutex.lock();
        sip_loop_pass result = run_sip_loop_pass(state);
        srv_run_mutex.unlock();
        return result;
    }
};

TEST_F(sip_loop, one_datagram_of_a_sip_udp_port)
{
    std::string id = "ABCDEFGHIJKLMNOP";
    std::string stun = std::string("\x00\x01\x00\x00", 4) + id;
    std::string junk = "junk!";
    struct {
        const char* name;
        std::string datagram;
        std::string reply_prefix;   // "" for no reply
        std::string log_line;       // "" for no log line at all
    } cases[] = {
        {"PING", sip_text("PING sip:pbx SIP/2.0", "SIP/2.0/UDP 127.0.0.1:9"), "SIP/2.0 200 Keep Alive\r\n", ""},
        {"OPTIONS", sip_text("OPTIONS sip:pbx SIP/2.0", "SIP/2.0/UDP 127.0.0.1:9"), "", "travel_forward: OPTIONS"},
        {"5 bytes of junk", junk, "", "Illegal pdu(127.0.0.1:%d=5): 6a756e6b21"},
        {"keep-alive line ends", "\r\n\r\n", "", ""},
        {"7 bytes starting with 1", std::string("\x01\x01\x00\x00xyz", 7), "", "Illegal pdu(127.0.0.1:%d=7): 01010000"},
        {"header block not ended", "OPTIONS sip:pbx SIP/2.0\r\nVia: x\r\n", "", "Illegal pdu(127.0.0.1:%d=33): 4f5054"},
        {"STUN Binding Request", stun, std::string("\x01\x01\x00\x0c", 4) + id, ""},
        {"STUN Binding Response", std::string("\x01\x01\x00\x00", 4) + id, "", "STUN: Binding Response of 20 bytes"},
    };
    loopback_peer peer(SOCK_DGRAM, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peer.send_to(false, udp_port, c.datagram));
        EXPECT_EQ(pass(), sip_loop_pass::served);
        std::string reply = peer.receive(c.reply_prefix.empty() ? 50 : 2000);
        std::vector<std::string> lines = take_texts();
        if (c.reply_prefix.empty()) {
            EXPECT_EQ(reply, "<none>");
        } else {
            EXPECT_EQ(reply.substr(0, c.reply_prefix.size()), c.reply_prefix);
        }
        if (c.log_line.empty()) {
            EXPECT_FALSE(contains(lines, "Illegal pdu"));
            EXPECT_FALSE(contains(lines, "travel_forward"));
        } else {
            std::string expected = c.log_line;
            size_t at = expected.find("%d");
            if (at != std::string::npos) expected.replace(at, 2, std::to_string(peer.port));
            EXPECT_TRUE(contains(lines, expected)) << expected;
        }
    }
    // The Binding Request's answer names the sender.
    ASSERT_TRUE(peer.send_to(false, udp_port, stun));
    pass();
    std::string reply = peer.receive();
    stun_message response(str(reply.data(), static_cast<int>(reply.size())));
    EXPECT_EQ(response.attribute[stun_mapped_address],
              stun_address_value(1, parse_ip_address(str("127.0.0.1")), peer.port));
}

TEST_F(sip_loop, stun_answer_to_an_ipv6_source_has_family_2)
{
    loopback_peer peer(SOCK_DGRAM, true);
    if (peer.fd < 0) GTEST_SKIP() << "no IPv6 loopback";
    int port = free_port(SOCK_DGRAM);
    set_ports("[::1]:" + std::to_string(port), "", "");
    srv_run_mutex.lock();
    open_sip_ports();
    srv_run_mutex.unlock();
    ASSERT_TRUE(peer.send_to(true, port, std::string("\x00\x01\x00\x00", 4) + "ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(pass(), sip_loop_pass::served);
    std::string reply = peer.receive();
    stun_message response(str(reply.data(), static_cast<int>(reply.size())));
    EXPECT_EQ(response.attribute[stun_mapped_address], stun_address_value(2, parse_ip_address(str("::1")), peer.port));
    EXPECT_EQ(reply.size(), 44u);
}

TEST_F(sip_loop, time_outs_at_the_thread_limit_are_counted)
{
    // At the limit the wait is the accept period (1 ms at rate 1000).
    set_setting(setting_sip_rate, str("1000"), false);
    set_setting(setting_sip_threads, str("0"), false);
    srv_run_mutex.lock();
    start_sip_loop(state);
    srv_run_mutex.unlock();
    EXPECT_EQ(state.accept_period_ms, 1);
    for (int i = 1; i <= 121; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(pass(), sip_loop_pass::timed_out);
        std::vector<std::string> lines = take_texts();
        if (i == 61) {
            EXPECT_EQ(lines, std::vector<std::string>{"SIP client waited for 30 sec!"});
        } else if (i == 121) {
            EXPECT_EQ(lines, std::vector<std::string>{"SIP client waited for 60 sec!"});
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    // A served pass starts the count again.
    loopback_peer peer(SOCK_DGRAM, false);
    peer.send_to(false, udp_port, "\r\n");
    EXPECT_EQ(pass(), sip_loop_pass::served);
    EXPECT_EQ(state.consecutive_timeouts, 0u);
}

// Connections accepted by passes of the loop and served by their threads.
class sip_connections_served : public sip_loop {
protected:
    void SetUp() override
    {
        leave_single_threaded_phase();
        sip_loop::SetUp();
    }

    // A client connected to the SIP TCP port.
    int connect_client()
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_storage s;
        socklen_t n = socket_test::loopback_address(false, tcp_port, s);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&s), n), 0);
        return fd;
    }

    static void send_text(int fd, const std::string& text) { send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    void set_limits(const char* rate, const char* threads)
    {
        set_setting(setting_sip_rate, str(rate), false);
        set_setting(setting_sip_threads, str(threads), false);
        srv_run_mutex.lock();
        start_sip_loop(state);
        srv_run_mutex.unlock();
    }

};

TEST_F(sip_connections_served, messages_in_order_then_release_on_close)
{
    set_limits("2", "10");
    int client = connect_client();
    EXPECT_EQ(pass(), sip_loop_pass::served);
    std::vector<std::string> seen;
    ASSERT_TRUE(wait_for_log(seen, "Received SIP connection 1 from 127.0.0.1:"));
    EXPECT_EQ(count_sip_threads(), 1);

    send_text(client, sip_text("OPTIONS sip:one SIP/2.0", "SIP/2.0/TCP 10.0.0.5") +
                          sip_text("OPTIONS sip:two SIP/2.0", "SIP/2.0/TCP 10.0.0.5"));
    ASSERT_TRUE(wait_for_log(seen, "OPTIONS sip:two"));
    close(client);
    ASSERT_TRUE(wait_for_log(seen, "Release SIP thread 1"));
    int one = -1, two = -1;
    for (size_t i = 0; i < seen.size(); i++) {
        if (seen[i].find("travel_forward: OPTIONS sip:one from tcp:127.0.0.1:") == 0) one = static_cast<int>(i);
        if (seen[i].find("travel_forward: OPTIONS sip:two from tcp:127.0.0.1:") == 0) two = static_cast<int>(i);
    }
    EXPECT_GE(one, 0);
    EXPECT_GT(two, one);
    EXPECT_EQ(count_sip_threads(), 0);
    srv_run_mutex.lock();
    EXPECT_EQ(sip_connections_size(), 0);
    srv_run_mutex.unlock();
}

TEST_F(sip_connections_served, the_thread_limit_holds_without_pacing)
{
    set_limits("0", "1");
    loopback_peer peer(SOCK_DGRAM, false);
    int first = connect_client();
    EXPECT_EQ(pass(), sip_loop_pass::served);
    std::vector<std::string> seen;
    ASSERT_TRUE(wait_for_log(seen, "Received SIP connection 1"));
    EXPECT_TRUE(contains(seen, "Current number of SIP threads 1 has reached maximum 1, further connections will "
                               "not be accepted"));

    // The second connection waits in the kernel while the first lives.
    int second = connect_client();
    peer.send_to(false, udp_port, "\r\n");
    EXPECT_EQ(pass(), sip_loop_pass::served);
    for (const std::string& line : take_texts()) seen.push_back(line);
    EXPECT_FALSE(contains(seen, "Received SIP connection 2"));
    // The listener was not even polled, so a pending connection cannot
    // keep the loop spinning.
    int listener_fd = sip_tcp_ports.begin()->second.listener.fd();
    for (const pollfd& p : state.fds) EXPECT_NE(p.fd, listener_fd);

    // The first thread's end wakes the loop, which then takes the second.
    close(first);
    ASSERT_TRUE(wait_for_log(seen, "Release SIP thread 1"));
    while (!contains(seen, "Received SIP connection 2") && pass() == sip_loop_pass::served)
        for (const std::string& line : take_texts()) seen.push_back(line);
    EXPECT_TRUE(contains(seen, "Received SIP connection 2"));
    close(second);
    ASSERT_TRUE(wait_for_log(seen, "Release SIP thread 2"));
}

TEST_F(sip_connections_served, limits_of_one_connection)
{
    set_limits("0", "10");
    sip_connection_fresh_timeout = 1;
    struct {
        const char* name;
        std::string bytes;   // sent after the accept
        bool keep_sending;   // a byte now and then that never completes a message
        const char* closing_line;
    } cases[] = {
        {"silent peer", "", false, "SIP TCP/TLS timeout on 127.0.0.1:"},
        {"trickling peer", "OPTIONS sip:x SIP/2.0\r\n", true, "SIP transport layer timeout"},
        {"too much without a message", "OPTIONS sip:x SIP/2.0\r\n" + std::string(65530, 'a'), false,
         "Received too long packet"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int client = connect_client();
        EXPECT_EQ(pass(), sip_loop_pass::served);
        number++;
        std::vector<std::string> seen;
        ASSERT_TRUE(wait_for_log(seen, "Received SIP connection " + std::to_string(number)));
        send_text(client, c.bytes);
        if (c.keep_sending) {
            // A byte every 300 ms keeps the poll from timing out; no unit
            // completes, so the activity stamp grows old.
            while (!wait_for_log(seen, c.closing_line, 300)) send_text(client, "a");
        }
        EXPECT_TRUE(wait_for_log(seen, c.closing_line));
        EXPECT_TRUE(wait_for_log(seen, "Release SIP thread " + std::to_string(number)));
        // Closed with a reset: the client's next read fails or ends.
        EXPECT_TRUE(socket_test::wait_for(client, POLLIN));
        close(client);
    }
}

TEST_F(sip_connections_served, an_idle_time_raised_during_the_wait_holds)
{
    set_limits("0", "10");
    sip_connection_fresh_timeout = 1;
    int client = connect_client();
    EXPECT_EQ(pass(), sip_loop_pass::served);
    std::vector<std::string> seen;
    // Once the first message is dispatched, the thread holds the lock until
    // it waits again with the 1 s it remembered.
    send_text(client, sip_text("OPTIONS sip:early SIP/2.0", "SIP/2.0/TCP 10.0.0.5"));
    ASSERT_TRUE(wait_for_log(seen, "travel_forward: OPTIONS sip:early"));
    // Raised during that wait, as the registrar does for a registration
    // over the connection.
    srv_run_mutex.lock();
    find_sip_connection(sip_thread_keys[1])->idle_timeout = 5;
    srv_run_mutex.unlock();
    // The first wait (1 s) ends without closing; the connection still serves.
    EXPECT_FALSE(wait_for_log(seen, "SIP TCP/TLS timeout", 1500));
    send_text(client, sip_text("OPTIONS sip:late SIP/2.0", "SIP/2.0/TCP 10.0.0.5"));
    EXPECT_TRUE(wait_for_log(seen, "travel_forward: OPTIONS sip:late"));
    close(client);
    EXPECT_TRUE(wait_for_log(seen, "Release SIP thread 1"));
}
