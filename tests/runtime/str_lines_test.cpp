// Line, word and token slicing and header-field lookup and replacement of
// str, including header values read from the RFC 4475 torture messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "str.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::read_bytes;
using kovo_test::to_std;

namespace {

// The text as a slice that does not begin at offset 0 of its block, so that
// absolute offsets and relative positions cannot be mixed up unnoticed.
str offset_slice(const char* t) { return (str("##") + str(t)).mid(2); }

// An expected result of nullptr means str::null: no bytes and no buffer.
void expect_result(const str& result, const char* expected, const str& source)
{
    if (!expected) {
        // Both the buffer and the length are checked, so an empty slice that still points into the
        // source does not pass as str::null.
        EXPECT_EQ(result.buffer, nullptr) << "got \"" << to_std(result) << "\"";
        EXPECT_EQ(result.length(), 0);
        return;
    }
    EXPECT_EQ(to_std(result), expected);
    // Only non-empty results must share the source's block, since an empty one may carry no buffer
    // at all.
    if (!result.is_empty()) {
        EXPECT_EQ(result.buffer, source.buffer) << "result is not a slice of the source";
    }
}

}  // namespace

TEST(str_lines, line_splits_on_all_break_forms)
{
    struct {
        const char* text;
        std::vector<const char*> lines;  // nullptr: an empty line, which line() gives as str::null
    } cases[] = {
        {"a\r\nb\n\nc", {"a", "b", nullptr, "c"}},
        {"x\ry\n\rz", {"x", "y", "z"}},          // LF CR is one break
        {"a\r\rb", {"a", nullptr, "b"}},         // CR CR is two
        {"a\n\r\nb", {"a", nullptr, "b"}},       // LF CR, then LF
        {"a\r\n\r\nb", {"a", nullptr, "b"}},
        {"\r\nx", {nullptr, "x"}},
        {"a\r\n b", {"a", " b"}},                // line() never folds
        {"a\r\n", {"a"}},                        // a final break starts no line
        {"a\r\n\r\n", {"a", nullptr}},
        {"abc", {"abc"}},
        {"", {}},
    };
    // Breaks may be CR LF, LF CR, a lone CR or a lone LF. Each line is checked through line(i) and
    // through the bytes between line_offset and line_end; then one index past the last must give
    // null, with its offset at the end of the text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        str s = offset_slice(c.text);
        int count = static_cast<int>(c.lines.size());
        for (int i = 0; i < count; i++) {
            SCOPED_TRACE(i);
            expect_result(s.line(i), c.lines[i], s);
            // line_offset and line_end bound the same bytes, as absolute offsets.
            int from = s.line_offset(i, false);
            int to = s.line_end(i, false);
            // ASSERT stops this case before slice_of can be given bounds outside s.
            ASSERT_LE(s.start, from);
            ASSERT_LE(from, to);
            ASSERT_LE(to, s.end);
            // The empty line that line() gives as str::null is an empty span here, so it compares
            // equal to an empty string.
            EXPECT_EQ(to_std(str::slice_of(s, from, to)), c.lines[i] ? c.lines[i] : "");
        }
        expect_result(s.line(count), nullptr, s);
        EXPECT_EQ(s.line_offset(count, false), s.end);
    }
}

TEST(str_lines, line_offsets_with_and_without_folding)
{
    struct {
        const char* text;
        int n;
        bool fold;
        int offset;  // relative to the start of the text
        int end;
    } cases[] = {
        {"A: 1\r\n 2\r\nB: 3", 0, true, 0, 8},    // the first logical line ends after "2"
        {"A: 1\r\n 2\r\nB: 3", 1, true, 10, 14},
        {"A: 1\r\n 2\r\nB: 3", 2, true, 14, 14},
        {"A: 1\r\n 2\r\nB: 3", 1, false, 6, 8},
        {"A: 1\r\n 2\r\nB: 3", -1, false, 0, 4},
        {"A: 1\r\n\t2", 1, true, 8, 8},           // TAB folds as well
        {"A: 1\n 2", 1, true, 5, 7},              // only CR LF folds
        {"A: 1\r 2", 1, true, 5, 7},
        {"A: 1\n\r 2", 1, true, 6, 8},
        {"a\r\n\r\nb", 1, false, 3, 3},           // empty line: the end stays at its start
        {"a\r\n\r\nb", 2, false, 5, 6},
        {"a\r\n\r\nb", 3, false, 6, 6},
        {"a\n\r\nb", 1, false, 3, 3},
        {"x\ry\n\rz", 2, false, 5, 6},
        {"a\r\n", 1, false, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " n=" << c.n << " fold=" << c.fold);
        str s = offset_slice(c.text);
        // The offsets are absolute, so subtracting s.start removes the two bytes that offset_slice
        // puts in front.
        EXPECT_EQ(s.line_offset(c.n, c.fold) - s.start, c.offset);
        EXPECT_EQ(s.line_end(c.n, c.fold) - s.start, c.end);
    }
}

