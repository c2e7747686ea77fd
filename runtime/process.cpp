// process.cpp: the big locks, constant-initialised so they exist before any
// static constructor runs.
#include "process.h"

namespace kovo {

constinit mutex pbx_mutex;
constinit mutex srv_run_mutex;
bool system_ipv4 = true;
bool system_ipv6 = true;

}  // namespace kovo
