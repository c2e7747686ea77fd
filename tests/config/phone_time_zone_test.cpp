// Template values of a zone and the zone list: every key for zones with
// last-weekday, fixed-day, fifth-week and no daylight-saving rules, key
// case and arguments, the kovo_w1 zone numbers, "enum" pairs, the NTP
// address by port setting, unknown zones, and the HTML select list with its
// selection, order, translations and escaping.
#include <string>

#include "phone_time_zone.h"
#include "settings.h"
#include "time_zone.h"
#include "translate_hook.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::take_log_texts;
using kovo_test::to_std;

namespace {

// Five zones. Europe/Test starts and ends on the last day 1 of the month. Fixed/Day uses fixed
// days of the month, Week/Five uses week 5 and week 1, and No/Dst has no daylight rules. The fifth
// zone's name is escaped inside the attribute. The Mixed element is there to test key case.
const char* const test_zones =
    "<timezones>"
    "<zone name=\"Europe/Test\"><gmt_offset>3600</gmt_offset><dst_offset>3600</dst_offset>"
    "<dst_start_month>3</dst_start_month><dst_start_day_of_week>1</dst_start_day_of_week>"
    "<dst_start_week_of_month>last</dst_start_week_of_month><dst_start_time>2:00</dst_start_time>"
    "<dst_stop_month>10</dst_stop_month><dst_stop_day_of_week>1</dst_stop_day_of_week>"
    "<dst_stop_week_of_month>last</dst_stop_week_of_month><dst_stop_time>3:00</dst_stop_time>"
    "<ampm>24</ampm><Mixed>m</Mixed></zone>"
    "<zone name=\"Fixed/Day\"><gmt_offset>19800</gmt_offset><dst_offset>3600</dst_offset>"
    "<dst_start_month>3</dst_start_month><dst_start_day>21</dst_start_day><dst_start_time>0:00</dst_start_time>"
    "<dst_stop_month>9</dst_stop_month><dst_stop_day>3</dst_stop_day><dst_stop_time>1:30</dst_stop_time></zone>"
    "<zone name=\"Week/Five\"><gmt_offset>-12600</gmt_offset><dst_offset>3600</dst_offset>"
    "<dst_start_month>2</dst_start_month><dst_start_day_of_week>7</dst_start_day_of_week>"
    "<dst_start_week_of_month>5</dst_start_week_of_month><dst_start_time>23:59</dst_start_time>"
    "<dst_stop_month>11</dst_stop_month><dst_stop_day_of_week>2</dst_stop_day_of_week>"
    "<dst_stop_week_of_month>1</dst_stop_week_of_month><dst_stop_time>2:00</dst_stop_time></zone>"
    "<zone name=\"No/Dst\"><gmt_offset>-18000</gmt_offset><ampm>12</ampm></zone>"
    "<zone name=\"Odd&amp;&lt;Zone&gt;\"><gmt_offset>0</gmt_offset></zone>"
    "</timezones>";

// Returns "[file|item|language]", so the select output shows which file, item and language each
// lookup used.
str dictionary_for_test(const str& file, const str& item, const str& language)
{
    return str::format("[%s|%s|%s]", &file, &item, &language);
}

class phone_time_zone_test : public kovo_test::in_fresh_directory {
protected:
    void SetUp() override
    {
        kovo_test::in_fresh_directory::SetUp();
        set_log_category(5, true);   // web server: the dictionary's messages
        // The zone list is emptied before the test zones are read, and the log texts from reading
        // are then dropped so each test sees only its own messages.
        clear_time_zones();
        read_time_zones(str(test_zones));
        take_log_texts();
    }
    void TearDown() override
    {
        // Removes dictionary_for_test so it does not carry over into later tests.
        set_translate_hook(nullptr);
        kovo_test::in_fresh_directory::TearDown();
    }
};

// Passes a null phone address; of the keys tested, only the NTP address case is given one.
std::string value(const char* zone, const char* key)
{
    return to_std(get_tz_template_value(str(zone), str(key), str::null));
}

}  // namespace