TEST(str_lines, pop_line_takes_lines_off_the_front)
{
    struct {
        const char* text;
        std::vector<const char*> popped;  // nullptr: an empty result
    } cases[] = {
        {"abc\r\n", {"abc"}},
        {"abc\r\n\r\n", {"abc", nullptr}},   // the rest CR LF still gives one empty line
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\n\rb\r\n\n", {"a", "b", nullptr}},
        {"\r\nx", {nullptr, "x"}},
        {"abc", {"abc"}},
        {"abc\r\n \r\n", {"abc", " "}},
        {"", {}},
    };
    // pop_line takes the first line and its break off s and returns the line as a slice of the
    // source. After the expected lines, s must be str::null and a further pop must give null. The
    // source keeps its text because only s is shortened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        str source = offset_slice(c.text);
        str s = source;
        for (const char* expected : c.popped) {
            SCOPED_TRACE(expected ? expected : "(empty)");
            // Guards the expected count: if s runs out early, the case stops instead of reporting
            // every remaining pop.
            ASSERT_FALSE(s.is_empty());
            expect_result(s.pop_line(), expected, source);
        }
        // s must end as str::null, not merely empty, so the last pop left no trailing bytes or
        // buffer behind.
        EXPECT_EQ(s.buffer, nullptr) << "left \"" << to_std(s) << "\"";
        expect_result(s.pop_line(), nullptr, source);
        EXPECT_EQ(to_std(source), c.text);
    }
}

TEST(str_lines, words_at_a_separator)
{
    struct {
        const char* text;
        char sep;
        int n;
        const char* word;  // nullptr: empty
        const char* rest;
    } cases[] = {
        {"  a  b c", ' ', 0, "a", "a  b c"},
        {"  a  b c", ' ', 1, "b", "b c"},
        {"  a  b c", ' ', 2, "c", "c"},
        {"  a  b c", ' ', 3, nullptr, nullptr},
        {"  a  b c", ' ', -2, "a", "a  b c"},
        {"a b c", ' ', 1, "b", "b c"},
        // A word being skipped runs over CR LF; the word returned stops there.
        {"a b\r\nc d", ' ', 1, "b", "b\r\nc d"},
        {"a b\r\nc d", ' ', 2, "d", "d"},
        {"a b\nc", ' ', 1, "b", "b\nc"},
        {"a,,b,", ',', 1, "b", "b,"},
        {"a,,b,", ',', 2, nullptr, nullptr},
        {"   ", ' ', 0, nullptr, nullptr},
        {"", ' ', 0, nullptr, nullptr},
        {"a \r\nb", ' ', 1, nullptr, "\r\nb"},   // word 1 begins with the break
    };
    // word skips runs of the separator, so "  a  b c" has exactly three words and no empty ones,
    // and word_rest gives the text from the start of word n to the end. Past the last word both
    // give null, and a negative n acts as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" sep '" << c.sep << "' n=" << c.n);
        str s = offset_slice(c.text);
        expect_result(s.word(c.n, c.sep), c.word, s);
        expect_result(s.word_rest(c.n, c.sep), c.rest, s);
    }
}

TEST(str_lines, tokens_at_a_separator_set)
{
    struct {
        const char* text;
        const char* set;
        int n;
        const char* token;  // nullptr: empty
        const char* rest;
    } cases[] = {
        {"a\t\tb c", " \t", 1, "b", "b c"},
        {"a\t\tb c", " \t", 2, "c", "c"},
        {"a\t\tb c", " \t", 3, nullptr, nullptr},
        {"  a\r\nb ", " \t\r\n", 1, "b", "b "},
        {"a\r\nb", " \t", 0, "a\r\nb", "a\r\nb"},   // CR and LF end a token only when in the set
        {"a;b=c", ";=", 2, "c", "c"},
        {"abc", "", 0, "abc", "abc"},               // an empty set separates nothing
        {"abc", "", 1, nullptr, nullptr},
        {"", " ", 0, nullptr, nullptr},
    };
    // token splits at any byte of the set and, like word, treats a run of them as one; token_rest
    // differs from token only in keeping the text after the token.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" n=" << c.n);
        str s = offset_slice(c.text);
        str set(c.set);
        expect_result(s.token(c.n, set), c.token, s);
        expect_result(s.token_rest(c.n, set), c.rest, s);
    }
}

