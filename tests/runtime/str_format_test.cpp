// str::format, the decimal constructors str(int, int) and str(unsigned, int),
// and str::hex.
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

}  // namespace

TEST(str_format, conversions)
{
    str name("alice");
    str empty;
    // Built with an explicit length of two, so the %h and %H cases work on exactly these bytes and
    // must print lower-case and upper-case hex digits respectively.
    str bin("\x0a\xff", 2);
    // The explicit length keeps the zero byte inside the value; the %s case expects all three
    // bytes back, so %s copies by length and does not stop at the zero.
    str zero_byte("a\0b", 3);
    std::string long_text(300, 'L');
    str big(long_text.c_str());
    // Three hundred bytes on each side make a 603-byte result from an 8-byte format.
    std::string long_want = long_text + ":1:" + long_text;

    struct {
        const char* label;
        str got;
        // A string_view, so expectations written as "\0"sv and "a\0b"sv keep their zero bytes; a
        // const char* would end at the first one.
        std::string_view want;
    } cases[] = {
        {"empty format", str::format(""), ""},
        {"plain text", str::format("no conversions"), "no conversions"},
        {"%d%%", str::format("%d%%", 50), "50%"},
        {"%%d", str::format("%%d", 50), "%d"},
        {"%02d", str::format("%02d", 5), "05"},
        {"%2d pads with zeros too", str::format("%2d", 5), "05"},
        {"%10d", str::format("%10d", 42), "0000000042"},
        {"%03d negative", str::format("%03d", -5), "-05"},
        {"%04d longer number", str::format("%04d", 65536), "65536"},
        {"%12d blanks above ten", str::format("%12d", 42), "          42"},
        {"%11d", str::format("%11d", 42), "         42"},
        {"%012d bare number", str::format("%012d", 42), "42"},
        {"%d INT_MIN", str::format("%d", INT_MIN), "-2147483648"},
        {"%d of unsigned bits", str::format("%d", 4294967295u), "-1"},
        {"%d truncates to 32 bits", str::format("%d", 0x100000005LL), "5"},
        {"%u", str::format("%u", 4294967295u), "4294967295"},
        {"%05u ignores width", str::format("%05u", 42), "42"},
        {"%x", str::format("%x", 255), "00FF"},
        {"%x keeps four digits", str::format("%x", 65536), "0000"},
        {"%8x ignores width", str::format("%8x", 0x12345), "2345"},
        {"%c", str::format("%c", 65), "A"},
        {"%c low byte", str::format("%c", 0x141), "A"},
        {"%c char", str::format("<%c>", 'z'), "<z>"},
        {"%c zero byte", str::format("%c", 0), "\0"sv},
        {"%s reference and pointer", str::format("%s=%s", name, &name), "alice=alice"},
        {"%s empty", str::format("[%s]", empty), "[]"},
        {"%s zero byte", str::format("%s", zero_byte), "a\0b"sv},
        {"%5s ignores width", str::format("%5s", name), "alice"},
        {"%h", str::format("%h", bin), "0aff"},
        {"%H", str::format("%H", &bin), "0AFF"},
        {"%h empty", str::format("[%h]", empty), "[]"},
        {"%S", str::format("%S!", "hi"), "hi!"},
        {"%S null", str::format("[%S]", nullptr), "[]"},
        {"%ld takes no argument", str::format("%ld %d", 7), "d 7"},
        {"%-5d", str::format("%-5d|%d", 3), "5d|3"},
        {"wrong kinds are consumed", str::format("%d|%s|%d", name, 5, 7), "||7"},
        {"%S of a str", str::format("%S|%s", name, name), "|alice"},
        {"missing arguments", str::format("%d-%s-%S-%c", 1), "1---"},
        {"trailing %", str::format("abc%"), "abc"},
        {"trailing %0", str::format("abc%05"), "abc"},
        {"long result", str::format("%s:%d:%s", big, 1, big), long_want},
    };
    // Every call ran while the table was built, so this loop only compares. The expected texts fix
    // the width rules: %d pads with zeros up to width ten and with blanks above it, and a leading
    // 0 with width twelve prints the bare number. %u and %s ignore the width, and %x always gives
    // four hex digits, so 65536 prints 0000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(to_std(c.got), c.want);
    }

    // A null format gives a str with a null buffer, also when arguments follow, while the empty
    // format is only required to be empty.
    EXPECT_EQ(str::format(nullptr).buffer, nullptr);
    EXPECT_EQ(str::format(static_cast<const char*>(nullptr), 5).buffer, nullptr);
    EXPECT_TRUE(str::format("").is_empty());
}

