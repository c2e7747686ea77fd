// name_addr values: splitting header texts into display name, URI, tag and
// parameters; printing them back in full and cached form; the lazy
// conversion both ways; and what a re-assigned text keeps.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "name_addr.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

using param_list = std::vector<std::pair<std::string, std::string>>;

param_list params_of(const name_addr& value)
{
    param_list list;
    for (const auto& p : value.get_params()) list.emplace_back(to_std(p.name), to_std(p.value));
    return list;
}

}  // namespace

TEST(name_addr, parse_and_print)
{
    struct {
        const char* input;
        std::string display;
        bool quoted;
        bool angle;
        const char* uri;
        const char* tag;
        param_list params;
        std::string printed;
        bool reads_back = true;   // the printed form parses to the same parts
    } cases[] = {
        // Quoted display name with an escaped quote, tag, quoted parameter
        // value holding a blank: unescaped on reading, escaped again on print.
        {R"("Al \"the\" Boss" <sip:al@example.com>;tag=x;p="a b")", R"(Al "the" Boss)", true, true,
         "sip:al@example.com", "x", {{"p", "a b"}}, R"("Al \"the\" Boss" <sip:al@example.com>;tag=x;p="a b")"},
        // Bare addr-spec: every ';' parameter belongs to the header.
        {"sip:bob@example.com;tag=77;transport=tcp", "", false, false, "sip:bob@example.com", "77",
         {{"transport", "tcp"}}, "<sip:bob@example.com>;tag=77;transport=tcp"},
        // Unquoted display name stays unquoted.
        {"Bob Smith <sip:bob@example.com>", "Bob Smith", false, true, "sip:bob@example.com", "", {},
         "Bob Smith <sip:bob@example.com>"},
        // URI parameters stay inside the brackets.
        {"<sip:p.example.com;lr>", "", false, true, "sip:p.example.com;lr", "", {}, "<sip:p.example.com;lr>"},
        // A parameter without a value, then another: both kept, the first
        // printed as its name alone.
        {"<sip:a@b>;isfocus;expires=60", "", false, true, "sip:a@b", "", {{"isfocus", ""}, {"expires", "60"}},
         "<sip:a@b>;isfocus;expires=60"},
        // An escaped backslash in a quoted value leaves one backslash.
        {R"(<sip:a@b>;q="x\\y")", "", false, true, "sip:a@b", "", {{"q", R"(x\y)"}}, R"(<sip:a@b>;q="x\\y")"},
        // Blanks around names and '=', and the tag name in another case.
        {"<sip:a@b> ;  TAG = 5 ; x = y ", "", false, true, "sip:a@b", "5", {{"x", "y"}}, "<sip:a@b>;tag=5;x=y"},
        // A backslash in a quoted display name forces quotes on print.
        {R"("a\\b" <sip:a@b>)", R"(a\b)", true, true, "sip:a@b", "", {}, R"("a\\b" <sip:a@b>)"},
        // An unclosed '<': the rest is the URI, no parameters.
        {"Al <sip:al@b;tag=1", "Al", false, true, "sip:al@b;tag=1", "", {}, "Al <sip:al@b;tag=1>"},
        // An unclosed quote: the text after it is the display name and the
        // whole text the URI.
        {R"("Al <sip:al@b>)", "Al <sip:al@b>", true, true, R"("Al <sip:al@b>)", "", {},
         R"("Al <sip:al@b>" <"Al <sip:al@b>>)", false},
        // Junk between parameters is skipped up to the next ';'.
        {"<sip:a@b>;x=1 junk;y=\"2\"junk;z", "", false, true, "sip:a@b", "", {{"x", "1"}, {"y", "2"}, {"z", ""}},
         "<sip:a@b>;x=1;y=2;z"},
        // An unfinished quoted value keeps the raw rest from its quote on.
        {"<sip:a@b>;x=\"abc", "", false, true, "sip:a@b", "", {{"x", "\"abc"}}, R"(<sip:a@b>;x="\"abc")"},
        // A token value ends at the first byte outside the token set.
        {"<sip:a@b>;v=a,b", "", false, true, "sip:a@b", "", {{"v", "a"}}, "<sip:a@b>;v=a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        name_addr value{str(c.input)};
        EXPECT_EQ(to_std(value.get_display()), c.display);
        EXPECT_EQ(value.is_display_quoted(), c.quoted);
        EXPECT_EQ(value.has_angle(), c.angle);
        EXPECT_EQ(to_std(value.get_uri().to_text()), c.uri);
        EXPECT_EQ(to_std(value.get_tag()), c.tag);
        EXPECT_EQ(params_of(value), c.params);
        EXPECT_EQ(to_std(value.print()), c.printed);
        if (!c.reads_back) continue;
        name_addr again{value.print()};
        EXPECT_EQ(to_std(again.get_display()), c.display);
        EXPECT_EQ(to_std(again.get_tag()), c.tag);
        EXPECT_EQ(params_of(again), c.params);
        EXPECT_EQ(to_std(again.print()), c.printed);
    }
}

