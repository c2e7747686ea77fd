// The SIP message value: the request and response constructors, storing
// headers into fields or the header list (and its order), reading headers
// back whole or split, the Via and name-addr list splitting, clear, and
// the transport names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sip_message.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

// Converts each str to a std::string so that gtest can compare whole lists with EXPECT_EQ and
// print them when a check fails.
std::vector<std::string> texts(const std::vector<str>& list)
{
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(to_std(s));
    return out;
}

// Compares name-addr lists by their printed form from to_str, so the checks depend on how an entry
// is written back out, not on how it was split.
std::vector<std::string> texts(const std::vector<name_addr>& list)
{
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(to_std(n.to_str()));
    return out;
}

// Gives each stored header as "name=value" in list order, so one vector comparison checks the
// names, the values and their order together.
std::vector<std::string> header_names(const sip_message& msg)
{
    std::vector<std::string> out;
    for (const auto& h : msg.headers) out.push_back(to_std(h.name) + "=" + to_std(h.value));
    return out;
}

// Fills every field the response constructor copies and several it must not copy, and also the
// transport context that clear keeps. The CSeq method is passed as str::null, so the constructor
// has to fall back to the request method.
sip_message sample_request()
{
    sip_message request(m_invite, name_addr(str("<sip:a@x>;tag=1")), name_addr(str("<sip:b@y>")),
                        str("cid-1"), str::null);
    request.cseq = 7;
    request.request_uri.set_text(str("sip:b@y"));
    request.via = {str("SIP/2.0/UDP h1;branch=z9hG4bK1"), str("SIP/2.0/UDP h2;branch=z9hG4bK2")};
    request.record_route.emplace_back(str("<sip:rr@p;lr>"));
    request.path.emplace_back(str("<sip:path@p;lr>"));
    request.route.emplace_back(str("<sip:route@p;lr>"));
    request.contact.emplace_back(str("<sip:a@10.0.0.1>"));
    request.add_header(str("Subject"), str("hello"));
    request.text_bodies.push_back(str("body"));
    request.content_type = str("text/plain");
    request.socket_key = str("udp-1");
    request.port_index = 12;
    request.transport = sip_transport(sip_transport::udp);
    request.timeout = 90;
    return request;
}

}  // namespace

TEST(sip_message, constructors)
{
    sip_message request = sample_request();
    EXPECT_TRUE(request.is_request);
    EXPECT_EQ(to_std(request.cseq_method), "INVITE");   // empty CSeq method: the method
    EXPECT_EQ(request.max_forwards, 70);
    // Passing m_invite as the CSeq method makes a CANCEL carry INVITE in its CSeq, not its own
    // method.
    sip_message with_method(m_cancel, name_addr(), name_addr(), str("c"), m_invite);
    EXPECT_EQ(to_std(with_method.cseq_method), "INVITE");

    // Built from a request, a response takes over Via, Record-Route, Path, Call-ID, From, To, CSeq
    // and the socket key and port index. It uses "SIP/2.0" as its method and sets max_forwards to
    // 0, not the 70 that a request gets.
    sip_message response(180, str("Ringing"), request);
    EXPECT_FALSE(response.is_request);
    EXPECT_EQ(to_std(response.method), "SIP/2.0");
    EXPECT_EQ(response.status, 180);
    EXPECT_EQ(to_std(response.reason), "Ringing");
    EXPECT_EQ(response.max_forwards, 0);
    EXPECT_EQ(texts(response.via), texts(request.via));
    EXPECT_EQ(texts(response.record_route), texts(request.record_route));
    EXPECT_EQ(texts(response.path), texts(request.path));
    EXPECT_EQ(to_std(response.call_id), "cid-1");
    EXPECT_EQ(to_std(response.from.to_str()), "<sip:a@x>;tag=1");
    EXPECT_EQ(to_std(response.to.to_str()), "<sip:b@y>");
    EXPECT_EQ(response.cseq, 7u);
    EXPECT_EQ(to_std(response.cseq_method), "INVITE");
    EXPECT_EQ(to_std(response.socket_key), "udp-1");
    EXPECT_EQ(response.port_index, 12);
    // Nothing else comes along.
    EXPECT_TRUE(response.route.empty());
    EXPECT_TRUE(response.contact.empty());
    EXPECT_TRUE(response.headers.empty());
    EXPECT_TRUE(response.text_bodies.empty());
    EXPECT_TRUE(response.content_type.is_empty());
    EXPECT_EQ(response.transport.type, 0);
    EXPECT_EQ(response.timeout, 0);
    EXPECT_TRUE(response.request_uri.is_empty());
}

