// web_stand_ins.cpp: stand-ins of the web subsystems (see web_stand_ins.h).
#include "web_stand_ins.h"

#include "log.h"
#include "process.h"
#include "schema.h"
#include "time_zone.h"

namespace kovo {

namespace {

// Logs at level 5 of channel 0 that function would do what; the message is only formatted when
// that level is enabled.
void log_stand_in(const char* function, const char* what)
{
    if (log_enabled(0, 5)) log(0, 5, str::format("%S: not built yet, would %S", function, what), str::null);
}

}  // namespace

void web_pages::register_all()
{
    // The built-in time-zone file is registered for real before the log line.
    register_builtin_time_zone_file();
    log_stand_in("register_all", "register the built-in web files");
}

void load_dictionary() { log_stand_in("load_dictionary", "load \"dict.txt\""); }

void rebuild_all_alias_indexes() { log_stand_in("rebuild_all_alias_indexes", "rebuild the alias indexes"); }

void create_domain(const str& primary_name, const str&)
{
    log_stand_in("create_domain", "create the domain with its default values");
    int row = domains.add_row(false);
    // Only the name column of the new domains row is set; the aliases argument is ignored.
    domains.set(row, domains_name, primary_name, true, false);
}

void setup_all_trunks()
{
    // Taken here because setup_all_trunks runs just after the threads start.
    pbx_mutex.lock();
    log_stand_in("setup_all_trunks", "hand every trunk to the SIP half");
    pbx_mutex.unlock();
}

}  // namespace kovo
