// Tests of the start-up order, the configuration load, the default domain
// and the descriptor limit. Each TEST runs in its own process (CTest), in a
// fresh working directory, with the fake host layer.
#include "startup.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "../host_fake.h"
#include "configuration_load.h"
#include "dial_pattern.h"
#include "log.h"
#include "main_loop.h"
#include "process.h"
#include "schema.h"
#include "schema_columns.h"
#include "settings.h"
#include "url.h"

using namespace kovo;
using kovo_test::free_loopback_port;
using kovo_test::in_fresh_directory;
using kovo_test::take_log_texts;
using kovo_test::to_std;

namespace {

// The worker threads never end: the process ends without static destructors.
::testing::Environment* const ending = ::testing::AddGlobalTestEnvironment(new kovo_test::end_without_destructors);

// The log texts kept in memory, oldest first (the log writer thread, once
// started, empties the pending queue but not this list).
std::vector<std::string> kept_log_texts()
{
    std::vector<std::string> texts;
    log_mutex.lock();
    for (const log_entry& e : log_entries) texts.push_back(to_std(e.text));
    log_mutex.unlock();
    return texts;
}

bool contains(const std::vector<std::string>& texts, const std::string& wanted)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(wanted) != std::string::npos; });
}

}  // namespace

class startup : public in_fresh_directory {};

// The steps of the main thread from logging up to the first pass of the
// main loop, seen through what each step (or its stand-in) logs.
TEST_F(startup, steps_run_in_their_order)
{
    // Every entry kept in memory (the writer thread starts part-way), and
    // the service ports on free high ports of the loopback address.
    std::string http = "127.0.0.1:" + std::to_string(free_loopback_port(SOCK_STREAM));
    std::string https = "127.0.0.1:" + std::to_string(free_loopback_port(SOCK_STREAM));
    std::string ldap = "127.0.0.1:" + std::to_string(free_loopback_port(SOCK_STREAM));
    std::string snmp = "127.0.0.1:" + std::to_string(free_loopback_port(SOCK_DGRAM));
    std::string tftp = "127.0.0.1:" + std::to_string(free_loopback_port(SOCK_DGRAM));
    kovo_test::put_file("pbx.xml", "<?xml version=\"1.0\"?>\n<pbx-config><log_length>-1</log_length>"
                                   "<ip_http_port>" + http + "</ip_http_port><ip_https_port>" + https +
                                   "</ip_https_port><ip_ldap_port>" + ldap + "</ip_ldap_port><ip_snmp_port>" +
                                   snmp + "</ip_snmp_port><ip_tftp_port>" + tftp + "</ip_tftp_port></pbx-config>");
    default_archive_name = str::null;   // no archive: the domain "localhost" is made
    command_line_overrides overrides;
    overrides.log_level = 9;            // "Scheduler precision" is a level-8 line
    log_mutex.lock();
    log_entries.clear();
    log_mutex.unlock();

    run_startup_steps(overrides);
    prepare_main_loop();

    const std::vector<std::string> steps = {
        "aes_init_tables:", "load_ca_directory:", "upgrade_data:", "prepare_runtime_tables:",
        "rebuild_all_alias_indexes:", "Starting up version ", "register_all:",
        "No domain found, creating default domain", "create_domain:", "init_codecs:", "load_pnp_description:",
        "load_ringtones:", "Found time zones ", "load_dialplans:", "schedule_wakeup_calls:", "load_default_certificate:",
        "load_certificate_table:", "Scheduler precision is ", "Working Directory is ", "load_dictionary:",
        "open_multicast_sockets:", "open_ntp_ports:", "send_system_email:", "Starting threads", "setup_all_trunks:",
        "start_cpu_sampler:", "TCP: Opening socket on " + http, "TCP: Opening socket on " + https,
        "TCP: Opening socket on " + ldap, "UDP: Opening socket on " + snmp, "UDP: Opening socket on " + tftp,
    };
    // Each step's first line; the worker threads repeat some (the media
    // thread builds the AES tables again), after their start.
    std::vector<std::string> seen;
    for (const std::string& text : kept_log_texts())
        for (const std::string& step : steps)
            if (text.rfind(step, 0) == 0 && std::find(seen.begin(), seen.end(), step) == seen.end())
                seen.push_back(step);
    EXPECT_EQ(seen, steps);

    std::vector<std::string> texts = kept_log_texts();
    EXPECT_TRUE(contains(texts, "Working Directory is " + dir));
    EXPECT_TRUE(contains(texts, "\"PBX Start\""));
    // Dial patterns of the form "t:" know the domains (the lookup is registered).
    int alias = domain_alias.add_row(false);
    domain_alias.set(alias, domain_alias_name, str("localhost"), false, false);
    domain_alias.set(alias, domain_alias_domain, str(domains.first_row(), 0), false, false);
    EXPECT_TRUE(match_domain_pattern(url(str("sip:41@localhost")), str("t:4?"), domains.first_row()));
    // The built-in "timezones.xml" is among the web files when the zones load.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.rfind("Found time zones ", 0) == 0 && t.find(" Europe/Berlin") != std::string::npos;
    }));
    EXPECT_NE(start_time.ns, 0);
    EXPECT_EQ(domains.size(), 1);
    // The pending reboot request was cleared and the settings saved.
    EXPECT_NE(kovo_test::disk_content("pbx.xml").find("<reboot/>"), std::string::npos);
    pbx_mutex.unlock();
}

