// configuration_load.h: turning the stored configuration into the running
// one at start-up: the settings file, the tables, the log switches, the
// call state emptied, the data checks; and the default domain when none
// exists. Runs on the main thread before the worker threads start (a later
// restore runs load_configuration again on its own thread with pbx_mutex
// held).
#pragma once

namespace kovo {

// Loads the settings and every configuration table, applies the log
// settings (and the echo to standard error when not a daemon), empties the
// tables legs and cobjs, releasing the CO lines their legs held, and runs
// the data upgrade and sanity checks. No result: missing files leave the
// defaults.
void load_configuration();

// When table domains is empty: restores the default archive when one is
// named and setting sys_name is empty, else logs "No domain found, creating
// default domain" (general, level 0) and creates the domain "localhost".
void ensure_default_domain();

}  // namespace kovo