TEST(str_lines, header_value_and_line)
{
    struct {
        const char* text;
        const char* name;
        const char* alt_name;
        const char* value;  // nullptr: str::null
        const char* line;
    } cases[] = {
        {"content-length:  42\r\n", "Content-Length", "", "42", "content-length:  42"},
        {":Via: x\r\n", "Via", "", "x", ":Via: x"},
        {"  To  :\tsip:a@b \r\n", "to", "", "sip:a@b", "  To  :\tsip:a@b "},
        {"l: 7\r\n", "Content-Length", "l", "7", "l: 7"},
        {"l: 7\r\n", "Content-Length", "", nullptr, nullptr},
        {"Content-Length: 5\r\nl: 7\r\n", "Content-Length", "l", "5", "Content-Length: 5"},
        {"L: 7\r\nContent-Length: 5\r\n", "Content-Length", "l", "7", "L: 7"},
        {"Content-Length-X: 1\r\nVias: 2\r\n", "Content-Length", "", nullptr, nullptr},
        {"Content-Length-X: 1\r\nVias: 2\r\n", "Via", "", nullptr, nullptr},
        // Folded values keep their continuation breaks.
        {"Subject: a\r\n b\r\n\tc\r\nX: y\r\n", "Subject", "", "a\r\n b\r\n\tc", "Subject: a\r\n b\r\n\tc"},
        {"Route:\r\n <sip:r>\r\n", "Route", "", "<sip:r>", "Route:\r\n <sip:r>"},
        // Only the first separator ends the key.
        {"Call-ID: a:b@c\r\n", "Call-ID", "", "a:b@c", "Call-ID: a:b@c"},
        {"X:: y\r\n", "X", "", ": y", "X:: y"},
        {"s :\r\n", "Subject", "s", nullptr, "s :"},
        {"Subject\r\n", "Subject", "", nullptr, "Subject"},
        {"Subject\r\n : a\r\n", "Subject", "", "a", "Subject\r\n : a"},
        // The body is searched too.
        {"A: 1\r\n\r\nB: 2\r\n", "B", "", "2", "B: 2"},
        {"A: 1\nB: 2\n", "b", "", "2", "B: 2"},
        {"A: 1\r\nB: 2", "B", "", "2", "B: 2"},
        {"A: 1\r\n", "B", "", nullptr, nullptr},
        {"", "B", "", nullptr, nullptr},
    };
    // A name matches a field whatever its case and whatever blanks surround it, but only as a
    // whole, so Content-Length-X and Vias do not match. The first matching line wins, whichever of
    // the two names it uses. Blanks around the value are dropped from the value but kept in the
    // line, as with "  To  :\tsip:a@b ".
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in \"" << c.text << '"');
        str s = offset_slice(c.text);
        str name(c.name), alt_name(c.alt_name);
        expect_result(header_value_alt(s, name, alt_name, ':', str::lws), c.value, s);
        expect_result(header_line_alt(s, name, alt_name, ':', str::lws), c.line, s);
        // An empty alt_name means no second name, so the single-name functions must agree with the
        // _alt forms on these cases.
        if (!*c.alt_name) {
            expect_result(header_value(s, name, ':', str::lws), c.value, s);
            expect_result(header_line(s, name, ':', str::lws), c.line, s);
        }
    }
}

