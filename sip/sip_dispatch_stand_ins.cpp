// sip_dispatch_stand_ins.cpp: stand-ins of the SIP dispatch, transaction,
// registrar and trunk entries (see sip_dispatch_stand_ins.h). SIP threads,
// srv_run_mutex held.
#include "sip_dispatch_stand_ins.h"

#include "log.h"
#include "process.h"

namespace kovo {

// The log check comes before any formatting, so with SIP level 5 off the call only asserts the
// lock; text is never read, and an empty Via list is logged as an empty Via.
void travel_forward(sip_message& request, const str& text)
{
    (void)text;
    mutex::assert_held(srv_run_mutex, "travel_forward");
    if (!log_enabled(1, 5)) return;
    str uri = request.request_uri.to_text();
    str from = format_transport_address(request.transport, request.source);
    str via = request.via.empty() ? str() : request.via.front();
    log(1, 5, str::format("travel_forward: %s %s from %s, Via: %s", &request.method, &uri, &from, &via), str::null);
}

// Same gate as travel_forward: nothing is formatted unless SIP level 5 is on, and the source shows
// as transport plus address.
void travel_backward(sip_message& response)
{
    mutex::assert_held(srv_run_mutex, "travel_backward");
    if (!log_enabled(1, 5)) return;
    str from = format_transport_address(response.transport, response.source);
    log(1, 5, str::format("travel_backward: %d %s from %s", response.status, &response.cseq_method, &from),
        str::null);
}

// Answers false for every message, so each parsed message goes on as new.
bool message_repetition(sip_message& message)
{
    (void)message;
    mutex::assert_held(srv_run_mutex, "message_repetition");
    return false;
}

void on_connection_refused(const str& transport, const transport_address& address)
{
    mutex::assert_held(srv_run_mutex, "on_connection_refused");
    // The key text is built only after the level check passes.
    if (!log_enabled(1, 5)) return;
    str text = format_address_port(address);
    log(1, 5, str::format("on_connection_refused: %s %s, no transaction to move", &transport, &text), str::null);
}

// Logs for any key, without asserting srv_run_mutex, and changes nothing.
void remove_registration(const str& key)
{
    if (log_enabled(1, 4)) log(1, 4, str::format("Cannot find registration %s", &key), str::null);
}

// Only the datagram's length is logged; its bytes are not read.
void deliver_stun_response_to_trunks(const str& datagram)
{
    if (log_enabled(1, 8))
        log(1, 8, str::format("STUN: Binding Response of %d bytes, no trunk waits for it", datagram.length()),
            str::null);
}

// The answer is dropped either way; the log line is built only when SIP level 9 is on.
void receive_dns_response(const str& data, const transport_address& source)
{
    if (!log_enabled(1, 9)) return;
    str text = format_address_port(source);
    log(1, 9, str::format("DNS: answer of %d bytes from %s dropped, no resolver yet", data.length(), &text),
        str::null);
}

}  // namespace kovo
