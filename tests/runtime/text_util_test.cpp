// Text helpers: tag content, word lists, split and join with their empty
// pieces, wrap and fold layouts (including words too long for a line, which
// must not loop), decimal counters, dotted numbers and the path helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "log.h"
#include "text_util.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::take_log_texts;
using kovo_test::to_std;

namespace {

// This turns any container of str into std::string values, so gtest can compare the result with a
// vector and print it on failure.
template <typename C>
std::vector<std::string> to_vector(const C& items)
{
    std::vector<std::string> out;
    for (const str& s : items) out.push_back(to_std(s));
    return out;
}

}  // namespace

TEST(text_util, find_tag_content)
{
    // The cases show the tag name matched without regard to case, attributes skipped, the content
    // returned in lower case, and only the first pair used; without a closing tag or without an
    // opening one, the result is empty.
    struct { const char* text; const char* tag; const char* expected; } cases[] = {
        {"<a><B x='1'>Hello</b></a>", "b", "hello"},
        {"<b>one</b><b>two</b>", "b", "one"},
        {"</b>tail<b>x>rest", "b", "x>rest"},   // the close tag stands first: the rest of the text
        {"<b>no close", "b", ""},
        {"no open</b>", "b", ""},
        {"<b no end</b>", "b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(find_tag_content(str(c.text), str(c.tag))), c.expected);
    }
}

TEST(text_util, word_in_list)
{
    // An empty list accepts every word. Otherwise the word must match a blank-separated entry
    // whole and with the same case, runs of blanks separate entries, and an empty word never
    // matches.
    struct { const char* word; const char* list; bool expected; } cases[] = {
        {"pcmu", "", true}, {"pcmu", "pcma  pcmu g729", true}, {"pcm", "pcma pcmu", false},
        {"", "a b", false}, {"PCMU", "pcmu", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + "|" + c.list);
        EXPECT_EQ(word_in_list(str(c.word), str(c.list)), c.expected);
    }
}

TEST(text_util, split_and_join)
{
    // Both splits drop empty pieces. The set form also sorts the pieces by byte and removes
    // duplicates, which is why "B" comes before "a".
    struct { const char* text; std::vector<std::string> list; std::vector<std::string> set; } cases[] = {
        {",a,,b,", {"a", "b"}, {"a", "b"}},
        {"b,a,b", {"b", "a", "b"}, {"a", "b"}},
        {"", {}, {}},
        {",,,", {}, {}},
        {"B,a", {"B", "a"}, {"B", "a"}},   // byte order: upper case first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_vector(split_to_list(str(c.text), ',')), c.list);
        EXPECT_EQ(to_vector(split_to_set(str(c.text), ',')), c.set);
    }
    // join_list puts one blank between items, yet an empty first item gives "x" with no blank
    // while an empty last item leaves "x ".
    struct { std::list<str> items; const char* joined; } joins[] = {
        {{str(""), str("x")}, "x"},
        {{str("x"), str("")}, "x "},   // a blank before the empty item
        {{str("a"), str("b"), str("c")}, "a b c"},
        {{}, ""},
    };
    for (const auto& c : joins) {
        SCOPED_TRACE(c.joined);
        EXPECT_EQ(to_std(join_list(c.items)), c.joined);
    }
    EXPECT_EQ(to_std(join_set({str("b"), str("a")})), "a b");
}

TEST(text_util, wrap_text_layouts)
{
    // Each output line ends in "\r\n". After "- " or "o " bullets, continuation lines are indented
    // to the text column, runs of blanks between words shrink to one, and a line of only blanks
    // comes out empty.
    struct { std::string text; int width; std::string expected; } cases[] = {
        {"  - one two", 8, "  - one\r\n    two\r\n"},
        {"  o one two", 8, "  o one\r\n    two\r\n"},
        {"one two three", 9, "one two\r\nthree\r\n"},
        {"a\r\n\r\n   \nb", 72, "a\r\n\r\n\r\nb\r\n"},
        {"x  y", 3, "x\r\ny\r\n"},
        {"", 72, ""},
        {"     abc def", 4, "     abc\r\n     def\r\n"},   // no room at all: a word per line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(wrap_text(str(c.text.c_str()), c.width)), c.expected);
    }
}

TEST(text_util, wrap_text_long_word_is_kept_whole_and_logged)
{
    set_log_up(true);
    set_log_level(9);
    // This first call throws away earlier log entries, so the later call sees only what this
    // wrap_text call logged.
    take_log_texts();
    std::string word(100, 'w');
    EXPECT_EQ(to_std(wrap_text(str(("ab " + word + " cd").c_str()), 72)), "ab\r\n" + word + "\r\ncd\r\n");
    EXPECT_EQ(take_log_texts(),
              std::vector<std::string>{"Warning: Line break for " + word + " cd was not possible"});
}

TEST(text_util, fold_text_layouts)
{
    std::string seventy(70, 'x');
    // A break falls at a blank where possible, and continuation lines start with two blanks. With
    // width 1 treated as 3, "abcdef" gives "abc" and then one byte per line, since the two-blank
    // prefix fills the rest.
    struct { std::string text; int width; std::string expected; } cases[] = {
        {seventy, 60, std::string(60, 'x') + "\r\n  " + std::string(10, 'x')},
        {"short", 60, "short"},
        {"abcde fgh", 6, "abcde\r\n  fgh"},
        {"ab cdefgh", 5, "ab\r\n  cde\r\n  fgh\r\n  "},   // a rest of exactly the width folds once more
        {std::string(6, 'x'), 6, "xxxxxx\r\n  "},
        {"abcdef", 1, "abc\r\n  d\r\n  e\r\n  f\r\n  "},   // a width below 3 counts as 3 and still ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(fold_text(str(c.text.c_str()), c.width)), c.expected);
    }
}

TEST(text_util, numbers_in_text)
{
    // The cases show a carry adding a digit ("99" to "100"), empty text becoming "1", and text
    // with a sign or another non-digit left as it is, except that "v1" becomes "v2" while "v9"
    // stays.
    struct { const char* text; const char* expected; } increments[] = {
        {"129", "130"}, {"99", "100"}, {"", "1"}, {"12a", "12a"}, {"a9", "a9"}, {"v9", "v9"},
        {"v1", "v2"}, {"0", "1"}, {"-9", "-9"},
    };
    for (const auto& c : increments) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(increment_decimal(str(c.text))), c.expected);
    }
    struct { const char* text; int seconds; } ms[] = {
        {"1499", 1}, {"1500", 2}, {"0", 0}, {"", 0}, {"-1499", 0}, {"-1501", -1}, {"2147483647", 2147484},
    };
    for (const auto& c : ms) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ms_text_to_seconds(str(c.text)), c.seconds);
    }
    EXPECT_EQ(to_std(format_dotted_quad(10, -1, 0, 255)), "10.-1.0.255");
    // The text must begin with four dot-separated runs of digits. There is no range check (999
    // passes), text after the fourth group is allowed, and a '-' sign fails.
    struct { const char* text; bool expected; } quads[] = {
        {"1.2.3.4", true}, {"999.2.3.4", true}, {"1.2.3.4.x", true}, {"1.2.3", false}, {"1.2.3.a", false},
        {"1.-2.3.4", false}, {"", false},
    };
    for (const auto& c : quads) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_dotted_quad(str(c.text)), c.expected);
    }
}

TEST(text_util, paths)
{
    char tmpl[] = "/tmp/kovo_text_util_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::ofstream(dir + "/empty").close();
    std::ofstream(dir + "/full") << "x";
    // An empty file is expected to count as missing: only a file with content reports true.
    struct { std::string path; bool exists; } cases[] = {
        {dir + "/empty", false}, {dir + "/full", true}, {dir + "/missing", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_exists(str(c.path.c_str())), c.exists);
    }
    unlink((dir + "/empty").c_str());
    unlink((dir + "/full").c_str());
    rmdir(dir.c_str());

    // Only one trailing '/' or '\' is removed: "a//" keeps one slash, and "/" becomes empty.
    struct { const char* path; const char* stripped; } slashes[] = {
        {"a/b/", "a/b"}, {"a\\b\\", "a\\b"}, {"a//", "a/"}, {"a", "a"}, {"", ""}, {"/", ""},
    };
    for (const auto& c : slashes) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(to_std(strip_trailing_slash(str(c.path))), c.stripped);
    }
}
