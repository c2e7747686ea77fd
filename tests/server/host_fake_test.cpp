// Tests of the fake host layer that every test program links: host files
// never resolve to the real ones, and scripts and reboots are recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "../host_fake.h"
#include "host.h"

using namespace kovo;
using kovo_test::to_std;

TEST(host_fake, host_files_stay_below_the_test_root)
{
    const host_file files[] = {host_proc_net_dev,   host_proc_net_arp, host_resolv_conf,
                               host_network_interfaces, host_dhcpd_conf, host_ntp_conf,
                               host_named_conf,     host_bind_forward_zone, host_bind_reverse_zone};
    struct {
        const char* root;
        const char* prefix;
    } roots[] = {{"", "host_root/"}, {"/tmp/fixture", "/tmp/fixture/"}};
    for (const auto& r : roots) {
        SCOPED_TRACE(r.root);
        kovo_test::set_fake_host_root(str(r.root));
        for (host_file f : files) EXPECT_EQ(to_std(host_path(f)).rfind(r.prefix, 0), 0u) << f;
    }
    EXPECT_EQ(to_std(host_path(host_resolv_conf)), "/tmp/fixture/etc/resolv.conf");
    kovo_test::set_fake_host_root(str());
}

TEST(host_fake, scripts_and_reboots_are_recorded_not_run)
{
    kovo_test::clear_fake_host_actions();
    host_run_script(host_restart_exchange);
    EXPECT_FALSE(host_reboot(false));   // refused by default, like an unprivileged host
    EXPECT_FALSE(host_reboot(true));
    host_open_system_log();
    host_system_log_notice(str("PBX: Starting up"));
    EXPECT_EQ(kovo_test::fake_host_actions(),
              (std::vector<std::string>{"script /etc/init.d/kovoPBX restart", "sync", "reboot restart", "sync",
                                        "reboot power-off", "openlog PBX", "notice PBX: Starting up"}));
}
