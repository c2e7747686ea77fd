// The SIP receive and send entry: the Via rewrite for the source, the
// keep-alive answers, the filters and counters before dispatch, the socket
// chosen by key for sending, and the Contact URI of a socket.
#include "sip_receive.h"

#include <gtest/gtest.h>

#include "sip_transport_support.h"

using namespace kovo;
using namespace sip_test;

namespace {

// Builds a transport_address from dotted or colon text and a port, for sources and peers in these
// tests.
transport_address address_of(const char* ip, int port) { return transport_address(parse_ip_address(str(ip)), port); }

}  // namespace

// The cases show that received is added only when the source differs from the Via host, and rport
// is added or filled with the source port. For IPv6 no rport is added, and a host name never
// equals the source.
TEST(update_via_received, rewrites_the_top_via_for_the_source)
{
    struct {
        const char* via;
        const char* source;
        int port;
        const char* expected;
    } cases[] = {
        {"SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK1;rport", "192.0.2.7", 40000,
         "SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK1;rport=40000;received=192.0.2.7"},
        {"SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK1", "192.0.2.7", 40000,
         "SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK1;rport=40000;received=192.0.2.7"},
        // Same host, other port: unchanged byte for byte.
        {"SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK1", "10.0.0.5", 40000, "SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK1"},
        // rport is filled in even when the host matches.
        {"SIP/2.0/UDP 10.0.0.5:5060;rport;branch=z9hG4bK1", "10.0.0.5", 40000,
         "SIP/2.0/UDP 10.0.0.5:5060;rport=40000;branch=z9hG4bK1"},
        // IPv6 hosts compare ignoring case; no rport is added for IPv6.
        {"SIP/2.0/UDP [2001:DB8::1]:5060;branch=z9hG4bK1", "2001:db8::1", 40000,
         "SIP/2.0/UDP [2001:DB8::1]:5060;branch=z9hG4bK1"},
        {"SIP/2.0/UDP [2001:DB8::1]:5060;branch=z9hG4bK1", "2001:db8::2", 40000,
         "SIP/2.0/UDP [2001:DB8::1]:5060;branch=z9hG4bK1;received=2001:db8::2"},
        // A host name always differs.
        {"SIP/2.0/TCP pc.example.com;branch=z9hG4bK1", "192.0.2.7", 5, "SIP/2.0/TCP pc.example.com;branch=z9hG4bK1;rport=5;received=192.0.2.7"},
        // A ';' inside a quoted parameter value does not split it.
        {"SIP/2.0/UDP 10.0.0.5;x=\"a;b\";rport", "192.0.2.7", 1, "SIP/2.0/UDP 10.0.0.5;x=\"a;b\";rport=1;received=192.0.2.7"},
        // "rport=" with an old value is replaced; a name only beginning
        // with rport is not.
        {"SIP/2.0/UDP 10.0.0.5;rport=9;rportx=2", "192.0.2.7", 7, "SIP/2.0/UDP 10.0.0.5;rport=7;rportx=2;received=192.0.2.7"},
        // Nothing parsable: the source is still recorded, nothing breaks.
        {"garbage", "192.0.2.7", 7, "garbage;rport=7;received=192.0.2.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.via) + " from " + c.source);
        sip_message request;
        request.is_request = true;
        request.via.push_back(str(c.via));
        // This lower Via must come out untouched, which shows that only via[0] is rewritten.
        request.via.push_back(str("SIP/2.0/UDP 10.9.9.9;branch=lower"));
        update_via_received(request, address_of(c.source, c.port));
        EXPECT_EQ(to_std(request.via[0]), c.expected);
        EXPECT_EQ(to_std(request.via[1]), "SIP/2.0/UDP 10.9.9.9;branch=lower");
    }
}

// peer is a UDP loopback socket that plays the remote end. Packets are claimed to come from its
// port, so any reply sent back lands on it.
class receive_entry : public sip_ports_fixture {
protected:
    loopback_peer peer{SOCK_DGRAM, false};

    transport_address peer_address() { return address_of("127.0.0.1", peer.port); }

    void receive(const std::string& text, const char* transport)
    {
        srv_run_mutex.lock();
        // The transport text is passed as given, and the cases mix its case ("udp", "UDP", "TCP").
        receive_sip_packet(udp_key(), str(text.c_str()), peer_address(), str(transport));
        srv_run_mutex.unlock();
    }
};

TEST_F(receive_entry, keep_alive_probes_are_answered_and_go_no_further)
{
    // A PING needs a Via to be answered. A NOTIFY with a keep-alive Event, long form or compact o,
    // is answered only when the transport is UDP; every case that is not answered reaches
    // travel_forward.
    struct {
        const char* name;
        std::string text;
        const char* transport;
        bool answered;
    } cases[] = {
        {"PING with Via", sip_text("PING sip:pbx SIP/2.0", "SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bK1"), "udp", true},
        {"PING with Via over TCP", sip_text("PING sip:pbx SIP/2.0", "SIP/2.0/TCP 127.0.0.1:9;branch=z9hG4bK1"), "TCP",
         true},
        {"PING without Via", sip_text("PING sip:pbx SIP/2.0", ""), "udp", false},
        {"NOTIFY keep-alive", sip_text("NOTIFY sip:pbx SIP/2.0", "SIP/2.0/UDP 127.0.0.1:9", "Event: keep-alive\r\n"),
         "UDP", true},
        {"NOTIFY compact o", sip_text("NOTIFY sip:pbx SIP/2.0", "SIP/2.0/UDP 127.0.0.1:9", "o: Keep-Alive\r\n"), "udp",
         true},
        {"NOTIFY keep-alive over TCP", sip_text("NOTIFY sip:pbx SIP/2.0", "SIP/2.0/TCP 127.0.0.1:9", "Event: keep-alive\r\n"),
         "tcp", false},
        {"NOTIFY other event", sip_text("NOTIFY sip:pbx SIP/2.0", "SIP/2.0/UDP 127.0.0.1:9", "Event: dialog\r\n"), "udp",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case counts once in sip_receive, whether or not it is answered.
        uint32_t received_before = sip_receive.load();
        receive(c.text, c.transport);
        std::vector<std::string> lines = take_texts();
        std::string answer = peer.receive(c.answered ? 2000 : 50);
        EXPECT_EQ(sip_receive.load(), received_before + 1);
        if (c.answered) {
            EXPECT_EQ(answer.rfind("SIP/2.0 200 Keep Alive\r\n", 0), 0u) << answer;
            // The Via goes back as it came, and nothing is traced or dispatched.
            EXPECT_NE(answer.find("Via: SIP/2.0/"), std::string::npos);
            // The answer carries no received= parameter, so it echoes the Via without the rewrite
            // that a dispatched request gets.
            EXPECT_EQ(answer.find("received="), std::string::npos);
            EXPECT_FALSE(contains(lines, "Rx udp:")) << lines.size();
            EXPECT_FALSE(contains(lines, "travel_forward"));
        } else {
            EXPECT_EQ(answer, "<none>");
            EXPECT_TRUE(contains(lines, "travel_forward: "));
        }
    }
}

TEST_F(receive_entry, filters_count_and_dispatch)
{
    // Too short: not even counted.
    uint32_t before = sip_receive.load();
    // Four bytes are below the minimum length: the packet is dropped with no log line and no
    // count.
    receive("PING", "udp");
    EXPECT_EQ(sip_receive.load(), before);
    EXPECT_TRUE(take_texts().empty());

    // A response goes to travel_backward, traced on the way.
    receive("SIP/2.0 180 Ringing\r\nVia: SIP/2.0/UDP 127.0.0.1\r\nCall-ID: x\r\nCSeq: 7 INVITE\r\n\r\n", "udp");
    std::vector<std::string> lines = take_texts();
    // The Rx trace names the transport, source address and port. travel_backward reports the
    // status code with the CSeq method ("180 INVITE").
    EXPECT_TRUE(contains(lines, "Rx udp:127.0.0.1:" + std::to_string(peer.port)));
    EXPECT_TRUE(contains(lines, "travel_backward: 180 INVITE from udp:127.0.0.1:" + std::to_string(peer.port)));
    EXPECT_EQ(sip_receive.load(), before + 1);

    // A request reaches travel_forward with its Via rewritten.
    receive(sip_text("OPTIONS sip:pbx SIP/2.0", "SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK7;rport"), "udp");
    EXPECT_TRUE(contains(take_texts(), "travel_forward: OPTIONS sip:pbx from udp:127.0.0.1:" + std::to_string(peer.port) +
                                           ", Via: SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK7;rport=" +
                                           std::to_string(peer.port) + ";received=127.0.0.1"));

    // A refused source is dropped before the parse and not counted.
    bw_set(parse_ip_address(str("127.0.0.1")), 32, false);
    before = sip_receive.load();
    receive(sip_text("OPTIONS sip:pbx SIP/2.0", "SIP/2.0/UDP 127.0.0.1"), "udp");
    EXPECT_EQ(take_texts(), std::vector<std::string>{"Traffic from 127.0.0.1 ignored"});
    EXPECT_EQ(sip_receive.load(), before);
}

TEST_F(receive_entry, only_requests_other_than_options_ping_and_service_count_as_failed_attempts)
{
    // Four failures within the period block an address (setting defaults).
    struct {
        const char* method;
        bool blocks;
    } cases[] = {{"OPTIONS", false}, {"SERVICE", false}, {"PING", false}, {"INVITE", true}, {"REGISTER", true}};
    int last = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        bw_clear();
        str source = parse_ip_address(str(("192.0.2." + std::to_string(++last)).c_str()));
        std::string text = sip_text(std::string(c.method) + " sip:pbx SIP/2.0", "");
        srv_run_mutex.lock();
        // Exactly four identical requests are sent from the source, enough to reach the default
        // limit when the method counts as a failure.
        for (int i = 0; i < 4; i++) receive_sip_packet(udp_key(), str(text.c_str()), transport_address(source, 5060), str("udp"));
        srv_run_mutex.unlock();
        EXPECT_EQ(bw_is_allowed(source), !c.blocks);
    }
}

TEST_F(receive_entry, send_on_socket_picks_the_socket_by_key)
{
    // The accepted end of this listener is where the bytes that send_on_socket writes on the
    // registered connection can be read.
    loopback_peer listener(SOCK_STREAM, false);
    transport_address listener_address = address_of("127.0.0.1", listener.port);
    srv_run_mutex.lock();
    TCP outgoing;
    outgoing.connect(listener_address, false);
    str connection_key = format_address_port(listener_address);
    // The connection is keyed by the target's address:port text, which is the form send_on_socket
    // looks up.
    sip_connections.emplace(connection_key, sip_connection(outgoing, 0));
    srv_run_mutex.unlock();
    int accepted = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(accepted, 0);

    // Each case gives a key and a destination. Sending to port 0 on the UDP key raises no count
    // and is not checked for a log line. The "t:" prefix and the unknown UDP key both fail and
    // log.
    struct {
        std::string key;
        transport_address destination;
        bool counted;
        std::string log_line;   // "" for none
    } cases[] = {
        {to_std(udp_key()), peer_address(), true, ""},
        {to_std(udp_key()), address_of("127.0.0.1", 0), false, ""},
        {to_std(connection_key), listener_address, true, ""},
        {"udp:999", peer_address(), false, "Could not send on socket udp:999"},
        {"t:" + to_std(connection_key), listener_address, false, "Could not send on socket t:" + to_std(connection_key)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        uint32_t before = sip_transmit.load();
        srv_run_mutex.lock();
        // The transport argument is always UDP. The key alone picks the socket, so the connection
        // case goes out over TCP.
        send_on_socket(str(c.key.c_str()), c.destination, str("OPTIONS sip:x SIP/2.0\r\n\r\n"), sip_transport(sip_transport::udp));
        srv_run_mutex.unlock();
        EXPECT_EQ(sip_transmit.load(), before + (c.counted ? 1 : 0));
        std::vector<std::string> lines = take_texts();
        if (!c.log_line.empty()) {
            EXPECT_TRUE(contains(lines, c.log_line)) << (lines.empty() ? "" : lines[0]);
        }
    }
    // The peer gets exactly one copy, which shows the port-0 case sent nothing to it.
    EXPECT_EQ(peer.receive(), "OPTIONS sip:x SIP/2.0\r\n\r\n");
    EXPECT_EQ(peer.receive(50), "<none>");
    char buffer[100];
    // Waits until the accepted socket is readable, then reads once; the whole 25-byte message must
    // come in that single recv.
    ASSERT_TRUE(socket_test::wait_for(accepted, POLLIN));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(recv(accepted, buffer, sizeof buffer, 0))),
              "OPTIONS sip:x SIP/2.0\r\n\r\n");
    close(accepted);
}