TEST(sip_message, set_header_fields)
{
    // Each case names the field expected to receive the value. From and To are checked as
    // user@host/tag, CSeq as number/method, and list fields as items joined by '|'.
    struct {
        const char* name;
        const char* value;
        const char* field;    // which field must show the value
        std::string expected;
    } cases[] = {
        {"From", "<sip:a@b>;tag=1", "from", "a@b/1"},
        {"f", "<sip:c@d>", "from", "c@d/"},
        {"TO", "sip:e@f;tag=2", "to", "e@f/2"},
        {"t", "<sip:g@h>", "to", "g@h/"},
        {"Call-ID", "abc@host", "call_id", "abc@host"},
        {"i", "def", "call_id", "def"},
        {"cseq", "42 INVITE", "cseq", "42/INVITE"},
        {"CSeq", "OPTIONS", "cseq", "0/"},                 // one word without digits
        {"Content-Type", "application/sdp", "content_type", "application/sdp"},
        {"c", "text/plain", "content_type", "text/plain"},
        {"Expires", "3600", "expires", "3600"},
        {"Max-Forwards", "12", "max_forwards", "12"},
        {"Via", "SIP/2.0/UDP a, SIP/2.0/TCP b", "via", "SIP/2.0/UDP a|SIP/2.0/TCP b"},
        {"v", "SIP/2.0/UDP a,,SIP/2.0/UDP c", "via", "SIP/2.0/UDP a"},   // an empty item ends the list
        {"v", "SIP/2.0/UDP a;x=\"1,2\",SIP/2.0/UDP b", "via", "SIP/2.0/UDP a;x=\"1,2\"|SIP/2.0/UDP b"},
        {"Contact", "\"Doe, J\" <sip:j@d>, <sip:k@d;a=1,2>", "contact", "\"Doe, J\" <sip:j@d>|<sip:k@d;a=1,2>"},
        {"m", "<sip:a@b>, <sip:c@d", "contact", "<sip:a@b>"},            // an unclosed '<' is lost
        {"m", "\"a\\\"b, c\" <sip:a@b>", "contact", "\"a\\\"b, c\" <sip:a@b>"},
        {"Route", "<sip:p1;lr>,<sip:p2;lr>", "route", "<sip:p1;lr>|<sip:p2;lr>"},
        {"Record-Route", "<sip:p3;lr>", "record_route", "<sip:p3;lr>"},
        {"Path", "<sip:p4;lr>", "path", "<sip:p4;lr>"},
        {"Content-Length", "99", "headers", ""},             // ignored
        {"l", "99", "headers", ""},
        {"", "value", "headers", ""},                        // an empty name is ignored
        {"X-Other", "v", "headers", "X-Other=v"},
    };
    // Each case starts from a fresh message, so nothing left over from an earlier case can make a
    // later one pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.value);
        sip_message msg;
        msg.set_header(str(c.name), str(c.value));
        std::string field = c.field;
        std::string got;
        // An empty list joins to "", which is how the ignored-header cases show that nothing was
        // stored.
        auto join = [](const std::vector<std::string>& list) {
            std::string out;
            for (const auto& s : list) out += (out.empty() ? "" : "|") + s;
            return out;
        };
        if (field == "from" || field == "to") {
            const name_addr& n = field == "from" ? msg.from : msg.to;
            got = to_std(n.get_uri().get_user()) + "@" + to_std(n.get_uri().get_host()) + "/" + to_std(n.get_tag());
        } else if (field == "call_id") {
            got = to_std(msg.call_id);
        } else if (field == "cseq") {
            got = std::to_string(msg.cseq) + "/" + to_std(msg.cseq_method);
        } else if (field == "content_type") {
            got = to_std(msg.content_type);
        } else if (field == "expires") {
            got = to_std(msg.expires);
        } else if (field == "max_forwards") {
            got = std::to_string(msg.max_forwards);
        } else if (field == "via") {
            got = join(texts(msg.via));
        } else if (field == "contact") {
            got = join(texts(msg.contact));
        } else if (field == "route") {
            got = join(texts(msg.route));
        } else if (field == "record_route") {
            got = join(texts(msg.record_route));
        } else if (field == "path") {
            got = join(texts(msg.path));
        } else {
            got = join(header_names(msg));
        }
        EXPECT_EQ(got, c.expected);
        // A header that lands in a field must not also be copied into the generic header list.
        if (field != "headers") {
            EXPECT_TRUE(msg.headers.empty());
        }
    }
}

