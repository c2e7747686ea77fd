// The framing of a SIP connection's input: keep-alive line ends (and the
// answer to a ping with SIP outbound), STUN messages answered on the
// stream, SIP messages cut by Content-Length (also the compact "l"),
// split over reads or without Content-Length, and unframable input.
#include "sip_connection.h"

#include <gtest/gtest.h>

#include "stun_message.h"
#include "sip_transport_support.h"

using namespace kovo;
using namespace sip_test;

namespace {

std::string stun_request(const std::string& id)
{
    std::string request = std::string("\x00\x01\x00\x00", 4) + id;
    return request;
}

}  // namespace

// A connection to a loopback listener, registered in sip_connections, and
// the listener's end of it.
class connection_input : public sip_ports_fixture {
protected:
    loopback_peer listener{SOCK_STREAM, false};
    int far_end = -1;
    str key;

    void SetUp() override
    {
        sip_ports_fixture::SetUp();
        transport_address target(parse_ip_address(str("127.0.0.1")), listener.port);
        TCP sock;
        sock.connect(target, false);
        key = format_address_port(target);
        srv_run_mutex.lock();
        sip_connection connection(sock, 0);
        connection.peer = key;
        sip_connections.emplace(key, connection);
        srv_run_mutex.unlock();
        far_end = accept(listener.fd, nullptr, nullptr);
        ASSERT_GE(far_end, 0);
    }
    void TearDown() override
    {
        if (far_end >= 0) close(far_end);
        sip_ports_fixture::TearDown();
    }

    sip_connection& connection() { return *find_sip_connection(key); }

    void input(const std::string& bytes)
    {
        srv_run_mutex.lock();
        connection().on_input(str(bytes.data(), static_cast<int>(bytes.size())));
        srv_run_mutex.unlock();
    }

    // What the connection sent back, or "<none>".
    std::string sent(int ms)
    {
        if (!socket_test::wait_for(far_end, POLLIN, ms)) return "<none>";
        char buffer[1000];
        ssize_t n = recv(far_end, buffer, sizeof buffer, 0);
        return n <= 0 ? "<closed>" : std::string(buffer, static_cast<size_t>(n));
    }
};

TEST_F(connection_input, keep_alive_line_ends)
{
    struct {
        const char* name;
        std::string bytes;
        int outbound_flow;
        std::string answer;
    } cases[] = {
        {"ping without outbound", "\r\n\r\n", 0, "<none>"},
        {"ping with outbound", "\r\n\r\n", 1, "\r\n"},
        {"pong with outbound", "\r\n", 1, "<none>"},
        {"blanks with outbound", "  \r\n", 1, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connection().outbound_flow = c.outbound_flow;
        connection().last_activity.clear();
        input(c.bytes);
        EXPECT_TRUE(connection().in_buffer.is_empty());
        EXPECT_FALSE(connection().last_activity.is_zero());
        EXPECT_EQ(sent(c.answer == "<none>" ? 50 : 2000), c.answer);
    }
}

TEST_F(connection_input, sip_messages_are_cut_from_the_stream)
{
    std::string first = sip_text("OPTIONS sip:first SIP/2.0", "SIP/2.0/TCP 10.0.0.5;branch=z9hG4bK1");
    std::string with_body =
        "MESSAGE sip:second SIP/2.0\r\nVia: SIP/2.0/TCP 10.0.0.5;branch=z9hG4bK2\r\nCall-ID: m\r\nCSeq: 2 MESSAGE\r\n"
        "l: 5\r\n\r\nhello";
    std::string without_length = "OPTIONS sip:third SIP/2.0\r\nVia: SIP/2.0/TCP 10.0.0.5;branch=z9hG4bK3\r\n\r\n";

    // Two messages in one read, the second with a compact Content-Length.
    input("\r\n" + first + with_body);
    std::vector<std::string> lines = take_texts();
    ASSERT_EQ(count_containing(lines, "travel_forward: "), 2);
    auto at = [&](const std::string& part) {
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("OPTIONS sip:first from tcp:127.0.0.1:"), at("MESSAGE sip:second from tcp:127.0.0.1:"));
    EXPECT_TRUE(connection().in_buffer.is_empty());

    // Without Content-Length a message ends at its empty line.
    input(without_length + "OPTIONS sip:fourth");
    EXPECT_TRUE(contains(take_texts(), "OPTIONS sip:third from tcp:"));
    EXPECT_EQ(to_std(connection().in_buffer), "OPTIONS sip:fourth");

    // A message split over two reads is delivered once, after the second.
    connection().in_buffer = str();
    input(with_body.substr(0, 40));
    EXPECT_FALSE(contains(take_texts(), "travel_forward"));
    input(with_body.substr(40));
    EXPECT_EQ(count_containing(take_texts(), "MESSAGE sip:second"), 1);
    EXPECT_FALSE(connection().framing_failed);

    // A Content-Length that is no number cannot be framed.
    input("INFO sip:x SIP/2.0\r\nContent-Length: ten\r\n\r\n");
    EXPECT_TRUE(connection().framing_failed);
    EXPECT_TRUE(contains(take_texts(), "SIP: cannot frame the input from " + to_std(key)));
}

TEST_F(connection_input, stun_binding_requests_are_answered_on_the_stream)
{
    std::string id = "0123456789abcdef";
    // Split over two reads, followed by a keep-alive.
    input(stun_request(id).substr(0, 12));
    EXPECT_EQ(sent(50), "<none>");
    input(stun_request(id).substr(12) + "\r\n");
    std::string answer = sent(2000);
    ASSERT_EQ(answer.size(), 32u);
    stun_message response(str(answer.data(), static_cast<int>(answer.size())));
    EXPECT_EQ(response.type, stun_binding_response);
    EXPECT_EQ(to_std(response.transaction_id), id);
    // The mapped address is the far end of the connection.
    EXPECT_EQ(response.attribute[stun_mapped_address],
              stun_address_value(1, parse_ip_address(str("127.0.0.1")), listener.port));
    EXPECT_TRUE(connection().in_buffer.is_empty());

    // Any other type is logged and dropped.
    input(std::string("\x01\x01\x00\x00", 4) + id);
    EXPECT_TRUE(contains(take_texts(), "STUN: Type 257 not handled"));
    EXPECT_EQ(sent(50), "<none>");
}
