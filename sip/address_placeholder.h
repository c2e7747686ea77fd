// address_placeholder.h: the placeholders "{x-pre-" name "}" that SIP texts
// carry wherever they name this server's own address, port or transport,
// and their expansion for one send (the socket, transport and destination
// are known only then); and the administrator's IP replacement list, which
// shows other addresses than the real local ones. The serializer expands
// every message it writes; provisioning maps the server address it writes
// into phone configuration files.
//
// Threads: expansion runs on the SIP threads under srv_run_mutex and keeps
// no state. The replacement list is loaded once, on its first use from
// either half, under its own lock, and only read after that. The sources
// are installed at start-up, before the threads run.
#pragma once

#include "ip_address.h"
#include "str.h"

namespace kovo {

// Where the placeholder values come from. The SIP ports, the web server,
// the media layer and the settings install theirs at start-up; null
// restores the default named with each.

// The local address and port to advertise towards destination for a send
// through the socket socket_key (empty: none chosen) over transport.
// Default: the kernel's local address towards destination, port 0.
using local_sip_address_reader = transport_address (*)(const str& socket_key, const sip_transport& transport,
                                                       const str& destination);
void set_local_sip_address_source(local_sip_address_reader reader);

// Host and optional port of the web interface as seen from destination.
// Default: the local address towards destination, "localhost" without one.
using web_address_reader = str (*)(const str& destination, bool https);
void set_web_address_source(web_address_reader reader);

// The configured media binding address of the family (raw bytes; empty or
// all zero for none). Default: none.
using media_binding_reader = str (*)(bool ipv6);
void set_media_binding_source(media_binding_reader reader);

// The text of setting ip_replacement_list. Default: empty.
using replacement_list_reader = str (*)();
void set_ip_replacement_list_source(replacement_list_reader reader);

// The values of the placeholders for one send, each asked of its source
// at most once, then kept. The serializer makes one per message text.
class placeholder_expander {
public:
    placeholder_expander(const str& destination, const sip_transport& transport, const str& socket_key);

    // Appends text to out with its placeholders filled in: "x-pre-trans"
    // (transport name), "x-pre-adr" (local address, IPv6 in brackets,
    // mapped), "x-pre-port", "x-pre-adrs" (media address, mapped),
    // "x-pre-ipv" ("IP4" or "IP6" by the destination), "x-pre-http" and
    // "x-pre-https" (web address). Only the name, the first blank-separated
    // word inside the braces, counts. An unknown name or a "{x-pre-"
    // without "}" stops the expansion there: the rest stays as written.
    // A filled-in value is never searched again, so the expansion always
    // ends, also when a value itself holds "{x-pre-".
    void append_expanded(str& out, const str& text);
    str expand(const str& text);

private:
    // The value of a placeholder name; false for an unknown name.
    bool find_value(const char* name, int length, str& value);
    void find_local_address();

    str destination;          // raw address the text is sent to
    sip_transport transport;
    str socket_key;
    bool have_local = false;  // local, adr and port are filled in
    bool have_adrs = false;
    bool have_http = false;
    bool have_https = false;
    transport_address local;  // from the local-address source
    str adr;                  // "x-pre-adr", mapped
    str port;                 // "x-pre-port"
    str adrs;                 // "x-pre-adrs", mapped
    str http;                 // "x-pre-http"
    str https;                // "x-pre-https"
};

// text with its placeholders expanded for a send to destination (raw
// bytes) over transport through socket_key.
str expand_address_placeholders(const str& text, const str& destination, const sip_transport& transport,
                                const str& socket_key);

// The representation of address (a text as format_ip_address writes it)
// from the replacement list, or address itself when the list does not hold
// it. The first call loads the list from its source.
str map_ip_replacement(const str& address);

// Replaces the replacement list with the entries of text: blank-separated
// "address/representation" pairs, taken when the address is a dotted IPv4
// address and the representation is not empty (a later entry for the same
// address wins), each taken one logged. For start-up and tests: the old
// list is freed, so no other thread may be reading it.
void load_ip_replacement_list(const str& text);

// Forgets the loaded list, so that the next use loads it from its source
// again. For tests, while no other thread reads the list.
void clear_ip_replacement_list();

}  // namespace kovo
