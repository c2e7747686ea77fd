// xml_element and its helpers: item splitting (whole buffers and streams),
// start-tag parsing with the lenient close tags, attribute reading, entity
// decoding and escaping, the builder's output, round trips through builder
// and reader, and xmllint's verdict on everything the builder writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "xml.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

// Passes the view's pointer and byte count to str; the size is narrowed to int, which the short
// inputs here keep well in range.
str make(std::string_view v) { return str(v.data(), static_cast<int>(v.size())); }

// The value as a slice in the middle of its block, with '<' and a close tag
// on both sides: a parser that looks past either end of its input finds
// them and gives itself away.
str offset_slice(std::string_view v)
{
    // The two leading bytes put the value at offset 2, so mid(2, size) cuts exactly the value back
    // out: for "ab" the block is "<<ab</z>>" and mid(2, 2) yields "ab".
    str whole = make("<<" + std::string(v) + "</z>>");
    return whole.mid(2, static_cast<int>(v.size()));
}

// gtest compares and prints std::string vectors directly, so the str items are converted before
// EXPECT_EQ.
std::vector<std::string> texts(const std::vector<str>& list)
{
    std::vector<std::string> out;
    for (const str& s : list) out.push_back(to_std(s));
    return out;
}

// Runs xmllint --noout on the document: 1 accepted, 0 rejected, -1 when
// xmllint is not installed or the check could not run.
int xmllint_verdict(const std::string& document)
{
    // A nonzero status from command -v means xmllint is not on the PATH; that is reported as -1 so
    // the caller can skip instead of fail.
    if (system("command -v xmllint >/dev/null 2>&1") != 0) return -1;
    // mkstemp replaces the trailing six X's in place with a unique suffix, so the array must be
    // writable and must end in exactly six X's.
    char path[] = "/tmp/kovo_xml_test_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return -1;
    // A short write counts as failure, so xmllint only ever checks the whole document.
    bool written = write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size());
    close(fd);
    // Errors from xmllint are discarded; only its exit status is used. system itself returns -1
    // when no shell could run, and that case is kept apart from a rejection.
    int status = written ? system(("xmllint --noout " + std::string(path) + " 2>/dev/null").c_str()) : -1;
    // The file is removed on every path once mkstemp has succeeded, whether or not the write or
    // the check worked.
    unlink(path);
    if (status == -1) return -1;
    // Any nonzero status counts as rejection, not only xmllint's own parse-error codes.
    return status == 0 ? 1 : 0;
}

}  // namespace

