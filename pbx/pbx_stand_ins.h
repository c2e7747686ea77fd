// pbx_stand_ins.h: what start-up and the keep-alive timer need of the call
// objects and call features before they are built: CO line release and
// seize time-out, service flags, wake-up calls. Each stand-in logs what the
// real one will do (general; level 5 at start-up, level 8 for the
// keep-alive steps that repeat every quarter minute). Main thread during
// start-up, application timer thread afterwards; pbx_mutex held after the
// threads start.
#pragma once

namespace kovo {

// Frees the CO line that the leg of that id held.
void release_coline(int leg_id);
// Releases the CO line of that colines row when it was seized for longer
// than setting seize_timeout; true when it did.
bool check_coline_seize_timeout(int coline_row);
// Updates the service flags from their schedules and expires access-list
// entries; returns the seconds to the next quarter minute of the wall
// clock (15 minus the seconds modulo 15: 1 to 15). The stand-in only
// computes the seconds.
int evaluate_service_flags();
// Schedules the wake-up calls stored with the extensions (start-up).
void schedule_wakeup_calls();
// Starts the wake-up and callback calls that are due.
void run_due_wakeup_calls();

}  // namespace kovo
