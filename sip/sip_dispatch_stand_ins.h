// sip_dispatch_stand_ins.h: what the SIP transport hands on before the
// request and response dispatch, the transactions, the registrar and the
// trunks are built: the dispatchers log what reaches them (SIP, level 5),
// so a running server shows every message it accepted; the transaction
// hooks find nothing. Each keeps the name and arguments of the real
// function, which replaces it. Called on the SIP threads with
// srv_run_mutex held.
#pragma once

#include "ip_address.h"
#include "sip_message.h"
#include "str.h"

namespace kovo {

// The request dispatcher, after the Via update: logs "travel_forward: %s %s
// from %s, Via: %s" with the method, the request URI, the transport address
// and the top Via.
void travel_forward(sip_message& request, const str& text);

// The response dispatcher: logs "travel_backward: %d %s from %s" with the
// status, the CSeq method and the transport address.
void travel_backward(sip_message& response);

// The transaction layer's check of every parsed message: true when it was
// a retransmission already answered. The stand-in knows no transaction.
bool message_repetition(sip_message& message);

// A UDP datagram or connection to address was refused over transport
// ("udp", "tcp", "tls"); the transaction layer moves the packets bound
// there to their next destination. The stand-in logs it (SIP, level 5).
void on_connection_refused(const str& transport, const transport_address& address);

// Removes the SIP-side registration under key. The stand-in has none:
// "Cannot find registration %s" (SIP, level 4).
void remove_registration(const str& key);

// Hands a STUN Binding Response received on a SIP UDP port to every trunk
// whose last Binding Request has the same transaction id (bytes 4 to 19).
// The stand-in has no trunk and logs it (SIP, level 8).
void deliver_stun_response_to_trunks(const str& datagram);

// The DNS client's handler of one answer read from dns_port4 or
// dns_port6. The stand-in drops it (SIP, level 9).
void receive_dns_response(const str& data, const transport_address& source);

}  // namespace kovo
