// host_fake.cpp: the host layer of every test program (see runtime/host.h
// and host_fake.h). Host files are redirected below a test root, and
// scripts, reboots, scheduling, affinity and system-log calls are recorded
// instead of done, so no test can touch /etc, run a script or restart the
// machine. Any thread; fake_lock guards the record, the root and the
// answers.
#include "host_fake.h"

#include <mutex>

#include "host.h"

namespace {

std::mutex fake_lock;
kovo::str& root_text = *new kovo::str;                              // empty: the default root
std::vector<std::string>& actions = *new std::vector<std::string>;  // never destroyed: threads may still call at exit
kovo_test::fake_host_answers answers;

void record(const std::string& action)
{
    std::lock_guard<std::mutex> hold(fake_lock);
    actions.push_back(action);
}

std::string to_std(const kovo::str& s) { return std::string(s.bytes(), static_cast<size_t>(s.length())); }

const char* real_path(kovo::host_file file)
{
    switch (file) {
    case kovo::host_proc_net_dev: return "/proc/net/dev";
    case kovo::host_proc_net_arp: return "/proc/net/arp";
    case kovo::host_resolv_conf: return "/etc/resolv.conf";
    case kovo::host_network_interfaces: return "/etc/network/interfaces";
    case kovo::host_dhcpd_conf: return "/etc/dhcp3/dhcpd.conf";
    case kovo::host_ntp_conf: return "/etc/ntp.conf";
    case kovo::host_named_conf: return "/etc/bind/named.conf";
    case kovo::host_bind_forward_zone: return "/etc/bind/db.kovopbx.forward";
    case kovo::host_bind_reverse_zone: return "/etc/bind/db.kovopbx.reverse";
    }
    return "/unknown";
}

const char* script_command(kovo::host_script script)
{
    switch (script) {
    case kovo::host_restart_services: return "/usr/local/kovoPBX/util/restart_services.sh";
    case kovo::host_upgrade: return "/usr/local/kovoPBX/util/upgrade.sh";
    case kovo::host_restart_exchange: return "/etc/init.d/kovoPBX restart";
    case kovo::host_stop_exchange: return "/etc/init.d/kovoPBX stop";
    }
    return "unknown";
}

}  // namespace

namespace kovo {

str host_path(host_file file) { return kovo_test::fake_host_root() + str(real_path(file)); }

void host_run_script(host_script script) { record(std::string("script ") + script_command(script)); }

bool host_reboot(bool power_off)
{
    record("sync");
    record(power_off ? "reboot power-off" : "reboot restart");
    std::lock_guard<std::mutex> hold(fake_lock);
    return answers.reboot_succeeds;
}

bool host_set_realtime_scheduling(int& priority)
{
    record("realtime");
    std::lock_guard<std::mutex> hold(fake_lock);
    if (!answers.realtime_granted) return false;
    priority = answers.realtime_priority;
    return true;
}

bool host_set_cpu_affinity(unsigned mask)
{
    record("affinity " + std::to_string(mask));
    std::lock_guard<std::mutex> hold(fake_lock);
    return answers.affinity_granted && mask != 0;
}

void host_open_system_log() { record("openlog PBX"); }

void host_system_log_notice(const str& text) { record("notice " + to_std(text)); }

}  // namespace kovo

namespace kovo_test {

void set_fake_host_root(const kovo::str& root)
{
    std::lock_guard<std::mutex> hold(fake_lock);
    root_text = root;
}

kovo::str fake_host_root()
{
    std::lock_guard<std::mutex> hold(fake_lock);
    return root_text.is_empty() ? kovo::str("host_root") : root_text;
}

std::vector<std::string> fake_host_actions()
{
    std::lock_guard<std::mutex> hold(fake_lock);
    return actions;
}

void clear_fake_host_actions()
{
    std::lock_guard<std::mutex> hold(fake_lock);
    actions.clear();
}

void set_fake_host_answers(const fake_host_answers& given)
{
    std::lock_guard<std::mutex> hold(fake_lock);
    answers = given;
}

void reset_fake_host_answers() { set_fake_host_answers(fake_host_answers()); }

}  // namespace kovo_test
