// Text operations on str: equality and ordering, find, slicing, trims, case,
// numbers from text, byte-wise arithmetic, concatenation and appending.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

#include "str.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;
using namespace std::string_view_literals;

namespace {

// The length comes from the view, not from a terminating zero, so values such as "a\0b"sv keep
// their embedded zero bytes; the size is narrowed to int.
str make(std::string_view v) { return str(v.data(), static_cast<int>(v.size())); }

// A slice "abcd"-style value that does not start at offset 0 of its block,
// so every result must be cut with absolute offsets.
str offset_slice(std::string_view v)
{
    // For "abcd" this builds "##abcd##" and returns mid(2, 4): the value is "abcd" but starts at
    // offset 2 of an eight-byte block, and a '#' lies right past its end, so a result computed
    // from block offsets or read up to a terminator would show up as wrong bytes.
    str whole = make("##" + std::string(v) + "##");
    return whole.mid(2, static_cast<int>(v.size()));
}

}  // namespace

// Each case is checked through ==, !=, equals and equals_nocase, both against another str and
// against a pointer with a length. The NUL-terminated forms are tried only when b has no zero
// byte, because its c_str copy could not carry one.
TEST(str_text, equality_forms)
{
    struct {
        std::string_view a, b;
        bool equal, equal_nocase;
    } cases[] = {
        {"abc", "abc", true, true},
        {"ABC", "abc", false, true},
        {"abc", "abd", false, false},
        {"ab", "abc", false, false},
        {"", "", true, true},
        {"a\0b"sv, "a\0b"sv, true, true},
        {"a\0b"sv, "a\0c"sv, false, true},  // an equal zero byte ends the case-free comparison
        {"@", "`", false, false},           // only letters fold
        {"\xc9", "\xe9", false, false},     // and only ASCII letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + std::string(c.b));
        str a = make(c.a);
        str b = make(c.b);
        int n = static_cast<int>(c.b.size());
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(a.equals(b), c.equal);
        EXPECT_EQ(a.equals(c.b.data(), n), c.equal);
        EXPECT_EQ(a.equals_nocase(b), c.equal_nocase);
        EXPECT_EQ(a.equals_nocase(c.b.data(), n), c.equal_nocase);
        if (c.b.find('\0') == std::string_view::npos) {
            std::string b_text(c.b);
            bool a_has_zero = c.a.find('\0') != std::string_view::npos;
            EXPECT_EQ(a.equals(b_text.c_str()), c.equal);
            EXPECT_EQ(a.equals_nocase(b_text.c_str()), c.equal_nocase);
            // A value holding a zero byte is expected never to equal NUL-terminated text, since
            // that text ends at its first zero.
            EXPECT_EQ(a == b_text.c_str(), c.equal && !a_has_zero);
        }
    }

    // Two empty strings are equal with or without a buffer.
    str with_buffer("x");
    // Setting end to start gives an empty value that still holds a buffer, so these three checks
    // show that emptiness, not whether a buffer is present, decides equality.
    with_buffer.end = with_buffer.start;
    EXPECT_TRUE(with_buffer == str());
    EXPECT_TRUE(str().equals(with_buffer));
    EXPECT_TRUE(with_buffer.equals_nocase(str()));
}

// The cases show that any zero byte in the value makes it unequal to the text ("a\0" against "a"
// is false) and that a null pointer acts as empty text: it equals only an empty value.
TEST(str_text, equality_with_nul_terminated_text)
{
    struct {
        std::string_view value;
        const char* text;
        bool equal;
    } cases[] = {
        {"abc", "abc", true},    {"abc", "ab", false}, {"ab", "abc", false}, {"a\0"sv, "a", false},
        {"a\0z"sv, "a\0z", false}, {"\0"sv, "", false},   {"", "", true},       {"", nullptr, true},
        {"a", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        str v = make(c.value);
        EXPECT_EQ(v == c.text, c.equal);
        EXPECT_EQ(v != c.text, !c.equal);
    }
}

TEST(str_text, ordering_is_unsigned_bytewise)
{
    // The list is strictly ascending. "" before "\0" puts a zero byte after nothing at all, "a"
    // before "ab" puts a prefix first, and "\x7f" before "\xe9" requires bytes to compare as
    // unsigned, because a signed 0xe9 would sort below 0x7f.
    const std::string_view sorted[] = {"", "\0"sv, "a", "ab", "b", "z", "\x7f", "\xe9", "\xe9\x01"};
    const int n = static_cast<int>(std::size(sorted));
    // Every ordered pair is checked, so < and > must both follow the index order, and equal
    // indexes must give neither.
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            str a = make(sorted[i]);
            str b = make(sorted[j]);
            EXPECT_EQ(a < b, i < j);
            EXPECT_EQ(a > b, i > j);
        }
    }
}