TEST(xml_parse, start_tag_name_attributes_and_content)
{
    // The same document is parsed twice: with skip_prolog the root element is found, without it
    // the parser stops at the '<?xml' item and yields no name.
    const char* prolog_doc = "<?xml version=\"1.0\"?>\r\n<root x=\"1\"><c>v</c></root>";
    struct {
        const char* input;
        bool skip_prolog;
        const char* name;
        std::vector<std::string> attributes;
        const char* content;
    } cases[] = {
        {"<a/>", false, "a", {}, ""},
        {"<a>text</b>", false, "a", {}, "text"},           // close tags are not compared
        {"<Arg1>5</Arg>", false, "Arg1", {}, "5"},         // the control channel's timer argument
        {"<a>1 < 2</a>", false, "a", {}, "1 < 2"},         // content ends at the last '<'
        {"<a><b>x</b><c/></a>", false, "a", {}, "<b>x</b><c/>"},
        {"<a>text", false, "a", {}, ""},                   // unclosed element
        {"<a>", false, "a", {}, ""},
        {"<a/", false, "a", {}, ""},                       // '/' as the last byte
        {"<", false, "", {}, ""},
        {"", false, "", {}, ""},
        {" \r\n\t<a>x</a>\r\n ", false, "a", {}, "x"},
        {"< a >x</a>", false, "a", {}, "x"},
        {"hello <b/>", false, "", {}, ""},                 // text in front: no element
        {"<!-- c --><a/>", false, "", {}, ""},
        {"<env:Envelope xmlns:env=\"u\">b</env:Envelope>", false, "env:Envelope", {"xmlns:env=\"u\""}, "b"},
        {"<a.b/>", false, "a", {".b"}, ""},
        {"<a x=\"1 2\"\ty='3'\r\nz=4>c</a>", false, "a", {"x=\"1 2\"", "y='3'", "z=4"}, "c"},
        {"<a x = \"1\"/>", false, "a", {"x", "=", "\"1\""}, ""},
        {"<a x='1 2'/>", false, "a", {"x='1", "2'"}, ""},  // apostrophes do not protect blanks
        {"<a x=\"/>\">c</a>", false, "a", {"x=\"/>\""}, "c"},
        {"<a x=\"1>c</a>", false, "a", {"x=\"1>c</a>"}, ""},  // start tag never ends
        {prolog_doc, true, "root", {"x=\"1\""}, "<c>v</c>"},
        {prolog_doc, false, "", {}, ""},
        {"<?xml version=\"1.0\"?> text <r>1</r>", true, "", {}, ""},  // the text joins r's item
        {"<?xml version=\"1.0\"?><!-- a -->\r\n<!-- b -->\r\n<r>1</r><s/>", true, "r", {}, "1"},
        {"<?xml version=\"1.0\"?>", true, "", {}, ""},
        {"<a/><b/>", true, "a", {}, ""},
    };
    // Every case also checks attributes and content when the name is empty, so a failed parse must
    // leave all three empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Parsing the offset slice means a read past either end meets the surrounding '<<' or
        // '</z>>' and changes the result.
        str input = offset_slice(c.input);
        xml_element e(input, c.skip_prolog);
        EXPECT_EQ(to_std(e.name()), c.name);
        EXPECT_EQ(texts(e.attribute_texts), c.attributes);
        EXPECT_EQ(to_std(e.content()), c.content);
        // Empty content has no bytes to compare, so the slice check only runs when there is
        // content.
        if (!e.content().is_empty()) {
            // Equal buffers show the content points into the input's own block instead of fresh
            // storage.
            EXPECT_EQ(e.content().buffer, input.buffer) << "content is not a slice";
        }
    }
}

