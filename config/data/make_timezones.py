#!/usr/bin/env python3
"""Builds the exchange's built-in time-zone file from the host's tz database.

    make_timezones.py                 writes config/data/timezones.xml and
                                      config/timezones_data.cpp (the same bytes,
                                      compiled into the server)
    make_timezones.py --samples FILE  prints, for every zone of FILE, the local
                                      time the tz database gives at sample
                                      instants (the time-zone test compares the
                                      server's own conversion with them)

The zone file holds one fixed yearly rule per zone: an offset from UTC and,
for zones with daylight saving time, the offset added in summer and the day
and time it starts and stops (a fixed day of a month, or the first to fourth
or last weekday of a month; the start in local standard time, the stop in
local daylight time). A zone is shipped only when that rule reproduces the
tz database at every sample instant of the years FIRST_YEAR to LAST_YEAR,
transitions included; zones whose offsets change in that span for good, or
follow a calendar other than the Gregorian one, are left out and listed on
standard error.

The zones are those of zone.tab (one per country region) and UTC. Needs
python 3.9 or later (zoneinfo) and the system's tzdata.
"""

import calendar
import datetime
import os
import sys
import xml.etree.ElementTree as ElementTree
import zoneinfo

FIRST_YEAR = 2024
LAST_YEAR = 2037

# Countries whose telephones show a twelve-hour clock by default; their
# zones get the value ampm = 12.
TWELVE_HOUR_COUNTRIES = {"US", "CA", "AU", "NZ", "PH", "IN", "PK", "BD", "EG", "SA", "MX", "CO", "MY"}

HERE = os.path.dirname(os.path.abspath(__file__))
EPOCH = datetime.datetime(1970, 1, 1)


def utc_seconds(year, month=1, day=1, hour=0):
    return calendar.timegm((year, month, day, hour, 0, 0))


def offset_at(zone, t):
    return int(datetime.datetime.fromtimestamp(t, zone).utcoffset().total_seconds())


def find_transitions(zone, first_year, last_year):
    """(instant, offset before, offset after) of every offset change."""
    start = utc_seconds(first_year) - 2 * 86400
    end = utc_seconds(last_year + 1) + 2 * 86400
    result = []
    t = start
    before = offset_at(zone, t)
    while t < end:
        probe = min(t + 7 * 86400, end)
        after = offset_at(zone, probe)
        if after == before:
            t = probe
            continue
        low, high = t, probe
        while high - low > 1:
            middle = (low + high) // 2
            if offset_at(zone, middle) == before:
                low = middle
            else:
                high = middle
        after = offset_at(zone, high)
        result.append((high, before, after))
        t, before = high, after
    return result


# ---- the server's conversion, written out in python ----

def is_leap(year):
    return (year % 4 == 0 and year % 100 != 0) or year % 400 == 0


def rule_day(year, month, day, weekday, week):
    """The day of the year (from 0) that a rule names; 0 when none."""
    first = datetime.date(year, 1, 1)
    found = 0
    counter = week
    for index in range(366 if is_leap(year) else 365):
        date = first + datetime.timedelta(days=index)
        if date.month != month:
            continue
        if day > 0:
            if date.day == day:
                return index
            continue
        if date.isoweekday() % 7 + 1 == weekday:
            found = index
            counter -= 1
            if counter == 0:
                return found
    return found


def day_table(z, year):
    size = 366 if is_leap(year) else 365
    table = ["0"] * size
    if z["dst_offset"] == 0:
        return table
    if z["stop_month"] < z["start_month"]:
        table = ["1"] * size
    s = rule_day(year, z["start_month"], z["start_day"], z["start_weekday"], z["start_week"])
    table[s] = "2"
    for i in range(s + 1, size):
        table[i] = "1"
    e = rule_day(year, z["stop_month"], z["stop_day"], z["stop_weekday"], z["stop_week"])
    table[e] = "3"
    for i in range(e + 1, size):
        if table[i] == "2":
            break
        table[i] = "0"
    return table


def split(z, t, cache):
    local = t + z["gmt_offset"]
    days, seconds = divmod(local, 86400)
    date = (EPOCH + datetime.timedelta(days=days)).date()
    year = date.year
    if year not in cache:
        cache[year] = day_table(z, year)
    c = cache[year][date.timetuple().tm_yday - 1]
    offset = z["gmt_offset"]
    if (c == "1" or (c == "2" and seconds >= z["start_time"])
            or (c == "3" and seconds < z["stop_time"] - z["dst_offset"])):
        offset += z["dst_offset"]
    return local_fields(t, offset)