TEST_F(phone_time_zone_test, keys_of_a_last_sunday_zone)
{
    struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"gmt-offset", "3600"},
        {"GMT-OFFSET", "3600"},
        {"gmt-hourminute", "1:00"},
        {"gmt-string", "GMT+01:00"},
        {"dst-fixed", "0"},
        {"dst-offset", "3600"},
        {"dst-start-month", "3"},
        {"dst-start-day", ""},
        {"dst-start-day0", "0"},
        {"dst-start-dayp", ""},
        {"dst-start-hour", "2"},
        {"dst-start-secs", "7200"},
        {"dst-start-time", "02:00"},
        {"dst-start-wday", "1"},
        {"dst-start-last", "1"},
        {"dst-start-week", "9"},
        {"dst-stop-month", "10"},
        {"dst-stop-day", ""},
        {"dst-stop-day0", "0"},
        {"dst-stop-hour", "3"},
        {"dst-stop-secs", "10800"},
        {"dst-stop-time", "03:00"},
        {"dst-stop-wday", "1"},
        {"dst-stop-last", "1"},
        {"dst-stop-week", "9"},
        {"dst-kovo", "3600 3.5.7 2:0:0 10.5.7 3:0:0"},
        {"dst-spa", "start=3/-1/7/2:0;end=10/-1/7/3:0;save=1"},
        {"dst-enable", "1"},
        {"dst-enable yes", "yes"},
        {"DST-Enable On", "on"},
        {"gmt-hour", "1"},
        {"gmt-hour 12", "13"},
        {"gmt-hour -3", "-2"},
        {"gmt-hour-w1", "16"},
        {"ampm", "24"},
        {"AMPM", "24"},
        {"mixed", ""},            // a value is found only under a lower-case element name
        {"gmt-offset 1", ""},     // whole-key names do not match through their first word
        {"dst-start-", ""},
        {"dst-start-monthly", ""},
        {"no-such-key", ""},
        {"", ""},
        {"enum 1 Europe/Berlin=2 America/Chicago=3", "1"},
        {"enum 1 Europe/Test=2 America/Chicago=3", "2"},
        {"ENUM dflt EUROPE/TEST=a+b%41%zz=ignored other=3", "a bA%zz"},
        {"enum %41+b", "A b"},
        {"enum", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(value("Europe/Test", c.key), c.expected);
    }
}

TEST_F(phone_time_zone_test, keys_of_other_rules)
{
    struct {
        const char* zone;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Fixed/Day", "dst-fixed", "1"},
        {"Fixed/Day", "dst-start-day", "21"},
        {"Fixed/Day", "dst-start-day0", "21"},
        {"Fixed/Day", "dst-start-dayp", ""},
        {"Fixed/Day", "dst-stop-dayp", "15"},
        {"Fixed/Day", "dst-stop-time", "01:30"},
        {"Fixed/Day", "dst-kovo", "3600 21.3 0:0:0 3.9 1:30:0"},
        {"Fixed/Day", "dst-spa", "start=3/21/0/0:0;end=9/3/0/1:30;save=1"},
        {"Fixed/Day", "gmt-hourminute", "5:30"},
        {"Fixed/Day", "gmt-string", "GMT+05:30"},
        {"Fixed/Day", "gmt-hour-w1", "23"},
        {"Week/Five", "dst-start-last", "0"},
        {"Week/Five", "dst-start-week", "5"},
        {"Week/Five", "dst-start-dayp", "29"},
        {"Week/Five", "dst-stop-dayp", "1"},
        {"Week/Five", "dst-start-time", "23:59"},
        {"Week/Five", "dst-kovo", "3600 2.5.6 23:59:0 11.1.1 2:0:0"},
        {"Week/Five", "dst-spa", "start=2/5/6/23:59;end=11/1/1/2:0;save=1"},
        {"Week/Five", "gmt-hourminute", "-3:30"},
        {"Week/Five", "gmt-string", "GMT-03:30"},
        {"Week/Five", "gmt-hour", "-3"},
        {"Week/Five", "gmt-hour-w1", "8"},
        {"No/Dst", "dst-enable", "0"},
        {"No/Dst", "dst-enable yes", "0"},
        {"No/Dst", "dst-kovo", ""},
        {"No/Dst", "dst-spa", ""},
        {"No/Dst", "dst-offset", "0"},
        {"No/Dst", "gmt-hour 12", "7"},
        {"No/Dst", "gmt-string", "GMT-05:00"},
        {"No/Dst", "ampm", "12"},
        {"Odd&<Zone>", "gmt-hour-w1", "15"},
        // Unknown zones answer nothing, whatever the key; no fall-back to GMT.
        {"Nowhere/Zone", "gmt-offset", ""},
        {"Nowhere/Zone", "dst-enable", ""},
        {"Nowhere/Zone", "ntp-adr", ""},
        {"", "gmt-offset", ""},
        {"europe/test", "gmt-offset", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.key);
        EXPECT_EQ(value(c.zone, c.key), c.expected);
    }
}

TEST_F(phone_time_zone_test, kovo_w1_zone_numbers)
{
    // The kovo_w1 number of each zone is its index in this table; -12600 comes at 8, before -14400
    // at 9. 3600 → 16 and 19800 → 23 match the values expected for Europe/Test and Fixed/Day
    // above.
    const int offsets[35] = {-43200, -39600, -36000, -32400, -28800, -25200, -21600, -18000, -12600,
                             -14400, -9000,  -10800, -5400,  -7200,  -3600,  0,      3600,   7200,
                             10800,  12600,  14400,  16200,  18000,  19800,  20700,  21600,  23400,
                             25200,  28800,  32400,  34200,  36000,  39600,  43200,  46800};
    std::string xml = "<timezones>";
    for (int n = 0; n < 35; n++)
        xml += "<zone name=\"W" + std::to_string(n) + "\"><gmt_offset>" + std::to_string(offsets[n]) +
               "</gmt_offset></zone>";
    xml += "<zone name=\"Off\"><gmt_offset>31500</gmt_offset></zone></timezones>";
    read_time_zones(str(xml.c_str()));
    for (int n = 0; n < 35; n++) {
        std::string zone = "W" + std::to_string(n);
        EXPECT_EQ(value(zone.c_str(), "gmt-hour-w1"), std::to_string(n)) << offsets[n];
    }
    // 31500 is not in the table and gives 15, the same as offset 0.
    EXPECT_EQ(value("Off", "gmt-hour-w1"), "15");
}

