// Parsing SIP text: start lines, header lines (case, compact names, blanks
// before the colon, continuation lines, line end forms), bodies cut by
// Content-Length, multipart bodies, the order of unknown headers, and the
// RFC 4475 torture messages (none may crash; the valid ones read as the
// RFC describes them).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file.h"
#include "sip_message.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::from_std;
using kovo_test::to_std;

namespace {

std::string read_torture(const std::string& name)
{
    return kovo_test::read_bytes(std::string(PBX_RFC4475_DIR) + "/" + name);
}

std::vector<std::string> header_list(const sip_message& msg)
{
    std::vector<std::string> out;
    for (const auto& h : msg.headers) out.push_back(to_std(h.name) + "=" + to_std(h.value));
    return out;
}

}  // namespace

TEST(sip_parser, start_line)
{
    struct {
        const char* input;
        bool request;
        const char* method;
        const char* uri;
        int status;
        const char* reason;
    } cases[] = {
        {"INVITE sip:a@b SIP/2.0\r\n\r\n", true, "INVITE", "sip:a@b", 0, ""},
        {"OPTIONS  sip:a@b   SIP/3.0\r\n\r\n", true, "OPTIONS", "sip:a@b", 0, ""},   // version ignored
        {"SIP/2.0 486 Busy Here\r\n\r\n", false, "SIP/2.0", "", 486, "Busy Here"},
        {"SIP/2.0 180  \t Ringing  now \r\n\r\n", false, "SIP/2.0", "", 180, "Ringing  now"},
        {"SIP/2.0 200\r\n\r\n", false, "SIP/2.0", "", 200, ""},
        {"sip/2.0 200 OK\r\n\r\n", true, "sip/2.0", "200", 0, ""},   // only the exact version is a status line
        {"SIP/2.0 abc OK\r\n\r\n", false, "SIP/2.0", "", 0, "OK"},
        {"\r\nINVITE sip:a@b SIP/2.0\r\n\r\n", true, "", "", 0, ""},  // empty start line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        sip_message msg{str(c.input)};
        EXPECT_EQ(msg.is_request, c.request);
        EXPECT_EQ(to_std(msg.method), c.method);
        EXPECT_EQ(to_std(msg.request_uri.to_text()), c.uri);
        EXPECT_EQ(msg.status, c.status);
        EXPECT_EQ(to_std(msg.reason), c.reason);
    }
    // After an empty start line the real one is read as a header line.
    sip_message shifted{str("\r\nINVITE sip:a@b SIP/2.0\r\nCall-ID: x\r\n\r\n")};
    EXPECT_EQ(to_std(shifted.call_id), "x");
    EXPECT_EQ(header_list(shifted), (std::vector<std::string>{"INVITE sip=a@b SIP/2.0"}));
    // An empty text changes nothing.
    sip_message empty{str("")};
    EXPECT_FALSE(empty.is_request);
    EXPECT_EQ(empty.max_forwards, 70);
}

