// Writing SIP messages: the exact header order in long and compact form,
// Content-Type and Content-Length, the a=crypto rule by direction and
// transport, several bodies as multipart/mixed, values that try to break a
// header line, the round trip through the parser, and an independent SIP
// dissector (text2pcap and tshark, skipped when absent) reading back what
// was written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "address_placeholder.h"
#include "constants.h"
#include "quoting.h"
#include "sip_message.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::from_std;
using kovo_test::read_bytes;
using kovo_test::to_std;

namespace {

// Raw 4-byte IPv4 destination, so fake_local_address below returns its IPv4 address.
const str ipv4_destination("\xC6\x33\x64\x01", 4);   // 198.51.100.1
const sip_transport udp(sip_transport::udp);
const sip_transport tcp(sip_transport::tcp);
const sip_transport tls(sip_transport::tls);

transport_address fake_local_address(const str&, const sip_transport&, const str& destination)
{
    return transport_address(parse_ip_address(str(destination.length() == 16 ? "2001:db8::10" : "192.0.2.10")),
                             5060);
}

// The serializer reads this flag through read_short_header, so a test picks compact header names
// by setting it before calling to_text.
bool short_header_on = false;
bool read_short_header() { return short_header_on; }

class sip_serializer : public ::testing::Test {
protected:
    // Installs both sources for each test and resets the flag. TearDown sets them back to nullptr
    // so no later test keeps them.
    void SetUp() override
    {
        set_local_sip_address_source(fake_local_address);
        set_short_header_source(read_short_header);
        short_header_on = false;
    }
    void TearDown() override
    {
        set_local_sip_address_source(nullptr);
        set_short_header_source(nullptr);
    }
};

// Fills every header kind whose order the serializer fixes. {x-pre-trans} in the Contact becomes
// "udp" when the message is written for UDP.
sip_message sample_request()
{
    sip_message request(m_invite, name_addr(str("\"A\" <sip:a@x>;tag=1")), name_addr(str("<sip:b@y>")),
                        str("cid-1"), str::null);
    request.cseq = 7;
    request.request_uri.set_text(str("sip:b@y"));
    request.via.push_back(str("SIP/2.0/UDP {x-pre-adr}:{x-pre-port};branch=z9hG4bK-1"));
    request.route.emplace_back(str("<sip:route@p;lr>"));
    request.record_route.emplace_back(str("<sip:rr@p;lr>"));
    request.path.emplace_back(str("<sip:path@p;lr>"));
    request.contact.emplace_back(str("<sip:a@{x-pre-adr}:{x-pre-port};transport={x-pre-trans}>"));
    request.add_header(str("Subject"), str("hello"));
    request.expires = str("60");
    request.content_type = str("text/plain");
    request.text_bodies.push_back(str("body"));
    return request;
}

// The {x-pre-ipv} and {x-pre-adrs} placeholders become IP4 and 192.0.2.10. a=cryptex is a
// different attribute and must survive, while the bare "a=crypto" ending in a lone \n is treated
// like a=crypto:1.
const char* sdp_with_crypto =
    "v=0\r\n"
    "o=- 1 1 IN {x-pre-ipv} {x-pre-adrs}\r\n"
    "c=IN {x-pre-ipv} {x-pre-adrs}\r\n"
    "m=audio 4000 RTP/SAVP 0\r\n"
    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:c2VjcmV0\r\n"
    "a=cryptex\r\n"
    "a=crypto\n"
    "a=rtpmap:0 PCMU/8000\r\n";

}  // namespace

