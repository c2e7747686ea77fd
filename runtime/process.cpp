// process.cpp: the big locks and process flags, constant-initialised so they
// exist before any static constructor runs, and never destroyed, so worker
// threads still running while the process exits never touch a dead lock.
#include "process.h"

namespace kovo {

namespace {

constinit immortal_mutex pbx_mutex_storage;
constinit immortal_mutex srv_run_mutex_storage;

}  // namespace

constinit mutex& pbx_mutex = pbx_mutex_storage.m;
constinit mutex& srv_run_mutex = srv_run_mutex_storage.m;
bool system_ipv4 = true;
bool system_ipv6 = true;

}  // namespace kovo