// find returns the offset of the first match or -1. An empty needle is found at 0 in non-empty
// text, but empty text yields -1 even for an empty needle. "xxxxy" with "xy" (at 3) makes the
// search resume after a partial match, and "\0c" at 3 shows zero bytes are matched like any other
// byte.
TEST(str_text, find_and_contains)
{
    struct {
        std::string_view hay, needle;
        int pos;
    } cases[] = {
        {"abc", "", 0},        {"", "", -1},        {"", "a", -1},         {"abc", "cd", -1},
        {"abc", "abcd", -1},   {"abc", "c", 2},     {"abc", "abc", 0},     {"aab", "ab", 1},
        {"abcabc", "ca", 2},   {"a\0b\0c"sv, "\0c"sv, 3}, {"xxxxy", "xy", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hay) + " / " + std::string(c.needle));
        EXPECT_EQ(make(c.hay).find(make(c.needle)), c.pos);
        if (!c.hay.empty()) {
            // The offset slice must report the same position, which means relative to the slice's
            // start: an answer counted from the block would come out 2 higher.
            EXPECT_EQ(offset_slice(c.hay).find(make(c.needle)), c.pos);
        }
    }

    struct {
        std::string_view hay;
        char c;
        bool found;
    } bytes[] = {{"abc", 'b', true}, {"abc", 'x', false}, {"a\0"sv, '\0', true}, {"", 'a', false}};
    for (const auto& c : bytes) {
        SCOPED_TRACE(c.hay);
        EXPECT_EQ(make(c.hay).contains(c.c), c.found);
    }
    // A slice must not see the bytes around it in its block.
    EXPECT_FALSE(offset_slice("abc").contains('#'));
}

// Out-of-range arguments are clipped, not rejected. A negative start shortens the length (mid(-1,
// 2) gives "a"), a negative length means up to the end, and left(-1) gives the whole value while
// right(-1) gives str::null. An empty result carries no buffer, and any other result shares the
// source's block.
TEST(str_text, mid_left_right_clip_and_share)
{
    enum op { mid1, mid2, left, right };
    struct {
        op kind;
        int a, b;
        const char* want;  // null: str::null
    } cases[] = {
        {mid2, 1, 2, "bc"},           {mid2, -1, 2, "a"},        {mid2, -5, 3, nullptr},
        {mid2, 2, -1, "cd"},          {mid2, 9, 1, nullptr},     {mid2, -1, -1, "abcd"},
        {mid2, 3, 100, "d"},          {mid2, 1, INT_MAX, "bcd"}, {mid2, INT_MAX, INT_MAX, nullptr},
        {mid2, 4, 0, nullptr},        {mid2, 0, 0, nullptr},     {mid1, -3, 0, "abcd"},
        {mid1, 2, 0, "cd"},           {mid1, 4, 0, nullptr},     {left, -1, 0, "abcd"},
        {left, 0, 0, nullptr},        {left, 2, 0, "ab"},        {left, 9, 0, "abcd"},
        {right, -1, 0, nullptr},      {right, 0, 0, nullptr},    {right, 2, 0, "cd"},
        {right, 4, 0, "abcd"},        {right, 9, 0, "abcd"},
    };
    // One source starts at offset 0 and one at offset 2, so every clipping rule is checked with
    // absolute offsets as well; the trace prints which start failed.
    str sources[] = {str("abcd"), offset_slice("abcd")};
    for (const str& s : sources) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "op " << c.kind << " (" << c.a << ", " << c.b << ") start "
                                            << s.start);
            str r = c.kind == mid1 ? s.mid(c.a)
                    : c.kind == mid2 ? s.mid(c.a, c.b)
                    : c.kind == left ? s.left(c.a)
                                     : s.right(c.a);
            if (!c.want) {
                EXPECT_EQ(r.buffer, nullptr);
                EXPECT_EQ(r.length(), 0);
            } else {
                EXPECT_EQ(to_std(r), c.want);
                EXPECT_EQ(r.buffer, s.buffer);
            }
        }
        // No slicing operation may alter the source it was taken from.
        EXPECT_EQ(to_std(s), "abcd");
    }
}

