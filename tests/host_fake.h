// host_fake.h: what tests see of the fake host layer (host_fake.cpp), which
// every test program links in place of the real one: the root directory
// under which host files are opened, the record of everything the code
// asked of the host, and the answers the fake gives. Any thread; the fake
// keeps its own lock.
#pragma once

#include <string>
#include <vector>

#include "str.h"

namespace kovo_test {

// Host files are opened as root followed by their absolute path ("/etc/...").
// An empty root means the default, "host_root" below the working directory:
// the fake never opens a real host file.
void set_fake_host_root(const kovo::str& root);
kovo::str fake_host_root();

// One line per request, oldest first: "script <command>", "sync",
// "reboot restart", "reboot power-off", "realtime", "affinity <mask>",
// "openlog PBX", "notice <text>".
std::vector<std::string> fake_host_actions();
void clear_fake_host_actions();

// The answers of the fake; reset_fake_host_answers restores the defaults
// (reboot refused, scheduling and affinity granted, priority 1).
struct fake_host_answers {
    bool reboot_succeeds = false;   // true: host_reboot "does not return" (returns true)
    bool realtime_granted = true;
    int realtime_priority = 1;
    bool affinity_granted = true;
};
void set_fake_host_answers(const fake_host_answers& answers);
void reset_fake_host_answers();

}  // namespace kovo_test
