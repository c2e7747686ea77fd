// The IP access list: longest-prefix decisions for IPv4 and IPv6 (black
// and white lists, unlisted prefix lengths, bits beyond the prefix), the
// automatic block after repeated failures within the period on an injected
// clock with exactly one "BlackListAdr" sent, the report of a cleared
// record, explicit allow entries that stop the counting, the ageing of the
// failure stores, and the lock under threads of both halves.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "access_list.h"
#include "clock.h"
#include "ip_address.h"
#include "setting_indexes.h"
#include "settings.h"
#include "start_threads.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

str raw(const char* text) { return parse_ip_address(str(text)); }
struct sent_event {
    std::string address;
    bool blocked;
    std::string reason;
    bool operator==(const sent_event& o) const
    {
        return address == o.address && blocked == o.blocked && reason == o.reason;
    }
};
std::ostream& operator<<(std::ostream& os, const sent_event& e)
{
    return os << "{" << e.address << ", " << e.blocked << ", \"" << e.reason << "\"}";
}

std::vector<sent_event> events;

void record_event(const str& address, bool blocked, const str& reason)
{
    events.push_back({to_std(address), blocked, to_std(reason)});
}

class access_list : public ::testing::Test {
protected:
    void SetUp() override
    {
        bw_clear();
        events.clear();
        set_black_list_adr_sender(record_event);
        set_setting_raw(setting_blacklist_attempts, str("4"));
        set_setting_raw(setting_blacklist_period, str("1000"));
    }
    void TearDown() override
    {
        set_test_monotonic_fixed(rtimestamp());
        set_black_list_adr_sender(nullptr);
    }
    // Failures of address at the given offsets (ms) on the test clock.
    void fail_at(const str& address, const std::vector<int>& offsets_ms, const char* reason = "sip")
    {
        for (int ms : offsets_ms) {
            set_test_monotonic_fixed(rtimestamp::from_seconds(1000) + rtimestamp::from_ms(ms));
            bw_report_attempt(rtimestamp::now(), address, false, str(reason));
        }
    }
};

}  // namespace

TEST_F(access_list, longest_prefix_decides)
{
    struct { const char* network; int length; bool allowed; } entries[] = {
        {"10.0.0.0", 8, false},      {"10.1.2.77", 24, true},   // bits beyond the prefix do not matter
        {"10.1.2.3", 32, false},     {"172.16.0.0", 12, false},  // 12 is not a listed length: no entry
        {"192.168.0.0", 16, false},  {"192.168.1.0", 25, true},   {"192.168.1.64", 26, false},
        {"2001:db8::", 64, false},   {"2001:db8::1", 128, true}, {"2001:db9::", 96, false},   // 96: not listed
    };
    for (const auto& e : entries) bw_set(raw(e.network), e.length, e.allowed);
    struct { const char* address; bool allowed; } cases[] = {
        {"10.1.2.4", true},       {"10.1.2.3", false},      {"10.9.9.9", false},    {"11.0.0.1", true},
        {"172.16.0.1", true},     {"192.168.1.1", true},    {"192.168.1.65", false}, {"192.168.1.200", false},
        {"192.168.2.1", false},   {"2001:db8::1", true},    {"2001:db8::2", false}, {"2001:db8:0:1::2", true},
        {"2001:db9::1", true},    {"::ffff:10.9.9.9", true},   // an IPv4-mapped address is an IPv6 address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(bw_is_allowed(raw(c.address)), c.allowed);
    }
    // Removing the /32 deny lets the /24 allow decide again; removing an
    // entry at an unlisted length changes nothing.
    bw_remove(raw("10.1.2.3"), 32);
    bw_remove(raw("10.0.0.0"), 12);
    EXPECT_TRUE(bw_is_allowed(raw("10.1.2.3")));
    EXPECT_FALSE(bw_is_allowed(raw("10.9.9.9")));
}

TEST_F(access_list, black_white_and_empty_lists)
{
    struct { const char* name; std::vector<std::pair<const char*, bool>> singles; bool default_allowed; } lists[] = {
        {"empty", {}, true},
        {"black list", {{"192.0.2.9", false}, {"2001:db8::9", false}}, true},
        {"white list", {{"192.0.2.9", true}, {"2001:db8::9", true}}, false},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        bw_clear();
        if (!l.singles.empty()) {
            bw_set(raw("0.0.0.0"), 0, l.default_allowed);
            bw_set(raw("::"), 0, l.default_allowed);
        }
        for (const auto& [address, allowed] : l.singles) bw_set(raw(address), raw(address).length() * 8, allowed);
        for (const char* address : {"192.0.2.9", "2001:db8::9"})
            EXPECT_EQ(bw_is_allowed(raw(address)), l.singles.empty() || !l.default_allowed);
        for (const char* address : {"192.0.2.10", "198.51.100.1", "2001:db8::10"})
            EXPECT_EQ(bw_is_allowed(raw(address)), l.default_allowed);
        // Not an address: refused whatever the list says.
        EXPECT_FALSE(bw_is_allowed(str()));
        EXPECT_FALSE(bw_is_allowed(str("abcde")));
    }
}