TEST(xml_split, take_xml_element_items)
{
    struct {
        const char* buffer;
        std::vector<std::string> items;
    } cases[] = {
        {"<a>1</a><b/>", {"<a>1</a>", "<b/>"}},
        {"\r\n  <c/>", {"\r\n  <c/>"}},
        {"<?xml version=\"1.0\"?>\r\n<r/>", {"<?xml version=\"1.0\"?>", "\r\n<r/>"}},
        {"<!-- x --><r><s>1</s><t/></r>tail", {"<!-- x -->", "<r><s>1</s><t/></r>", "tail"}},
        {"<Arg1>5</Arg><b/>", {"<Arg1>5</Arg>", "<b/>"}},
        {"hello <b/>", {"hello <b/>"}},
        // Never complete: a stray close tag, a DOCTYPE, a CDATA section.
        {"</x><a/><b/>", {"</x><a/><b/>"}},
        {"<!DOCTYPE r><r/>", {"<!DOCTYPE r><r/>"}},
        {"<r><![CDATA[x]]></r><s/>", {"<r><![CDATA[x]]></r><s/>"}},
        {"<a><b/>", {"<a><b/>"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        str buffer = offset_slice(c.buffer);
        std::vector<std::string> items;
        // Each call removes one item from the front of buffer. The guard of 100 stops the loop if
        // a call ever consumes nothing, so a stuck splitter fails the comparison instead of
        // hanging. An item the splitter cannot finish, such as the stray close tag, takes the rest
        // of the buffer.
        for (int guard = 0; !buffer.is_empty() && guard < 100; guard++) items.push_back(to_std(take_xml_element(buffer)));
        EXPECT_EQ(items, c.items);
        // The items must cover the whole buffer: nothing may be left after the last call.
        EXPECT_TRUE(buffer.is_empty());
    }
}

// A stream arrives in chunks of every size; complete items come out as soon
// as their last byte is in, and an incomplete tail stays in the buffer.
TEST(xml_split, take_complete_xml_element_on_a_stream)
{
    struct {
        const char* stream;
        std::vector<std::string> items;
        const char* left;
    } cases[] = {
        {"<a>1</a><b x=\"1\"/>\r\n<c><d/></c><e>", {"<a>1</a>", "<b x=\"1\"/>", "\r\n<c><d/></c>"}, "<e>"},
        {"<?xml version=\"1.0\"?><r/>", {"<?xml version=\"1.0\"?>", "<r/>"}, ""},
        {"<!DOCTYPE r><r/><s/>", {}, "<!DOCTYPE r><r/><s/>"},
        {"</x><a/>", {}, "</x><a/>"},
    };
    for (const auto& c : cases) {
        std::string stream = c.stream;
        // Chunks of 1 cut at every byte, 3 and 7 cut inside tags and attributes, and 1000 delivers
        // the whole stream at once; every size must give the same items and leftover.
        for (size_t chunk : {1, 2, 3, 7, 1000}) {
            SCOPED_TRACE(std::string(c.stream) + " in chunks of " + std::to_string(chunk));
            // Each chunk size starts from an empty buffer, so leftovers from one size cannot leak
            // into the next.
            str buffer;
            std::vector<std::string> items;
            for (size_t at = 0; at < stream.size(); at += chunk) {
                // substr clips the last chunk, so a 20-byte stream in chunks of 7 arrives as 7, 7
                // and 6 bytes.
                buffer += make(std::string_view(stream).substr(at, chunk));
                // One chunk can complete several items, so they are all drained before the next
                // chunk is appended.
                for (;;) {
                    // The copy lets the check below confirm that an empty result leaves the buffer
                    // untouched; losing bytes there would drop the start of the next item.
                    str before = buffer;
                    str item = take_complete_xml_element(buffer);
                    if (item.is_empty()) {
                        EXPECT_EQ(to_std(buffer), to_std(before)) << "buffer changed without an item";
                        break;
                    }
                    items.push_back(to_std(item));
                }
            }
            EXPECT_EQ(items, c.items);
            // Only the incomplete tail stays: "<e>" in the first case, and the whole stream for
            // the DOCTYPE and stray close tag, which never complete.
            EXPECT_EQ(to_std(buffer), c.left);
        }
    }
}

TEST(xml_text, decode_entities)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"&apos;&quot;&amp;&lt;&gt;", "'\"&<>"},
        {"&aquot;", "\""},
        {"&amp;lt;", "&lt;"},           // decoded once, not again
        {"&&lt;", "&<"},
        {"&#65;&#x41;", "&#65;&#x41;"},  // numeric references stay
        {"&AMP; &nbsp; &;lt; & a&b", "&AMP; &nbsp; &;lt; & a&b"},
        {"x&lt", "x<"},                  // cut off by the end of the text
        {"&lt\r\n&gt\n", "<\r\n>\n"},    // cut off by a line break, which stays
        {"&", "&"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Decoding must stop at the slice end, so "x&lt" is handled as cut off instead of reading
        // into the '</z>>' behind it.
        str in = offset_slice(c.in);
        str out = xml_decode(in);
        EXPECT_EQ(to_std(out), c.out);
        // When decoding changes nothing, the result must share the input's buffer; a copy would
        // still compare equal as text, so the buffer check is the only test of it.
        if (std::string(c.in) == c.out && !in.is_empty()) {
            EXPECT_EQ(out.buffer, in.buffer) << "unchanged text was copied";
        }
    }
}

TEST(xml_text, escape_and_round_trip)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"it's <a&b>", "it&apos;s &lt;a&amp;b&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"&amp;", "&amp;amp;"},
        {"&aquot;&#65;", "&amp;aquot;&amp;#65;"},
        {"\x01\t\r\n M\xc3\xbcller", "\x01\t\r\n M\xc3\xbcller"},  // other bytes pass
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Escaping reads from an offset slice too, so it must stop at the value's last byte.
        str escaped = xml_escape(offset_slice(c.in));
        EXPECT_EQ(to_std(escaped), c.out);
        // The round trip undoes exactly one layer: "&aquot;" escapes to "&amp;aquot;", which
        // decodes back to "&aquot;" and not on to '"'.
        EXPECT_EQ(to_std(xml_decode(escaped)), c.in);
    }
}