TEST(name_addr, cached_text)
{
    // Unchanged: to_str gives the text as stored, without parsing.
    name_addr stored{str("  sip:x@y ;tag=1  ")};
    EXPECT_EQ(to_std(stored.to_str()), "  sip:x@y ;tag=1  ");
    EXPECT_TRUE(stored.is_parse_pending());

    // A bare value with a new tag prints bare again.
    name_addr bare{str("sip:bob@example.com;tag=1")};
    bare.set_tag(str("2"));
    EXPECT_EQ(to_std(bare.to_str()), "sip:bob@example.com;tag=2");
    EXPECT_FALSE(bare.is_print_pending());

    // Built from a url: brackets only when the URI has parameters.
    name_addr with_params{url(str("sip:a@b;transport=tcp"))};
    EXPECT_EQ(to_std(with_params.to_str()), "<sip:a@b;transport=tcp>");
    name_addr plain{url(str("sip:a@b"))};
    EXPECT_EQ(to_std(plain.to_str()), "sip:a@b");

    // The default value.
    name_addr empty;
    EXPECT_EQ(to_std(empty.print()), "<>");
    EXPECT_EQ(to_std(empty.to_str()), "");
    EXPECT_TRUE(empty.is_empty());

    // set_param does not mark the text stale; print shows the change.
    name_addr contact{str("<sip:a@b>")};
    contact.set_param(str("expires"), str("30"));
    EXPECT_EQ(to_std(contact.to_str()), "<sip:a@b>");
    EXPECT_EQ(to_std(contact.print()), "<sip:a@b>;expires=30");
}

TEST(name_addr, parameters)
{
    name_addr value{str("<sip:a@b>;tag=t;Expires=5")};
    EXPECT_EQ(to_std(value.param(str("tag"))), "");   // the tag is no parameter
    EXPECT_EQ(to_std(value.param(str("expires"))), "5");
    value.set_param(str("EXPIRES"), str("7"));       // replaces, keeps the stored name
    value.add_param(str("expires"), str("8"));       // appends a duplicate
    value.set_param(str("Tag"), str("u"));           // sets the tag
    EXPECT_EQ(to_std(value.print()), "<sip:a@b>;tag=u;Expires=7;expires=8");
}

// Assigning a text replaces display name, URI and parameters; the tag is
// kept when the new text has none (call legs keep a dialog's From tag).
TEST(name_addr, reassigned_text)
{
    struct {
        const char* second;
        const char* tag;
        const char* printed;
    } cases[] = {
        {"\"New\" <sip:new@b>;x=2", "t1", "\"New\" <sip:new@b>;tag=t1;x=2"},
        {"<sip:new@b>;tag=t2", "t2", "<sip:new@b>;tag=t2"},
        {"<sip:a@b>;x=1", "t1", "<sip:a@b>;tag=t1;x=1"},   // same parameter again: not doubled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        name_addr value{str("\"Old\" <sip:a@b>;tag=t1;x=1")};
        EXPECT_EQ(to_std(value.get_tag()), "t1");
        value = str(c.second);
        EXPECT_TRUE(value.is_parse_pending());
        EXPECT_EQ(to_std(value.get_tag()), c.tag);
        EXPECT_EQ(to_std(value.print()), c.printed);
    }
    name_addr value{str("<sip:a@b>;tag=1")};
    value = str("");
    EXPECT_TRUE(value.is_empty());
    EXPECT_EQ(to_std(value.get_tag()), "");
}

TEST(name_addr, lazy_flags)
{
    name_addr from_text{str("<sip:a@b>")};
    EXPECT_TRUE(from_text.is_parse_pending());
    EXPECT_FALSE(from_text.is_print_pending());
    from_text.get_uri();
    EXPECT_FALSE(from_text.is_parse_pending());

    name_addr from_url{url(str("sip:a@b"))};
    EXPECT_FALSE(from_url.is_parse_pending());
    EXPECT_TRUE(from_url.is_print_pending());

    from_text.set_display(str("A"));
    EXPECT_TRUE(from_text.is_print_pending());
    from_text.clear();
    EXPECT_FALSE(from_text.is_parse_pending());
    EXPECT_FALSE(from_text.is_print_pending());
    EXPECT_FALSE(from_text.has_angle());
    EXPECT_EQ(to_std(from_text.to_str()), "");
}
