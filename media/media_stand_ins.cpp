// media_stand_ins.cpp: stand-ins of the media layer's start-up services (see
// media_stand_ins.h). Main thread, except audio_file_thread, which blocks its
// own thread for good.
#include "media_stand_ins.h"

#include "log.h"
#include "timer.h"

namespace kovo {

bool flash_operation = false;

namespace {

void log_stand_in(const char* function, const char* what)
{
    if (log_enabled(0, 5)) log(0, 5, str::format("%S: not built yet, would %S", function, what), str::null);
}

}  // namespace

void init_codecs() { log_stand_in("init_codecs", "assign the codec numbers"); }

void open_multicast_sockets() { log_stand_in("open_multicast_sockets", "open the sockets of mcast_addresses"); }

void audio_file_thread()
{
    log_stand_in("audio_file_thread", "serve audio file requests");
    semaphore& never_posted = *new semaphore;   // never destroyed: the thread outlives main
    for (;;) never_posted.wait();
}

}  // namespace kovo