// The set forms strip any byte that appears in the set, and the byte forms strip repeats of one
// byte. A result with bytes left shares the source's block, and a fully stripped result has no
// buffer. The "\0x\0" case shows a zero byte is stripped like any other.
TEST(str_text, trims)
{
    enum side { left, right, both };
    struct {
        side where;
        std::string_view source;
        char c;              // trimmed byte when set is null
        const str* set;
        const char* want;    // null: str::null
    } cases[] = {
        {both, " \t x \r\n", 0, &str::lws, "x"},
        {left, " \t x \r\n", 0, &str::lws, "x \r\n"},
        {right, " \t x \r\n", 0, &str::lws, " \t x"},
        {both, "   ", 0, &str::lws, nullptr},
        {left, "   ", 0, &str::lws, nullptr},
        {both, "a b", 0, &str::lws, "a b"},
        {both, " a ", 0, &str::null, " a "},  // an empty set removes nothing
        {both, "aabaa", 'a', nullptr, "b"},
        {left, "aabaa", 'a', nullptr, "baa"},
        {right, "aabaa", 'a', nullptr, "aab"},
        {both, "aaa", 'a', nullptr, nullptr},
        {right, "aaa", 'a', nullptr, nullptr},
        {both, "\0x\0"sv, '\0', nullptr, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.where << " '" << c.source << "'");
        // The '#' padding around the slice is in neither str::lws nor any trim byte, so a trim
        // that looked past the slice would stop at a different place.
        str s = offset_slice(c.source);
        str r;
        if (c.set) r = c.where == left ? s.trim_left(*c.set) : c.where == right ? s.trim_right(*c.set) : s.trim(*c.set);
        else r = c.where == left ? s.trim_left(c.c) : c.where == right ? s.trim_right(c.c) : s.trim(c.c);
        EXPECT_EQ(to_std(s), c.source);
        if (!c.want) {
            EXPECT_EQ(r.buffer, nullptr);
        } else {
            EXPECT_EQ(to_std(r), c.want);
            EXPECT_EQ(r.buffer, s.buffer);
        }
    }
    // An empty source comes back unchanged.
    EXPECT_TRUE(str().trim(str::lws).is_empty());
    EXPECT_TRUE(str().trim('a').is_empty());
}

