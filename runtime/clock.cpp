// clock.cpp: the clocks, the conversions between times and numbers, the
// "s.ms" and hex text forms, and the test clock. Any thread, no lock.
#include "clock.h"

#include <atomic>
#include <climits>
#include <ctime>

namespace kovo {

rtimestamp rtimestamp::ticks10;
int rtimestamp::cpu_offset_us = 0;

namespace {

// The clock behind rtimestamp: CLOCK_MONOTONIC unless its resolution query
// failed at start-up. Written once by init_clock before threads exist.
clockid_t rtimestamp_clock = CLOCK_MONOTONIC;

std::atomic<int64_t> test_wall_offset_ns{0};
std::atomic<int64_t> test_monotonic_offset_ns{0};
std::atomic<int64_t> test_monotonic_fixed_ns{0};

int clamp_to_int(int64_t v)
{
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// a - b, held at the ends of the int64 range instead of overflowing.
int64_t saturating_diff(int64_t a, int64_t b)
{
    int64_t d;
    if (__builtin_sub_overflow(a, b, &d)) return a < b ? INT64_MIN : INT64_MAX;
    return d;
}

// (d + half) / unit, truncating toward zero, without overflow near INT64_MAX.
int64_t round_div(int64_t d, int64_t unit)
{
    int64_t half = unit / 2;
    if (d > INT64_MAX - half) return INT64_MAX / unit;
    return (d + half) / unit;
}

int hex_digit_value(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes v in decimal at the end of buf (which holds 20 digits) and returns
// the first digit's position.
char* print_u64(char* end, uint64_t v)
{
    char* p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return p;
}

}  // namespace

int64_t read_system_clock_ns(clockid_t clock_id)
{
    struct timespec ts;
    if (clock_gettime(clock_id, &ts) != 0) return 0;
    int64_t ns = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    if (clock_id == CLOCK_REALTIME) ns += test_wall_offset_ns.load(std::memory_order_relaxed);
    return ns;
}

// ---- rtimestamp ----

void rtimestamp::init_clock()
{
    struct timespec res = {0, 0};
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0) {
        rtimestamp_clock = CLOCK_REALTIME;
        if (clock_getres(CLOCK_REALTIME, &res) != 0) res = {0, 0};
    }
    ticks10 = from_ms(10);
    cpu_offset_us = static_cast<int>(res.tv_nsec / 1000);
}

rtimestamp rtimestamp::read_clock()
{
    int64_t fixed = test_monotonic_fixed_ns.load(std::memory_order_relaxed);
    if (fixed != 0) return rtimestamp(fixed);
    return rtimestamp(read_system_clock_ns(rtimestamp_clock) + test_monotonic_offset_ns.load(std::memory_order_relaxed));
}

int64_t rtimestamp::to_ms(rtimestamp d) { return round_div(d.ns, 1000000); }

int64_t rtimestamp::to_seconds(rtimestamp d) { return round_div(d.ns, 1000000000); }

uint32_t rtimestamp::to_samples(rtimestamp t) { return static_cast<uint32_t>(static_cast<uint64_t>(t.ns / 125000)); }

int rtimestamp::ms_diff(const rtimestamp& a, const rtimestamp& b)
{
    return clamp_to_int(to_ms(rtimestamp(saturating_diff(a.ns, b.ns))));
}

int rtimestamp::seconds_diff(const rtimestamp& a, const rtimestamp& b)
{
    return clamp_to_int(to_seconds(rtimestamp(saturating_diff(a.ns, b.ns))));
}

// ---- timestamp ----

timestamp timestamp::now()
{
    int64_t ns = read_system_clock_ns(CLOCK_REALTIME);
    return timestamp(ns > 0 ? static_cast<uint64_t>(ns / 1000000) : 0);
}

void timestamp::add_seconds(int s)
{
    int64_t delta = static_cast<int64_t>(s) * 1000;
    if (delta < 0 && static_cast<uint64_t>(-delta) > ms)
        ms = 0;
    else
        ms += static_cast<uint64_t>(delta);
}

int timestamp::seconds_diff(const timestamp& a, const timestamp& b)
{
    // The difference of two unsigned values read as signed: exact for any
    // two times less than 2^63 ms apart.
    int64_t d = static_cast<int64_t>(a.ms - b.ms);
    return clamp_to_int(d / 1000);
}

int timestamp::ms_diff(const timestamp& a, const timestamp& b) { return clamp_to_int(static_cast<int64_t>(a.ms - b.ms)); }

str timestamp::to_text() const
{
    char buf[48];
    char* end = buf + sizeof buf;
    char* p = print_u64(end, ms % 1000);
    *--p = '.';
    p = print_u64(p, ms / 1000);
    return str(p, static_cast<int>(end - p));
}

timestamp timestamp::from_text(const str& text)
{
    uint64_t whole = text.word(0, '.').to_uint();
    uint64_t part = text.word(1, '.').to_uint();
    return timestamp(whole * 1000 + part);
}

int64_t now_seconds()
{
    int64_t ns = read_system_clock_ns(CLOCK_REALTIME);
    return ns / 1000000000;
}

// ---- hex form ----

str int64_to_hex(int64_t value)
{
    static const char digits[] = "0123456789abcdef";
    uint64_t v = static_cast<uint64_t>(value);
    char text[16];
    for (int i = 0; i < 8; i++) {
        unsigned byte = static_cast<unsigned>(v >> (8 * i)) & 0xFF;
        text[2 * i] = digits[byte >> 4];
        text[2 * i + 1] = digits[byte & 0xF];
    }
    return str(text, 16);
}

int64_t hex_to_int64(const str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    for (int i = 0; i < n; i++)
        if (hex_digit_value(static_cast<unsigned char>(p[i])) < 0) return 0;
    if (n / 2 != 8) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) {
        unsigned byte = static_cast<unsigned>(hex_digit_value(static_cast<unsigned char>(p[2 * i])) << 4 |
                                              hex_digit_value(static_cast<unsigned char>(p[2 * i + 1])));
        v |= static_cast<uint64_t>(byte) << (8 * i);
    }
    return static_cast<int64_t>(v);
}

// ---- test clock ----

void set_test_wall_clock_offset(int64_t offset_ms)
{
    test_wall_offset_ns.store(offset_ms * 1000000, std::memory_order_relaxed);
}

void set_test_monotonic_offset(rtimestamp offset) { test_monotonic_offset_ns.store(offset.ns, std::memory_order_relaxed); }

void set_test_monotonic_fixed(rtimestamp t) { test_monotonic_fixed_ns.store(t.ns, std::memory_order_relaxed); }

}  // namespace kovo
