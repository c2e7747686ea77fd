// sip_message.h: one SIP request or response as a plain value, with what the
// transport and transaction layers attach to it (source, transport, socket
// key, branch, routing extras, challenge credentials, call-leg index); the
// header store with its accessors; the parser (sip_parser.cpp) and the
// serializer (sip_serializer.cpp); the SIP method names and the transport
// words. Built by the receive path from received text, by the call legs,
// registrar and trunks for what they send, and copied into the pending
// packets of the transaction layer, which serializes it for every send.
//
// Threads: a plain value, changed by one thread at a time; the SIP half
// works on messages under srv_run_mutex. The constants are static blocks,
// readable from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "ip_address.h"
#include "name_addr.h"
#include "str.h"
#include "url.h"

namespace kovo {

// Method names.
extern const str m_invite;
extern const str m_ack;
extern const str m_cancel;
extern const str m_bye;
extern const str m_prack;
extern const str m_update;
extern const str m_refer;
extern const str m_info;
extern const str m_message;
extern const str m_publish;
extern const str m_subscribe;
extern const str m_notify;
extern const str m_register;
extern const str m_options;
extern const str m_discover;
extern const str m_log;
extern const str m_ping;
extern const str m_service;

// "SIP/2.0": the first word of every status line.
extern const str sip_version;

// The transport words as they stand in a Via ("SIP/2.0/UDP").
extern const str c_UDP;
extern const str c_TCP;
extern const str c_TLS;

// "udp", "tcp" or "tls" (any case) give their code; anything else none.
sip_transport parse_transport(const str& name);

// A header without a field of its own, the name as written.
struct sip_header {
    str name;
    str value;

    sip_header() = default;
    sip_header(const str& header_name, const str& header_value) : name(header_name), value(header_value) {}
    // Name and value as the slices [name_from, name_to) and [value_from,
    // value_to) of base (offsets in its value), sharing its bytes.
    sip_header(const str& base, int name_from, int name_to, int value_from, int value_to);
};

// Whether the serializer writes the compact header forms (setting
// short_header is "true"). Asked at every serialization; until the settings
// install their reader the long forms are written. Null restores that.
using short_header_reader = bool (*)();
void set_short_header_source(short_header_reader reader);
bool is_short_header_enabled();

class sip_message {
public:
    bool is_request = false;
    str raw;                      // the text as received; empty when built in memory
    transport_address source;     // where it was received from
    sip_transport transport;      // what it was received on; 0 = built here
    str socket_key;               // local UDP port or connection it came in on or leaves by
    str trunk;                    // trunk whose addresses a DISCOVER resolves
    str branch;                   // ";branch=z9hG4bK-" and the transaction hash, set by the sender
    str method;                   // a request's method; "SIP/2.0" in a response
    url request_uri;
    int status = 0;               // response code; 0 in a request
    str reason;                   // response reason phrase
    name_addr from;
    name_addr to;
    str call_id;
    uint32_t cseq = 0;
    str cseq_method;
    str expires;                  // Expires header text; empty when none
    int max_forwards = 70;        // 0 in a response
    bool local = false;           // a response the transaction layer made itself (408)
    bool branch_as_invite = false;    // ACK or CANCEL of an INVITE transaction: hashed as INVITE
    int auth_attempts = 0;        // 401/407 challenges already answered
    bool strict_route = false;    // route by the request URI, not the first Route
    str outbound_proxy;           // URI text of the proxy to send through; empty for none
    bool secure_only = false;     // never over UDP (a sips dialog)
    str routing_steps;            // extra routing steps, one per line
    bool authenticated = false;   // passed or skipped the digest check once
    int timeout = 0;              // transaction lifetime in seconds; 0 or less = 32
    str auth_user;                // credentials to answer a 401/407 with
    str auth_pass;
    int port_index = -1;          // call leg (call port) index; -1 = none
    std::vector<str> via;         // top first, one entry per Via item
    std::vector<name_addr> route;
    std::vector<name_addr> record_route;
    std::vector<name_addr> path;
    std::vector<name_addr> contact;
    std::vector<sip_header> headers;  // every other header; never Content-Length
    str content_type;             // for a multipart body: the type of its last typed part
    // Bodies of type application/sdp, as text. The media layer parses them;
    // the serializer drops their a=crypto lines where keys must not travel.
    std::vector<str> sdp_bodies;
    std::vector<str> text_bodies;     // all other bodies
    // The type of text_bodies[i] when the message holds several bodies; a
    // missing or empty entry takes content_type. The parser fills it.
    std::vector<str> text_body_types;

