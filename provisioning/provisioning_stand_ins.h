// provisioning_stand_ins.h: what start-up and the main loop need of phone
// provisioning before it is built: the plug-and-play, ring-tone and dial
// plan descriptions and the TFTP server's transfers. Each stand-in logs
// what the real one will do (general, level 5). Main thread; the TFTP
// handlers with pbx_mutex held.
#pragma once

#include <map>

#include "ip_address.h"
#include "str.h"
#include "udp.h"

namespace kovo {

void load_pnp_description(const str& text);
void load_ringtones(const str& text);
// Loads "dialplans.xml".
void load_dialplans();

// One open TFTP transfer with its own socket.
struct tftp_transfer {
    UDP sock;
};
// The open transfers in key order; guarded by pbx_mutex.
extern std::map<int, tftp_transfer>& tftp_transfers;

// A datagram on a TFTP server port (read and write requests).
void tftp_on_packet(UDP& sock, const str& data, const transport_address& source);
// A datagram of one transfer; may end it (erase it from tftp_transfers).
void tftp_on_transfer(tftp_transfer& transfer, const str& data);

}  // namespace kovo