def local_fields(t, offset):
    d = EPOCH + datetime.timedelta(seconds=t + offset)
    return (offset, d.year, d.isoweekday() % 7, d.month, d.day, d.hour, d.minute, d.second)


def expected(zone, t):
    d = datetime.datetime.fromtimestamp(t, zone)
    return (int(d.utcoffset().total_seconds()), d.year, d.isoweekday() % 7, d.month, d.day, d.hour, d.minute,
            d.second)


def sample_instants(transitions, first_year, last_year):
    instants = set()
    for year in range(first_year, last_year + 1):
        for month in range(1, 13):
            instants.add(utc_seconds(year, month, 1, 0))
            instants.add(utc_seconds(year, month, 15, 12))
        instants.add(utc_seconds(year + 1) - 1)
    for t, _, _ in transitions:
        for delta in (-3601, -1, 0, 1, 3599):
            instants.add(t + delta)
    low, high = utc_seconds(first_year), utc_seconds(last_year + 1)
    return sorted(t for t in instants if low <= t < high)


# ---- finding a zone's rule ----

def rule_candidates(moment):
    """Rules that name the day of a local wall-clock moment, with the time.

    The moment is also tried as 24:00 and later of the day before, which is
    how a transition at local midnight or just after must be written when
    the stop comes less than the saving after midnight."""
    result = []
    date, tod = moment.date(), moment.hour * 3600 + moment.minute * 60
    for day, seconds in ((date, tod), (date - datetime.timedelta(days=1), tod + 86400)):
        length = calendar.monthrange(day.year, day.month)[1]
        weekday = day.isoweekday() % 7 + 1
        if day.day + 7 > length:
            result.append((day.month, 0, weekday, 9, seconds))
        if day.day <= 28:
            result.append((day.month, 0, weekday, (day.day - 1) // 7 + 1, seconds))
        result.append((day.month, day.day, 0, 0, seconds))
    return result


def rule_holds(rule, moments):
    """Whether the rule names every one of the moments, day and time."""
    month, day, weekday, week, seconds = rule
    for moment in moments:
        index = rule_day(moment.year, month, day, weekday, week)
        named = datetime.datetime(moment.year, 1, 1) + datetime.timedelta(days=index, seconds=seconds)
        if named != moment:
            return False
    return True


def find_rule(name, zone):
    """The zone's entry, or None with a reason."""
    transitions = find_transitions(zone, FIRST_YEAR, LAST_YEAR)
    instants = sample_instants(transitions, FIRST_YEAR, LAST_YEAR)
    offsets = {offset_at(zone, utc_seconds(FIRST_YEAR))} | {after for _, _, after in transitions}
    if len(offsets) == 1:
        z = {"gmt_offset": offsets.pop(), "dst_offset": 0}
    elif len(offsets) == 2:
        low, high = sorted(offsets)
        starts = [EPOCH + datetime.timedelta(seconds=t + low) for t, b, a in transitions if a == high]
        stops = [EPOCH + datetime.timedelta(seconds=t + high) for t, b, a in transitions if a == low]
        if len(starts) != LAST_YEAR - FIRST_YEAR + 1 or len(stops) != LAST_YEAR - FIRST_YEAR + 1:
            return None, "not one saving period per year"
        start_rules = [r for r in rule_candidates(starts[0]) if rule_holds(r, starts)]
        stop_rules = [r for r in rule_candidates(stops[0]) if rule_holds(r, stops)]
        z = None
        for start in start_rules:
            for stop in stop_rules:
                candidate = {
                    "gmt_offset": low, "dst_offset": high - low,
                    "start_month": start[0], "start_day": start[1], "start_weekday": start[2],
                    "start_week": start[3], "start_time": start[4],
                    "stop_month": stop[0], "stop_day": stop[1], "stop_weekday": stop[2],
                    "stop_week": stop[3], "stop_time": stop[4],
                }
                cache = {}
                if all(split(candidate, t, cache) == expected(zone, t) for t in instants):
                    z = candidate
                    break
            if z:
                break
        if not z:
            return None, "no fixed yearly rule reproduces it"
    else:
        return None, "offsets %s" % sorted(offsets)
    if z["dst_offset"] == 0:
        cache = {}
        if not all(split(z, t, cache) == expected(zone, t) for t in instants):
            return None, "offset not constant"
    return z, None


def zone_names():
    names = {}
    with open("/usr/share/zoneinfo/zone.tab", encoding="utf-8") as tab:
        for line in tab:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            names[fields[2]] = fields[0]
    names["UTC"] = ""
    return names


def clock_text(seconds):
    return "%d:%02d" % (seconds // 3600, seconds % 3600 // 60)


def zone_xml(name, z, country):
    parts = ['<zone name="%s">' % name, "<gmt_offset>%d</gmt_offset>" % z["gmt_offset"],
             "<dst_offset>%d</dst_offset>" % z["dst_offset"]]
    if z["dst_offset"]:
        for edge in ("start", "stop"):
            parts.append("<dst_%s_month>%d</dst_%s_month>" % (edge, z[edge + "_month"], edge))
            if z[edge + "_day"]:
                parts.append("<dst_%s_day>%d</dst_%s_day>" % (edge, z[edge + "_day"], edge))
            else:
                week = z[edge + "_week"]
                parts.append("<dst_%s_day_of_week>%d</dst_%s_day_of_week>" % (edge, z[edge + "_weekday"], edge))
                parts.append("<dst_%s_week_of_month>%s</dst_%s_week_of_month>"
                             % (edge, "last" if week == 9 else str(week), edge))
            parts.append("<dst_%s_time>%s</dst_%s_time>" % (edge, clock_text(z[edge + "_time"]), edge))
    if country in TWELVE_HOUR_COUNTRIES:
        parts.append("<ampm>12</ampm>")
    parts.append("</zone>")
    return "".join(parts)


def generate():
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<timezones>"]
    left_out = []
    for name, country in sorted(zone_names().items()):
        z, reason = find_rule(name, zoneinfo.ZoneInfo(name))
        if z is None:
            left_out.append("%s (%s)" % (name, reason))
            continue
        lines.append(zone_xml(name, z, country))
    lines.append("</timezones>")
    text = "\n".join(lines) + "\n"
    with open(os.path.join(HERE, "timezones.xml"), "w", encoding="utf-8") as out:
        out.write(text)
    with open(os.path.join(HERE, "..", "timezones_data.cpp"), "w", encoding="utf-8") as out:
        out.write("// timezones_data.cpp: the built-in \"timezones.xml\", generated by\n"
                  "// config/data/make_timezones.py from the tz database; do not edit by\n"
                  "// hand. Registered with the web file store by\n"
                  "// register_builtin_time_zone_file (time_zone.cpp) at start-up.\n"
                  '#include "time_zone.h"\n\nnamespace kovo {\n\n'
                  "extern const char builtin_time_zone_file[] = R\"tz(%s)tz\";\n"
                  "extern const int builtin_time_zone_file_length = %d;\n\n}  // namespace kovo\n"
                  % (text, len(text.encode("utf-8"))))
    print("%d zones written, %d left out (tzdata %s, years %d to %d)"
          % (len(lines) - 3, len(left_out), tzdata_version(), FIRST_YEAR, LAST_YEAR), file=sys.stderr)
    for entry in left_out:
        print("  left out: " + entry, file=sys.stderr)


def tzdata_version():
    try:
        with open("/usr/share/zoneinfo/tzdata.zi", encoding="utf-8") as zi:
            return zi.readline().split()[-1]
    except OSError:
        return "unknown"


def print_samples(path):
    """One line per zone and instant: name, instant, offset, year, weekday
    (0 = Sunday), month, day, hour, minute, second."""
    root = ElementTree.parse(path).getroot()
    out = sys.stdout
    for element in root.iter("zone"):
        name = element.get("name")
        try:
            zone = zoneinfo.ZoneInfo(name)
        except (zoneinfo.ZoneInfoNotFoundError, ValueError):
            continue
        for t in sample_instants(find_transitions(zone, FIRST_YEAR, LAST_YEAR), FIRST_YEAR, LAST_YEAR):
            out.write("%s %d %d %d %d %d %d %d %d %d\n" % ((name, t) + expected(zone, t)))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--samples":
        print_samples(sys.argv[2])
    elif len(sys.argv) == 1:
        generate()
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