TEST_F(sip_serializer, header_order_and_compact_forms)
{
    // Compact form changes only Via, From, To, Call-ID, Contact, Content-Type and Content-Length.
    // The response built from the request drops Route, Max-Forwards, Contact, Subject, Expires,
    // the type and the body.
    struct {
        bool compact;
        bool request;
        std::string expected;
    } cases[] = {
        {false, true,
         "INVITE sip:b@y SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bK-1\r\n"
         "Route: <sip:route@p;lr>\r\n"
         "Record-Route: <sip:rr@p;lr>\r\n"
         "Path: <sip:path@p;lr>\r\n"
         "From: \"A\" <sip:a@x>;tag=1\r\n"
         "To: <sip:b@y>\r\n"
         "Call-ID: cid-1\r\n"
         "CSeq: 7 INVITE\r\n"
         "Max-Forwards: 70\r\n"
         "Contact: <sip:a@192.0.2.10:5060;transport=udp>\r\n"
         "Subject: hello\r\n"
         "Expires: 60\r\n"
         "Content-Type: text/plain\r\n"
         "Content-Length: 4\r\n"
         "\r\n"
         "body"},
        {true, true,
         "INVITE sip:b@y SIP/2.0\r\n"
         "v: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bK-1\r\n"
         "Route: <sip:route@p;lr>\r\n"
         "Record-Route: <sip:rr@p;lr>\r\n"
         "Path: <sip:path@p;lr>\r\n"
         "f: \"A\" <sip:a@x>;tag=1\r\n"
         "t: <sip:b@y>\r\n"
         "i: cid-1\r\n"
         "CSeq: 7 INVITE\r\n"
         "Max-Forwards: 70\r\n"
         "m: <sip:a@192.0.2.10:5060;transport=udp>\r\n"
         "Subject: hello\r\n"
         "Expires: 60\r\n"
         "c: text/plain\r\n"
         "l: 4\r\n"
         "\r\n"
         "body"},
        // A response: no Max-Forwards; Content-Length 0 without a body.
        {false, false,
         "SIP/2.0 180 Ringing\r\n"
         "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bK-1\r\n"
         "Record-Route: <sip:rr@p;lr>\r\n"
         "Path: <sip:path@p;lr>\r\n"
         "From: \"A\" <sip:a@x>;tag=1\r\n"
         "To: <sip:b@y>\r\n"
         "Call-ID: cid-1\r\n"
         "CSeq: 7 INVITE\r\n"
         "Content-Length: 0\r\n"
         "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        short_header_on = c.compact;
        sip_message request = sample_request();
        sip_message msg = c.request ? request : sip_message(180, str("Ringing"), request);
        EXPECT_EQ(to_std(msg.to_text(ipv4_destination, udp)), c.expected);
    }
}

TEST_F(sip_serializer, crypto_lines)
{
    // The a=crypto lines are removed only from requests sent over UDP or TCP. Every response and
    // every TLS message keeps them.
    struct {
        bool request;
        sip_transport transport;
        bool keeps_crypto;
    } cases[] = {
        {true, udp, false}, {true, tcp, false}, {true, tls, true},
        {false, udp, true}, {false, tcp, true}, {false, tls, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.request) + "/" + to_std(c.transport.name()));
        sip_message msg(m_invite, name_addr(str("<sip:a@x>")), name_addr(str("<sip:b@y>")), str("c"), str::null);
        if (!c.request) msg = sip_message(200, str("OK"), msg);
        msg.content_type = c_application_sdp;
        msg.sdp_bodies.push_back(str(sdp_with_crypto));
        std::string out = to_std(msg.to_text(ipv4_destination, c.transport));
        // The body starts after the first empty line.
        std::string body = out.substr(out.find("\r\n\r\n") + 4);
        std::string expected =
            "v=0\r\n"
            "o=- 1 1 IN IP4 192.0.2.10\r\n"
            "c=IN IP4 192.0.2.10\r\n"
            "m=audio 4000 RTP/SAVP 0\r\n";
        if (c.keeps_crypto) expected += "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:c2VjcmV0\r\n";
        expected += "a=cryptex\r\n";
        if (c.keeps_crypto) expected += "a=crypto\n";
        expected += "a=rtpmap:0 PCMU/8000\r\n";
        EXPECT_EQ(body, expected);
        // Content-Length must match the body after any crypto lines are removed, so it differs
        // from case to case.
        EXPECT_NE(out.find("Content-Length: " + std::to_string(expected.size()) + "\r\n"), std::string::npos);
        EXPECT_NE(out.find("Content-Type: application/sdp\r\n"), std::string::npos);
    }
}