// Only ASCII letters change case. '@', '[', '`' and '{', which sit right next to the letter
// ranges, stay as they are, and so do 0xe9 and zero bytes. A result that needs no change must
// still share the source's block, while a changed one must not alter the source.
TEST(str_text, case_changes_copy_only_when_needed)
{
    struct {
        std::string_view source, upper, lower;
    } cases[] = {
        {"abc", "ABC", "abc"},
        {"AbC", "ABC", "abc"},
        {"123-", "123-", "123-"},
        {"a\xe9Z@[`{", "A\xe9Z@[`{", "a\xe9z@[`{"},
        {"x\0y"sv, "X\0Y"sv, "x\0y"sv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        str s = offset_slice(c.source);
        str up = s.to_upper();
        str low = s.to_lower();
        EXPECT_EQ(to_std(up), c.upper);
        EXPECT_EQ(to_std(low), c.lower);
        EXPECT_EQ(to_std(s), c.source);
        // Nothing to change: the result still shares the source's block.
        EXPECT_EQ(up.buffer == s.buffer, c.upper == c.source);
        EXPECT_EQ(low.buffer == s.buffer, c.lower == c.source);
    }
    EXPECT_EQ(str().to_upper().buffer, nullptr);
    EXPECT_EQ(str().to_lower().buffer, nullptr);
}

// As the cases show, to_int skips leading blanks and stops at the first byte it cannot use ("
// 42abc" is 42), and to_uint gives 0 for a negative sign. is_number wants the whole text to be
// digits with an optional '-', blanks allowed around them, so "+3" and "3-" fail. Results wrap
// modulo 2^32: 4294967301 is 2^32 + 5, which gives 5.
TEST(str_text, numbers_from_text)
{
    struct {
        const char* text;
        int as_int;
        unsigned as_uint;
        bool number;
    } cases[] = {
        {" 42abc", 42, 42, false},
        {"-7", -7, 0, true},
        {"+-7", -7, 0, false},
        {"-+7", 0, 0, false},
        {"x1", 0, 0, false},
        {"12", 12, 12, true},
        {" -3 ", -3, 0, true},
        {"\t5\t", 5, 5, true},
        {"007", 7, 7, true},
        {"", 0, 0, false},
        {"-", 0, 0, false},
        {"+3", 3, 3, false},
        {"1 2", 1, 1, false},
        {"3-", 3, 3, false},
        {"- 3", 0, 0, false},
        {"--3", 0, 0, false},
        {"2147483647", INT_MAX, 2147483647u, true},
        {"-2147483648", INT_MIN, 0, true},
        {"2147483648", INT_MIN, 2147483648u, true},  // 32 bits wrap
        {"4294967295", -1, 4294967295u, true},
        {"4294967301", 5, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        str s(c.text);
        EXPECT_EQ(s.to_int(), c.as_int);
        EXPECT_EQ(s.to_uint(), c.as_uint);
        EXPECT_EQ(s.is_number(), c.number);
    }
    // Digits just past a slice's end are not read.
    str tail = str("12345").left(2);
    // The block holds "12345", so a parse that ran to a terminator instead of the slice's end
    // would return 12345, not 12.
    EXPECT_EQ(tail.to_int(), 12);
    EXPECT_TRUE(tail.is_number());
}

TEST(str_text, bytewise_operators)
{
    // Here ~ acts as a logical not on each byte, not as a bit flip: 0x00 becomes 0x01, and 0x05
    // and 0xff both become 0x00.
    EXPECT_EQ(to_std(~make("\0\x05\0\xff"sv)), "\x01\0\x01\0"sv);
    EXPECT_EQ((~str()).buffer, nullptr);

    str short_one = make("\xf0\x0f\xff\x00"sv);
    // The operands are 4 and 16 bytes long, so each result is 16 bytes. Only the first four
    // combine (0xf0 with 0x3c gives 0x30, 0xfc and 0xcc). The other twelve are zero for all three
    // operators, even | and ^, and swapping the operands gives the same result.
    str long_one = make(std::string(16, '\x3c'));
    struct {
        const char* name;
        str (*op)(const str&, const str&);
        std::string_view head;  // the four combined bytes
    } cases[] = {
        {"and", [](const str& a, const str& b) { return a & b; }, "\x30\x0c\x3c\x00"sv},
        {"or", [](const str& a, const str& b) { return a | b; }, "\xfc\x3f\xff\x3c"sv},
        {"xor", [](const str& a, const str& b) { return a ^ b; }, "\xcc\x33\xc3\x3c"sv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string want = std::string(c.head) + std::string(12, '\0');
        EXPECT_EQ(to_std(c.op(short_one, long_one)), want);
        EXPECT_EQ(to_std(c.op(long_one, short_one)), want);
        EXPECT_EQ(c.op(str(), str()).buffer, nullptr);
    }
    EXPECT_EQ(to_std(short_one), "\xf0\x0f\xff\x00"sv);
}

// Even when one side is empty, + returns a new block instead of the other side's block. Only two
// empty operands give a value with no buffer.
TEST(str_text, concatenation_takes_a_fresh_block)
{
    str ab("ab");
    str cd("cd");
    str r = ab + cd;
    EXPECT_EQ(to_std(r), "abcd");
    EXPECT_NE(r.buffer, ab.buffer);
    EXPECT_NE(r.buffer, cd.buffer);

    str only = str() + cd;
    EXPECT_EQ(to_std(only), "cd");
    EXPECT_NE(only.buffer, cd.buffer);
    EXPECT_EQ((str() + str()).buffer, nullptr);
    EXPECT_EQ(to_std(offset_slice("xy") + offset_slice("z")), "xyz");
}

TEST(str_text, appending)
{
    // Every append form, on a fresh string and on a copy that must not
    // write through to its source.
    str source("ab");
    str copy(source);
    copy += str("c");
    copy += "de";
    copy += 'f';
    // A zero byte is appended like any other byte, and the appends with length 0, an empty str and
    // "" leave the value as it was.
    copy.append('\0');
    copy.append("gh", 2);
    copy.append("zz", 0);
    copy += str();
    copy += "";
    EXPECT_EQ(to_std(copy), "abcdef\0gh"sv);
    EXPECT_EQ(to_std(source), "ab");

    // s += s appends the value as it was, also when the block must move.
    str s("abc");
    std::string want = "abc";
    for (int i = 0; i < 8; i++) {
        // Each round doubles the value, so after eight rounds it holds 3 * 256 = 768 bytes and has
        // outgrown its block several times. The appended half must still be the value as it was
        // before that round.
        s += s;
        want += want;
    }
    EXPECT_EQ(to_std(s), want);

    // Appending a slice of itself, alone in its ring or not.
    str t = make(std::string(40, 'x') + "END");
    // t is 43 bytes; mid(40) is the "END" in t's own block, and it must still read "END" while t
    // grows.
    t += t.mid(40);
    EXPECT_EQ(to_std(t), std::string(40, 'x') + "ENDEND");
    str u = make(std::string(40, 'y') + "END");
    // This appends from a raw pointer into u's own bytes, which must still be readable if the
    // append moves u to a bigger block.
    u.append(u.bytes() + 40, 3);
    EXPECT_EQ(to_std(u), std::string(40, 'y') + "ENDEND");

    // A string built byte by byte keeps its block while the block has room.
    str grown;
    grown.append('a');
    cstring* first = grown.buffer;
    // Appending up to the first block's capacity (44 in str_test) must keep that block: no move
    // before it is full.
    for (int i = 1; i < first->capacity; i++) grown.append('a');
    EXPECT_EQ(grown.buffer, first);
    EXPECT_EQ(grown.length(), first->capacity);
}

// An index past the end pads with zero bytes: "ab" with index 5 becomes "ab\0\0\0x", six bytes
// long. An index equal to the length appends, a negative index changes nothing, and the copy taken
// before must keep its old bytes.
TEST(str_text, set_at)
{
    struct {
        std::string_view source;
        int index;
        char c;
        std::string_view want;
    } cases[] = {
        {"ab", 5, 'x', "ab\0\0\0x"sv},
        {"ab", 2, 'c', "abc"},
        {"ab", 0, 'X', "Xb"},
        {"ab", -1, 'x', "ab"},
        {"", 0, 'a', "a"},
        {"", 2, 'a', "\0\0a"sv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " @" << c.index);
        str s = c.source.empty() ? str() : offset_slice(c.source);
        str before(s);
        s.set_at(c.index, c.c);
        EXPECT_EQ(to_std(s), c.want);
        EXPECT_EQ(to_std(before), c.source);
    }
}

// xor_pad XORs the first count bytes with c and first extends a shorter value with zero bytes, so
// the added bytes equal c. With "ab" and 0x36: 0x61^0x36 = 0x57, 0x62^0x36 = 0x54, and then 0x36,
// 0x36. Bytes past count ("ef") are kept.
TEST(str_text, xor_pad)
{
    struct {
        std::string_view source;
        char c;
        int count;
        std::string_view want;
    } cases[] = {
        {"ab", 0x36, 4, "\x57\x54\x36\x36"sv},
        {"abcdef", 0x5c, 4, "\x3d\x3e\x3f\x38" "ef"sv},
        {"", 0x36, 3, "\x36\x36\x36"sv},
        {"ab", 0x36, 0, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " / " << c.count);
        str s = c.source.empty() ? str() : offset_slice(c.source);
        str before(s);
        s.xor_pad(c.c, c.count);
        EXPECT_EQ(to_std(s), c.want);
        EXPECT_EQ(to_std(before), c.source);
    }
}