TEST(sip_parser, header_lines)
{
    struct {
        std::string headers;   // lines after "OPTIONS sip:a@b SIP/2.0" and its break
        const char* call_id;
        const char* subject;   // the Subject header, "" when none
        unsigned cseq;
        const char* cseq_method;
        int via_count;
    } cases[] = {
        {"Call-ID: c1\r\nCSeq: 5 OPTIONS\r\nVia: SIP/2.0/UDP h\r\n\r\n", "c1", "", 5, "OPTIONS", 1},
        // LF, CR and LF CR line ends read like CR LF.
        {"Call-ID: c1\nCSeq: 5 OPTIONS\nVia: SIP/2.0/UDP h\n\n", "c1", "", 5, "OPTIONS", 1},
        {"Call-ID: c1\rCSeq: 5 OPTIONS\r\r", "c1", "", 5, "OPTIONS", 0},
        {"Call-ID: c1\n\rCSeq: 5 OPTIONS\n\r\n\r", "c1", "", 5, "OPTIONS", 0},
        // Names in any case, compact forms, blanks before the colon.
        {"i : c2\r\ncseq  :  6 OPTIONS\r\nV: SIP/2.0/UDP a\r\nvIa : SIP/2.0/UDP b\r\n\r\n", "c2", "", 6, "OPTIONS", 2},
        // A continuation line joins its header with one blank; one of
        // blanks only adds nothing.
        {"Subject: a\r\n  b\r\n\t c\r\n   \r\nCall-ID: c3\r\n\r\n", "c3", "a b c", 0, "", 0},
        {"CSeq: 0009\r\n  OPTIONS\r\nCall-ID: c4\r\n\r\n", "c4", "", 9, "OPTIONS", 0},
        // Leading colons are skipped, a run of colons separates once, a
        // line without a colon has an empty value.
        {":Subject:: x:y\r\nCall-ID:c5\r\nNoColon\r\n\r\n", "c5", "x:y", 0, "", 0},
        // A header block that the text ends without an empty line.
        {"Call-ID: c6\r\nSubject: s", "c6", "s", 0, "", 0},
        // The last Call-ID wins.
        {"Call-ID: c7\r\ni: c8\r\n\r\n", "c8", "", 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        sip_message msg{from_std("OPTIONS sip:a@b SIP/2.0\r\n" + c.headers)};
        EXPECT_EQ(to_std(msg.call_id), c.call_id);
        EXPECT_EQ(to_std(msg.header(str("subject"))), c.subject);
        EXPECT_EQ(msg.cseq, c.cseq);
        EXPECT_EQ(to_std(msg.cseq_method), c.cseq_method);
        EXPECT_EQ(static_cast<int>(msg.via.size()), c.via_count);
    }
}

TEST(sip_parser, unknown_header_order)
{
    sip_message msg{str("INVITE sip:a@b SIP/2.0\r\nA: 1\r\nFrom: <sip:x@y>\r\nB: 2\r\nA: 3\r\nD: 4\r\n\r\n")};
    // Stored in the reverse order of the text; header() finds the later A.
    EXPECT_EQ(header_list(msg), (std::vector<std::string>{"D=4", "A=3", "B=2", "A=1"}));
    EXPECT_EQ(to_std(msg.header(str("A"))), "3");
}

TEST(sip_parser, body_and_content_length)
{
    struct {
        std::string headers;
        std::string after;   // text after the empty line
        std::vector<std::string> bodies;
    } cases[] = {
        {"Content-Type: text/plain\r\n", "hello", {}},                                  // no Content-Length
        {"Content-Type: text/plain\r\nContent-Length: 0\r\n", "hello", {}},
        {"Content-Type: text/plain\r\nContent-Length: -5\r\n", "hello", {}},
        {"Content-Type: text/plain\r\nContent-Length: 3\r\n", "hello", {"hel"}},        // cut
        {"Content-Type: text/plain\r\nl: 50\r\n", "hello", {"hello"}},                  // the rest
        {"Content-Type: text/plain\r\nl: 2\r\nContent-Length: 4\r\n", "hello", {"hell"}},   // the last counts
        {"Content-Type: text/plain\r\nContent-Length: 2147483647\r\n", "\r\nhi", {"\r\nhi"}},
        {"Content-Type: text/plain\r\nContent-Length: 5\r\n", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers + "|" + c.after);
        sip_message msg{from_std("MESSAGE sip:a@b SIP/2.0\r\n" + c.headers + "\r\n" + c.after)};
        std::vector<std::string> bodies;
        for (const auto& b : msg.text_bodies) bodies.push_back(to_std(b));
        EXPECT_EQ(bodies, c.bodies);
        EXPECT_TRUE(msg.sdp_bodies.empty());
        EXPECT_EQ(to_std(msg.header(str("Content-Length"), str("l"))), "");   // never stored
    }
    sip_message sdp{str("INVITE sip:a@b SIP/2.0\r\nc: Application/SDP ; x=1\r\nl: 4\r\n\r\nv=0\n")};
    ASSERT_EQ(sdp.sdp_bodies.size(), 1u);
    EXPECT_EQ(to_std(sdp.sdp_bodies[0]), "v=0\n");
}

TEST(sip_parser, multipart_bodies)
{
    struct {
        std::string content_type;
        std::string body;
        std::vector<std::string> sdp;
        std::vector<std::string> texts;
        std::vector<std::string> text_types;
        std::string final_type;
    } cases[] = {
        // An SDP part and a part of another type; the message ends with the
        // type of the last part that named one.
        {"multipart/mixed;boundary=b1",
         "--b1\r\nContent-Type: application/sdp\r\n\r\nv=0\r\n\r\n--b1\r\nContent-Type: application/isup\r\n\r\nISUP\r\n--b1--\r\n",
         {"v=0\r\n"}, {"ISUP"}, {"application/isup"}, "application/isup"},
        // Quoted boundary parameter in any case; a preamble without an empty
        // line adds no body; a part without Content-Type takes the type left
        // by the part before it.
        {"Multipart/Related; BOUNDARY=\"b 2\"",
         "preamble\r\n--b 2\r\nContent-Type: text/a\r\n\r\nA\r\n--b 2\r\nX: y\r\n\r\nB\r\n--b 2--",
         {}, {"A", "B"}, {"text/a", "text/a"}, "text/a"},
        // A part header named Content-Type in lower case is not one.
        {"multipart/mixed;boundary=z",
         "--z\r\ncontent-type: application/sdp\r\n\r\nX\r\n--z--\r\n", {}, {"X"}, {"multipart/mixed;boundary=z"},
         "multipart/mixed;boundary=z"},
        // Text after the last delimiter that is not closed is no part.
        {"multipart/mixed;boundary=z", "--z\r\nContent-Type: t/1\r\n\r\nP\r\n--z\r\nContent-Type: t/2\r\n\r\nQ",
         {}, {"P"}, {"t/1"}, "t/1"},
        // No delimiter at all: no body.
        {"multipart/mixed;boundary=z", "just text", {}, {}, {}, "multipart/mixed;boundary=z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::string message = "MESSAGE sip:a@b SIP/2.0\r\nContent-Type: " + c.content_type +
                              "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
        sip_message msg{from_std(message)};
        std::vector<std::string> sdp, texts, types;
        for (const auto& b : msg.sdp_bodies) sdp.push_back(to_std(b));
        for (const auto& b : msg.text_bodies) texts.push_back(to_std(b));
        for (const auto& t : msg.text_body_types) types.push_back(to_std(t));
        EXPECT_EQ(sdp, c.sdp);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(types, c.text_types);
        EXPECT_EQ(to_std(msg.content_type), c.final_type);
    }
}

// Every torture message parses without a crash or a hang (the sanitizer
// builds check the reads); the valid ones give the values the RFC lists.
TEST(sip_parser, rfc4475_torture_messages)
{
    const char* all[] = {
        "badaddress.dat", "badbranch.dat", "baddate.dat", "baddn.dat", "badinv01.dat", "badvers.dat", "bcast.dat",
        "bext01.dat", "bigcode.dat", "clerr.dat", "cparam01.dat", "cparam02.dat", "dblreq.dat", "esc01.dat",
        "esc02.dat", "escnull.dat", "escruri.dat", "insuf.dat", "intmeth.dat", "inv2543.dat", "invut.dat",
        "longreq.dat", "ltgtruri.dat", "lwsdisp.dat", "lwsruri.dat", "lwsstart.dat", "mcl01.dat", "mismatch01.dat",
        "mismatch02.dat", "multibody01.dat", "multi01.dat", "ncl.dat", "noreason.dat", "novelsc.dat", "quotbal.dat",
        "regaut01.dat", "regbadct.dat", "regescrt.dat", "scalar02.dat", "scalarlg.dat", "sdp01.dat", "semiuri.dat",
        "transports.dat", "trws.dat", "unkscm.dat", "unksm2.dat", "unreason.dat", "wsinv.dat", "zeromf.dat",
    };
    for (const char* name : all) {
        SCOPED_TRACE(name);
        std::string bytes = read_torture(name);
        ASSERT_FALSE(bytes.empty());
        sip_message msg{from_std(bytes)};
        // Read every lazily parsed value and write the message out.
        msg.from.print();
        msg.to.print();
        for (const auto& c : msg.contact) c.print();
        msg.request_uri.get_host();
        str out = msg.to_text(str("\xC0\x00\x02\x01", 4), sip_transport(sip_transport::udp));
        EXPECT_GT(out.length(), 0);
    }

    struct {
        const char* name;
        bool request;
        const char* method;
        int status;
        const char* call_id;
        unsigned cseq;
        const char* cseq_method;
        int via_count;
        const char* top_via;
        int sdp_count;
        int text_count;
    } valid[] = {
        {"wsinv.dat", true, "INVITE", 0, "wsinv.ndaksdj@192.0.2.1", 9, "INVITE", 3,
         "SIP  /   2.0 /UDP 192.0.2.2;branch=390skdjuw", 1, 0},
        {"intmeth.dat", true, "!interesting-Method0123456789_*+`.%indeed'~", 0,
         "intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{", 139122385, "!interesting-Method0123456789_*+`.%indeed'~", 1,
         "SIP/2.0/TCP host1.example.com;branch=z9hG4bK-.!%66*_+`'~", 0, 0},
        {"esc01.dat", true, "INVITE", 0, "esc01.239409asdfakjkn23onasd0-3234", 234234, "INVITE", 1,
         "SIP/2.0/UDP host5.example.net;branch=z9hG4bKkdjuw", 1, 0},
        {"escnull.dat", true, "REGISTER", 0, "escnull.39203ndfvkjdasfkq3w4otrq0adsfdfnavd", 14398234, "REGISTER", 1,
         "SIP/2.0/UDP host5.example.com;branch=z9hG4bKkdjuw", 0, 0},
        {"esc02.dat", true, "RE%47IST%45R", 0, "esc02.asdfnqwo34rq23i34jrjasdcnl23nrlknsdf", 29344, "RE%47IST%45R", 1,
         "SIP/2.0/TCP host.example.com;branch=z9hG4bK209%fzsnel234", 0, 0},
        {"lwsdisp.dat", true, "OPTIONS", 0, "lwsdisp.1234abcd@funky.example.com", 60, "OPTIONS", 1,
         "SIP/2.0/UDP funky.example.com;branch=z9hG4bKkdjuw", 0, 0},
        {"longreq.dat", true, "INVITE", 0,
         "longreq.onereallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreally"
         "reallyreallyreallyreallylongcallid",
         3882340, "INVITE", 34, "SIP/2.0/TCP sip33.example.com", 1, 0},
        {"dblreq.dat", true, "REGISTER", 0, "dblreq.0ha0isndaksdj99sdfafnl3lk233412", 8, "REGISTER", 1,
         "SIP/2.0/UDP 192.0.2.125;branch=z9hG4bKkdjuw23492", 0, 0},
        {"semiuri.dat", true, "OPTIONS", 0, "semiuri.0ha0isndaksdj", 8, "OPTIONS", 1,
         "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bKkdjuw", 0, 0},
        {"transports.dat", true, "OPTIONS", 0, "transports.kijh4akdnaqjkwendsasfdj", 60, "OPTIONS", 5,
         "SIP/2.0/UDP t1.example.com;branch=z9hG4bKkdjuw", 0, 0},
        {"multibody01.dat", true, "MESSAGE", 0, "3d9485ad0c49859b@Zmx1ZmZ5LW1hYy0xNi5sb2NhbA..", 1, "MESSAGE", 1,
         "SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-d87543-4dade06d0bdb11ee-1--d87543-;rport", 0, 2},
        {"unreason.dat", false, "SIP/2.0", 200, "unreason.1234ksdfak3j2erwedfsASdf", 35, "INVITE", 1,
         "SIP/2.0/UDP 192.0.2.198;branch=z9hG4bK1324923", 1, 0},
        {"noreason.dat", false, "SIP/2.0", 100, "noreason.asndj203insdf99223ndf", 35, "INVITE", 1,
         "SIP/2.0/UDP 192.0.2.105;branch=z9hG4bK2398ndaoe", 0, 0},
    };
    for (const auto& c : valid) {
        SCOPED_TRACE(c.name);
        sip_message msg{from_std(read_torture(c.name))};
        EXPECT_EQ(msg.is_request, c.request);
        EXPECT_EQ(to_std(msg.method), c.method);
        EXPECT_EQ(msg.status, c.status);
        EXPECT_EQ(to_std(msg.call_id), c.call_id);
        EXPECT_EQ(msg.cseq, c.cseq);
        EXPECT_EQ(to_std(msg.cseq_method), c.cseq_method);
        ASSERT_EQ(static_cast<int>(msg.via.size()), c.via_count);
        EXPECT_EQ(to_std(msg.via[0]), c.top_via);
        EXPECT_EQ(static_cast<int>(msg.sdp_bodies.size()), c.sdp_count);
        EXPECT_EQ(static_cast<int>(msg.text_bodies.size()), c.text_count);
    }

    // Details the RFC singles out.
    sip_message wsinv{from_std(read_torture("wsinv.dat"))};
    EXPECT_EQ(to_std(wsinv.from.get_display()), "J Rosenberg \\\"");
    EXPECT_EQ(to_std(wsinv.from.get_tag()), "98asjd8");
    EXPECT_EQ(to_std(wsinv.to.get_tag()), "1918181833n");
    EXPECT_EQ(wsinv.max_forwards, 68);
    sip_message mpart{from_std(read_torture("multibody01.dat"))};
    EXPECT_EQ(to_std(mpart.text_bodies[0]), "Hello");
    EXPECT_EQ(to_std(mpart.content_type), "application/octet-stream");
    sip_message unreason{from_std(read_torture("unreason.dat"))};
    EXPECT_EQ(to_std(unreason.reason), "= 2**3 * 5**2 но сто девяносто девять - простое");
}