// Two or more bodies go out as multipart/mixed, each part with its type,
// and read back to the same bodies; a body holding the boundary gets
// another one.
TEST_F(sip_serializer, several_bodies)
{
    // A text body without its own type reads back with the message's content type, or text/plain
    // when that type is empty. A text containing "kovo-part-boundary" moves the boundary to
    // "kovo-part-boundary-1".
    struct {
        std::vector<const char*> sdp;
        std::vector<const char*> texts;
        std::vector<const char*> types;
        const char* content_type;
        std::vector<std::string> read_types;   // the types the parser gives the text bodies
        const char* boundary;
    } cases[] = {
        {{"v=0\r\n"}, {"ISUP\x01\x02"}, {}, "application/isup", {"application/isup"}, "kovo-part-boundary"},
        {{}, {"one", "two"}, {"text/a", "text/b"}, "text/b", {"text/a", "text/b"}, "kovo-part-boundary"},
        {{"v=0\r\n"}, {"x kovo-part-boundary y"}, {}, "", {"text/plain"}, "kovo-part-boundary-1"},
        {{"v=0\r\n", "v=1\r\n"}, {}, {}, "application/sdp", {}, "kovo-part-boundary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boundary);
        sip_message msg(m_invite, name_addr(str("<sip:a@x>")), name_addr(str("<sip:b@y>")), str("c"), str::null);
        msg.request_uri.set_text(str("sip:b@y"));
        msg.content_type = str(c.content_type);
        for (const char* b : c.sdp) msg.sdp_bodies.push_back(str(b));
        for (const char* b : c.texts) msg.text_bodies.push_back(str(b));
        for (const char* t : c.types) msg.text_body_types.push_back(str(t));
        str out = msg.to_text(ipv4_destination, udp);
        // The header is written with no space before "boundary=", and the expected texts depend on
        // that exact form.
        EXPECT_NE(to_std(out).find(std::string("Content-Type: multipart/mixed;boundary=") + c.boundary + "\r\n"),
                  std::string::npos);

        // Parses the written text back, to compare its parts with the bodies that went in.
        sip_message back{out};
        ASSERT_EQ(back.sdp_bodies.size(), c.sdp.size());
        for (size_t i = 0; i < c.sdp.size(); i++) EXPECT_EQ(to_std(back.sdp_bodies[i]), c.sdp[i]);
        ASSERT_EQ(back.text_bodies.size(), c.texts.size());
        for (size_t i = 0; i < c.texts.size(); i++) {
            EXPECT_EQ(to_std(back.text_bodies[i]), c.texts[i]);
            EXPECT_EQ(to_std(back.text_body_types[i]), c.read_types[i]);
        }
        // And it writes the same text again.
        EXPECT_EQ(to_std(back.to_text(ipv4_destination, udp)), to_std(out));
    }
}

// Values from outside (a reason phrase, a display name, header values,
// a Call-ID, a URI) can never end their line and start a header of their
// own.
TEST_F(sip_serializer, line_breaks_in_values)
{
    // These values cover CRLF, a lone LF, a lone CR, and a CRLF pair that would end the header
    // block early.
    const char* evil[] = {"x\r\nX-Evil: 1", "x\nX-Evil: 1", "x\rX-Evil: 1", "x\r\n\r\nX-Evil: 1"};
    for (const char* e : evil) {
        SCOPED_TRACE(e);
        str bad(e);
        sip_message request(m_message, name_addr(), name_addr(str("<sip:b@y>")), bad, bad);
        request.from.set_display(bad);
        request.from.set_url(url(str("sip:a@x")));
        request.request_uri.set_text(str("sip:b@y") + bad);
        request.add_header(str("Subject"), bad);
        request.add_header(bad, str("v"));
        request.via.push_back(bad);
        request.contact.emplace_back(str("<sip:c@d>"));
        request.contact.back().set_display(bad);
        request.expires = bad;
        request.content_type = bad;
        // The response adds the bad value as its reason phrase, on top of everything it takes from
        // the request.
        sip_message response(200, bad, request);
        for (const sip_message* msg : {&request, &response}) {
            std::string out = to_std(msg->to_text(ipv4_destination, udp));
            EXPECT_EQ(out.find("\nX-Evil"), std::string::npos);
            EXPECT_EQ(out.find("\rX-Evil"), std::string::npos);
            // The message has no body, so the first empty line must be the last four bytes; an
            // earlier one would mean an injected header block end.
            EXPECT_EQ(out.find("\r\n\r\n"), out.size() - 4);   // the only empty line ends the headers
            sip_message back{from_std(out)};
            EXPECT_EQ(to_std(back.header(str("X-Evil"))), "");
        }
    }
}

TEST_F(sip_serializer, round_trip)
{
    // The input mixes compact names, two Vias joined by a comma, and the unknown headers Alpha,
    // Beta and Gamma placed between known ones.
    const char* input =
        "INVITE sip:b@y SIP/2.0\r\n"
        "v: SIP/2.0/UDP h1;branch=z9hG4bK1, SIP/2.0/UDP h2;branch=z9hG4bK2\r\n"
        "f: <sip:a@x>;tag=1\r\n"
        "Alpha: 1\r\n"
        "t: sip:b@y\r\n"
        "Beta: 2\r\n"
        "i: cid\r\n"
        "CSeq: 3 INVITE\r\n"
        "Gamma: 3\r\n"
        "m: <sip:a@10.0.0.1>;expires=30\r\n"
        "Expires: 90\r\n"
        "c: application/sdp\r\n"
        "l: 5\r\n"
        "\r\n"
        "v=0\r\n";
    sip_message msg{str(input)};
    std::string once = to_std(msg.to_text(ipv4_destination, udp));
    // The output splits the Vias onto separate lines and uses long names. It puts the To URI in
    // angle brackets, adds Max-Forwards 70, and writes the unknown headers after Contact in
    // reverse order (Gamma, Beta, Alpha).
    EXPECT_EQ(once,
              "INVITE sip:b@y SIP/2.0\r\n"
              "Via: SIP/2.0/UDP h1;branch=z9hG4bK1\r\n"
              "Via: SIP/2.0/UDP h2;branch=z9hG4bK2\r\n"
              "From: <sip:a@x>;tag=1\r\n"
              "To: <sip:b@y>\r\n"
              "Call-ID: cid\r\n"
              "CSeq: 3 INVITE\r\n"
              "Max-Forwards: 70\r\n"
              "Contact: <sip:a@10.0.0.1>;expires=30\r\n"
              "Gamma: 3\r\n"
              "Beta: 2\r\n"
              "Alpha: 1\r\n"
              "Expires: 90\r\n"
              "Content-Type: application/sdp\r\n"
              "Content-Length: 5\r\n"
              "\r\n"
              "v=0\r\n");
    // Parsing what was written and writing it again reverses the unknown
    // headers once more; everything else stays.
    sip_message again{from_std(once)};
    std::string twice = to_std(again.to_text(ipv4_destination, udp));
    sip_message third{from_std(twice)};
    // A second write reverses the unknown headers back to Alpha, Beta, Gamma, and a third reverses
    // them again, so it matches once.
    EXPECT_EQ(to_std(third.to_text(ipv4_destination, udp)), once);
}

// An independent SIP dissector reads what the serializer wrote: the
// messages go into a capture file as UDP datagrams (text2pcap), and tshark
// must find the same Call-ID, CSeq, top Via branch and tags as the parser,
// and nothing malformed. Skipped when the tools are not installed.
TEST_F(sip_serializer, read_back_by_dissector)
{
    // command -v fails when a tool is not on PATH; a nonzero status from either check skips the
    // test.
    if (system("command -v text2pcap >/dev/null 2>&1 && command -v tshark >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "text2pcap or tshark not installed (apt-get install tshark)";

    // Four test messages from PBX_RFC4475_DIR and one REGISTER are each parsed, written, and
    // parsed again for the expected fields.
    std::vector<std::string> inputs = {
        read_bytes(std::string(PBX_RFC4475_DIR) + "/esc01.dat"),
        read_bytes(std::string(PBX_RFC4475_DIR) + "/multibody01.dat"),
        read_bytes(std::string(PBX_RFC4475_DIR) + "/unreason.dat"),
        read_bytes(std::string(PBX_RFC4475_DIR) + "/wsinv.dat"),
        "REGISTER sip:example.com SIP/2.0\r\nVia: SIP/2.0/UDP 192.0.2.9:5060;branch=z9hG4bK-reg1;rport\r\n"
        "From: \"Ann\" <sip:ann@example.com>;tag=ft1\r\nTo: <sip:ann@example.com>\r\nCall-ID: reg-1@192.0.2.9\r\n"
        "CSeq: 20 REGISTER\r\nContact: <sip:ann@192.0.2.9:5060>;expires=3600\r\nContent-Length: 0\r\n\r\n",
    };
    // mkdtemp replaces the six X characters and creates the directory, returning nullptr on
    // failure.
    char dir_template[] = "/tmp/sip_dissector_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    std::string dump_path = dir + "/messages.txt";
    std::string expected;
    FILE* dump = fopen(dump_path.c_str(), "w");
    ASSERT_NE(dump, nullptr);
    for (const auto& input : inputs) {
        sip_message msg{from_std(input)};
        str out = msg.to_text(ipv4_destination, udp);
        sip_message back{out};
        // An empty str is used when there is no Via, so every expected line still has five fields.
        std::string branch = to_std(get_param_value(back.via.empty() ? str() : back.via[0], str("branch"), ';'));
        // One line per message, in the order tshark prints with -T fields and separator '|':
        // Call-ID, CSeq number and method, top branch, From tag, To tag.
        expected += to_std(back.call_id) + "|" + std::to_string(back.cseq) + " " + to_std(back.cseq_method) + "|" +
                    branch + "|" + to_std(back.from.get_tag()) + "|" + to_std(back.to.get_tag()) + "\n";
        // One packet per message in the hex dump form text2pcap reads.
        const auto* p = reinterpret_cast<const unsigned char*>(out.bytes());
        // Writes the hex form text2pcap reads: a six-digit hex offset every 16 bytes, on a new
        // line except the first, then " %02x" per byte. The empty line after each message starts a
        // new packet.
        for (int i = 0; i < out.length(); i++) {
            if (i % 16 == 0) fprintf(dump, "%s%06x", i ? "\n" : "", i);
            fprintf(dump, " %02x", p[i]);
        }
        fprintf(dump, "\n\n");
    }
    fclose(dump);

    std::string pcap_path = dir + "/messages.pcap";
    std::string fields_path = dir + "/fields.txt";
    std::string malformed_path = dir + "/malformed.txt";
    // -4 and -u wrap each packet in IPv4 and UDP headers with these addresses and port 5060 on
    // both sides, so the SIP dissector decodes it.
    std::string make = "text2pcap -q -4 192.0.2.1,192.0.2.2 -u 5060,5060 " + dump_path + " " + pcap_path +
                       " >/dev/null 2>&1";
    ASSERT_EQ(system(make.c_str()), 0);
    // occurrence=f keeps only the first value of each field, which makes sip.Via.branch the top
    // Via's branch, as in expected.
    std::string read = "tshark -n -r " + pcap_path +
                       " -o sip.display_raw_text:FALSE -T fields -E separator='|' -E occurrence=f"
                       " -e sip.Call-ID -e sip.CSeq -e sip.Via.branch -e sip.from.tag -e sip.to.tag > " +
                       fields_path + " 2>/dev/null";
    ASSERT_EQ(system(read.c_str()), 0);
    // The filter lists every packet marked malformed or carrying error-level expert info; an empty
    // file means none.
    std::string check = "tshark -n -r " + pcap_path + " -Y '_ws.malformed || _ws.expert.severity >= error' > " +
                        malformed_path + " 2>/dev/null";
    ASSERT_EQ(system(check.c_str()), 0);

    EXPECT_EQ(read_bytes(fields_path), expected);
    EXPECT_EQ(read_bytes(malformed_path), "");
    // Returning before the rm leaves the temporary directory in place whenever a check has failed.
    if (HasFailure()) return;   // keep the files to look at
    std::string cleanup = "rm -rf " + dir;
    EXPECT_EQ(system(cleanup.c_str()), 0);
}