TEST_F(phone_time_zone_test, ntp_address_by_port_setting)
{
    set_setting(setting_ntp_host, str("ntp.example.org"), false);
    // The phone's address is passed as its four raw bytes.
    const str phone("\x7f\x00\x00\x01", 4);   // 127.0.0.1
    struct {
        const char* port;
        const char* expected;
    } cases[] = {
        {"123", "127.0.0.1"},
        {"1123", "127.0.0.1:1123"},
        {"", "ntp.example.org"},
        {"ntp", "ntp.example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        set_setting(setting_ip_ntp_port, str(c.port), false);
        EXPECT_EQ(to_std(get_tz_template_value(str("Europe/Test"), str("NTP-ADR"), phone)), c.expected);
    }
}

TEST_F(phone_time_zone_test, zone_list)
{
    // The name is escaped in both the id and name attributes. Options follow the zone file order
    // and GMT is added last. Each option's text comes from the dictionary with the file
    // timezones.xml and the zone as the item. The selection needs an exact, case-sensitive match.
    set_translate_hook(dictionary_for_test);
    struct {
        const char* current;
        const char* empty_label;
        const char* expected;
    } cases[] = {
        {"Fixed/Day", "none",
         "<select id=\"tz&lt;\" name=\"tz&lt;\" class=\"cCombo\">"
         "<option value=\"\">[timezones.xml|none|de]</option>\r\n"
         "<option value=\"Europe/Test\">[timezones.xml|Europe/Test|de]</option>\r\n"
         "<option value=\"Fixed/Day\" selected=\"selected\">[timezones.xml|Fixed/Day|de]</option>\r\n"
         "<option value=\"Week/Five\">[timezones.xml|Week/Five|de]</option>\r\n"
         "<option value=\"No/Dst\">[timezones.xml|No/Dst|de]</option>\r\n"
         "<option value=\"Odd&amp;&lt;Zone&gt;\">[timezones.xml|Odd&amp;&lt;Zone&gt;|de]</option>\r\n"
         "<option value=\"GMT\">[timezones.xml|GMT|de]</option>\r\n"
         "</select>"},
        // No empty option without a label; a current value that names no
        // zone (or differs in case) selects nothing.
        {"fixed/day", "",
         "<select id=\"tz&lt;\" name=\"tz&lt;\" class=\"cCombo\">"
         "<option value=\"Europe/Test\">[timezones.xml|Europe/Test|de]</option>\r\n"
         "<option value=\"Fixed/Day\">[timezones.xml|Fixed/Day|de]</option>\r\n"
         "<option value=\"Week/Five\">[timezones.xml|Week/Five|de]</option>\r\n"
         "<option value=\"No/Dst\">[timezones.xml|No/Dst|de]</option>\r\n"
         "<option value=\"Odd&amp;&lt;Zone&gt;\">[timezones.xml|Odd&amp;&lt;Zone&gt;|de]</option>\r\n"
         "<option value=\"GMT\">[timezones.xml|GMT|de]</option>\r\n"
         "</select>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(to_std(time_zone_select(str("tz<"), str(c.current), str(c.empty_label), str("de"))), c.expected);
    }

    // Without a dictionary every text is empty and each miss is logged.
    set_translate_hook(nullptr);
    // A null empty label gives no empty option, so six texts are looked up: five zones plus GMT.
    std::string html = to_std(time_zone_select(str("tz"), str("GMT"), str::null, str::null));
    EXPECT_NE(html.find("<option value=\"GMT\" selected=\"selected\"></option>\r\n</select>"), std::string::npos) << html;
    std::vector<std::string> logs;
    for (const std::string& line : take_log_texts())
        if (line.rfind("Dictionary:", 0) == 0) logs.push_back(line);
    // Only lines that start with "Dictionary:" are counted, one per option text not found.
    ASSERT_EQ(logs.size(), 6u) << testing::PrintToString(logs);
    EXPECT_EQ(logs[0], "Dictionary: Item timezones.xml Europe/Test  not found");
}

TEST(phone_time_zone_helpers, weekday_and_week_conversions)
{
    struct {
        int in, iso, clamped;
    } cases[] = {{1, 7, 1}, {2, 1, 2}, {7, 6, 5}, {0, 6, 0}, {5, 4, 5}, {9, 8, 5}, {6, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(iso_weekday(c.in), c.iso);
        EXPECT_EQ(clamp_week(c.in), c.clamped);
    }
}
