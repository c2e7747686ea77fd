// Byte encodings: the base64 vectors of RFC 4648 section 10 and its line
// layout, hexadecimal text with its failure cases, integers to and from
// big-endian bytes, and the UTF-8 helpers on valid, invalid and truncated
// sequences (which must never read past the end).
#include <gtest/gtest.h>

#include <string>

#include "clock.h"
#include "encoding.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

// Keeps embedded NUL bytes by passing the explicit size.
str S(const std::string& s) { return str(s.data(), static_cast<int>(s.size())); }

}  // namespace

TEST(base64, rfc4648_vectors_both_ways)
{
    struct { const char* plain; const char* encoded; } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        // With 18 groups per line, no vector here is long enough to need a line break.
        EXPECT_EQ(to_std(base64_encode(str(c.plain), 18)), c.encoded);
        EXPECT_EQ(to_std(base64_decode(str(c.encoded))), c.plain);
    }
}

TEST(base64, line_layout)
{
    // Each group is four characters for three bytes. 54 zero bytes give 18 groups, 72 'A's, with
    // no trailing CRLF; 55 bytes spill one byte onto a second line as "AA==".
    struct { int bytes; int groups_per_line; std::string expected; } cases[] = {
        {54, 18, std::string(72, 'A')},
        {55, 18, std::string(72, 'A') + "\r\nAA=="},
        {108, 18, std::string(72, 'A') + "\r\n" + std::string(72, 'A')},
        {7, 1, "AAAA\r\nAAAA\r\nAA=="},
        {7, 0, "AAAA\r\nAAAA\r\nAA=="},   // at least one group per line
        {300, 2147483647, std::string(400, 'A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.groups_per_line));
        // Zero bytes encode as 'A', so the expected text shows only layout and padding.
        EXPECT_EQ(to_std(base64_encode(str('\0', c.bytes), c.groups_per_line)), c.expected);
    }
}

TEST(base64, decode_skips_foreign_bytes_and_stops_at_padding)
{
    // Blanks and CRLF are skipped, decoding stops at the first '=', and a lone leftover character
    // (six bits) yields no byte.
    struct { const char* text; std::string expected; } cases[] = {
        {"YW Jj\r\nZA==", "abcd"},
        {"YQ==YWJj", "a"},      // nothing after the first '='
        {"YWJjZ", "abc"},       // six bits do not make a byte
        {"!!*", ""},
        {"=YWJj", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(base64_decode(str(c.text))), c.expected);
    }
}

TEST(base64, every_byte_value_round_trips)
{
    std::string all;
    for (int i = 0; i < 256; i++) all += static_cast<char>(i);
    // 254, 255 and 256 leave remainders of 2, 0 and 1 modulo 3, covering one '=', no padding and
    // two '='.
    for (int length : {254, 255, 256}) {
        SCOPED_TRACE(length);
        str bytes = S(all.substr(0, static_cast<size_t>(length)));
        EXPECT_EQ(to_std(base64_decode(base64_encode(bytes, 18))), to_std(bytes));
    }
}

TEST(hex, to_hex_and_back)
{
    struct { std::string bytes; bool upper; const char* text; } cases[] = {
        {"\x0a\xff", true, "0AFF"}, {"\x0a\xff", false, "0aff"}, {"", true, ""},
        {std::string("\x00\x10\x7f\x80", 4), false, "00107f80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The upper flag only picks the letter case; decoding accepts both.
        EXPECT_EQ(to_std(to_hex(S(c.bytes), c.upper)), c.text);
        EXPECT_EQ(to_std(hex_to_bytes(str(c.text))), c.bytes);
    }
}

TEST(hex, hex_to_bytes_edges)
{
    // hex_to_bytes returns empty if any pair is bad, including the blank in "0a 1b".
    struct { std::string text; std::string expected; } cases[] = {
        {"0a1", "\x0a"},                       // a last unpaired digit is dropped
        {"0g", ""},                            // one bad byte spoils the whole
        {"a", ""},
        {std::string("0A\0zz", 5), "\x0a"},    // the scan stops at a zero byte
        {"fFfF", "\xff\xff"},
        {"0a 1b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(hex_to_bytes(S(c.text))), c.expected);
    }
}

TEST(hex, hex_to_uint_rejects_overflow_and_bad_digits)
{
    struct { const char* text; bool ok; unsigned value; } cases[] = {
        {"ff", true, 255}, {"FFFFFFFF", true, 4294967295u}, {"0", true, 0},
        {"00000000000000001a", true, 26},   // leading zeros are not significant
        {"100000000", false, 0},            // nine significant digits
        {"FFFFFFFFF", false, 0},
        {"12g", false, 0}, {"", false, 0}, {" 1", false, 0}, {"-1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The 99 is overwritten on every outcome; failures must leave 0.
        unsigned value = 99;
        EXPECT_EQ(parse_hex_uint(str(c.text), value), c.ok);
        EXPECT_EQ(value, c.value);
        // hex_to_uint must give the same number, or 0 on failure.
        EXPECT_EQ(hex_to_uint(str(c.text)), c.value);
    }
}

TEST(hex, to_hex_number_widths)
{
    // Width 0 or negative gives the minimal uppercase digits; a smaller width keeps the low
    // digits, as "34" from 0x1234; a larger one pads with zeros.
    struct { uint64_t value; int width; const char* text; } cases[] = {
        {0, 0, "0"}, {255, 0, "FF"}, {0x1234, 2, "34"}, {0x1234, 8, "00001234"},
        {0xFFFFFFFFFFFFFFFFull, 0, "FFFFFFFFFFFFFFFF"}, {1, 20, "00000000000000001"}, {7, -3, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(to_hex_number(c.value, c.width)), c.text);
    }
}

TEST(hex, time_hex_is_the_clock_in_eight_digits)
{
    int64_t before = now_seconds();
    str text = time_hex();
    int64_t after = now_seconds();
    ASSERT_EQ(text.length(), 8);
    // The eight digits must be lowercase.
    EXPECT_EQ(to_std(text), to_std(text.to_lower()));
    unsigned value = 0;
    ASSERT_TRUE(parse_hex_uint(text, value));
    // Compared as 32-bit unsigned, the width eight hex digits can hold.
    EXPECT_GE(value, static_cast<unsigned>(before));
    EXPECT_LE(value, static_cast<unsigned>(after));
}

TEST(integer_bytes, to_and_from_big_endian)
{
    // The n low bytes are written most significant first; n above 4 is clamped, and n of 0 or less
    // gives nothing.
    struct { unsigned value; int n; std::string bytes; } to_cases[] = {
        {0x01020304, 4, "\x01\x02\x03\x04"}, {0x01020304, 2, "\x03\x04"}, {0x01020304, 0, ""},
        {0x01020304, 5, "\x01\x02\x03\x04"},   // clamped to four bytes
        {0x01020304, -1, ""}, {0, 1, std::string(1, '\0')},
    };
    for (const auto& c : to_cases) {
        SCOPED_TRACE(std::to_string(c.n));
        EXPECT_EQ(to_std(uint_to_bytes(c.value, c.n)), c.bytes);
    }
    // Here the count is in hex digits, two per byte: 4 digits give two bytes, 3 digits give one
    // (the odd digit is dropped), and 20 is clamped to all eight bytes.
    struct { uint64_t value; int digits; std::string bytes; } to64_cases[] = {
        {static_cast<uint64_t>(static_cast<int64_t>(-2)), 4, "\xff\xfe"},
        {0x0102030405060708ull, 16, "\x01\x02\x03\x04\x05\x06\x07\x08"},
        {0x0102030405060708ull, 20, "\x01\x02\x03\x04\x05\x06\x07\x08"},
        {0x0102, 3, "\x02"}, {0x0102, 1, ""},
    };
    for (const auto& c : to64_cases) {
        SCOPED_TRACE(std::to_string(c.digits));
        EXPECT_EQ(to_std(uint64_to_bytes(c.value, c.digits)), c.bytes);
    }
    struct { std::string bytes; unsigned value; } from_cases[] = {
        {"", 0}, {"\x01\x02", 0x0102}, {"\xff\xff\xff\xff", 0xFFFFFFFF},
        {"\x01\x02\x03\x04\x05", 0x02030405},   // only the last four survive
    };
    // Each byte is shifted in at the low end, so only the last four survive.
    for (const auto& c : from_cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(bytes_to_uint(S(c.bytes)), c.value);
    }
}

TEST(utf8, char_refs)
{
    // Code points become decimal references: 0xC3 0xA9 is (0x03 << 6) | 0x29 = 233, giving
    // "&#233;".
    struct { std::string text; std::string expected; } cases[] = {
        {"caf\xc3\xa9", "caf&#233;"},
        {"\xe2\x82\xac 5", "&#8364; 5"},
        {"\xf0\x9f\x98\x80", "&#128512;"},
        {"a\xc3(b", "ab"},                      // bad second byte: both bytes dropped
        {"\xfc\x80\x80\x80\x80\x81", "&#1;"},  // six bytes, 31 bits
        {"x\x80\xfe\xff", "x\x80\xfe\xff"},    // bytes that start no sequence are copied
        {"ab\xe2\x82", "ab"},                   // cut off by the end: nothing, and no read past it
        {"ab\xc3", "ab"},
        {"\xfc\x80", ""},
    };
    for (const auto& c : cases) {
        // The input may hold unprintable bytes, so the trace shows the expected text.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(to_std(utf8_to_char_refs(S(c.text))), c.expected);
    }
}

TEST(utf8, utf16le_and_ucs2)
{
    // Code points below 0x10000 become two little-endian bytes: U+20AC gives "\xac\x20". A bad
    // following byte empties the whole result.
    struct { std::string utf8; std::string utf16le; } cases[] = {
        {"A", std::string("A\0", 2)},
        {"\xc3\xa9", std::string("\xe9\0", 2)},
        {"\xe2\x82\xac", "\xac\x20"},
        {"a\xf0\x9f\x98\x80" "b", std::string("a\0b\0", 4)},   // four bytes skipped whole
        {"\xc3(", ""},                                           // bad following byte: nothing
        {"a\xe2\x82", std::string("a\0", 2)},                    // truncated at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(to_std(utf8_to_utf16le(S(c.utf8))), c.utf16le);
    }
    // The input pairs are read high byte first, the opposite order to the utf16le output above.
    struct { std::string ucs2; std::string utf8; } back[] = {
        {std::string("\0A", 2), "A"},
        {std::string("\0\xe9", 2), "\xc3\xa9"},
        {"\x20\xac", "\xe2\x82\xac"},
        {std::string("\0A\0", 3), "A"},   // an odd last byte is ignored
    };
    for (const auto& c : back) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(to_std(ucs2_to_utf8(S(c.ucs2))), c.utf8);
    }
}

TEST(hex, digit_values_at_the_range_edges)
{
    // The failing characters sit just outside each range ('/' and ':' around the digits, '@' and
    // 'G', '`' and 'g'); each yields value 0.
    struct { char c; int value; bool is_digit; } cases[] = {
        {'0', 0, true}, {'9', 9, true}, {'a', 10, true}, {'f', 15, true}, {'A', 10, true}, {'F', 15, true},
        {'/', 0, false}, {':', 0, false}, {'@', 0, false}, {'G', 0, false}, {'`', 0, false}, {'g', 0, false},
        {'\0', 0, false}, {'\xff', 0, false},
    };
    for (const auto& c : cases) {
        // Printed as int because some cases are not printable.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(hex_digit_value(c.c), c.value);
        EXPECT_EQ(is_hex_digit(c.c), c.is_digit);
    }
}
