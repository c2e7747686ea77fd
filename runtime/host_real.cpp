// host_real.cpp: the host layer of the server program (see host.h): the
// real host paths, system(3), sync and reboot(2), SCHED_RR, CPU affinity
// and syslog(3). Linked into the pbx executable only, never into a test
// program (tests/check_no_reboot.sh checks that). Any thread, no lock.
#include "host.h"

#include <linux/reboot.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/reboot.h>
#include <syslog.h>
#include <unistd.h>

namespace kovo {

str host_path(host_file file)
{
    switch (file) {
    case host_proc_net_dev: return str("/proc/net/dev");
    case host_proc_net_arp: return str("/proc/net/arp");
    case host_resolv_conf: return str("/etc/resolv.conf");
    case host_network_interfaces: return str("/etc/network/interfaces");
    case host_dhcpd_conf: return str("/etc/dhcp3/dhcpd.conf");
    case host_ntp_conf: return str("/etc/ntp.conf");
    case host_named_conf: return str("/etc/bind/named.conf");
    case host_bind_forward_zone: return str("/etc/bind/db.kovopbx.forward");
    case host_bind_reverse_zone: return str("/etc/bind/db.kovopbx.reverse");
    }
    return str::null;
}

void host_run_script(host_script script)
{
    const char* command = nullptr;
    switch (script) {
    case host_restart_services: command = "/usr/local/kovoPBX/util/restart_services.sh"; break;
    case host_upgrade: command = "/usr/local/kovoPBX/util/upgrade.sh"; break;
    case host_restart_exchange: command = "/etc/init.d/kovoPBX restart"; break;
    case host_stop_exchange: command = "/etc/init.d/kovoPBX stop"; break;
    }
    if (command) {
        int status = system(command);
        (void)status;   // the scripts report nothing the exchange acts on
    }
}

bool host_reboot(bool power_off)
{
    sync();
    reboot(power_off ? LINUX_REBOOT_CMD_POWER_OFF : LINUX_REBOOT_CMD_RESTART);
    return false;   // reboot returns only when it failed
}

bool host_set_realtime_scheduling(int& priority)
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0) return false;
    priority = param.sched_priority;
    return true;
}

bool host_set_cpu_affinity(unsigned mask)
{
    // A set of 1024 CPUs (128 bytes) of which the first 32 can be chosen.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 32; cpu++)
        if (mask & (1u << cpu)) CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

void host_open_system_log() { openlog("PBX", LOG_PID, LOG_DAEMON); }

void host_system_log_notice(const str& text) { syslog(LOG_NOTICE, "%s", text.c_str()); }

}  // namespace kovo