TEST_F(receive_entry, local_socket_uri_names_the_socket_by_placeholders)
{
    srv_run_mutex.lock();
    TCP none;
    // Both entries wrap an unconnected TCP and differ only in use_tls; the URI is built from the
    // entry without touching a socket.
    sip_connection plain(none, 1);
    sip_connection secure(none, 1);
    secure.use_tls = true;
    sip_connections.emplace(str("192.0.2.1:5060"), plain);
    sip_connections.emplace(str("192.0.2.2:5061"), secure);
    struct {
        std::string key;
        const char* uri;
    } cases[] = {
        {to_std(udp_key()), "sip:{x-pre-adr}:{x-pre-port}"},
        {"192.0.2.1:5060", "sip:{x-pre-adr}:{x-pre-port};transport=tcp"},
        {"192.0.2.2:5061", "sip:{x-pre-adr}:{x-pre-port};transport=tls"},
        {"t:192.0.2.1:5060", "sip:{x-pre-adr}:{x-pre-port}"},
        {"udp:999", "sip:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(to_std(local_socket_uri(str(c.key.c_str())).to_text()), c.uri);
    }
    srv_run_mutex.unlock();
    // Of all the cases, only the unknown key writes a log line.
    EXPECT_EQ(take_texts(), std::vector<std::string>{"Socket udp:999 not found"});
}