TEST(sip_message, header_list)
{
    sip_message msg;
    // set_header puts other headers in front, add_header at the end.
    msg.set_header(str("A"), str("1"));
    msg.set_header(str("B"), str("2"));
    // B comes first because set_header puts each new generic header at the front of the list.
    EXPECT_EQ(header_names(msg), (std::vector<std::string>{"B=2", "A=1"}));
    msg.add_header(str("C"), str("3"));
    // "a" is stored as a separate entry even though it differs from "A" only in case, because
    // add_header appends without merging.
    msg.add_header(str("a"), str("4"));
    EXPECT_EQ(header_names(msg), (std::vector<std::string>{"B=2", "A=1", "C=3", "a=4"}));
    // A repeated single-valued header: the last wins.
    msg.set_header(str("To"), str("<sip:first@x>"));
    msg.set_header(str("To"), str("<sip:second@x>"));
    EXPECT_EQ(to_std(msg.to.get_uri().get_user()), "second");

    // A=1 wins over a=4 because it comes earlier in stored order.
    EXPECT_EQ(to_std(msg.header(str("a"), str::null)), "1");   // first in stored order, any case
    // The second argument is another name to match. "c" finds the header stored as "C", which
    // shows that this name is also compared without regard to case.
    EXPECT_EQ(to_std(msg.header(str("X"), str("c"))), "3");    // by the compact name
    EXPECT_EQ(to_std(msg.header(str("To"))), "");              // fields are not searched

    // After the call only one entry, A=5, is left in A's place. C=3 and a=4, which match one of
    // the two names, are gone.
    msg.replace_header(str("A"), str("C"), str("5"));
    EXPECT_EQ(header_names(msg), (std::vector<std::string>{"B=2", "A=5"}));
    // Removing "b" deletes "B", so removal ignores case too.
    msg.remove_header(str("b"), str::null);
    EXPECT_EQ(header_names(msg), (std::vector<std::string>{"A=5"}));
}

TEST(sip_message, header_values)
{
    // Each case adds one or more Allow headers and lists what header_values returns, with split on
    // or off.
    struct {
        std::vector<const char*> values;
        bool split;
        std::vector<std::string> expected;
    } cases[] = {
        {{"a, b,,c"}, true, {"a", " b", "c"}},   // a run of commas is one gap, blanks kept
        {{",,a"}, true, {"a"}},                 // leading commas skipped
        {{"a, b", "c"}, false, {"a, b", "c"}},
        {{"a,b", "c,d"}, true, {"a", "b", "c", "d"}},
        {{""}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values[0]);
        sip_message msg;
        // The extra Other header also contains commas, so a result that wrongly read it would show
        // up as extra items.
        for (const char* v : c.values) msg.add_header(str("Allow"), str(v));
        msg.add_header(str("Other"), str("x,y"));
        // The name is looked up as "allow" against headers stored as "Allow". With split set, each
        // value is cut at ','; with split off, each header value comes back whole.
        std::vector<std::string> got = texts(msg.header_values(str("allow"), str::null, c.split, ','));
        EXPECT_EQ(got, c.expected);
    }
}

// Besides the message content, the sample request carries transport context, auth credentials and
// a timeout, and the test shows which of these survive clear.
TEST(sip_message, clear_keeps_transport_context)
{
    sip_message msg = sample_request();
    msg.auth_user = str("u");
    msg.auth_pass = str("p");
    // After clear the method, Call-ID, Via, headers, bodies, From and CSeq are empty. The socket
    // key, transport, port index, auth user and password, timeout and is_request keep their
    // values.
    msg.clear();
    EXPECT_TRUE(msg.method.is_empty());
    EXPECT_TRUE(msg.call_id.is_empty());
    EXPECT_TRUE(msg.via.empty());
    EXPECT_TRUE(msg.headers.empty());
    EXPECT_TRUE(msg.text_bodies.empty());
    EXPECT_TRUE(msg.from.is_empty());
    EXPECT_EQ(msg.cseq, 0u);
    EXPECT_EQ(to_std(msg.socket_key), "udp-1");
    EXPECT_EQ(msg.transport.type, sip_transport::udp);
    EXPECT_EQ(msg.port_index, 12);
    EXPECT_EQ(to_std(msg.auth_user), "u");
    EXPECT_EQ(to_std(msg.auth_pass), "p");
    EXPECT_EQ(msg.timeout, 90);
    EXPECT_TRUE(msg.is_request);
}

TEST(sip_message, transport_names)
{
    // Transport names match in any case. An unknown name such as "sctp", or an empty one, gives
    // type 0, the same value a response gets when built with no transport.
    struct {
        const char* name;
        int code;
    } cases[] = {{"udp", 1}, {"TCP", 2}, {"Tls", 3}, {"sctp", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_transport(str(c.name)).type, c.code);
    }
    // These constants hold upper-case text, which is what the message text is built from.
    EXPECT_EQ(to_std(c_UDP), "UDP");
    EXPECT_EQ(to_std(m_subscribe), "SUBSCRIBE");
    EXPECT_EQ(to_std(sip_version), "SIP/2.0");
}
