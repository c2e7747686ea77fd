// Time zones: the zone file reader (built-in file, a web-directory copy, a
// foreign root, duplicates, "GMT" in the file), day tables of northern,
// southern, fixed-day and fifth-week rules, splitting and building times at
// the daylight-saving edges and across years, a round trip over the
// century, the date texts, the zone choosers over the tables, and every
// shipped zone against the tz database (python's zoneinfo) from 2024 to
// 2037.
#include <time.h>

#include <thread>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "schema.h"
#include "settings.h"
#include "start_threads.h"
#include "time_zone.h"
#include "web_file_store.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::put_file;
using kovo_test::take_log_texts;
using kovo_test::to_std;

namespace {

// Builds the expected instants independently of the zone code, from UTC calendar fields through
// timegm; the time-of-day fields default to 0, so utc(2009, 3, 29) is midnight UTC on that date.
int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // Zeroing the struct leaves no field unset for timegm; it ignores tm_wday and tm_yday as input
    // and treats the fields as UTC, so tm_isdst plays no part.
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0: utc(2009, 3, 29) sets tm_year 109 and
    // tm_mon 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // The cast widens time_t to the int64_t that split and the expected values use, so the 2106
    // and 1 << 31 cases stay exact where time_t is 64 bits.
    return static_cast<int64_t>(timegm(&t));
}

// Zones with the rules the tests need.
const char* const test_zones =
    "<?xml version=\"1.0\"?>\n"
    "<timezones>\n"
    // Last Sunday of March 2:00 standard to last Sunday of October 3:00 daylight.
    "<zone name=\"Europe/Test\"><gmt_offset>3600</gmt_offset><dst_offset>3600</dst_offset>"
    "<dst_start_month>3</dst_start_month><dst_start_day_of_week>1</dst_start_day_of_week>"
    "<dst_start_week_of_month>LAST</dst_start_week_of_month><dst_start_time>2:00</dst_start_time>"
    "<dst_stop_month>10</dst_stop_month><dst_stop_day_of_week>1</dst_stop_day_of_week>"
    "<dst_stop_week_of_month>last</dst_stop_week_of_month><dst_stop_time>3</dst_stop_time>"
    "<ampm>24</ampm></zone>\n"
    "<zone name=\"Fixed/Day21\"><gmt_offset>0</gmt_offset><dst_offset>3600</dst_offset>"
    "<dst_start_month>3</dst_start_month><dst_start_day>21</dst_start_day><dst_start_time>0:00</dst_start_time>"
    "<dst_stop_month>9</dst_stop_month><dst_stop_day>21</dst_stop_day><dst_stop_time>1:00</dst_stop_time></zone>\n"
    // First Sunday of October to first Sunday of April: the southern hemisphere.
    "<zone name=\"South/Test\"><gmt_offset>36000</gmt_offset><dst_offset>3600</dst_offset>"
    "<dst_start_month>10</dst_start_month><dst_start_day_of_week>1</dst_start_day_of_week>"
    "<dst_start_week_of_month>1</dst_start_week_of_month><dst_start_time>2:00</dst_start_time>"
    "<dst_stop_month>4</dst_stop_month><dst_stop_day_of_week>1</dst_stop_day_of_week>"
    "<dst_stop_week_of_month>1</dst_stop_week_of_month><dst_stop_time>3:00</dst_stop_time></zone>\n"
    // Week 5 of a month with four such weekdays means its last one.
    "<zone name=\"Week/Five\"><gmt_offset>-3600</gmt_offset><dst_offset>3600</dst_offset>"
    "<dst_start_month>2</dst_start_month><dst_start_day_of_week>1</dst_start_day_of_week>"
    "<dst_start_week_of_month>5</dst_start_week_of_month><dst_start_time>2:00</dst_start_time>"
    "<dst_stop_month>11</dst_stop_month><dst_stop_day_of_week>1</dst_stop_day_of_week>"
    "<dst_stop_week_of_month>5</dst_stop_week_of_month><dst_stop_time>2:00</dst_stop_time></zone>\n"
    "<zone name=\"No/Dst\"><gmt_offset>-18000</gmt_offset><dst_offset>x</dst_offset>"
    "<dst_start_month>3</dst_start_month></zone>\n"
    "</timezones>\n";