TEST(str_lines, replace_header_replaces_or_inserts)
{
    struct {
        const char* text;
        const char* name;
        const char* alt_name;
        const char* value;
        const char* prefix;
        const char* result;
    } cases[] = {
        {"A: 1\r\nB: 2\r\n\r\nbody", "B", "", "3", " ", "A: 1\r\nB: 3\r\n\r\nbody"},
        {"content-length: 10\r\n\r\n", "Content-Length", "", "0", " ", "content-length: 0\r\n\r\n"},
        {"l: 10\r\n\r\n", "Content-Length", "l", "0", " ", "l: 0\r\n\r\n"},
        {"A: 1\r\n 2\r\nB: 3\r\n", "A", "", "x", " ", "A: x\r\nB: 3\r\n"},
        {"A: 1", "a", "", "2", " ", "A: 2\r\n"},
        {"A:1\r\n", "A", "", "2", "", "A:2\r\n"},
        {"A: 1\nB: 2\n", "A", "", "9", " ", "A: 9\r\nB: 2\n"},
        // Not found: inserted before the empty line, or at the end.
        {"A: 1\r\n\r\nbody", "B", "", "2", " ", "A: 1\r\nB: 2\r\n\r\nbody"},
        {"A: 1\r\n\r\nB: 9\r\n", "B", "", "2", " ", "A: 1\r\nB: 2\r\n\r\nB: 9\r\n"},
        {"A: 1\r\n", "B", "", "2", " ", "A: 1\r\nB: 2\r\n"},
        {"", "B", "", "2", " ", "B: 2\r\n"},
        {"\r\nbody", "B", "", "2", " ", "B: 2\r\n\r\nbody"},
    };
    // A found field, continuation lines included, is rewritten as its own name, the separator,
    // prefix, value and CR LF. So "A: 1\r\n 2\r\n" becomes "A: x\r\n", and an LF-ended line now
    // ends in CR LF. A missing field goes before the first empty line, even when the body holds
    // it, or else at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in \"" << c.text << '"');
        str s = offset_slice(c.text);
        str name(c.name), alt_name(c.alt_name), value(c.value), prefix(c.prefix);
        str result = replace_header_alt(s, name, alt_name, value, ':', prefix);
        EXPECT_EQ(to_std(result), c.result);
        EXPECT_EQ(to_std(s), c.text);
        // The result must be a new block, so s keeps its text and is never written to.
        EXPECT_NE(result.buffer, s.buffer);
        // Reading the field back gives the value just written.
        EXPECT_EQ(to_std(header_value_alt(result, name, alt_name, ':', str::lws)), c.value);
        if (!*c.alt_name) {
            EXPECT_EQ(to_std(replace_header(s, name, value, ':', prefix)), c.result);
        }
    }
}

TEST(str_lines, header_values_of_torture_messages)
{
    struct {
        const char* file;
        const char* name;
        const char* alt_name;
        const char* value;  // nullptr: str::null
    } cases[] = {
        {"wsinv.dat", "Call-ID", "i", "wsinv.ndaksdj@192.0.2.1"},
        {"wsinv.dat", "CSeq", "", "0009\r\n  INVITE"},
        {"wsinv.dat", "Content-Length", "l", "150"},
        {"wsinv.dat", "Via", "v", "SIP  /   2.0\r\n /UDP\r\n    192.0.2.2;branch=390skdjuw"},
        {"wsinv.dat", "Subject", "s", nullptr},
        {"wsinv.dat", "a=rtpmap", "", "31 LPC"},   // a line of the body
        {"lwsdisp.dat", "Content-Length", "l", "0"},
        {"esc01.dat", "Call-ID", "i", "esc01.239409asdfakjkn23onasd0-3234"},
        {"esc01.dat", "Contact", "m", "<sip:cal%6Cer@host5.example.net;%6C%72;n%61me=v%61lue%25%34%31>"},
        {"dblreq.dat", "Call-ID", "i", "dblreq.0ha0isndaksdj99sdfafnl3lk233412"},
        {"dblreq.dat", "Content-Length", "l", "0"},
        {"mcl01.dat", "Content-Length", "l", "13"},
        {"intmeth.dat", "Call-ID", "i", "intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{"},
        {"ncl.dat", "Content-Length", "l", "-999"},
    };
    // Each file is read whole and searched with the full and compact names. Values keep their
    // folded breaks, as in the CSeq value, while a field that no line holds, like Subject in
    // wsinv.dat, gives str::null.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << ' ' << c.name);
        std::string bytes = read_bytes(std::string(PBX_RFC4475_DIR) + "/" + c.file);
        // An empty read stops the case and names the path, so a missing data file is not reported
        // as a lookup failure.
        ASSERT_FALSE(bytes.empty()) << "cannot read " << PBX_RFC4475_DIR << "/" << c.file;
        str message(bytes.data(), static_cast<int>(bytes.size()));
        expect_result(header_value_alt(message, str(c.name), str(c.alt_name), ':', str::lws), c.value, message);
    }

    // Rewriting the compact Content-Length of a message changes that line only.
    std::string bytes = read_bytes(std::string(PBX_RFC4475_DIR) + "/lwsdisp.dat");
    ASSERT_FALSE(bytes.empty());
    str message(bytes.data(), static_cast<int>(bytes.size()));
    // str::space as the prefix yields "l: 12", and the compact name l is kept because the field
    // found is rewritten under its own name.
    str changed = replace_header_alt(message, str("Content-Length"), str("l"), str("12"), ':', str::space);
    std::string expected = bytes;
    // The search includes the CR LF before l, so only a whole line "l: 0" matches; 8 is the length
    // of that run, two breaks plus four bytes.
    expected.replace(expected.find("\r\nl: 0\r\n"), 8, "\r\nl: 12\r\n");
    EXPECT_EQ(to_std(changed), expected);
}
