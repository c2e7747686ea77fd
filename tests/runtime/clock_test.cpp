// Clocks and time stamps: the "s.ms" text form and its lenient reading, the
// 16-hex-digit form, the rounding of durations, differences that do not wrap,
// and the test clock that steps the wall clock or fixes monotonic time.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "clock.h"

using namespace kovo;

namespace {

std::string text_of(const str& s) { return std::string(s.bytes(), static_cast<size_t>(s.length())); }

// Puts the test clock back however a test ends.
struct test_clock_reset {
    ~test_clock_reset()
    {
        set_test_wall_clock_offset(0);
        set_test_monotonic_offset(rtimestamp());
        set_test_monotonic_fixed(rtimestamp());
    }
};

}  // namespace

TEST(timestamp, text_form)
{
    struct {
        uint64_t ms;
        const char* text;
    } cases[] = {
        {1005, "1.5"},       {1500, "1.500"},  {1050, "1.50"}, {999, "0.999"},
        {0, "0.0"},          {1000, "1.0"},    {1001, "1.1"},  {1712345678901ull, "1712345678.901"},
        {UINT64_MAX, "18446744073709551.615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_of(timestamp(c.ms).to_text()), c.text);
    }
}

TEST(timestamp, reading_the_text_form)
{
    struct {
        const char* text;
        uint64_t ms;
    } cases[] = {
        {"1.5", 1005},
        {"1.500", 1500},
        {"1.50", 1050},
        {"0.999", 999},
        {"5", 5000},
        {"7", 7000},
        {".5", 5000},                // leading dot skipped: 5 is the first word
        {"1..5", 1005},              // a run of dots counts as one
        {"", 0},
        {"abc", 0},                  // no digits: 0
        {"1.x", 1000},
        {"12a.3b", 12003},           // digits up to the first non-digit
        {"4294967295.999", 4294967295999ull},   // seconds beyond 2^31 stay exact
        {"1712345678.901", 1712345678901ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timestamp::from_text(str(c.text)).ms, c.ms);
    }
}

TEST(timestamp, text_round_trip)
{
    const uint64_t values[] = {0, 1, 9, 10, 99, 100, 999, 1000, 1005, 1500, 86399999, 1712345678901ull,
                               4294967295999ull};
    for (uint64_t v : values) {
        SCOPED_TRACE(v);
        str text = timestamp(v).to_text();
        EXPECT_EQ(timestamp::from_text(text).ms, v);
        EXPECT_EQ(text_of(timestamp::from_text(text).to_text()), text_of(text));
    }
}

TEST(timestamp, hex_form)
{
    struct {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0000000000000000"},
        {1, "0100000000000000"},
        {0x0123456789abcdefll, "efcdab8967452301"},
        {-1, "ffffffffffffffff"},
        {1712345678901ll, "3584c1af8e010000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_of(int64_to_hex(c.value)), c.text);
        EXPECT_EQ(hex_to_int64(str(c.text)), c.value);
    }
}

TEST(timestamp, reading_the_hex_form)
{
    struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"EFCDAB8967452301", 0x0123456789abcdefll},   // either case
        {"efcdab8967452301f", 0x0123456789abcdefll},  // a last unpaired digit is dropped
        {"efcdab89674523", 0},                        // 14 digits: 7 bytes
        {"efcdab896745230100", 0},                    // 18 digits: 9 bytes
        {"efcdab896745230g", 0},                      // not a hex digit
        {"efcdab8967452301 ", 0},                     // trailing blank is not a hex digit either
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex_to_int64(str(c.text)), c.value);
    }
}

TEST(timestamp, arithmetic_and_order)
{
    EXPECT_EQ(timestamp::seconds_diff(timestamp(10000), timestamp(15000)), -5);
    EXPECT_EQ(timestamp::seconds_diff(timestamp(15999), timestamp(10000)), 5);
    EXPECT_EQ(timestamp::seconds_diff(timestamp(10000), timestamp(15999)), -5);   // toward zero
    EXPECT_EQ(timestamp::ms_diff(timestamp(10000), timestamp(15000)), -5000);
    // Differences past the range of int are held at its ends, never wrapped
    // into the wrong sign.
    const uint64_t day_ms = 86400000;
    EXPECT_EQ(timestamp::ms_diff(timestamp(30 * day_ms), timestamp(0)), INT_MAX);
    EXPECT_EQ(timestamp::ms_diff(timestamp(0), timestamp(30 * day_ms)), INT_MIN);
    EXPECT_EQ(timestamp::seconds_diff(timestamp(30 * day_ms), timestamp(0)), 30 * 86400);

    timestamp t(1712345678901ull);
    EXPECT_EQ(t.seconds(), 1712345678u);
    EXPECT_EQ(t.millis(), 901);
    EXPECT_EQ(timestamp::from_seconds(4294967295u).ms, 4294967295000ull);

    struct {
        int seconds;
        uint64_t expected;
    } adds[] = {
        {0, 1712345678901ull},
        {60, 1712345738901ull},
        {-60, 1712345618901ull},
        {INT_MAX, 1712345678901ull + 2147483647000ull},   // formed in 64 bits
        {INT_MIN, 0},                                     // before 1970: held at 0
    };
    for (const auto& c : adds) {
        SCOPED_TRACE(c.seconds);
        timestamp u = t;
        u.add_seconds(c.seconds);
        EXPECT_EQ(u.ms, c.expected);
    }

    // Unsigned order: 0 is before every time read from the clock.
    timestamp now = timestamp::now();
    EXPECT_LT(timestamp(), now);
    EXPECT_GT(timestamp(UINT64_MAX), now);
    EXPECT_TRUE(timestamp().is_zero());
}