TEST(xml_attribute, quoting_and_reading)
{
    struct {
        const char* in;
        const char* quoted;
    } quote_cases[] = {
        {"abc", "\"abc\""},
        {"", "\"\""},
        {"a&b", "\"a&amp;b\""},            // escaped even without a double quote
        {"1 < 2 > 0", "\"1 &lt; 2 &gt; 0\""},
        {"\"it's\"", "\"&quot;it&apos;s&quot;\""},
    };
    for (const auto& c : quote_cases) {
        SCOPED_TRACE(c.in);
        // Quoting always adds double quotes and escapes the characters the escape cases cover,
        // whether or not a double quote is present.
        str quoted = xml_quote_attribute(make(c.in));
        EXPECT_EQ(to_std(quoted), c.quoted);
        // Unquoting what the quoter wrote must give the original value back.
        EXPECT_EQ(to_std(xml_unquote_attribute(quoted)), c.in);
    }

    struct {
        const char* raw;
        const char* value;
    } unquote_cases[] = {
        {"\"a&amp;b\"", "a&b"}, {"'a&lt;'", "a<"}, {"x&amp;y", "x&amp;y"},  // unquoted: not decoded
        {"\"a'", "\"a'"},       {"\"", "\""},      {"'", "'"},
        {"\"\"", ""},           {"", ""},
    };
    for (const auto& c : unquote_cases) {
        SCOPED_TRACE(c.raw);
        // Only a matching pair of quotes is stripped and decoded; an unmatched quote or a lone
        // quote byte comes back as it is, and an unquoted value is not decoded.
        EXPECT_EQ(to_std(xml_unquote_attribute(offset_slice(c.raw))), c.value);
    }

    struct {
        const char* element;
        const char* name;
        const char* value;
    } read_cases[] = {
        {"<a x=\"1\"/>", "x", "1"},
        {"<a x='v'/>", "x", "v"},
        {"<a v=x&amp;y/>", "v", "x&amp;y"},
        {"<a v=\"x&amp;y\"/>", "v", "x&y"},
        {"<a v=\"&aquot;\"/>", "v", "\""},
        {"<a x = \"1\"/>", "x", ""},      // blanks around '=' leave the name alone
        {"<a x='1 2'/>", "x", "'1"},       // split at the blank; the half is not quoted
        {"<a X=\"1\"/>", "x", ""},        // case matters
        {"<a xy=\"1\" x=\"2\"/>", "x", "2"},
        {"<a x=\"1\" x=\"2\"/>", "x", "1"},
        {"<a x==\"1\"/>", "x", "1"},
        {"<a x=\"a=b\"/>", "x", "a=b"},
        {"<a x=\"/>\"/>", "x", "/>"},
        {"<a x=/>", "x", ""},
        {"<a x/>", "x", ""},
        {"<a/>", "x", ""},
    };
    for (const auto& c : read_cases) {
        SCOPED_TRACE(c.element);
        xml_element e(offset_slice(c.element), false);
        // Lookup matches the text before '=' exactly, so "xy" does not match "x", "X" does not
        // match "x", and the first of two "x" attributes wins.
        EXPECT_EQ(to_std(e.attribute(make(c.name))), c.value);
    }
}

