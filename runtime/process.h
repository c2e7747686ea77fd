// process.h: the two big locks of the process. pbx_mutex is held by the
// control half's threads while they touch the tables, calls and features;
// srv_run_mutex by the SIP half's threads while they touch transactions,
// registrations and call ports. Both are released around every wait.
#pragma once

#include "mutex.h"

namespace kovo {

extern mutex& pbx_mutex;
extern mutex& srv_run_mutex;

// Whether the process uses IPv4 and IPv6. Both true by default; the command
// line (--ipv4, --ipv6) and the start-up probe of an IPv6 socket set them
// before any worker thread exists, so they are read without a lock.
extern bool system_ipv4;
extern bool system_ipv6;

}  // namespace kovo