TEST(rtimestamp, conversions)
{
    struct {
        int64_t ns;
        int64_t ms;
        int64_t seconds;
    } cases[] = {
        {0, 0, 0},
        {499999, 0, 0},
        {500000, 1, 0},                 // halves upward
        {1499999, 1, 0},
        {1500000, 2, 0},
        {-1600000, -1, 0},              // truncation toward zero
        {-500000, 0, 0},
        {499999999, 500, 0},
        {500000000, 500, 1},
        {29500000000, 29500, 30},
        {INT64_MAX, INT64_MAX / 1000000, INT64_MAX / 1000000000},   // no overflow near the top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ns);
        EXPECT_EQ(rtimestamp::to_ms(rtimestamp(c.ns)), c.ms);
        EXPECT_EQ(rtimestamp::to_seconds(rtimestamp(c.ns)), c.seconds);
    }

    EXPECT_EQ(rtimestamp::from_ms(10).ns, 10000000);
    EXPECT_EQ(rtimestamp::from_ms(-3).ns, -3000000);
    EXPECT_EQ(rtimestamp::from_seconds(INT_MAX).ns, 2147483647000000000ll);   // 64-bit product
    EXPECT_EQ(rtimestamp::to_samples(rtimestamp(125000)), 1u);
    EXPECT_EQ(rtimestamp::to_samples(rtimestamp::from_seconds(1)), 8000u);
    EXPECT_EQ(rtimestamp::to_samples(rtimestamp(int64_t(125000) << 32)), 0u);   // modulo 2^32

    rtimestamp t = rtimestamp::from_seconds(5);
    t += rtimestamp::from_ms(250);
    EXPECT_EQ(t.ns, 5250000000);
    EXPECT_FALSE(t.is_zero());
    t.clear();
    EXPECT_TRUE(t.is_zero());
}

TEST(rtimestamp, differences)
{
    struct {
        int64_t a;
        int64_t b;
        int ms;
        int seconds;
    } cases[] = {
        {1500000, 0, 2, 0},
        {0, 1400000, 0, 0},            // negative: half a unit added, then toward zero
        {0, 1600000, -1, 0},
        {10000000000, 0, 10000, 10},
        {0, 2500000000, -2499, -2},
        {int64_t(30) * 86400 * 1000000000, 0, INT_MAX, 2592000},   // 30 days: held, not wrapped
        {0, int64_t(30) * 86400 * 1000000000, INT_MIN, -2591999},
        {INT64_MAX, INT64_MIN, INT_MAX, INT_MAX},                  // no overflow in a - b
        {INT64_MIN, INT64_MAX, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " - " + std::to_string(c.b));
        EXPECT_EQ(rtimestamp::ms_diff(rtimestamp(c.a), rtimestamp(c.b)), c.ms);
        EXPECT_EQ(rtimestamp::seconds_diff(rtimestamp(c.a), rtimestamp(c.b)), c.seconds);
    }
}

TEST(clock, init_clock_sets_the_pacing_step)
{
    rtimestamp::init_clock();
    EXPECT_EQ(rtimestamp::ticks10, rtimestamp::from_ms(10));
    EXPECT_GE(rtimestamp::cpu_offset_us, 0);
    EXPECT_LT(rtimestamp::cpu_offset_us, 1000000);
    rtimestamp a = rtimestamp::now();
    rtimestamp b = rtimestamp::read_clock();
    EXPECT_FALSE(a.is_zero());
    EXPECT_LE(a, b);
}

TEST(clock, test_clock_steps_the_wall_clock_and_fixes_monotonic_time)
{
    test_clock_reset reset;
    const int64_t hour_ms = 3600000;

    timestamp wall = timestamp::now();
    int64_t wall_seconds = now_seconds();
    rtimestamp mono = rtimestamp::now();
    set_test_wall_clock_offset(-hour_ms);
    // The wall clock went back an hour (give or take the time the test takes)...
    int64_t step = timestamp::ms_diff(timestamp::now(), wall);
    EXPECT_GE(step, -hour_ms);
    EXPECT_LT(step, -hour_ms + 60000);
    EXPECT_NEAR(static_cast<double>(now_seconds() - wall_seconds), -3600.0, 60.0);
    // ...while the monotonic clock did not move with it.
    int64_t mono_step = rtimestamp::ms_diff(rtimestamp::now(), mono);
    EXPECT_GE(mono_step, 0);
    EXPECT_LT(mono_step, 60000);

    set_test_monotonic_fixed(rtimestamp(123456789));
    EXPECT_EQ(rtimestamp::now().ns, 123456789);
    EXPECT_EQ(rtimestamp::read_clock().ns, 123456789);
    set_test_monotonic_fixed(rtimestamp());

    set_test_monotonic_offset(rtimestamp::from_seconds(3600));
    EXPECT_GE(rtimestamp::seconds_diff(rtimestamp::now(), mono), 3600);
}