// Each test runs in a fresh directory with an empty zone map, so zones read by one test never
// reach the next.
class time_zone_test : public kovo_test::in_fresh_directory {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that the directory exists before anything logs or reads
        // files.
        kovo_test::in_fresh_directory::SetUp();
        set_log_category(5, true);   // web server: the file store's messages
        // Clearing leaves no zone at all, not even GMT; only a later load adds the GMT entry, as
        // zone_file_reading and load_from_the_file_store check.
        clear_time_zones();
    }
    void load_test_zones()
    {
        // The zones come from the inline XML above, not from a file; draining the log afterwards
        // means a test that inspects messages sees only its own.
        read_time_zones(str(test_zones));
        take_log_texts();
    }
};

// Every field starts at -1, so a field that split_local_time leaves alone shows as -1 in text();
// the last check of split_at_the_edges depends on this.
struct local_fields {
    int offset = -1, year = -1, weekday = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    std::string text() const
    {
        char b[80];
        // %+d always prints a sign, so a zero offset reads "+0"; a full line reads like
        // "2009-07-02 00:30:00 w4 +7200", and 80 bytes hold every value these tests produce.
        snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d w%d %+d", year, month, day, hour, minute, second, weekday,
                 offset);
        return b;
    }
};

local_fields split(int64_t t, const char* zone)
{
    local_fields f;
    // The reference parameters go in the callee's order: offset, year, weekday, month, day, hour,
    // minute, second, which is also the field order the tz database samples use.
    split_local_time(t, str(zone), f.offset, f.year, f.weekday, f.month, f.day, f.hour, f.minute, f.second);
    return f;
}

// Zero-based day of the year from whole days since 1 January; (2009, 3, 29) gives 31 + 28 + 28 =
// 87.
int day_of_year(int year, int month, int day) { return static_cast<int>((utc(year, month, day) - utc(year, 1, 1)) / 86400); }

}  // namespace

