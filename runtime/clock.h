// clock.h: the two kinds of time. rtimestamp counts nanoseconds of a clock
// that never jumps (due times of timers, media pacing, intervals that must
// survive a change of the wall clock); timestamp counts wall-clock
// milliseconds since 1970 (log entries, call records, registrations, every
// time shown to people or stored in a table row). Also the "s.ms" text form
// and the 16-hex-digit form in which times are stored, and a test clock.
//
// Pure value operations, callable from any thread without a lock. The clock
// state (rtimestamp::init_clock) is written once on the main thread before
// any other thread starts; the test clock offsets are relaxed atomics.
#pragma once

#include <time.h>

#include <compare>
#include <cstdint>

#include "str.h"

namespace kovo {

struct rtimestamp {
    int64_t ns;   // nanoseconds since the clock's origin, or a duration; 0 = not set

    constexpr rtimestamp() : ns(0) {}
    constexpr explicit rtimestamp(int64_t nanoseconds) : ns(nanoseconds) {}

    // Start-up, on the main thread before any thread or timer exists: asks
    // the resolution of CLOCK_MONOTONIC (falling back to CLOCK_REALTIME when
    // that query fails, after which due times follow the wall clock), sets
    // ticks10 and cpu_offset_us.
    static void init_clock();
    // The chosen clock now (the test clock's offset included). The two names
    // are the same operation.
    static rtimestamp read_clock();
    static rtimestamp now() { return read_clock(); }

    static constexpr rtimestamp from_ms(int ms) { return rtimestamp(static_cast<int64_t>(ms) * 1000000); }
    static constexpr rtimestamp from_seconds(int s) { return rtimestamp(static_cast<int64_t>(s) * 1000000000); }
    // Nearest millisecond (second), halves upward for non-negative values;
    // the division truncates toward zero, so -1.6 ms is -1.
    static int64_t to_ms(rtimestamp d);
    static int64_t to_seconds(rtimestamp d);
    // Count of 125-microsecond periods (samples of an 8000 Hz clock), taken
    // modulo 2^32: the RTP receiver's arrival time for its jitter figure.
    static uint32_t to_samples(rtimestamp t);
    // a - b in milliseconds (seconds), rounded as to_ms (to_seconds). A
    // difference beyond the range of int gives INT_MAX or INT_MIN rather
    // than a wrapped value.
    static int ms_diff(const rtimestamp& a, const rtimestamp& b);
    static int seconds_diff(const rtimestamp& a, const rtimestamp& b);

    bool is_zero() const { return ns == 0; }
    void clear() { ns = 0; }
    rtimestamp& operator+=(rtimestamp d)
    {
        ns += d.ns;
        return *this;
    }
    rtimestamp& operator-=(rtimestamp d)
    {
        ns -= d.ns;
        return *this;
    }
    friend constexpr rtimestamp operator+(rtimestamp a, rtimestamp b) { return rtimestamp(a.ns + b.ns); }
    friend constexpr rtimestamp operator-(rtimestamp a, rtimestamp b) { return rtimestamp(a.ns - b.ns); }
    friend constexpr auto operator<=>(const rtimestamp&, const rtimestamp&) = default;

    // 10 ms: the step of the media and conference pacing timers; 0 until
    // init_clock runs.
    static rtimestamp ticks10;
    // The clock's resolution in whole microseconds; the media thread takes it
    // off every select time-out. 0 until init_clock runs.
    static int cpu_offset_us;
};

struct timestamp {
    uint64_t ms;   // milliseconds since 1970-01-01 00:00:00 UTC; 0 = not set

    constexpr timestamp() : ms(0) {}
    constexpr explicit timestamp(uint64_t milliseconds) : ms(milliseconds) {}

    // The wall clock now (the test clock's offset included).
    static timestamp now();
    static constexpr timestamp from_seconds(unsigned s) { return timestamp(static_cast<uint64_t>(s) * 1000); }
    uint64_t seconds() const { return ms / 1000; }
    int millis() const { return static_cast<int>(ms % 1000); }
    // Adds s seconds (s may be negative). The product is formed in 64 bits,
    // and a result before 1970 is held at 0.
    void add_seconds(int s);
    // a - b in whole seconds, truncated toward zero (negative when a is the
    // earlier time).
    static int seconds_diff(const timestamp& a, const timestamp& b);
    // a - b in milliseconds. A difference beyond the range of int (about
    // 24.8 days) gives INT_MAX or INT_MIN rather than a wrapped value.
    static int ms_diff(const timestamp& a, const timestamp& b);

    bool is_zero() const { return ms == 0; }
    void clear() { ms = 0; }
    friend constexpr auto operator<=>(const timestamp&, const timestamp&) = default;

    // Seconds, a full stop and the remaining milliseconds without leading
    // zeros: 1005 ms is "1.5", 1500 ms is "1.500", 999 ms is "0.999". The
    // number after the dot counts milliseconds; it is not a fraction.
    str to_text() const;
    // The inverse of to_text, read leniently: the first and second words of
    // the text split at '.' (runs of dots count as one, leading dots are
    // skipped), each read as an unsigned decimal (0 without digits):
    // "1.5" is 1005, "5" is 5000, ".5" is 5000, "" is 0.
    static timestamp from_text(const str& text);
};

// Whole seconds since 1970 now (the test clock's offset included).
int64_t now_seconds();

// The eight bytes of value, least significant first, as 16 lower-case hex
// digits: 1 is "0100000000000000". The form of some table columns.
str int64_to_hex(int64_t value);
// The inverse: pairs of hex digits (either case) into bytes, a last unpaired
// digit dropped; any character that is not a hex digit, or a byte count
// other than 8, gives 0.
int64_t hex_to_int64(const str& text);

// clock_gettime of the given clock in nanoseconds. A read of CLOCK_REALTIME
// includes the test clock's wall offset, so every reader of the wall clock
// (timestamp::now, now_seconds, a wait with a wall-clock deadline) sees the
// same stepped time. Used by the semaphore for its deadlines.
int64_t read_system_clock_ns(clockid_t clock_id);

// ---- test clock (tests and benchmarks only; all zero in production) ----
// Steps the wall clock by offset_ms (negative: back) for every reader.
void set_test_wall_clock_offset(int64_t offset_ms);
// Adds offset to every rtimestamp reading, so due times can be reached at
// once; kernel waits still run on the real clock, so the caller wakes the
// queue thread afterwards (a zero-delay timeout does).
void set_test_monotonic_offset(rtimestamp offset);
// Makes rtimestamp::now return exactly t (not zero) until it is set back to
// zero; for exact arithmetic on due times without a running queue thread.
void set_test_monotonic_fixed(rtimestamp t);

}  // namespace kovo
