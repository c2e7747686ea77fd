// time_zone.cpp: the zone map, the zone file reader, day tables, local time
// conversions, date texts and the zone choosers (see time_zone.h). Loading
// runs on the main thread at start-up; conversions on any thread under
// time_zones_mutex; the choosers under pbx_mutex.
//
// Calendar arithmetic is proleptic Gregorian on 64-bit day counts, so it
// holds for every year the conversions accept; the operating system's
// time-zone data is never consulted.
#include "time_zone.h"

#include "directory_lookup.h"
#include "constants.h"
#include "log.h"
#include "process.h"
#include "schema.h"
#include "settings.h"
#include "web_file_store.h"
#include "xml.h"

namespace kovo {

// Zone records keyed by compacted name, allocated once and never deleted. Conversions read them
// under time_zones_mutex.
std::map<str, time_zone>& time_zones = *new std::map<str, time_zone>;
mutex& time_zones_mutex = *new mutex;
// Name of the translation dictionary for zone texts: replaced by the root's non-empty dict
// attribute, reset to the file name by clear_time_zones.
str& time_zone_dictionary = *new str("timezones.xml");
// Both split_local_time and the e-mail, SIP and month-date texts fall back to this zone when the
// requested one is unknown, and load_time_zones seeds it with zero offsets.
PBX_STR_CONSTANT(default_time_zone, "GMT");
PBX_STR_CONSTANT(tz_key_ampm, "ampm");

namespace {

PBX_STR_CONSTANT(timezones_file_name, "timezones.xml");
PBX_STR_CONSTANT(timezones_root, "timezones");
PBX_STR_CONSTANT(zone_element, "zone");
PBX_STR_CONSTANT(dict_attribute, "dict");
PBX_STR_CONSTANT(week_last, "last");

// Set when the zone file has been read; start-up only.
bool time_zones_loaded = false;

// Index of the GMT entry. Zones from the file are numbered from 1 in file order.
constexpr int gmt_index = 999999;
constexpr int64_t seconds_per_day = 86400;

// Day tables of these years are kept; others are computed on each use, so
// stray times cannot grow the cache without bound.
constexpr int first_cached_year = 1970;
// Bounds are inclusive, so 230 years of tables per zone can be cached at most.
constexpr int last_cached_year = 2199;

// C++ division truncates toward zero, so one is subtracted when the signs differ and there is a
// remainder: floor_div(-1, 86400) is -1, putting one second before 1970 on the previous day.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// The result has the sign of b, e.g. floor_mod(-3, 7) = 4, which keeps weekday_of in 0..6 for days
// before 1970.
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// 0 (Sunday) to 6 for a day count from 1970-01-01, a Thursday.
int weekday_of(int64_t days) { return static_cast<int>(floor_mod(days + 4, 7)); }

// Days from 1970-01-01 to the date (month 1 to 12, day from 1).
int64_t days_from_civil(int64_t y, int m, int d)
{
    // Counts years from March, so the leap day is the last day of its year; January and February
    // belong to the previous year.
    y -= m <= 2;
    int64_t era = floor_div(y, 400);
    int64_t yoe = y - era * 400;
    // Day within the March-based year: the 153/5 step reproduces the 31/30 month pattern, and
    // January (m + 9 = 10) starts at day 306.
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset is this function's own count for 1970-01-01 (y 1969: era 4, doe 135080, 4 *
    // 146097 + 135080 = 719468), so that date gives 0. For 2000-03-01 the result is 5 * 146097 + 0
    // - 719468 = 11017.
    return era * 146097 + doe - 719468;
}

// Inverse of days_from_civil: z = 0 gives 1970-01-01 and z = 11017 gives 2000-03-01.
void civil_from_days(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    int64_t era = floor_div(z, 146097);
    int64_t doe = z - era * 146097;
    // Year of the 400-year era (0..399), correcting for the leap days that precede doe.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year because mp counts from March.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// February holds 28 here; callers add the leap day themselves.
const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int month_first_day[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int first_day_of_month(int year, int month)
{
    // The month must be 1..12, as the table is indexed unchecked. March 2024 gives 59 + 1 = 60.
    return month_first_day[month - 1] + (month > 2 && is_leap_year(year) ? 1 : 0);
}

// The seconds since 1970 of the years 1 and 10000.
constexpr int64_t earliest_local = -62135596800;
// 253402300800 is the start of year 10000, so this is the last second of 9999 and years always fit
// in an int.
constexpr int64_t latest_local = 253402300800 - 1;

int64_t clamp_local(int64_t t) { return t < earliest_local ? earliest_local : t > latest_local ? latest_local : t; }

int clamp_to_int(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int>(v); }

// "h:mm" (the minutes may be missing) as seconds.
int read_clock_time(const str& text)
{
    // A negative position means no colon. "2:30" gives 2 * 3600 + 30 * 60 = 9000; "3" gives 10800.
    int colon = text.find(str(":"));
    if (colon < 0) return clamp_to_int(static_cast<int64_t>(text.to_int()) * 3600);
    return clamp_to_int(static_cast<int64_t>(text.left(colon).to_int()) * 3600 +
                        static_cast<int64_t>(text.mid(colon + 1).to_int()) * 60);
}

// "last" in any case becomes 9, a week number that find_rule_day never counts down to a match, so
// the last such weekday is kept.
int read_week(const str& text) { return text.equals_nocase(week_last) ? 9 : text.to_int(); }

// One child of a zone into its field or its values.
void store_zone_value(time_zone& z, const str& name, const str& value)
{
    // Each entry pairs a child name with the int member it sets and an optional parser; a null
    // parser means plain to_int.
    struct field {
        const char* name;
        int time_zone::*member;
        int (*read)(const str&);
    };
    static const field fields[] = {
        {"gmt_offset", &time_zone::gmt_offset, nullptr},
        {"dst_offset", &time_zone::dst_offset, nullptr},
        {"dst_start_month", &time_zone::dst_start_month, nullptr},
        {"dst_start_day", &time_zone::dst_start_day, nullptr},
        {"dst_start_day_of_week", &time_zone::dst_start_day_of_week, nullptr},
        {"dst_start_week_of_month", &time_zone::dst_start_week_of_month, read_week},
        {"dst_start_time", &time_zone::dst_start_time, read_clock_time},
        {"dst_stop_month", &time_zone::dst_stop_month, nullptr},
        {"dst_stop_day", &time_zone::dst_stop_day, nullptr},
        {"dst_stop_day_of_week", &time_zone::dst_stop_day_of_week, nullptr},
        {"dst_stop_week_of_month", &time_zone::dst_stop_week_of_month, read_week},
        {"dst_stop_time", &time_zone::dst_stop_time, read_clock_time},
    };
    for (const field& f : fields) {
        if (name.equals(f.name)) {
            // The first matching entry wins and the loop ends.
            z.*(f.member) = f.read ? f.read(value) : value.to_int();
            return;
        }
    }
    // Names not in the table go to values, compacted; a repeated name overwrites the earlier
    // value.
    str key = name;
    str v = value;
    key.compact();
    v.compact();
    z.values[key] = v;
}

void read_zone(const xml_element& element, int index)
{
    str name = element.attribute(c_name);
    // A nameless zone is skipped, yet read_time_zones still advances the index past it.
    if (name.is_empty()) {
        if (log_enabled(0, 1))   // general
            log(0, 1, str::format("Time zone file: zone %d has no name and is skipped", index), str::null);
        return;
    }
    name.compact();
    // A name seen twice reuses its record, so fields the second element omits keep the earlier
    // values.
    time_zone& z = time_zones[name];
    z.index = index;
    // Cached tables may follow the old rules, so they are dropped.
    z.day_tables.clear();
    str rest = element.content();
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        // Children without a name are ignored.
        if (!child.name().is_empty()) store_zone_value(z, child.name(), child.value());
    }
}

// The day of the year (from 0) that a start or stop rule names: a fixed day
// of the month, or the week-th such weekday of the month (the last one
// when the month has fewer, or for week 9 or below 1). 0 when no day of
// the month matches.
int find_rule_day(int year, int first_weekday, int month, int day, int weekday, int week)
{
    int found = 0;
    // Counts down once per matching weekday; the match that brings it from 1 to 0 is the week-th
    // one.
    int counter = week;
    int index = 0;
    int wd = first_weekday;
    for (int m = 1; m <= 12; m++) {
        int length = month_days[m - 1] + (m == 2 && is_leap_year(year) ? 1 : 0);
        // index runs across the whole year, so a return is the day of the year. wd is 1 (Sunday)
        // to 7.
        for (int d = 1; d <= length; d++, index++, wd = wd == 7 ? 1 : wd + 1) {
            if (m != month) continue;
            // A fixed day of the month takes precedence over the weekday rule. A day past the
            // month's end matches nothing and yields 0.
            if (day > 0) {
                if (d == day) return index;
                continue;
            }
            if (wd == weekday) {
                found = index;
                // March 2024 begins on a Friday, so with week 2 and Sunday the Sundays are the 3rd
                // and the 10th, and the result is 60 + 9 = 69.
                if (counter-- == 1) return found;
            }
        }
    }
    // With no match this is 0, which marks the table's first day.
    return found;
}

// One character per day: '0' standard all day, '1' DST all day, '2' the start day, '3' the stop
// day.
str compute_day_table(const time_zone& z, int year)
{
    int size = is_leap_year(year) ? 366 : 365;
    if (z.dst_offset == 0) return str('0', size);
    // When the stop month precedes the start month, the year opens in DST.
    str table(z.dst_stop_month < z.dst_start_month ? '1' : '0', size);
    char* p = table.writable_data();
    // Conversion to find_rule_day's weekdays, where 1 is Sunday.
    int first_weekday = weekday_of(days_from_civil(year, 1, 1)) + 1;   // 1 = Sunday
    int start = find_rule_day(year, first_weekday, z.dst_start_month, z.dst_start_day, z.dst_start_day_of_week,
                              z.dst_start_week_of_month);
    p[start] = '2';
    for (int i = start + 1; i < size; i++) p[i] = '1';
    int stop = find_rule_day(year, first_weekday, z.dst_stop_month, z.dst_stop_day, z.dst_stop_day_of_week,
                             z.dst_stop_week_of_month);
    p[stop] = '3';
    // Clearing stops at the start day, so with start 270 and stop 95 the days 96..269 become '0'
    // while days 271 onward stay '1'. With start 69 and stop 300, days 301 onward become '0'.
    for (int i = stop + 1; i < size && p[i] != '2'; i++) p[i] = '0';
    return table;
}

// Whether DST is in force at seconds after local standard midnight of a day
// whose table character is c.
bool is_dst(const time_zone& z, int c, int64_t seconds)
{
    // Both sides are standard-time seconds, so the stop time is read on the DST clock: stop 10800
    // with offset 3600 ends DST at 7200.
    return c == '1' || (c == '2' && seconds >= z.dst_start_time) ||
           (c == '3' && seconds < static_cast<int64_t>(z.dst_stop_time) - z.dst_offset);
}

// Whether DST is in force at local standard time `local`; the caller holds
// time_zones_mutex.
bool is_dst_at_nolock(time_zone& z, int64_t local)
{
    // Zones without DST need no table.
    if (z.dst_offset == 0) return false;
    int64_t days = floor_div(local, seconds_per_day);
    int year, month, day;
    civil_from_days(days, year, month, day);
    // dst_day_table asserts time_zones_mutex, which the caller already holds.
    str table = dst_day_table(z, year);
    int yday = static_cast<int>(days - days_from_civil(year, 1, 1));
    // local - days * 86400 is 0..86399 because days came from floor_div.
    return is_dst(z, table.at(yday), local - days * seconds_per_day);
}

str two_digits(int v) { return str::format("%02d", v); }

}  // namespace

void register_builtin_time_zone_file()
{
    // load_time_zones reads this copy only when no webpages row or web-directory file of the same
    // name exists.
    web_pages::register_file(timezones_file_name, builtin_time_zone_file, builtin_time_zone_file_length);
}

void read_time_zones(const str& xml)
{
    // Ensures a GMT entry even for a file without one, without replacing an index already set.
    time_zone& gmt = time_zones[default_time_zone];
    if (gmt.index == 0) gmt.index = gmt_index;
    xml_element root(xml, true);
    // With a foreign root only the GMT entry is added.
    if (!root.name().equals(timezones_root)) return;
    str dict = root.attribute(dict_attribute);
    if (!dict.is_empty()) {
        dict.compact();
        time_zone_dictionary = dict;
    }
    str found;
    // Only zone elements take an index, nameless ones included.
    int index = 1;
    str rest = root.content();
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        if (!child.name().equals(zone_element)) continue;
        str name = child.attribute(c_name);
        if (!name.is_empty()) {
            // Names as written in the file, each with a leading space, for the log line.
            found += ' ';
            found += name;
        }
        read_zone(child, index);
        index++;
    }
    if (!found.is_empty() && log_enabled(0, 7))   // general
        log(0, 7, str::format("Found time zones%s", &found), str::null);
}

void load_time_zones()
{
    if (time_zones_loaded) return;
    time_zone& gmt = time_zones[default_time_zone];
    // The file may still define GMT, and read_zone then overwrites these fields and the index.
    gmt.index = gmt_index;
    gmt.gmt_offset = 0;
    gmt.dst_offset = 0;
    read_time_zones(web_pages::get_text_file(timezones_file_name));
    time_zones_loaded = true;
}

void clear_time_zones()
{
    // GMT goes too. The next load_time_zones call rebuilds everything.
    time_zones.clear();
    time_zone_dictionary = timezones_file_name;
    time_zones_loaded = false;
}

str dst_day_table(time_zone& zone, int year)
{
    // Returns a copy. The cache write below needs the lock.
    mutex::assert_held(time_zones_mutex, "dst_day_table");
    auto found = zone.day_tables.find(year);
    if (found != zone.day_tables.end()) return found->second;
    str table = compute_day_table(zone, year);
    // Outside 1970..2199 the table is rebuilt on every call.
    if (year >= first_cached_year && year <= last_cached_year) zone.day_tables[year] = table;
    return table;
}

void split_local_time(int64_t t, const str& zone, int& offset, int& year, int& weekday, int& month, int& day,
                      int& hour, int& minute, int& second)
{
    time_zones_mutex.lock();
    // When neither zone nor GMT exists, every output except offset is left as the caller set it.
    offset = 0;
    auto z = time_zones.find(zone);
    // An empty name matches no zone read from the file, since read_zone skips nameless zones, so
    // the e-mail and SIP texts use GMT.
    if (z == time_zones.end()) z = time_zones.find(default_time_zone);
    if (z == time_zones.end()) {
        time_zones_mutex.unlock();
        return;
    }
    time_zone& tz = z->second;
    // With t limited to a quarter of the range, adding an int offset cannot overflow.
    if (t < INT64_MIN / 4) t = INT64_MIN / 4;
    if (t > INT64_MAX / 4) t = INT64_MAX / 4;
    int64_t local = clamp_local(t + tz.gmt_offset);
    offset = tz.gmt_offset;
    // DST is decided on standard local time, then added.
    if (is_dst_at_nolock(tz, local)) {
        local = clamp_local(local + tz.dst_offset);
        offset += tz.dst_offset;
    }
    // What follows uses only local copies, so the lock can be released.
    time_zones_mutex.unlock();

    int64_t days = floor_div(local, seconds_per_day);
    int64_t s = local - days * seconds_per_day;
    civil_from_days(days, year, month, day);
    weekday = weekday_of(days);
    hour = static_cast<int>(s / 3600);
    minute = static_cast<int>(s % 3600 / 60);
    second = static_cast<int>(s % 60);
}

int64_t make_local_time(const str& zone, int year, int month, int day, int hour, int minute, int second)
{
    // Anything outside years 2000..2099 or the clock ranges gives 0. The day is not checked
    // against the month, so 31 April counts as 1 May.
    if (year < 2000 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;
    int yday = first_day_of_month(year, month) + day - 1;
    int64_t s = 3600 * hour + 60 * minute + second;
    int64_t t = (days_from_civil(year, 1, 1) + yday) * seconds_per_day + s;
    time_zones_mutex.lock();
    auto z = time_zones.find(zone);
    // An unknown zone applies no offset; there is no GMT fallback here.
    if (z != time_zones.end()) {
        time_zone& tz = z->second;
        t -= tz.gmt_offset;
        if (tz.dst_offset != 0) {
            str table = dst_day_table(tz, year);
            // The wall-clock seconds of the day are compared against the day's rule character.
            if (!table.is_empty() && is_dst(tz, table.at(yday), s)) t -= tz.dst_offset;
        }
    }
    time_zones_mutex.unlock();
    return t;
}

timestamp local_day_start(int64_t t, const str& zone, int& year, int& month, int& day)
{
    int offset, weekday, hour, minute, second;
    split_local_time(t, zone, offset, year, weekday, month, day, hour, minute, second);
    int64_t midnight = make_local_time(zone, year, month, day, 0, 0, 0);
    // Milliseconds. A midnight of 0 or less, including every year that make_local_time refuses,
    // gives 0.
    return timestamp(midnight > 0 ? static_cast<uint64_t>(midnight) * 1000 : 0);
}

str month_name(int month)
{
    // Built on first use and never destroyed, like every constant.
    static const str* const names = new str[12]{str("Jan"), str("Feb"), str("Mar"), str("Apr"),
                                                str("May"), str("Jun"), str("Jul"), str("Aug"),
                                                str("Sep"), str("Oct"), str("Nov"), str("Dec")};
    // Months outside 1..12 give "Dec".
    return names[month >= 1 && month <= 11 ? month - 1 : 11];
}

str weekday_name(int weekday)
{
    static const str* const names =
        new str[7]{str("Sun"), str("Mon"), str("Tue"), str("Wed"), str("Thu"), str("Fri"), str("Sat")};
    // Takes 1 (Sunday) to 7, as the callers add 1; anything else gives "Sun".
    return names[weekday >= 2 && weekday <= 7 ? weekday - 1 : 0];
}

str format_local_time(int64_t t, const str& zone, int& offset)
{
    int year = 0, weekday = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    split_local_time(t, zone, offset, year, weekday, month, day, hour, minute, second);
    str m = two_digits(month), d = two_digits(day), h = two_digits(hour), mi = two_digits(minute),
        s = two_digits(second);
    // For example "2024 03 10 02:00:00 1", whose last number is 1 for Sunday.
    return str::format("%d %s %s %s:%s:%s %d", year, &m, &d, &h, &mi, &s, weekday + 1);
}

str format_local_time(int64_t t, const str& zone)
{
    int offset;
    return format_local_time(t, zone, offset);
}

str format_email_date(int64_t t)
{
    int offset, year = 0, weekday = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    split_local_time(t, str::null, offset, year, weekday, month, day, hour, minute, second);
    str wd = weekday_name(weekday + 1), d = two_digits(day), mn = month_name(month), y = str::format("%04d", year);
    str clock = str::format("%02d:%02d:%02d", hour, minute, second);
    // UTC, so the zone is written as -0000.
    return str::format("%s, %s %s %s %s -0000", &wd, &d, &mn, &y, &clock);
}

str format_gmt_month_date(int64_t t)
{
    int offset, year = 0, weekday = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    split_local_time(t, str::null, offset, year, weekday, month, day, hour, minute, second);
    str mn = month_name(month);
    // The same "Mmm, d yyyy hh:mm:ss GMT" form as the build time of web files.
    return str::format("%s, %d %d %02d:%02d:%02d GMT", &mn, day, year, hour, minute, second);
}

str format_sip_date(int64_t t)
{
    int offset, year = 0, weekday = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    split_local_time(t, str::null, offset, year, weekday, month, day, hour, minute, second);
    str wd = weekday_name(weekday + 1), mn = month_name(month);
    // The day is not zero-padded, unlike in the e-mail date.
    return str::format("%s, %d %s %d %02d:%02d:%02d GMT", &wd, day, &mn, year, hour, minute, second);
}

str get_system_time_zone() { return get_setting(setting_timezone); }

str get_domain_time_zone(int domain)
{
    mutex::assert_held(pbx_mutex, "get_domain_time_zone");
    str zone = domains.get(domain, domains_tz);
    // An empty domain setting falls back to the system zone.
    return zone.is_empty() ? get_system_time_zone() : zone;
}

str get_user_time_zone(int account)
{
    mutex::assert_held(pbx_mutex, "get_user_time_zone");
    str zone = get_extension_value(account, extensions_tz);
    // User, then domain, then system: each empty value passes on to the next level. The caller
    // holds pbx_mutex throughout.
    return zone.is_empty() ? get_domain_time_zone(get_account_domain(account)) : zone;
}

}  // namespace kovo