TEST_F(access_list, failures_within_the_period_block_once)
{
    struct {
        const char* name;
        const char* attempts;
        std::vector<int> offsets_ms;
        bool blocked;
    } cases[] = {
        {"4 failures 100 ms apart", "4", {0, 100, 200, 300}, true},
        {"4 failures in one instant", "4", {0, 0, 0, 0}, true},
        {"3 failures", "4", {0, 100, 200}, false},
        {"4 failures 2 s apart", "4", {0, 2000, 4000, 6000}, false},
        {"a slow start ages out", "4", {0, 1500, 1600, 1700}, false},
        {"6 failures, blocked at the 4th", "4", {0, 100, 200, 300, 400, 500}, true},
        {"limit 3 from the settings", "3", {0, 100, 200}, true},
        {"limit 1 acts as 2", "1", {0, 100}, true},
        {"unset limit: 4", "", {0, 100, 200}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bw_clear();
        events.clear();
        set_setting_raw(setting_blacklist_attempts, str(c.attempts));
        fail_at(raw("192.0.2.7"), c.offsets_ms);
        EXPECT_EQ(bw_is_allowed(raw("192.0.2.7")), !c.blocked);
        EXPECT_TRUE(bw_is_allowed(raw("192.0.2.8")));   // a deny entry for the single address only
        if (c.blocked) {
            EXPECT_EQ(events, (std::vector<sent_event>{{"192.0.2.7", true, "sip"}}));
        } else {
            EXPECT_EQ(events, std::vector<sent_event>{});
        }
    }
}

TEST_F(access_list, ipv6_block_is_reported_in_brackets)
{
    fail_at(raw("2001:db8::7"), {0, 10, 20, 30}, "http");
    EXPECT_FALSE(bw_is_allowed(raw("2001:db8::7")));
    EXPECT_TRUE(bw_is_allowed(raw("2001:db8::8")));   // length 128: the one address
    EXPECT_EQ(events, (std::vector<sent_event>{{"[2001:db8::7]", true, "http"}}));
    // The block is an ordinary entry: removing it lifts it.
    bw_remove(raw("2001:db8::7"), 128);
    EXPECT_TRUE(bw_is_allowed(raw("2001:db8::7")));
}

TEST_F(access_list, success_clears_the_record)
{
    fail_at(raw("192.0.2.7"), {0, 100, 200});
    bw_report_attempt(rtimestamp(), raw("192.0.2.7"), true, str());
    bw_report_attempt(rtimestamp(), raw("192.0.2.8"), true, str("sip"));   // no record: nothing sent
    EXPECT_EQ(events, (std::vector<sent_event>{{"192.0.2.7", false, ""}}));
    // Counting starts again: three more failures do not block. The pairs
    // of the failures before the success age out, but the new record is
    // younger than the period and survives them.
    events.clear();
    fail_at(raw("192.0.2.7"), {900, 1050, 1100});
    EXPECT_TRUE(bw_is_allowed(raw("192.0.2.7")));
    EXPECT_EQ(events, std::vector<sent_event>{});
    fail_at(raw("192.0.2.7"), {1150});
    EXPECT_FALSE(bw_is_allowed(raw("192.0.2.7")));
    EXPECT_EQ(events, (std::vector<sent_event>{{"192.0.2.7", true, "sip"}}));
}

TEST_F(access_list, explicitly_allowed_addresses_are_not_counted)
{
    // A deny entry for the address below an allow entry for its network:
    // refused, yet never counted or blocked.
    bw_set(raw("192.0.2.7"), 32, false);
    bw_set(raw("192.0.2.0"), 24, true);
    EXPECT_FALSE(bw_is_allowed(raw("192.0.2.7")));
    fail_at(raw("192.0.2.7"), {0, 100, 200, 300});
    EXPECT_EQ(bw_failure_record_count(), 0);
    EXPECT_EQ(bw_failure_list_count(), 0);
    EXPECT_EQ(events, std::vector<sent_event>{});
    // Reports of something that is not an address are ignored.
    bw_report_attempt(rtimestamp::from_seconds(1), str("xyz"), false, str("sip"));
    EXPECT_EQ(bw_failure_record_count(), 0);
}

TEST_F(access_list, failure_stores_age_out)
{
    fail_at(raw("192.0.2.1"), {0, 100});
    fail_at(raw("192.0.2.2"), {200});
    EXPECT_EQ(bw_failure_record_count(), 2);
    EXPECT_EQ(bw_failure_list_count(), 3);
    // Past the period of every record: the next failure of another address
    // sweeps them out and leaves only its own.
    fail_at(raw("192.0.2.3"), {5000});
    EXPECT_EQ(bw_failure_record_count(), 1);
    EXPECT_EQ(bw_failure_list_count(), 1);
    // A success (zero time) sweeps nothing.
    bw_report_attempt(rtimestamp(), raw("192.0.2.9"), true, str());
    EXPECT_EQ(bw_failure_list_count(), 1);
}

TEST_F(access_list, both_halves_at_once)
{
    leave_single_threaded_phase();
    set_black_list_adr_sender(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; i++) {
                str address = raw(("10.0." + std::to_string(t) + "." + std::to_string(i % 50)).c_str());
                bw_report_attempt(rtimestamp::from_ms(i), address, i % 7 == 0, str("sip"));
                bw_is_allowed(address);
                if (i % 100 == 0) bw_set(address, 24, true);
                if (i % 100 == 50) bw_remove(address, 24);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_GE(bw_failure_record_count(), 0);
}