// dst_day_table gives one character per day of the year; in these cases the start day is '2', the
// days inside the daylight period '1', the stop day '3' and the rest '0', so South/Test begins the
// year with '1'.
TEST_F(time_zone_test, day_tables)
{
    load_test_zones();
    struct run {
        int month, day;
        char c;
    };
    struct {
        const char* zone;
        int year;
        std::vector<run> runs;   // each character from its date on, to the next run
    } cases[] = {
        {"Europe/Test", 2009, {{1, 1, '0'}, {3, 29, '2'}, {3, 30, '1'}, {10, 25, '3'}, {10, 26, '0'}}},
        {"Europe/Test", 2012, {{1, 1, '0'}, {3, 25, '2'}, {3, 26, '1'}, {10, 28, '3'}, {10, 29, '0'}}},
        {"Fixed/Day21", 2009, {{1, 1, '0'}, {3, 21, '2'}, {3, 22, '1'}, {9, 21, '3'}, {9, 22, '0'}}},
        {"Fixed/Day21", 2012, {{1, 1, '0'}, {3, 21, '2'}, {3, 22, '1'}, {9, 21, '3'}, {9, 22, '0'}}},
        {"South/Test", 2009, {{1, 1, '1'}, {4, 5, '3'}, {4, 6, '0'}, {10, 4, '2'}, {10, 5, '1'}}},
        {"Week/Five", 2009, {{1, 1, '0'}, {2, 22, '2'}, {2, 23, '1'}, {11, 29, '3'}, {11, 30, '0'}}},
        {"No/Dst", 2009, {{1, 1, '0'}}},
        {"No/Dst", 2000, {{1, 1, '0'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.year);
        // Gregorian leap rule: 2012 and 2000 (divisible by 400) give 366 days, 2009 gives 365.
        int size = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0 ? 366 : 365;
        // The '?' filler makes any day that no run covers show up as a mismatch; every case starts
        // its first run on 1 January.
        std::string expected(static_cast<size_t>(size), '?');
        for (size_t r = 0; r < c.runs.size(); r++) {
            int from = day_of_year(c.year, c.runs[r].month, c.runs[r].day);
            // The last run reaches the end of the year, whose length comes from size.
            int to = r + 1 < c.runs.size() ? day_of_year(c.year, c.runs[r + 1].month, c.runs[r + 1].day) : size;
            for (int i = from; i < to; i++) expected[static_cast<size_t>(i)] = c.runs[r].c;
        }
        // dst_day_table is called directly on the map entry here, so the test takes
        // time_zones_mutex as the conversion functions do when they fill day tables.
        time_zones_mutex.lock();
        std::string table = to_std(dst_day_table(time_zones[str(c.zone)], c.year));
        time_zones_mutex.unlock();
        EXPECT_EQ(table, expected);
    }
}

// Europe/Test switches at 01:00 UTC on both dates: on 29 March, 00:59:59 UTC plus 3600 is
// 01:59:59, and one second later plus 7200 is 03:00:00; on 25 October, 00:59:59 plus 7200 is
// 02:59:59, then 02:00:00 at +3600.
TEST_F(time_zone_test, split_at_the_edges)
{
    load_test_zones();
    struct {
        const char* zone;
        int64_t t;
        const char* expected;
    } cases[] = {
        {"Europe/Test", utc(2009, 3, 29, 0, 59, 59), "2009-03-29 01:59:59 w0 +3600"},
        {"Europe/Test", utc(2009, 3, 29, 1, 0, 0), "2009-03-29 03:00:00 w0 +7200"},
        {"Europe/Test", utc(2009, 10, 25, 0, 59, 59), "2009-10-25 02:59:59 w0 +7200"},
        {"Europe/Test", utc(2009, 10, 25, 1, 0, 0), "2009-10-25 02:00:00 w0 +3600"},
        {"Europe/Test", utc(2009, 7, 1, 22, 30, 0), "2009-07-02 00:30:00 w4 +7200"},
        // DST carries the last evening of the year into the next year.
        {"South/Test", utc(2009, 12, 31, 13, 30, 0), "2010-01-01 00:30:00 w5 +39600"},
        {"South/Test", utc(2009, 4, 4, 15, 59, 59), "2009-04-05 02:59:59 w0 +39600"},
        {"South/Test", utc(2009, 4, 4, 16, 0, 0), "2009-04-05 02:00:00 w0 +36000"},
        {"Fixed/Day21", utc(2009, 3, 21, 0, 0, 0), "2009-03-21 01:00:00 w6 +3600"},
        {"Week/Five", utc(2009, 11, 29, 1, 59, 59), "2009-11-29 01:59:59 w0 +0"},
        {"Week/Five", utc(2009, 11, 29, 2, 0, 0), "2009-11-29 01:00:00 w0 -3600"},
        {"No/Dst", utc(2000, 2, 29, 12, 0, 0), "2000-02-29 07:00:00 w2 -18000"},
        {"No/Dst", utc(2001, 1, 1, 4, 59, 59), "2000-12-31 23:59:59 w0 -18000"},
        {"No/Dst", utc(2009, 7, 1, 12, 0, 0), "2009-07-01 07:00:00 w3 -18000"},
        // Unknown and empty names are GMT.
        {"Nowhere/Zone", utc(2009, 3, 3, 7, 5, 9), "2009-03-03 07:05:09 w2 +0"},
        {"", utc(2009, 3, 3, 7, 5, 9), "2009-03-03 07:05:09 w2 +0"},
        // Past the 32-bit range and before 1970.
        {"Europe/Test", int64_t{1} << 31, "2038-01-19 04:14:08 w2 +3600"},
        {"Europe/Test", utc(2106, 7, 1, 12, 0, 0), "2106-07-01 14:00:00 w4 +7200"},
        {"", -1, "1969-12-31 23:59:59 w3 +0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.t);
        // Comparing the whole text reports every field of a wrong split at once.
        EXPECT_EQ(split(c.t, c.zone).text(), c.expected);
    }

    clear_time_zones();
    // With the map cleared even "GMT" is unknown, so the split sets the offset to 0 and leaves the
    // other fields at their -1 defaults.
    local_fields untouched = split(utc(2009, 3, 3), "GMT");
    EXPECT_EQ(untouched.offset, 0);
    EXPECT_EQ(untouched.year, -1) << "no zone at all: only the offset is set";
}

// make_local_time turns local fields back into UTC; out-of-range fields and the years 1999 and
// 2100 give 0, while 2000 and 2099 still convert.
TEST_F(time_zone_test, make_local_time_fields_and_edges)
{
    load_test_zones();
    struct {
        const char* zone;
        int year, month, day, hour, minute, second;
        int64_t expected;
    } cases[] = {
        {"Europe/Test", 2009, 3, 29, 1, 59, 59, utc(2009, 3, 29, 0, 59, 59)},
        {"Europe/Test", 2009, 3, 29, 2, 0, 0, utc(2009, 3, 29, 0, 0, 0)},     // skipped: taken as daylight time
        {"Europe/Test", 2009, 3, 29, 3, 0, 0, utc(2009, 3, 29, 1, 0, 0)},
        {"Europe/Test", 2009, 10, 25, 1, 59, 59, utc(2009, 10, 24, 23, 59, 59)},
        {"Europe/Test", 2009, 10, 25, 2, 30, 0, utc(2009, 10, 25, 1, 30, 0)},  // twice: taken as standard time
        {"No/Dst", 2009, 2, 31, 0, 0, 0, utc(2009, 3, 3, 5, 0, 0)},             // 31 February counts on
        {"No/Dst", 2008, 2, 31, 0, 0, 0, utc(2008, 3, 2, 5, 0, 0)},
        {"No/Dst", 2000, 2, 29, 7, 0, 0, utc(2000, 2, 29, 12, 0, 0)},
        {"No/Dst", 2000, 12, 31, 23, 59, 59, utc(2001, 1, 1, 4, 59, 59)},
        {"No/Dst", 2099, 12, 31, 23, 59, 59, utc(2100, 1, 1, 4, 59, 59)},
        {"Nowhere/Zone", 2009, 3, 3, 7, 5, 9, 1236063909},   // unknown: the fields as UTC
        {"Europe/Test", 1999, 6, 1, 0, 0, 0, 0},
        {"Europe/Test", 2100, 6, 1, 0, 0, 0, 0},
        {"Europe/Test", 2009, 0, 1, 0, 0, 0, 0},
        {"Europe/Test", 2009, 13, 1, 0, 0, 0, 0},
        {"Europe/Test", 2009, 1, 0, 0, 0, 0, 0},
        {"Europe/Test", 2009, 1, 32, 0, 0, 0, 0},
        {"Europe/Test", 2009, 1, 1, 24, 0, 0, 0},
        {"Europe/Test", 2009, 1, 1, -1, 0, 0, 0},
        {"Europe/Test", 2009, 1, 1, 0, 60, 0, 0},
        {"Europe/Test", 2009, 1, 1, 0, 0, 60, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.year << "-" << c.month << "-" << c.day << " " << c.hour
                                        << ":" << c.minute << ":" << c.second);
        EXPECT_EQ(make_local_time(str(c.zone), c.year, c.month, c.day, c.hour, c.minute, c.second), c.expected);
    }

    int year, month, day;
    // local_day_start returns local midnight in milliseconds and the local date; at 29 March 2009
    // midnight Europe/Test is still on standard time, so the start is 28 March 23:00 UTC although
    // the day later switches.
    timestamp midnight = local_day_start(utc(2009, 3, 29, 12, 0, 0), str("Europe/Test"), year, month, day);
    EXPECT_EQ(midnight.ms, static_cast<uint64_t>(utc(2009, 3, 28, 23, 0, 0)) * 1000);
    // Packing the date as year * 10000 + month * 100 + day compares all three parts in one
    // assertion.
    EXPECT_EQ(year * 10000 + month * 100 + day, 20090329);
    // 14:00 UTC on 31 December is already 01:00 on 1 January at South/Test's +11 hours, so the day
    // starts at 13:00 UTC and the date is 2010-01-01.
    midnight = local_day_start(utc(2009, 12, 31, 14, 0, 0), str("South/Test"), year, month, day);
    EXPECT_EQ(midnight.ms, static_cast<uint64_t>(utc(2009, 12, 31, 13, 0, 0)) * 1000);
    EXPECT_EQ(year * 10000 + month * 100 + day, 20100101);
}

// Every local time of the century goes back to the instant it came from,
// except in the hour that occurs twice when DST ends, where the later
// (standard) instant is chosen.
TEST_F(time_zone_test, split_and_make_round_trip_over_the_century)
{
    load_test_zones();
    for (const char* zone : {"Europe/Test", "South/Test", "Week/Five", "No/Dst"}) {
        SCOPED_TRACE(zone);
        int failures = 0;
        std::set<int64_t> folds;
        int previous_offset = 0;
        // A mismatch counts as a fold only when the result is exactly one hour later, the first
        // split had one more hour of offset and both splits show the same wall-clock day, hour and
        // minute; anything else is a failure.
        auto check = [&](int64_t t) {
            local_fields f = split(t, zone);
            int64_t back = make_local_time(str(zone), f.year, f.month, f.day, f.hour, f.minute, f.second);
            if (back == t) return f.offset;
            local_fields again = split(back, zone);
            bool fold = back == t + 3600 && f.offset == again.offset + 3600 && again.hour == f.hour &&
                        again.minute == f.minute && again.day == f.day;
            if (fold) folds.insert(t);
            // Only the first five failures are reported, so a systematic error does not flood the
            // output; the count still covers them all.
            if (!fold && ++failures <= 5) ADD_FAILURE() << "t=" << t << " " << f.text() << " back=" << back;
            return f.offset;
        };
        // Three-hour steps keep a century of samples cheap; a change of offset between two samples
        // triggers the minute scan below.
        const int64_t step = 3 * 3600;
        // From the second day of 2000 to the last but one of 2099, so that
        // every local date stays inside the years make_local_time accepts.
        const int64_t first = utc(2000, 1, 2);
        for (int64_t t = first; t < utc(2099, 12, 31); t += step) {
            int offset = check(t);
            // t > first keeps the initial previous_offset of 0 from counting as a change at the
            // first sample.
            if (t > first && offset != previous_offset)
                for (int64_t u = t - step; u < t; u += 60) check(u);   // minute by minute over the change
            previous_offset = offset;
        }
        EXPECT_EQ(failures, 0);
        // Each year the minute scan meets the 60 daylight minutes of the repeated hour, 100 years
        // give 6000, and folds is a set, so an instant seen both on the coarse grid and in the
        // scan counts once; No/Dst never folds.
        EXPECT_EQ(static_cast<int>(folds.size()), std::string(zone) == "No/Dst" ? 0 : 100 * 60)
            << "one folded hour a year, minute by minute";
    }
}

// The fixed formats are all in GMT: the email form pads the day ("03"), the SIP form does not
// ("3"), and the last number of format_local_time is the weekday counted from 1 on Sunday (Tuesday
// 3, Saturday 7).
TEST_F(time_zone_test, date_texts)
{
    load_test_zones();
    struct {
        int64_t t;
        const char* email;
        const char* gmt_month;
        const char* sip;
        const char* local_gmt;
    } cases[] = {
        {1236063909, "Tue, 03 Mar 2009 07:05:09 -0000", "Mar, 3 2009 07:05:09 GMT", "Tue, 3 Mar 2009 07:05:09 GMT",
         "2009 03 03 07:05:09 3"},
        {utc(2000, 2, 29), "Tue, 29 Feb 2000 00:00:00 -0000", "Feb, 29 2000 00:00:00 GMT",
         "Tue, 29 Feb 2000 00:00:00 GMT", "2000 02 29 00:00:00 3"},
        {utc(2023, 12, 31, 23, 59, 59), "Sun, 31 Dec 2023 23:59:59 -0000", "Dec, 31 2023 23:59:59 GMT",
         "Sun, 31 Dec 2023 23:59:59 GMT", "2023 12 31 23:59:59 1"},
        {int64_t{1} << 31, "Tue, 19 Jan 2038 03:14:08 -0000", "Jan, 19 2038 03:14:08 GMT",
         "Tue, 19 Jan 2038 03:14:08 GMT", "2038 01 19 03:14:08 3"},
        {utc(2024, 6, 1, 9, 0, 0), "Sat, 01 Jun 2024 09:00:00 -0000", "Jun, 1 2024 09:00:00 GMT",
         "Sat, 1 Jun 2024 09:00:00 GMT", "2024 06 01 09:00:00 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(to_std(format_email_date(c.t)), c.email);
        EXPECT_EQ(to_std(format_gmt_month_date(c.t)), c.gmt_month);
        EXPECT_EQ(to_std(format_sip_date(c.t)), c.sip);
        EXPECT_EQ(to_std(format_local_time(c.t, str("GMT"))), c.local_gmt);
    }
    int offset = 0;
    // This overload also reports the offset it used: 12:00 UTC in July is daylight time in
    // Europe/Test, giving 14:00 and 7200.
    EXPECT_EQ(to_std(format_local_time(utc(2009, 7, 1, 12, 0, 0), str("Europe/Test"), offset)), "2009 07 01 14:00:00 4");
    EXPECT_EQ(offset, 7200);

    // Indices 1 to 12 give January to December; 0, 13 and -5 all give "Dec".
    const char* months[] = {"Dec", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec", "Dec"};
    for (int m = 0; m <= 13; m++) EXPECT_EQ(to_std(month_name(m)), months[m]) << m;
    EXPECT_EQ(to_std(month_name(-5)), "Dec");
    // Indices 1 to 7 give Sunday to Saturday; 0 and 8 both give "Sun".
    const char* weekdays[] = {"Sun", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int w = 0; w <= 8; w++) EXPECT_EQ(to_std(weekday_name(w)), weekdays[w]) << w;
}

TEST_F(time_zone_test, zone_file_reading)
{
    // In this input " +120" reads as 120 despite the space, "2:30" as 9000 seconds, "4" as 14400,
    // and the second A/One element updates the first.
    read_time_zones(str(
        "<?xml version=\"1.0\"?>\n<timezones dict=\"zones.dict\">"
        "<zone name=\"A/One\"><gmt_offset> +120</gmt_offset><dst_start_time>2:30</dst_start_time>"
        "<dst_stop_time>4</dst_stop_time><dst_stop_week_of_month>Last</dst_stop_week_of_month>"
        "<dst_start_week_of_month>3</dst_start_week_of_month><ampm>12</ampm><Label>a &amp; b</Label>"
        "<GMT_OFFSET>999</GMT_OFFSET></zone>"
        "<other name=\"Not/AZone\"/>"
        "<zone><gmt_offset>60</gmt_offset></zone>"
        "<zone name=\"GMT\"><gmt_offset>0</gmt_offset></zone>"
        "<zone name=\"B/Two\"><gmt_offset>-7200</gmt_offset><ampm>12</ampm></zone>"
        "<zone name=\"A/One\"><dst_offset>1800</dst_offset><ampm>24</ampm></zone>"
        "</timezones>"));
    std::vector<std::string> logs = take_log_texts();
    ASSERT_FALSE(logs.empty());
    // The log lists the named zones in file order, the duplicate included; the nameless zone does
    // not appear.
    EXPECT_EQ(logs.back(), "Found time zones A/One GMT B/Two A/One");

    struct {
        const char* name;
        int index, gmt_offset, dst_offset, start_time, stop_time, start_week, stop_week;
    } zones[] = {
        // Positions count the zone elements only (the nameless one included).
        {"A/One", 5, 120, 1800, 9000, 14400, 3, 9},   // the second definition updates and takes its position
        {"GMT", 3, 0, 0, 0, 0, 0, 0},                 // defined in the file: its position
        {"B/Two", 4, -7200, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(time_zones.size(), 3u);
    for (const auto& z : zones) {
        SCOPED_TRACE(z.name);
        ASSERT_EQ(time_zones.count(str(z.name)), 1u);
        const time_zone& tz = time_zones[str(z.name)];
        EXPECT_EQ(tz.index, z.index);
        EXPECT_EQ(tz.gmt_offset, z.gmt_offset);
        EXPECT_EQ(tz.dst_offset, z.dst_offset);
        EXPECT_EQ(tz.dst_start_time, z.start_time);
        EXPECT_EQ(tz.dst_stop_time, z.stop_time);
        EXPECT_EQ(tz.dst_start_week_of_month, z.start_week);
        EXPECT_EQ(tz.dst_stop_week_of_month, z.stop_week);
    }
    const time_zone& one = time_zones[str("A/One")];
    // values keeps each element's text with entities decoded; the later definition's "24" replaced
    // the first one's "12".
    EXPECT_EQ(to_std(one.values.at(str("ampm"))), "24");
    EXPECT_EQ(to_std(one.values.at(str("Label"))), "a & b");
    EXPECT_EQ(to_std(one.values.at(str("GMT_OFFSET"))), "999") << "names are compared with case";
    // The root's dict attribute sets time_zone_dictionary; without it the name stays
    // "timezones.xml", as the foreign-root case shows.
    EXPECT_EQ(to_std(time_zone_dictionary), "zones.dict");

    // A foreign root adds nothing and logs no list.
    clear_time_zones();
    read_time_zones(str("<zones><zone name=\"X/Y\"/></zones>"));
    EXPECT_EQ(time_zones.size(), 1u);
    // The GMT entry added without a definition in any file carries index 999999, unlike the
    // file-defined GMT at position 3.
    EXPECT_EQ(time_zones[str("GMT")].index, 999999);
    EXPECT_EQ(to_std(time_zone_dictionary), "timezones.xml");
    for (const std::string& line : take_log_texts()) EXPECT_EQ(line.find("Found time zones"), std::string::npos);
}

TEST_F(time_zone_test, load_from_the_file_store)
{
    // Nothing anywhere: only GMT, and the file store's own message.
    load_time_zones();
    // With no file found, the map still holds GMT.
    EXPECT_EQ(time_zones.size(), 1u);
    EXPECT_EQ(time_zones[str("GMT")].index, 999999);
    std::vector<std::string> logs = take_log_texts();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back(), "Web Server: File timezones.xml not found");

    // The built-in file.
    clear_time_zones();
    register_builtin_time_zone_file();
    load_time_zones();
    // The zones come from the registered built-in file, which load_time_zones reads once no copy
    // exists in the web directory.
    EXPECT_GT(time_zones.size(), 300u);
    for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Tokyo", "UTC", "GMT"})
        EXPECT_EQ(time_zones.count(str(name)), 1u) << name;
    EXPECT_EQ(time_zones[str("GMT")].index, 999999);
    const time_zone& berlin = time_zones[str("Europe/Berlin")];
    // Berlin's start uses week 9, the value "last" reads as, and its times are stored in seconds:
    // 7200 is 2:00 and 10800 is 3:00.
    EXPECT_EQ(berlin.dst_start_week_of_month, 9);
    EXPECT_EQ(berlin.dst_start_time, 7200);
    EXPECT_EQ(berlin.dst_stop_time, 10800);
    logs = take_log_texts();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().rfind("Found time zones Africa/Abidjan ", 0), 0u) << logs.back().substr(0, 60);

    // A second load does nothing, even with another file in place.
    put_file("html/timezones.xml", "<timezones><zone name=\"Only/One\"/></timezones>");
    load_time_zones();
    // Without clear_time_zones a second load keeps the map as it is.
    EXPECT_EQ(time_zones.count(str("Only/One")), 0u);

    // A copy in the web directory (with a byte-order mark) replaces the built-in file.
    clear_time_zones();
    put_file("html/timezones.xml", "\xEF\xBB\xBF<timezones><zone name=\"Only/One\"><gmt_offset>60</gmt_offset></zone></timezones>");
    // The built-in file is still registered, yet the copy wins; the map then holds Only/One and
    // GMT, hence size 2.
    load_time_zones();
    EXPECT_EQ(time_zones.size(), 2u);
    EXPECT_EQ(time_zones[str("Only/One")].gmt_offset, 60);
}

TEST_F(time_zone_test, zone_of_system_domain_and_account)
{
    // define_tables sets up the domains, extensions and users tables that the zone choosers read.
    define_tables();
    load_test_zones();
    set_setting(setting_timezone, str("No/Dst"), false);
    int with_tz = domains.add_row(true);
    domains.set(with_tz, domains_tz, str("Europe/Test"), true, true);
    int without_tz = domains.add_row(true);
    domains.set(without_tz, domains_name, str("plain"), true, true);

    // Accounts: an extension with its own zone, one without, and a hunt
    // group whose id names an extensions row that has a zone.
    int ext_row = extensions.add_row(true);
    extensions.set(ext_row, extensions_tz, str("South/Test"), true, true);
    int bare_row = extensions.add_row(true);
    extensions.set(bare_row, extensions_password, str("x"), true, true);
    // Accounts refer to their target row and domain as decimal text in users_id and users_domain.
    auto add_account = [](const char* type, int id, int domain) {
        int account = users.add_row(true);
        users.set(account, users_type, str(type), true, true);
        users.set(account, users_id, str::format("%d", id), true, true);
        users.set(account, users_domain, str::format("%d", domain), true, true);
        return account;
    };
    int own = add_account("extensions", ext_row, with_tz);
    int inherits = add_account("extensions", bare_row, with_tz);
    int hunt = add_account("hunts", ext_row, without_tz);

    // The choosers fall back step by step: an extension's own zone, else its domain's zone, else
    // the system setting. The hunt account names ext_row, which has a zone, but its type is not
    // "extensions", so it falls back through a domain without a zone to the system zone.
    struct {
        const char* what;
        str zone;
        const char* expected;
    } cases[] = {
        {"system", get_system_time_zone(), "No/Dst"},
        {"domain with tz", get_domain_time_zone(with_tz), "Europe/Test"},
        {"domain without tz", get_domain_time_zone(without_tz), "No/Dst"},
        {"missing domain", get_domain_time_zone(999), "No/Dst"},
        {"extension with tz", get_user_time_zone(own), "South/Test"},
        {"extension without tz", get_user_time_zone(inherits), "Europe/Test"},
        {"not an extension", get_user_time_zone(hunt), "No/Dst"},
        {"missing account", get_user_time_zone(999), "No/Dst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_std(c.zone), c.expected);
    }
}

// Threads converting at once share the zone map and fill the day tables
// under time_zones_mutex; each gets the answers a lone thread gets.
TEST_F(time_zone_test, conversions_from_several_threads)
{
    load_test_zones();
    std::vector<int64_t> times;
    for (int64_t t = utc(2000, 1, 2); t < utc(2099, 12, 30); t += 86400 * 13 + 3607) times.push_back(t);
    std::vector<std::string> expected;
    {
        // The answers of a lone thread, from zones whose day tables are
        // computed afresh (the threads below start from empty tables).
        for (int64_t t : times) expected.push_back(split(t, "South/Test").text());
        // Emptying South/Test's day tables makes the threads compute them while running side by
        // side.
        time_zones[str("South/Test")].day_tables.clear();
    }
    // Called before the threads start, so the conversions below run outside the single-threaded
    // phase.
    leave_single_threaded_phase();
    std::vector<std::thread> threads;
    // Each thread counts into its own slot, so the threads never write the same counter.
    std::vector<int> mismatches(4, 0);
    for (int k = 0; k < 4; k++)
        threads.emplace_back([&, k] {
            for (size_t i = 0; i < times.size(); i++) {
                // Each thread starts at a different offset (k * 131) and strides by 7, so the
                // threads reach the shared day tables in different orders.
                size_t j = (i * 7 + static_cast<size_t>(k) * 131) % times.size();
                if (split(times[j], "South/Test").text() != expected[j]) mismatches[static_cast<size_t>(k)]++;
                // 27 March 2050 is the last Sunday of March, so 02:30 falls in the skipped hour
                // and is read as daylight time: 00:30 UTC.
                int64_t back = make_local_time(str("Europe/Test"), 2050, 3, 27, 2, 30, 0);
                if (back != utc(2050, 3, 27, 0, 30, 0)) mismatches[static_cast<size_t>(k)]++;
            }
        });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < 4; k++) EXPECT_EQ(mismatches[static_cast<size_t>(k)], 0) << k;
}

// Every zone of the shipped file against the tz database, at the samples
// the generator picks (every transition and the seconds around it, and
// two instants a month), from 2024 to 2037.
TEST_F(time_zone_test, shipped_zones_agree_with_the_tz_database)
{
    // The test is skipped, not failed, when python3 cannot load a zone through zoneinfo.
    if (system("python3 -c 'import zoneinfo; zoneinfo.ZoneInfo(\"Europe/Berlin\")' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with zoneinfo and tzdata is not installed";
    register_builtin_time_zone_file();
    load_time_zones();
    // The generator reads the same bytes the program uses, copied out of the built-in file into
    // shipped.xml.
    put_file("shipped.xml", std::string(builtin_time_zone_file, static_cast<size_t>(builtin_time_zone_file_length)));
    std::string command =
        std::string("python3 ") + PBX_TEST_DATA_DIR + "/../../config/data/make_timezones.py --samples shipped.xml";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256];
    int samples = 0, failures = 0;
    std::map<std::string, int> per_zone;
    while (fgets(line, sizeof line, p)) {
        char name[128];
        long long t;
        local_fields e;
        // Each line holds the zone name, the instant and the eight fields in local_fields order,
        // so all ten items must parse; %127s keeps the name inside its 128-byte buffer.
        if (sscanf(line, "%127s %lld %d %d %d %d %d %d %d %d", name, &t, &e.offset, &e.year, &e.weekday, &e.month,
                   &e.day, &e.hour, &e.minute, &e.second) != 10) {
            ADD_FAILURE() << "unreadable sample: " << line;
            continue;
        }
        samples++;
        per_zone[name]++;
        std::string got = split(t, name).text();
        // Only the first 20 differences are reported; failures counts them all.
        if (got != e.text() && ++failures <= 20)
            ADD_FAILURE() << name << " at " << t << ": " << got << ", the tz database says " << e.text();
    }
    // A nonzero status from pclose means the generator did not exit cleanly, so its samples cannot
    // be relied on.
    ASSERT_EQ(pclose(p), 0);
    EXPECT_EQ(failures, 0);
    // The built-in GMT entry has no samples, hence the + 1.
    EXPECT_EQ(per_zone.size() + 1, time_zones.size()) << "every shipped zone (all but the built-in GMT) compared";
    EXPECT_GT(samples, 100000);
}