TEST(str_format, many_conversions_grow_the_result)
{
    // A format that outgrows the first guess at the result's length.
    // The arguments run out after seven; the rest print nothing.
    std::string fmt;
    // Two hundred "%d," conversions meet seven arguments: conversions eight to two hundred print
    // nothing, yet each keeps its comma, so the expected text ends in 193 commas.
    for (int i = 0; i < 200; i++) fmt += "%d,";
    str got = str::format(fmt.c_str(), 0, 1, 2, 3, 4, 5, 6);
    std::string printed = "0,1,2,3,4,5,6,";
    for (int i = 7; i < 200; i++) printed += ",";
    EXPECT_EQ(to_std(got), printed);

    // The 500 bytes are all nonzero, so the C string keeps every one of them, and %H doubles them
    // to 1000 characters.
    str hex_text = str::format("%H", str(std::string(500, '\xab').c_str()));
    std::string hex_want;
    for (int i = 0; i < 500; i++) hex_want += "AB";
    EXPECT_EQ(to_std(hex_text), hex_want);
}

TEST(str_format, decimal_constructors)
{
    struct {
        int value, digits;
        const char* want;
    } signed_cases[] = {
        {7, 3, "007"},
        {65536, 2, "65536"},
        {0, 0, "0"},
        {0, 4, "0000"},
        {-42, 0, "-42"},
        {-5, 3, "-05"},
        {-5, 1, "-5"},
        {9999, 5, "09999"},
        {12345, 4, "12345"},
        {5, 10, "0000000005"},
        {5, 11, "5"},
        {5, -1, "5"},
        {-42, 11, "-0000000042"},
        {INT_MAX, 0, "2147483647"},
        {INT_MIN, 0, "-2147483648"},
        {INT_MIN, 11, "-2147483648"},
    };
    // Each value is also read back with to_int, so the sign and the padding zeros must parse to
    // the same number. The sign takes one of the digit places, and padding happens only when at
    // most ten places are left: 5 with 11 stays "5", but -42 with 11 leaves ten places and gives
    // "-0000000042".
    for (const auto& c : signed_cases) {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.digits);
        str s(c.value, c.digits);
        EXPECT_EQ(to_std(s), c.want);
        EXPECT_EQ(s.to_int(), c.value);
    }

    struct {
        unsigned value;
        int digits;
        const char* want;
    } unsigned_cases[] = {
        {4294967295u, 0, "4294967295"}, {0u, 1, "0"}, {42u, 10, "0000000042"}, {42u, 11, "42"}, {3u, 2, "03"},
    };
    // As in the signed cases, 42 pads to ten digits but stays bare with 11, and to_uint must read
    // 4294967295 back in full.
    for (const auto& c : unsigned_cases) {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.digits);
        str s(c.value, c.digits);
        EXPECT_EQ(to_std(s), c.want);
        EXPECT_EQ(s.to_uint(), c.value);
    }
}

TEST(str_format, hex)
{
    struct {
        unsigned value;
        int digits;
        const char* want;
    } cases[] = {
        {26, 4, "001A"},  {65536, 4, "0000"},        {0, 0, "0"},          {255, 0, "FF"},
        {0xDEADBEEF, 0, "DEADBEEF"}, {0xDEADBEEF, 4, "BEEF"}, {26, 8, "0000001A"}, {26, 10, "000000001A"},
        {0x1F, 1, "F"},   {0, 2, "00"},
    };
    // digits fixes the number of hex digits and drops the higher ones, so 0xDEADBEEF with 4 gives
    // BEEF and 0x1F with 1 gives F; 0 prints as many as the value needs, and unlike the decimal
    // constructors, 10 still pads.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.digits);
        EXPECT_EQ(to_std(str::hex(c.value, c.digits)), c.want);
    }
}
