// net_stand_ins.cpp: stand-ins of the socket and security layer (see
// net_stand_ins.h).
#include "net_stand_ins.h"

#include "log.h"
#include "timer.h"

namespace kovo {

namespace {

// Builds the text only when general logging at level 5 is on; %S takes the two C strings as given.
void log_stand_in(const char* function, const char* what)
{
    if (log_enabled(0, 5)) log(0, 5, str::format("%S: not built yet, would %S", function, what), str::null);
}

}  // namespace

void aes_init_tables() { log_stand_in("aes_init_tables", "build the AES tables"); }

void load_ca_directory() { log_stand_in("load_ca_directory", "read the CA certificates of \"certs\""); }

void load_default_certificate() { log_stand_in("load_default_certificate", "store the built-in certificate"); }

void run_web_client()
{
    log_stand_in("run_web_client", "send the queued HTTP client requests");
    // Nothing else can reach this semaphore, so nothing posts it; the loop keeps the thread parked
    // in wait for good, and the allocation is never freed.
    semaphore& never_posted = *new semaphore;
    for (;;) never_posted.wait();
}

}  // namespace kovo
