// process.h: the two big locks of the process. pbx_mutex is held by the
// control half's threads while they touch the tables, calls and features;
// srv_run_mutex by the SIP half's threads while they touch transactions,
// registrations and call ports. Both are released around every wait.
#pragma once

#include "mutex.h"

namespace kovo {

extern mutex pbx_mutex;
extern mutex srv_run_mutex;

}  // namespace kovo
