// provisioning_stand_ins.cpp: stand-ins of phone provisioning (see
// provisioning_stand_ins.h).
#include "provisioning_stand_ins.h"

#include "log.h"

namespace kovo {

// Allocated once and never deleted, so the map is not destroyed at program exit and stays usable
// by code that runs during static destruction.
std::map<int, tftp_transfer>& tftp_transfers = *new std::map<int, tftp_transfer>;

namespace {

void log_stand_in(const char* function, const char* what)
{
    // General channel, level 5; the text is built only when that level is enabled.
    if (log_enabled(0, 5)) log(0, 5, str::format("%S: not built yet, would %S", function, what), str::null);
}

}  // namespace

void load_pnp_description(const str&) { log_stand_in("load_pnp_description", "load the plug-and-play description"); }

void load_ringtones(const str&) { log_stand_in("load_ringtones", "load the ring-tone description"); }

void load_dialplans() { log_stand_in("load_dialplans", "load \"dialplans.xml\""); }

void tftp_on_packet(UDP&, const str&, const transport_address&)
{
    log_stand_in("tftp_on_packet", "answer a TFTP request");
}

void tftp_on_transfer(tftp_transfer&, const str&) { log_stand_in("tftp_on_transfer", "go on with a TFTP transfer"); }

}  // namespace kovo
