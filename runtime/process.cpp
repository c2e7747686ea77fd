// process.cpp: the big locks and process flags, constant-initialised so they
// exist before any static constructor runs, and never destroyed, so worker
// threads still running while the process exits never touch a dead lock.
#include "process.h"

#include "immortal.h"

namespace kovo {

namespace {

constinit immortal<mutex> pbx_mutex_storage;
constinit immortal<mutex> srv_run_mutex_storage;

}  // namespace

constinit mutex& pbx_mutex = pbx_mutex_storage.value;
constinit mutex& srv_run_mutex = srv_run_mutex_storage.value;
bool system_ipv4 = true;
bool system_ipv6 = true;

}  // namespace kovo
