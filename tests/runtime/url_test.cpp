// URIs: parsing, printing back unchanged and after a change, the lazy
// conversion between text and parts, comparison (with the equivalent and
// differing pairs of the SIP URI comparison rules), and URIs taken from the
// RFC 4475 torture messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "url.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::from_std;
using kovo_test::read_bytes;
using kovo_test::to_std;

namespace {

// The canonical text of the parts: a setter that changes nothing forces
// the text to be rebuilt.
std::string reprint(const url& u)
{
    url copy = u;
    copy.set_scheme(copy.get_scheme());
    return to_std(copy.to_text());
}

}  // namespace

TEST(url, parse_parts)
{
    struct {
        const char* text;
        const char* scheme;
        std::string user;
        const char* password;
        const char* host;    // as get_host gives it: lower case
        const char* port;
        std::vector<std::pair<std::string, std::string>> params;
        const char* reprinted;   // rebuilt from the parts
    } cases[] = {
        {"sip:alice@host;transport=tcp", "sip", "alice", "", "host", "", {{"transport", "tcp"}},
         "sip:alice@host;transport=tcp"},
        {"Sip:Alice@HOST", "Sip", "Alice", "", "host", "", {}, "Sip:Alice@HOST"},
        {"sip:[2001:db8::1]:5080;lr", "sip", "", "", "[2001:db8::1]", "5080", {{"lr", ""}},
         "sip:[2001:db8::1]:5080;lr"},
        {"host:5060", "", "", "", "host", "5060", {}, "host:5060"},
        {"sip:host", "sip", "", "", "host", "", {}, "sip:host"},
        // The scheme is taken only when the text after ':' is not a number.
        {"tel:987", "", "", "", "tel", "987", {}, "tel:987"},
        {"sip:5060;lr", "", "", "", "sip", "5060", {{"lr", ""}}, "sip:5060;lr"},
        {"tel:+49-89-1234", "tel", "", "", "+49-89-1234", "", {}, "tel:+49-89-1234"},
        {"sip:", "sip", "", "", "", "", {}, "sip:"},
        {"sip:alice:secret@h", "sip", "alice", "secret", "h", "", {}, "sip:alice:secret@h"},
        {"sip:alice:@h", "sip", "alice", "", "h", "", {}, "sip:alice@h"},
        // An escaped colon does not split user from password.
        {"sip:a%3Ab@h", "sip", "a:b", "", "h", "", {}, "sip:a%3Ab@h"},
        {"sip:a%3ab:p%40w@h", "sip", "a:b", "p@w", "h", "", {}, "sip:a%3Ab:p%40w@h"},
        {"sip:a%3@h", "sip", "a%3", "", "h", "", {}, "sip:a%253@h"},
        // A '%' steps over the next two bytes, a ':' among them included.
        {"sip:a%:b@h", "sip", "a\x0b", "", "h", "", {}, "sip:a%0B@h"},
        // Letters and ':' at the start of the user-info are a scheme.
        {"user:pass@host", "user", "pass", "", "host", "", {}, "user:pass@host"},
        {"alice@host", "", "alice", "", "host", "", {}, "alice@host"},
        {"@host", "", "", "", "host", "", {}, "host"},
        {"sip:a@h;;x=1", "sip", "a", "", "h", "", {{"x", "1"}}, "sip:a@h;x=1"},
        {"sip:a@h;=v;x", "sip", "a", "", "h", "", {{"x", ""}}, "sip:a@h;x"},
        {"sip:a@h;n=v=w;m?", "sip", "a", "", "h", "", {{"n", "v=w"}, {"m", ""}}, "sip:a@h;n=v%3Dw;m"},
        {"sip:a@h;%6C%72;n%61me=v%61lue%25%34%31", "sip", "a", "", "h", "", {{"lr", ""}, {"name", "value%41"}},
         "sip:a@h;lr;name=value%2541"},
        {"sip:a@h;p=%41%zz", "sip", "a", "", "h", "", {{"p", std::string("A\0", 2)}}, "sip:a@h;p=A%00"},
        {"sip:a@h?x&y=1", "sip", "a", "", "h", "", {}, "sip:a@h?x&y=1"},
        {"sip:a@h?&=1&x=a=b&", "sip", "a", "", "h", "", {}, "sip:a@h?x=a%3Db"},
        {"sips:b@b.example.com:5061;transport=tls?subject=hi%20there&priority=urgent", "sips", "b", "",
         "b.example.com", "5061", {{"transport", "tls"}},
         "sips:b@b.example.com:5061;transport=tls?subject=hi%20there&priority=urgent"},
        // The placeholder is not a port: the rest is ignored.
        {"sip:h:{x-pre-port};lr", "sip", "", "", "h", "", {}, "sip:h"},
        {"sip:a@h:5060junk;x=1", "sip", "a", "", "h", "5060", {}, "sip:a@h:5060"},
        {"sip:a@[::1;x]:7", "sip", "a", "", "[::1;x]", "7", {}, "sip:a@[::1;x]:7"},
        {"sip:a@b@c", "sip", "a", "", "b@c", "", {}, "sip:a@b@c"},
        {" \t sip:a@h \r\n", "sip", "a", "", "h", "", {}, "sip:a@h"},
        {"", "", "", "", "", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        url u{str(c.text)};
        EXPECT_EQ(to_std(u.get_scheme()), c.scheme);
        EXPECT_EQ(to_std(u.get_user()), c.user);
        EXPECT_EQ(to_std(u.get_password()), c.password);
        EXPECT_EQ(to_std(u.get_host()), c.host);
        EXPECT_EQ(to_std(u.get_port()), c.port);
        ASSERT_EQ(u.param_count(), static_cast<int>(c.params.size()));
        for (const auto& [name, value] : c.params) {
            EXPECT_TRUE(u.has_param(from_std(name))) << name;
            EXPECT_EQ(to_std(u.get_param(from_std(name))), value) << name;
        }
        // Unchanged, the url prints exactly as written, less surrounding blanks.
        EXPECT_EQ(to_std(u.to_text()), to_std(str(c.text).trim(str::lws)));
        EXPECT_EQ(reprint(u), c.reprinted);
        // The rebuilt text reads back as the same URI and prints the same.
        url again{str(c.reprinted)};
        EXPECT_TRUE(again.equals(u));
        EXPECT_EQ(reprint(again), c.reprinted);
    }
}

TEST(url, param_and_header_values)
{
    url u{str("sip:a@h;Transport=TCP;lr;x=1;x=2;v=%40?Subject=next%20meeting&to=sip%3Ab%40c&flag")};
    struct { const char* name; bool has; const char* param; const char* header; } cases[] = {
        {"transport", true, "TCP", ""},    // names ignore case, values keep it
        {"lr", true, "", ""},
        {"x", true, "1", ""},              // the first of a name
        {"v", true, "@", ""},
        {"subject", false, "", "next meeting"},
        {"TO", false, "", "sip:b@c"},
        {"flag", false, "", ""},
        {"none", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(u.has_param(str(c.name)), c.has);
        EXPECT_EQ(to_std(u.get_param(str(c.name))), c.param);
        EXPECT_EQ(to_std(u.get_header(str(c.name))), c.header);
    }
    EXPECT_EQ(u.param_count(), 5);
}

TEST(url, setters_reprint)
{
    const char* base = "sip:alice@host;transport=tcp";
    struct {
        const char* text;
        std::function<void(url&)> change;
        const char* printed;
    } cases[] = {
        {base, [](url& u) { u.set_param(str("lr"), str()); }, "sip:alice@host;transport=tcp;lr"},
        {base, [](url& u) { u.set_param(str("TRANSPORT"), str("udp")); }, "sip:alice@host;transport=udp"},
        {base, [](url& u) { u.set_user(str("a b")); }, "sip:a%20b@host;transport=tcp"},
        {base, [](url& u) { u.set_user(str("a:b@c;d")); }, "sip:a%3Ab%40c;d@host;transport=tcp"},
        {base, [](url& u) { u.set_param(str("x"), str("a@b;c")); }, "sip:alice@host;transport=tcp;x=a%40b%3Bc"},
        {base, [](url& u) { u.set_header(str("Subject"), str("next meeting")); },
         "sip:alice@host;transport=tcp?Subject=next%20meeting"},
        {base, [](url& u) { u.set_host(str("[2001:db8::2]")).set_port(str("5070")); },
         "sip:alice@[2001:db8::2]:5070;transport=tcp"},
        {base, [](url& u) { u.set_scheme(str("sips")); }, "sips:alice@host;transport=tcp"},
        {base, [](url& u) { u.set_scheme(str()); }, "alice@host;transport=tcp"},
        // Placeholders of the transport pass unescaped.
        {base,
         [](url& u) {
             u.set_user(str()).set_host(str("{x-pre-adr}")).set_port(str("{x-pre-port}"));
             u.set_param(str("transport"), str("{x-pre-trans}"));
         },
         "sip:{x-pre-adr}:{x-pre-port};transport={x-pre-trans}"},
        {"sip:a@h?x=1&y=2", [](url& u) { u.clear_headers(); }, "sip:a@h"},
        {"sip:a@h?x=1", [](url& u) { u.set_header(str("X"), str("a&b=c")); }, "sip:a@h?x=a%26b%3Dc"},
        // Without a user the password is not written; without a host
        // neither parameters nor headers are.
        {"sip:a:pw@h", [](url& u) { u.set_user(str()); }, "sip:h"},
        {"sip:a@h;x=1?y=2", [](url& u) { u.set_host(str()); }, "sip:a@"},
        {"", [](url& u) { u.set_scheme(str("sip")).set_host(str("h")); }, "sip:h"},
        {"sip:h", [](url& u) { u.set_user(from_std(std::string("n\0\x7f", 3))); }, "sip:n%00%7F@h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        url u{str(c.text)};
        c.change(u);
        EXPECT_TRUE(u.is_print_pending());
        EXPECT_EQ(to_std(u.to_text()), c.printed);
        EXPECT_FALSE(u.is_print_pending());
    }
}

TEST(url, constructors_print)
{
    struct { url u; const char* printed; } cases[] = {
        {url(), ""},
        {url(str("sip"), str("bob"), str("example.com"), str("5060")), "sip:bob@example.com:5060"},
        {url(str(), str(), str("h"), str()), "h"},
        {url(str("sip"), str("a b"), str(), str("5060")), "sip:a%20b@"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(to_std(c.u.to_text()), c.printed);
        EXPECT_EQ(c.u.is_empty(), *c.printed == 0);
    }
}

// The text is split only when a part is read and rebuilt only after a
// change; copies carry the text, the flags and the parts.
TEST(url, lazy_conversion_and_copies)
{
    url fresh;
    EXPECT_FALSE(fresh.is_parse_pending());
    EXPECT_TRUE(fresh.is_print_pending());
    EXPECT_TRUE(fresh.is_empty());
    EXPECT_FALSE(fresh.is_print_pending());

    url u{str("  SIP:Bob@Example.COM;x=1  ")};
    EXPECT_TRUE(u.is_parse_pending());
    EXPECT_EQ(to_std(u.to_text()), "  SIP:Bob@Example.COM;x=1  ");   // printing does not parse
    EXPECT_TRUE(u.is_parse_pending());
    EXPECT_FALSE(u.is_empty());

    url copy = u;                                                   // copied unparsed
    EXPECT_EQ(to_std(copy.get_host()), "example.com");
    EXPECT_FALSE(copy.is_parse_pending());
    EXPECT_TRUE(u.is_parse_pending());
    EXPECT_EQ(to_std(copy.to_text()), "SIP:Bob@Example.COM;x=1");     // trimmed once parsed

    copy.set_param(str("x"), str("2"));
    url assigned;
    assigned = copy;                                                // carries the pending print
    EXPECT_TRUE(assigned.is_print_pending());
    EXPECT_EQ(to_std(assigned.to_text()), "SIP:Bob@Example.COM;x=2");
    EXPECT_EQ(to_std(u.get_param(str("x"))), "1");

    // New text replaces the old parts at the next read.
    assigned.set_text(str("sips:carol@c"));
    EXPECT_TRUE(assigned.is_parse_pending());
    EXPECT_FALSE(assigned.is_print_pending());
    EXPECT_EQ(to_std(assigned.get_user()), "carol");
    EXPECT_EQ(assigned.param_count(), 0);

    assigned.clear();
    EXPECT_FALSE(assigned.is_parse_pending());
    EXPECT_FALSE(assigned.is_print_pending());
    EXPECT_TRUE(assigned.is_empty());
    EXPECT_EQ(to_std(assigned.get_scheme()), "");
}

// The equivalent and differing URI pairs of the SIP comparison rules, and
// where this comparison deviates from them: the scheme and parameter
// values compare byte for byte, a parameter other than user, ttl, method
// and maddr on one side only is ignored (transport too), and an absent
// header reads as empty.
TEST(url, equals)
{
    struct { const char* a; const char* b; bool equal; } cases[] = {
        // Equivalent in the SIP rules.
        {"sip:%61lice@atlanta.com;transport=TCP", "sip:alice@AtLanTa.CoM;Transport=TCP", true},
        {"sip:carol@chicago.com", "sip:carol@chicago.com;newparam=5", true},
        {"sip:carol@chicago.com", "sip:carol@chicago.com;security=on", true},
        {"sip:carol@chicago.com;newparam=5", "sip:carol@chicago.com;security=on", true},
        {"sip:biloxi.com;transport=tcp;method=REGISTER?to=sip:bob%40biloxi.com",
         "sip:biloxi.com;method=REGISTER;transport=tcp?to=sip:bob%40biloxi.com", true},
        {"sip:alice@atlanta.com?subject=project%20x&priority=urgent",
         "sip:alice@atlanta.com?priority=urgent&subject=project%20x", true},
        // Deviation: parameter values compare byte for byte ("TCP" and "tcp").
        {"sip:%61lice@atlanta.com;transport=TCP", "sip:alice@AtLanTa.CoM;Transport=tcp", false},
        // Differ in the SIP rules.
        {"SIP:ALICE@AtLanTa.CoM;Transport=udp", "sip:alice@AtLanTa.CoM;Transport=UDP", false},
        {"sip:bob@biloxi.com", "sip:bob@biloxi.com:5060", false},
        {"sip:bob@biloxi.com", "sip:bob@biloxi.com:6000;transport=tcp", false},
        {"sip:carol@chicago.com", "sip:carol@chicago.com?Subject=next%20meeting", false},
        {"sip:bob@phone21.boxesbybob.com", "sip:bob@192.0.2.4", false},
        {"sip:carol@chicago.com;security=on", "sip:carol@chicago.com;security=off", false},
        // Deviation: a transport on one side only is ignored.
        {"sip:bob@biloxi.com", "sip:bob@biloxi.com;transport=udp", true},
        // Deviation: the scheme's case matters (the user's case too, as in the rules).
        {"SIP:a@h", "sip:a@h", false},
        {"sip:Alice@h", "sip:alice@h", false},
        {"sip:a@HostA", "sip:a@hosta", true},
        {"sip:a@h:5060", "sip:a@h", false},
        {"sip:a@h;transport=udp", "sip:a@h", true},
        {"sip:a@h;lr", "sip:a@h", true},
        {"sip:a@h;maddr=10.0.0.1", "sip:a@h", false},
        {"sip:a@h;USER=phone", "sip:a@h", false},
        {"sip:a@h;ttl=1", "sip:a@h", false},
        {"sip:a@h;method=INVITE", "sip:a@h", false},
        {"sip:a@h;MADDR=x", "sip:a@h;maddr=x", true},
        {"sip:a:pw@h", "sip:a@h", false},
        {"sip:a:pw@h", "sip:a:PW@h", false},
        {"sip:a@[2001:DB8::1]", "sip:a@[2001:db8::1]", true},
        {"sip:a@h?x=", "sip:a@h?y=", true},               // deviation: absent reads as empty
        {"sip:a@h?x=1", "sip:a@h?X=1", true},
        {"sip:a@h?x=1", "sip:a@h?x=2", false},
        {"sip:a@h?x=1&y=", "sip:a@h?x=1&z=2", false},
        // Only the first parameter or header of a name counts.
        {"sip:a@h;x=1;x=2", "sip:a@h;x=1", true},
        {"sip:a@h;x=1;x=2", "sip:a@h;x=2", false},
        {"sip:a@h?x=1&x=2", "sip:a@h?x=1&y=", true},
        // Escapes are compared decoded.
        {"sip:null-%00-null@example.com", "sip:null-%00-null@example.com", true},
        {"sip:%00@h", "sip:%00%00@h", false},
        {"sip:a@h;p=%41", "sip:a@h;p=A", true},
        {"tel:987", "tel:987", true},
        {"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        url a{str(c.a)};
        url b{str(c.b)};
        EXPECT_EQ(a.equals(b), c.equal);
        EXPECT_EQ(b.equals(a), c.equal);   // whichever is asked
        EXPECT_TRUE(a.equals(url(a)));
        EXPECT_TRUE(b.equals(b));
    }
}

// URIs of the RFC 4475 torture messages: escaped users, parameters and
// headers, a zero byte in a user, and schemes the exchange does not know.
TEST(url, torture_message_uris)
{
    struct {
        const char* file;
        const char* header;      // nullptr: the Request-URI
        int index;               // which line of that header
        std::string user;
        const char* host;
        const char* reprinted;
    } cases[] = {
        {"esc01.dat", nullptr, 0, "sips:user@example.com", "example.net", "sip:sips%3Auser%40example.com@example.net"},
        {"esc01.dat", "To", 0, "user", "example.com", "sip:user@example.com"},
        {"esc01.dat", "From", 0, "I have spaces", "example.net", "sip:I%20have%20spaces@example.net"},
        {"esc01.dat", "Contact", 0, "caller", "host5.example.net", "sip:caller@host5.example.net;lr;name=value%2541"},
        {"escnull.dat", "To", 0, std::string("null-\0-null", 11), "example.com", "sip:null-%00-null@example.com"},
        {"escnull.dat", "Contact", 1, std::string(2, '\0'), "host5.example.com", "sip:%00%00@host5.example.com"},
        {"semiuri.dat", nullptr, 0, "user;par=u@example.net", "example.com", "sip:user;par=u%40example.net@example.com"},
        {"escruri.dat", nullptr, 0, "user", "example.com", "sip:user@example.com?Route=%3Csip:example.com%3E"},
        {"unkscm.dat", nullptr, 0, "", "totallyopaquecontent", "nobodyKnowsThisScheme:totallyopaquecontent"},
        {"novelsc.dat", nullptr, 0, "", "soap.beep", "soap.beep"},
    };
    const std::string dir = PBX_RFC4475_DIR;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.header ? c.header : "Request-URI"));
        std::string message = read_bytes(dir + "/" + c.file);
        ASSERT_FALSE(message.empty());
        str uri_text;
        if (!c.header) {
            uri_text = from_std(message).line(0).word(1, ' ');
        } else {
            // The index-th line of the header, the URI inside '<' '>' if any.
            size_t at = 0;
            std::string prefix = std::string("\r\n") + c.header + ":";
            for (int i = 0; i <= c.index; i++) at = message.find(prefix, at + 1);
            ASSERT_NE(at, std::string::npos);
            str value = header_value(from_std(message.substr(at + 2)), str(c.header), ':', str::lws);
            std::string v = to_std(value);
            size_t open = v.find('<');
            if (open != std::string::npos) v = v.substr(open + 1, v.find('>') - open - 1);
            else v = v.substr(0, v.find(';'));
            uri_text = from_std(v);
        }
        url u{uri_text};
        EXPECT_EQ(to_std(u.get_user()), c.user);
        EXPECT_EQ(to_std(u.get_host()), c.host);
        EXPECT_EQ(to_std(u.to_text()), to_std(uri_text));
        EXPECT_EQ(reprint(u), c.reprinted);
    }
}

// An escaped header of a Request-URI decodes to its value.
TEST(url, torture_escruri_header)
{
    std::string message = read_bytes(std::string(PBX_RFC4475_DIR) + "/escruri.dat");
    url u{from_std(message).line(0).word(1, ' ')};
    EXPECT_EQ(to_std(u.get_header(str("route"))), "<sip:example.com>");
    EXPECT_EQ(u.param_count(), 0);
}