namespace {

struct build_case {
    const char* what;
    // The lambdas in build_cases capture nothing, so each converts to this plain function pointer.
    xml_element (*build)();
    bool with_declaration;
    const char* expected;
};

// The declaration ends in CRLF and goes in front of the element only when to_text is asked for it.
const char* const declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Two cases share this parent with one leaf child "c" holding "x".
xml_element leaf_parent(bool indent)
{
    xml_element p(indent);
    p.set_name("p");
    p.add_child(xml_element(str("c"), "x"));
    return p;
}

// The same builders feed to_text_output and output_passes_xmllint, so every expected output here
// is also checked for being well formed.
const build_case build_cases[] = {
    {"row without indent",
     [] {
         xml_element row(false);
         row.set_name("row");
         // The leaf's text is escaped on output, so "1 < 2" comes out as "1 &lt; 2", and the empty
         // leaf "b" closes as "<b/>".
         row.add_child(xml_element(str("a"), "1 < 2"));
         row.add_child(xml_element(str("b"), ""));
         return row;
     },
     true, "<row><a>1 &lt; 2</a><b/></row>"},
    {"indented parent", [] { return leaf_parent(true); }, false, "<p>\r\n  <c>x</c>\r\n</p>"},
    {"two indented levels",
     [] {
         // q gets its child before it is added to p; the expected output shows c two spaces deeper
         // than q.
         xml_element p(true), q(true);
         p.set_name("p");
         q.set_name("q");
         q.add_child(xml_element(str("c"), "x"));
         p.add_child(q);
         p.add_child(xml_element(str("d"), ""));
         return p;
     },
     false, "<p>\r\n  <q>\r\n    <c>x</c>\r\n  </q>\r\n  <d/>\r\n</p>"},
    {"line breaks in an indented child's text",
     [] {
         xml_element p(true);
         p.set_name("p");
         // Both a lone LF and CRLF come out as CRLF plus the child's indent, and the empty line
         // between the two CRLFs keeps its indent as well.
         p.add_child(xml_element(str("c"), "l1\nl2\r\n\r\nl3"));
         return p;
     },
     false, "<p>\r\n  <c>l1\r\n  l2\r\n  \r\n  l3</c>\r\n</p>"},
    {"text after a child ends the children",
     [] {
         xml_element p = leaf_parent(true);
         // Once text follows a child, the close tag follows the text directly, with no line break
         // or indent before it.
         p.add_text("t&");
         return p;
     },
     false, "<p>\r\n  <c>x</c>t&amp;</p>"},
    {"attributes",
     [] {
         xml_element e(false);
         e.set_name("e");
         e.add_attribute("k", "a&b<c>");
         e.add_attribute("q", "say \"hi\", it's");
         // An empty value is still written, as empty="".
         e.add_attribute("empty", "");
         return e;
     },
     false, "<e k=\"a&amp;b&lt;c&gt;\" q=\"say &quot;hi&quot;, it&apos;s\" empty=\"\"/>"},
    {"attributes and text",
     [] {
         xml_element e(str("e"), "caf\xc3\xa9 & co");
         e.add_attribute("id", "7");
         return e;
     },
     true, "<e id=\"7\">caf\xc3\xa9 &amp; co</e>"},
    {"nameless child adds nothing",
     [] {
         xml_element p(true);
         p.set_name("p");
         // A nameless child writes nothing, and a parent with nothing written inside closes as
         // "<p/>".
         p.add_child(xml_element(false));
         return p;
     },
     false, "<p/>"},
};

}  // namespace

TEST(xml_build, to_text_output)
{
    for (const build_case& c : build_cases) {
        SCOPED_TRACE(c.what);
        std::string expected = (c.with_declaration ? std::string(declaration) : "") + c.expected;
        // c.build() is called afresh for each case, so no case sees another's element.
        EXPECT_EQ(to_std(c.build().to_text(c.with_declaration)), expected);
    }
    // Even with the declaration requested, a nameless element produces an empty string.
    EXPECT_EQ(to_std(xml_element(true).to_text(true)), "") << "a nameless element writes nothing";
}

// Whatever the builder stores comes back unchanged through the reader:
// names, attribute values and child values, with indent on and off.
TEST(xml_build, round_trip_through_the_reader)
{
    // The values cover entities that must not be decoded twice, both quote kinds, blanks that
    // could split an attribute, "/>", UTF-8 bytes and '='.
    const char* values[] = {
        "", "plain", "1 < 2 && 3 > 2", "it's \"quoted\"", "&amp; &#65; &aquot; &", "a b\tc", "/>", "caf\xc3\xa9",
        "x=y", "'single'",
    };
    for (bool indent : {false, true}) {
        for (const char* v : values) {
            SCOPED_TRACE(std::string(v) + (indent ? " (indent)" : ""));
            xml_element root(indent);
            root.set_name("env:Root");
            root.add_attribute("id", v);
            root.add_attribute("n", "2");
            root.add_child(xml_element(str("first"), v));
            root.add_child(xml_element(str("second"), "two"));
            // The document carries the declaration, so the reader below is given skip_prolog true.
            str document = root.to_text(true);

            xml_element parsed(document, true);
            EXPECT_EQ(to_std(parsed.name()), "env:Root");
            EXPECT_EQ(to_std(parsed.attribute("id")), v);
            EXPECT_EQ(to_std(parsed.attribute("n")), "2");
            // "unset" in each slot proves get_child_values wrote it, even when the expected value
            // is empty.
            str first = "unset", second = "unset";
            // get_child_values fills each slot from the child of that name with its decoded value.
            parsed.get_child_values({{str("first"), first}, {str("second"), second}});
            EXPECT_EQ(to_std(first), v);
            EXPECT_EQ(to_std(second), "two");
        }
    }
}

