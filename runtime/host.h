// host.h: the host layer, the only code that reaches outside the process's
// own directory tree into the machine it runs on: the host files under
// /etc and /proc, the appliance's control scripts, sync and reboot,
// real-time scheduling and CPU affinity of a thread, and the local system
// log. Two implementations exist and one is chosen at link time:
// runtime/host_real.cpp, linked into the server program only, does the
// real thing; tests/host_fake.cpp, linked into every test program, puts
// every host file under a test root directory and records scripts,
// reboots, scheduling requests and system-log writes instead of doing them.
// No test program can therefore reboot the machine or write /etc.
//
// Threads: any thread, no lock held or needed; every call is independent.
#pragma once

#include "str.h"

namespace kovo {

// The host files the exchange reads (network discovery, provisioning) and,
// on an appliance, writes (network, DHCP, NTP and name-server settings).
enum host_file {
    host_proc_net_dev,          // interface list and counters
    host_proc_net_arp,          // neighbours' MAC addresses
    host_resolv_conf,           // DNS servers and search domain
    host_network_interfaces,    // interface addresses of the appliance
    host_dhcpd_conf,            // DHCP server configuration
    host_ntp_conf,              // NTP servers
    host_named_conf,            // name-server configuration
    host_bind_forward_zone,     // forward zone of the appliance's domain
    host_bind_reverse_zone,     // reverse zone of the appliance's network
};

// The name under which a host file is opened: its absolute path in the
// server, the same path below the test root in tests. Paths that appear
// inside the text of a host file stay as they are; only the name opened
// is redirected.
str host_path(host_file file);

// The appliance's control scripts, run through the shell.
enum host_script {
    host_restart_services,   // restarts the host's network services
    host_upgrade,            // upgrades the exchange
    host_restart_exchange,   // restarts this process through its init script
    host_stop_exchange,      // stops this process through its init script
};

// Runs the script and waits for it; its exit status is not looked at (a
// missing script fails silently in the shell).
void host_run_script(host_script script);

// Flushes the file systems, then restarts the machine (power_off false) or
// switches it off. Returns only when the kernel refused (no privilege):
// false then. The caller logs the failure.
bool host_reboot(bool power_off);

// Puts the calling thread under round-robin real-time scheduling at that
// policy's lowest priority, which is stored in priority. False when the
// host refuses (no privilege); the thread keeps its policy then.
bool host_set_realtime_scheduling(int& priority);

// Binds the calling thread to the CPUs whose bits are set in mask (bit i =
// CPU i, i from 0 to 31). False when the host refuses (an empty set, a CPU
// that does not exist).
bool host_set_cpu_affinity(unsigned mask);

// Opens the local system log under the identity "PBX", with the process id
// in each line, in the daemon facility. Once, on the main thread.
void host_open_system_log();

// Writes text as one notice to the local system log.
void host_system_log_notice(const str& text);

}  // namespace kovo
