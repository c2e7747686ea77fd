// phone_time_zone.cpp: template values of one zone and the zone list (see
// phone_time_zone.h). Any thread; time_zones_mutex only while zones are
// read out of the map.
#include "phone_time_zone.h"

#include <algorithm>
#include <vector>

#include "constants.h"
#include "encoding.h"
#include "ip_address.h"
#include "network_discovery.h"
#include "settings.h"
#include "time_zone.h"
#include "translate_hook.h"
#include "xml.h"

namespace kovo {

namespace {

// One edge (start or stop) of a zone's DST rule.
struct rule_edge {
    int month, day, day_of_week, week, time;
};

// What the template keys read of a zone: its numbers and further values,
// copied under time_zones_mutex (the day tables are not needed).
struct zone_copy {
    str name;
    int gmt_offset, dst_offset;
    rule_edge start, stop;
    std::map<str, str> values;
};

// gmt_offset of each "gmt-hour-w1" number, by number.
constexpr int w1_offsets[] = {
    -43200, -39600, -36000, -32400, -28800, -25200, -21600, -18000, -12600, -14400, -9000, -10800,
    -5400,  -7200,  -3600,  0,      3600,   7200,   10800,  12600,  14400,  16200,  18000, 19800,
    20700,  21600,  23400,  25200,  28800,  32400,  34200,  36000,  39600,  43200,  46800,
};

str number(int v) { return str::format("%d", v); }

// Form text decoded byte by byte: '+' a blank, '&' a line feed, '=' a
// colon, '%' and two hex digits the byte they give (a '%' without them
// stays as it is).
str decode_form_text(const str& text)
{
    str out;
    const char* p = text.bytes();
    int n = text.length();
    for (int i = 0; i < n; i++) {
        char c = p[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '&') {
            out += '\n';
        } else if (c == '=') {
            out += ':';
        } else if (c == '%' && i + 2 < n && is_hex_digit(p[i + 1]) && is_hex_digit(p[i + 2])) {
            out += static_cast<char>(hex_digit_value(p[i + 1]) * 16 + hex_digit_value(p[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

str ntp_address(const str& phone_address)
{
    str port = get_setting(setting_ip_ntp_port);
    if (!port.is_number()) return get_setting(setting_ntp_host);
    str local = local_address_for(phone_address);
    if (port.to_int() == 123) return format_ip_address(local, false);
    str address = format_ip_address(local, true);
    return str::format("%s:%s", &address, &port);
}

// The value of one "dst-start-" or "dst-stop-" key, by what follows the
// prefix, into out; false when the suffix is not one of them.
bool edge_value(const rule_edge& e, const str& suffix, str& out)
{
    int hours = e.time / 3600, minutes = e.time % 3600 / 60;
    if (suffix.equals("month"))
        out = number(e.month);
    else if (suffix.equals("day"))
        out = e.day >= 1 ? number(e.day) : str::null;
    else if (suffix.equals("day0"))
        out = number(e.day);
    else if (suffix.equals("dayp")) {
        // The first day of the N-th week of the month; N is the fixed day
        // (as the telephones of this key expect for fixed-day rules) or,
        // for a weekday rule, its week of the month. "Last" has no such day.
        int n = e.day >= 1 ? e.day : e.week;
        out = n >= 1 && n <= 5 ? number(7 * n - 6) : str::null;
    } else if (suffix.equals("hour"))
        out = number(hours);
    else if (suffix.equals("secs"))
        out = number(e.time);
    else if (suffix.equals("time"))
        out = str::format("%02d:%02d", hours, minutes);
    else if (suffix.equals("wday"))
        out = number(e.day_of_week);
    else if (suffix.equals("last"))
        out = e.week >= 6 ? str("1") : str("0");
    else if (suffix.equals("week"))
        out = number(e.week);
    else
        return false;
    return true;
}

str dst_kovo(const zone_copy& z)
{
    if (z.dst_offset == 0) return str::null;
    const rule_edge& a = z.start;
    const rule_edge& b = z.stop;
    if (a.day < 1)
        return str::format("%d %d.%d.%d %d:%d:%d %d.%d.%d %d:%d:%d", z.dst_offset, a.month, clamp_week(a.week),
                           iso_weekday(a.day_of_week), a.time / 3600, a.time % 3600 / 60, a.time % 60, b.month,
                           clamp_week(b.week), iso_weekday(b.day_of_week), b.time / 3600, b.time % 3600 / 60,
                           b.time % 60);
    return str::format("%d %d.%d %d:%d:%d %d.%d %d:%d:%d", z.dst_offset, a.day, a.month, a.time / 3600,
                       a.time % 3600 / 60, a.time % 60, b.day, b.month, b.time / 3600, b.time % 3600 / 60,
                       b.time % 60);
}

str dst_spa(const zone_copy& z)
{
    if (z.dst_offset == 0) return str::null;
    const rule_edge& a = z.start;
    const rule_edge& b = z.stop;
    if (a.day < 1)
        return str::format("start=%d/%d/%d/%d:%d;end=%d/%d/%d/%d:%d;save=%d", a.month, a.week > 5 ? -1 : a.week,
                           iso_weekday(a.day_of_week), a.time / 3600, a.time % 3600 / 60, b.month,
                           b.week > 5 ? -1 : b.week, iso_weekday(b.day_of_week), b.time / 3600, b.time % 3600 / 60,
                           z.dst_offset / 3600);
    return str::format("start=%d/%d/0/%d:%d;end=%d/%d/0/%d:%d;save=%d", a.month, a.day, a.time / 3600,
                       a.time % 3600 / 60, b.month, b.day, b.time / 3600, b.time % 3600 / 60, z.dst_offset / 3600);
}

// The value of the key "enum ...": the first pair name=value (from the
// third word on) whose name is the zone's, ignoring case, else the second
// word; decoded as form text.
str enum_value(const zone_copy& z, const str& key)
{
    str value = key.word(1, ' ');
    for (int n = 2;; n++) {
        str pair = key.word(n, ' ');
        if (pair.is_empty()) break;
        int equals = pair.find(str("="));
        if (equals < 0 || !pair.left(equals).equals_nocase(z.name)) continue;
        value = pair.mid(equals + 1).word(0, '=');
        break;
    }
    return decode_form_text(value);
}

PBX_STR_CONSTANT(c_dst_start_prefix, "dst-start-");
PBX_STR_CONSTANT(c_dst_stop_prefix, "dst-stop-");

}  // namespace

int iso_weekday(int weekday) { return weekday < 2 ? weekday + 6 : weekday - 1; }

int clamp_week(int week) { return week > 5 ? 5 : week; }

str get_tz_template_value(const str& zone, const str& key, const str& phone_address)
{
    zone_copy z;
    time_zones_mutex.lock();
    auto found = time_zones.find(zone);
    if (found == time_zones.end()) {
        time_zones_mutex.unlock();
        return str::null;
    }
    const time_zone& t = found->second;
    z.name = found->first;
    z.gmt_offset = t.gmt_offset;
    z.dst_offset = t.dst_offset;
    z.start = {t.dst_start_month, t.dst_start_day, t.dst_start_day_of_week, t.dst_start_week_of_month, t.dst_start_time};
    z.stop = {t.dst_stop_month, t.dst_stop_day, t.dst_stop_day_of_week, t.dst_stop_week_of_month, t.dst_stop_time};
    z.values = t.values;
    time_zones_mutex.unlock();

    str k = key.to_lower();
    int hours = z.gmt_offset / 3600;
    int abs_offset = z.gmt_offset < 0 ? -z.gmt_offset : z.gmt_offset;
    int abs_hours = abs_offset / 3600, abs_minutes = abs_offset % 3600 / 60;

    // Keys compared whole.
    if (k.equals("ntp-adr")) return ntp_address(phone_address);
    if (k.equals("gmt-offset")) return number(z.gmt_offset);
    if (k.equals("gmt-hourminute"))
        return str::format("%S%d:%02d", z.gmt_offset < 0 ? "-" : "", abs_hours, abs_minutes);
    if (k.equals("gmt-string"))
        return str::format("%S%02d:%02d", z.gmt_offset < 0 ? "GMT-" : "GMT+", abs_hours, abs_minutes);
    if (k.equals("dst-fixed")) return str(z.start.day >= 1 ? "1" : "0");
    if (k.equals("dst-offset")) return number(z.dst_offset);
    str out;
    if (k.left(c_dst_start_prefix.length()) == c_dst_start_prefix &&
        edge_value(z.start, k.mid(c_dst_start_prefix.length()), out))
        return out;
    if (k.left(c_dst_stop_prefix.length()) == c_dst_stop_prefix &&
        edge_value(z.stop, k.mid(c_dst_stop_prefix.length()), out))
        return out;
    if (k.equals("dst-kovo")) return dst_kovo(z);
    if (k.equals("dst-spa")) return dst_spa(z);

    // Keys compared by their first word.
    str first = k.word(0, ' ');
    if (first.equals("dst-enable")) {
        if (z.dst_offset == 0) return str("0");
        str on = k.word(1, ' ');
        return on.is_empty() ? str("1") : on;
    }
    if (first.equals("gmt-hour")) return number(hours + k.word(1, ' ').to_int());
    if (first.equals("gmt-hour-w1")) {
        for (int n = 0; n < static_cast<int>(sizeof w1_offsets / sizeof w1_offsets[0]); n++)
            if (w1_offsets[n] == z.gmt_offset) return number(n);
        return number(15);
    }
    if (first.equals("enum")) return enum_value(z, key);

    auto value = z.values.find(k);
    return value == z.values.end() ? str::null : value->second;
}

str time_zone_select(const str& field, const str& current, const str& empty_label, const str& language)
{
    str name_text = xml_escape(field);
    str out = str::format("<select id=\"%s\" name=\"%s\" class=\"cCombo\">", &name_text, &name_text);
    if (!empty_label.is_empty()) {
        str label = xml_escape(translate(time_zone_dictionary, empty_label, language));
        out += str::format("<option value=\"\">%s</option>\r\n", &label);
    }
    // The names in zone-file order, taken under the lock; the dictionary is
    // asked afterwards, so no other subsystem runs under time_zones_mutex.
    std::vector<std::pair<int, str>> zones;
    time_zones_mutex.lock();
    zones.reserve(time_zones.size());
    for (const auto& z : time_zones) zones.emplace_back(z.second.index, z.first);
    time_zones_mutex.unlock();
    std::stable_sort(zones.begin(), zones.end(),
                     [](const std::pair<int, str>& a, const std::pair<int, str>& b) { return a.first < b.first; });
    for (const auto& z : zones) {
        str value = xml_escape(z.second);
        str text = xml_escape(translate(time_zone_dictionary, z.second, language));
        const str& selected = z.second.equals(current) ? c_selected : str::null;
        out += str::format("<option value=\"%s\"%s>%s</option>\r\n", &value, &selected, &text);
    }
    out += "</select>";
    return out;
}

}  // namespace kovo