    sip_message() = default;
    // A request; cseq_method defaults to method. CSeq number and request
    // URI are the caller's to set.
    sip_message(const str& method, const name_addr& from, const name_addr& to, const str& call_id,
                const str& cseq_method);
    // A response to request: Via, Record-Route and Path lists, From, To
    // (no new tag), Call-ID, CSeq, socket key and call-leg index copied.
    sip_message(int status, const str& reason, const sip_message& request);
    // Parses text (see parse).
    explicit sip_message(const str& text);

    // Empties the start line, the headers and the bodies; the transport
    // context, credentials, flags, Max-Forwards and call-leg index stay.
    void clear();

    // Stores one header: the known names go to their fields (From, To,
    // Call-ID, CSeq, Content-Type, Contact, Expires, Route, Record-Route,
    // Path, Via, Max-Forwards, with compact forms), Content-Length is
    // ignored, any other non-empty name goes to the front of headers.
    void set_header(const str& name, const str& value);
    // Appends to headers without looking at the name.
    void add_header(const str& name, const str& value);
    // Removes every headers entry named name or compact (case ignored).
    void remove_header(const str& name, const str& compact);
    // remove_header, then add_header(name, value).
    void replace_header(const str& name, const str& compact, const str& value);
    void replace_header(const str& name, const str& value) { replace_header(name, str::null, value); }
    // The value of the first headers entry named name or compact (case
    // ignored); empty when none. Fields are not searched.
    str header(const str& name, const str& compact) const;
    str header(const str& name) const { return header(name, str::null); }
    // Every matching headers entry in order, whole or, with split, cut
    // into its words at sep (runs of sep count as one; the words are not
    // trimmed; an entry's list ends at its first empty word).
    std::vector<str> header_values(const str& name, const str& compact, bool split, char sep) const;

    // Reads raw into the fields (sip_parser.cpp). Never fails and never
    // logs: any text gives a message, which the receive path judges.
    // An empty raw changes nothing.
    void parse();

    // The text to send to destination (4 or 16 raw bytes) over transport
    // (sip_serializer.cpp): the address placeholders filled in for that
    // send and socket_key, the compact header forms when short_header is
    // set, the SDP a=crypto lines only in responses and over TLS, and
    // Content-Length computed from the bodies. No value can break a header
    // line: CR and LF inside header values are written as blanks.
    str to_text(const str& destination, const sip_transport& transport) const;

private:
    // Stores the value, the slice [value_from, value_to) of base, when the
    // name (length bytes at name) has a field of its own, and returns true
    // (also for Content-Length, which is dropped); false for other names.
    bool store_known_header(const char* name, int length, const str& base, int value_from, int value_to);
    void read_body(const str& body);
    void add_body(const str& body);
};

// Splits a Via value into its ','-separated items (commas inside quotes do
// not count), trimmed, appended to list up to the first empty item.
void parse_via_list(std::vector<str>& list, const str& value);
// Splits a Contact, Route, Record-Route or Path value into its name-addr
// items at commas outside quotes and angle brackets; an item whose quote
// or '<' is never closed is dropped.
void parse_name_addr_list(std::vector<name_addr>& list, const str& value);

}  // namespace kovo