TEST_F(startup, overrides_apply_after_the_configuration_load)
{
    kovo_test::put_file("pbx.xml", "<?xml version=\"1.0\"?>\n<pbx-config><log_level>2</log_level>"
                                   "<ip_http_port>80</ip_http_port></pbx-config>");
    struct {
        int http, https, level;
        const char* want_http;
        const char* want_https;
        int want_level;
    } cases[] = {
        {0, 0, -1, "80", "443", 2},
        {18080, 18443, 0, "18080", "18443", 0},
        {18080, 0, 7, "18080", "443", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want_http);
        command_line_overrides overrides;
        overrides.http_port = c.http;
        overrides.https_port = c.https;
        overrides.log_level = c.level;
        run_startup_steps(overrides);
        EXPECT_EQ(to_std(get_setting(setting_ip_http_port)), c.want_http);
        EXPECT_EQ(to_std(get_setting(setting_ip_https_port)), c.want_https);
        EXPECT_EQ(get_log_level(), c.want_level);
    }
    // In memory only: the file keeps its own port.
    EXPECT_NE(kovo_test::disk_content("pbx.xml").find("<ip_http_port>80<"), std::string::npos);
}

TEST_F(startup, configuration_load_empties_the_call_state)
{
    define_tables();
    cobjs.add_row(true);
    cobjs.add_row(true);
    legs.add_row(false);
    daemon_mode = false;

    load_configuration();

    // No call survives a load, not even one whose row file was left behind.
    EXPECT_EQ(cobjs.size(), 0);
    EXPECT_EQ(legs.size(), 0);
    define_tables();
    EXPECT_EQ(cobjs.size(), 0);
    EXPECT_TRUE(log_console.load());   // the foreground process echoes its log
}

TEST_F(startup, default_domain)
{
    struct {
        const char* name;
        bool has_domain;
        const char* archive;
        const char* sys_name;
        const char* logged;   // null: nothing logged
        int domains_after;
    } cases[] = {
        {"a domain exists", true, "default.tar", "", nullptr, 1},
        {"archive named, no system name", false, "default.tar", "",
         "Cannot restore default configuration because the default configuration cannot be found.", 0},
        {"system name set", false, "default.tar", "pbx1", "No domain found, creating default domain", 1},
        {"no archive named", false, "", "", "No domain found, creating default domain", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        define_tables();
        domains.clear();
        if (c.has_domain) domains.set(domains.add_row(false), domains_name, str("example.com"), true, false);
        default_archive_name = str(c.archive);
        set_setting_raw(setting_sys_name, str(c.sys_name));
        take_log_texts();

        ensure_default_domain();

        std::vector<std::string> texts = take_log_texts();
        if (c.logged) {
            EXPECT_TRUE(contains(texts, c.logged));
        } else {
            EXPECT_TRUE(texts.empty());
        }
        EXPECT_EQ(domains.size(), c.domains_after);
        if (!c.has_domain && c.domains_after == 1) {
            EXPECT_EQ(to_std(domains.get(domains.first_row(), domains_name)), "localhost");
        }
    }
}

TEST(startup_limits, descriptor_limit_is_raised_to_the_hard_limit)
{
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    long raised = raise_descriptor_limit();
    rlimit after;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    EXPECT_GE(raised, static_cast<long>(before.rlim_cur == RLIM_INFINITY ? LONG_MAX : before.rlim_cur));
}
