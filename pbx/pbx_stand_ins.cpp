// pbx_stand_ins.cpp: stand-ins of the call objects and features (see
// pbx_stand_ins.h).
#include "pbx_stand_ins.h"

#include "clock.h"
#include "log.h"

namespace kovo {

namespace {

// Formats and writes the message on the general log channel only when that level is enabled there,
// so disabled levels cost no formatting.
void log_stand_in(int level, const char* function, const char* what)
{
    if (log_enabled(0, level))
        log(0, level, str::format("%S: not built yet, would %S", function, what), str::null);
}

}  // namespace

void release_coline(int) { log_stand_in(5, "release_coline", "free the CO line of a former leg"); }

bool check_coline_seize_timeout(int)
{
    log_stand_in(8, "check_coline_seize_timeout", "release a CO line seized too long");
    return false;
}

int evaluate_service_flags()
{
    log_stand_in(8, "evaluate_service_flags", "update the service flags and expire access-list entries");
    // Seconds to the next quarter minute from the wall clock: at 127 seconds, 127 % 15 is 7 and
    // the result is 8; at an exact multiple of 15 the result is 15, never 0.
    return static_cast<int>(15 - now_seconds() % 15);
}

void schedule_wakeup_calls() { log_stand_in(5, "schedule_wakeup_calls", "schedule the stored wake-up calls"); }

void run_due_wakeup_calls() { log_stand_in(8, "run_due_wakeup_calls", "start the due wake-up calls"); }

}  // namespace kovo