TEST(xml_read, child_contents_and_values)
{
    xml_element e(make("<r>\r\n <a>1</a><b>x &amp; y</b> <a>2</a><!-- <c>no</c> -->"
                       "<skip/> text <c>hidden</c><d><e>3</e></d></r>"),
                  false);
    // "keep" checks that a slot whose name has no child is left unchanged.
    str a = "unset", b = "unset", c = "unset", d = "unset", missing = "keep";
    // get_child_contents gives raw contents: entities stay encoded and nested elements stay as
    // text.
    e.get_child_contents({{str("a"), a}, {str("b"), b}, {str("c"), c}, {str("d"), d}, {str("none"), missing}});
    EXPECT_EQ(to_std(a), "2") << "a later child overwrites an earlier one";
    EXPECT_EQ(to_std(b), "x &amp; y");
    EXPECT_EQ(to_std(c), "unset") << "text in front of a child hides it";
    EXPECT_EQ(to_std(d), "<e>3</e>");
    EXPECT_EQ(to_std(missing), "keep");

    // Both slots name "b"; only the first receives the decoded value, so a stays at "2".
    e.get_child_values({{str("b"), b}, {str("b"), a}});
    EXPECT_EQ(to_std(b), "x & y");
    EXPECT_EQ(to_std(a), "2") << "only the first slot of a name receives the child";
}

// The reading pattern over a control-channel message: walk the root's
// items, dispatch on the name, and repeat one level down.
TEST(xml_read, walk_of_a_control_message)
{
    str message = make(
        "<?xml version=\"1.0\"?>\r\n<!-- trace -->\r\n"
        "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
        "<StartTimer><Arg1>5000</Arg><Arg2>ring &amp; wait</Arg2><Name a='x'>t</Name></StartTimer>"
        "</env:Body></env:Envelope>\r\n");
    xml_element root(message, true);
    ASSERT_EQ(to_std(root.name()), "env:Envelope");
    // take_xml_element removes items from its argument, so the content is first put in a variable
    // that may be consumed.
    str body_items = root.content();
    xml_element body(take_xml_element(body_items), false);
    ASSERT_EQ(to_std(body.name()), "env:Body");
    // The body holds exactly one command item, so it is parsed directly without splitting.
    xml_element command(body.content(), false);
    ASSERT_EQ(to_std(command.name()), "StartTimer");

    std::vector<std::string> seen;
    str work = command.content();
    while (!work.is_empty()) {
        // "<Arg1>5000</Arg>" still yields name and value because close tags are not compared.
        xml_element arg(take_xml_element(work), false);
        // value() decodes the text ("&amp;" becomes "&"), and an absent attribute reads as empty,
        // hence the bare "|" for the first two.
        seen.push_back(to_std(arg.name()) + "=" + to_std(arg.value()) + "|" + to_std(arg.attribute("a")));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Arg1=5000|", "Arg2=ring & wait|", "Name=t|x"}));
}

TEST(xml_build, output_passes_xmllint)
{
    // A raw '<' in an attribute must be rejected; if xmllint accepted it, a verdict of 1 below
    // would prove nothing.
    int control = xmllint_verdict("<a x=\"<\"/>");
    if (control < 0) GTEST_SKIP() << "xmllint is not available";
    ASSERT_EQ(control, 0) << "xmllint must reject a raw '<' in an attribute value";

    for (const build_case& c : build_cases) {
        SCOPED_TRACE(c.what);
        xml_element e = c.build();
        EXPECT_EQ(xmllint_verdict(to_std(e.to_text(true))), 1) << to_std(e.to_text(true));
    }
    // The values include "]]>" and "--", which are legal in escaped text, and CRLF and tab, which
    // must survive in both attributes and text.
    const char* values[] = {"a&b", "<tag>", "\"q\" 'a'", "&lt; ]]> --", "x\r\ny\tz", "M\xc3\xbcller"};
    for (bool indent : {false, true}) {
        for (const char* v : values) {
            SCOPED_TRACE(v);
            xml_element root(indent), inner(indent);
            root.set_name("pbx-config");
            inner.set_name("inner");
            inner.add_attribute("v", v);
            inner.add_child(xml_element(str("leaf"), v));
            // Text is added after the leaf child, which ends the children, so each document mixes
            // an attribute, a child and trailing text carrying the same value.
            inner.add_text(v);
            root.add_child(inner);
            root.add_child(xml_element(str("empty"), ""));
            std::string document = to_std(root.to_text(true));
            EXPECT_EQ(xmllint_verdict(document), 1) << document;
        }
    }
}
