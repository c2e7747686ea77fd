// service_port.cpp: the web, LDAP, SNMP and TFTP listening sockets, the
// listen-address lists, the fatal end on an unopenable listening port and
// the web address seen by a peer (see service_port.h). Runs on the main
// thread at start-up and on the "System restart" thread under pbx_mutex.
#include "service_port.h"

#include <unistd.h>

#include <atomic>

#include "constants.h"
#include "file.h"
#include "ip_address.h"
#include "log.h"
#include "network_discovery.h"
#include "process.h"
#include "setting_indexes.h"
#include "settings.h"

namespace kovo {

// The lists are allocated with new and never deleted, so no destructor runs on them at process
// exit.
std::list<listen_port>& listen_ports = *new std::list<listen_port>;
std::list<UDP>& snmp_ports = *new std::list<UDP>;
std::list<UDP>& tftp_read_ports = *new std::list<UDP>;
bool check_ports = true;
void (*before_port_exit)() = nullptr;
service_port_defaults default_service_ports;

namespace {

PBX_STR_CONSTANT(c_startup_error_file, "pbx_startup_err.txt");
PBX_STR_CONSTANT(c_blank_tab, " \t");
PBX_STR_CONSTANT(c_slash, "/");
PBX_STR_CONSTANT(c_open_bracket, "[");
PBX_STR_CONSTANT(c_close_bracket, "]");

// The setting texts each opening routine last acted on; empty at start.
// Written on the main thread at start-up and under pbx_mutex afterwards.
struct remembered_settings {
    str http;
    str https;
    str ldap;
    str snmp;
    str tftp;
};
remembered_settings& remembered = *new remembered_settings;

// The ports of the last HTTP and HTTPS web listeners opened (0: none), for
// get_pbx_web_address on any thread while the list may be rebuilt.
std::atomic<int> last_http_port{0};
std::atomic<int> last_https_port{0};

void log_general(const str& text)
{
    if (log_enabled(0, 0))   // general
        log(0, 0, text, str::null);
}

// One UDP service: its setting, socket list, standard port and name.
struct udp_service {
    int setting;
    std::list<UDP>& sockets;
    str& remembered_text;
    int standard_port;
    const char* name;   // "SNMP" or "TFTP"
};

// Does nothing when the setting text equals the one last acted on. A changed text closes and drops
// every socket of the service first, then rebuilds the list from the new text.
void open_udp_service(const udp_service& service)
{
    str text = get_setting(service.setting);
    if (text == service.remembered_text) return;
    service.remembered_text = text;
    for (UDP& sock : service.sockets) sock.close();
    service.sockets.clear();

    std::list<str> entries;
    expand_listen_addresses(text, entries);
    for (const str& entry : entries) {
        str ip;
        int port;
        split_listen_entry(entry, ip, port);
        // Also catches port 0, which split_listen_entry gives for an entry without '/'.
        if (port < 1 || port > 65535) {
            log_general(str::format("%S: Port number %d is invalid, taking %d instead", service.name, port,
                                    service.standard_port));
            port = service.standard_port;
        }
        // The socket is built in place in the list and opened there.
        service.sockets.emplace_back();
        UDP& sock = service.sockets.back();
        if (!sock.open(port, ip, true))
            log_general(str::format("Could not open UDP port %d for %S", port, service.name));
        // Dropped whenever no descriptor remains, whether or not open reported failure.
        if (sock.fd() < 0) service.sockets.pop_back();
    }
}

}  // namespace

void expand_listen_addresses(const str& list, std::list<str>& out)
{
    // Words come from word(i, ' '), and the first empty one ends the list, so an empty list
    // appends nothing.
    for (int i = 0;; i++) {
        str word = list.word(i, ' ');
        if (word.is_empty()) return;
        str host, port;
        int colon = -1;
        bool bracket = false;
        // Finds the first colon outside brackets. For "[2001:db8::1]:5060" the colons at 5, 9 and
        // 10 sit inside brackets, so colon is 13; host becomes mid(1, 11) = "2001:db8::1" and port
        // "5060".
        for (int k = 0; k < word.length() && colon < 0; k++) {
            int c = word.at(k);
            if (c == '[') bracket = true;
            else if (c == ']') bracket = false;
            else if (c == ':' && !bracket) colon = k;
        }
        // A bare port gives one entry per enabled family: two when both flags are set, none when
        // neither is.
        if (colon < 0) {
            port = word.trim(c_blank_tab);
            if (system_ipv4) out.push_back(str::format("0.0.0.0/%s", &port));
            if (system_ipv6) out.push_back(str::format("[::]/%s", &port));
            continue;
        }
        int open = word.find(c_open_bracket);
        int close = word.find(c_close_bracket);
        if (open >= 0 && open < colon && close > open)
            host = word.mid(open + 1, close - open - 1);
        else
            host = word.left(colon);
        host = host.trim(c_blank_tab);
        port = word.mid(colon + 1).trim(c_blank_tab);
        out.push_back(str::format("%s/%s", &host, &port));
    }
}

void split_listen_entry(const str& entry, str& ip, int& port)
{
    // An empty address part gives an empty ip; a missing '/' gives port 0, which both callers
    // replace with the standard port.
    int slash = entry.find(c_slash);
    str address = slash < 0 ? entry : entry.left(slash);
    ip = address.is_empty() ? str() : parse_ip_address(address);
    port = slash < 0 ? 0 : entry.mid(slash + 1).to_int();
}

void stop_on_port_failure(const str& message)
{
    log_general(message);
    // With check_ports clear the message is only logged, and the caller goes on with its next
    // entry.
    if (!check_ports) return;
    write_file(message, c_startup_error_file);
    if (before_port_exit) before_port_exit();
    _exit(1);
}

void open_listen_ports(const str& list, bool https, int kind)
{
    std::list<str> entries;
    expand_listen_addresses(list, entries);
    for (const str& entry : entries) {
        str ip;
        int port;
        split_listen_entry(entry, ip, port);
        // port <= 0 is the same test as port < 1 in open_udp_service.
        if (port <= 0 || port > 65535) {
            int standard = https ? default_service_ports.https : default_service_ports.http;
            log_general(str::format("HTTP: Port number %d is invalid, taking %d instead", port, standard));
            port = standard;
        }
        // The entry is stored before it is opened. Copies of a TCP_listener share one socket
        // object, so opening added.listener opens the socket the list holds.
        listen_ports.push_back(listen_port{TCP_listener(), static_cast<unsigned char>(https ? 1 : 0), kind});
        listen_port& added = listen_ports.back();
        // With check_ports set, stop_on_port_failure does not return. Otherwise the entry falls
        // through to the descriptor test below.
        if (!added.listener.open(port, ip))
            stop_on_port_failure(str::format("FATAL: Could not open TCP port %d for HTTP/HTTPS", port));
        // This test also drops a listener that opened but then failed to listen, since that
        // failure closes its socket while open still returns true.
        if (added.listener.fd() < 0) {
            listen_ports.pop_back();
            continue;
        }
        // Only web listeners record their port, and the last one opened per scheme wins: with "80
        // 8080" the HTTP port becomes 8080.
        if (kind == listen_kind_web) (https ? last_https_port : last_http_port).store(port, std::memory_order_relaxed);
    }
}

void open_web_ports()
{
    str http = get_setting(setting_ip_http_port);
    str https = get_setting(setting_ip_https_port);
    str ldap = get_setting(setting_ip_ldap_port);
    if (http == remembered.http && https == remembered.https && ldap == remembered.ldap) return;
    remembered.http = http;
    remembered.https = https;
    remembered.ldap = ldap;

    // The 2 ms pause happens only when listeners were just closed, so it is skipped on the first
    // call at start-up.
    bool had_any = !listen_ports.empty();
    // Connections accepted from a listener keep its object alive; its
    // listening socket closes now all the same.
    for (listen_port& entry : listen_ports) entry.listener.close();
    listen_ports.clear();
    // Zeroed so get_pbx_web_address falls back to the standard ports while the list is rebuilt,
    // and for a scheme of which nothing opens.
    last_http_port.store(0, std::memory_order_relaxed);
    last_https_port.store(0, std::memory_order_relaxed);
    if (had_any) usleep(2000);

    open_listen_ports(http, false, listen_kind_web);
    open_listen_ports(https, true, listen_kind_web);
    open_listen_ports(ldap, false, listen_kind_ldap);
    // A listener of any kind counts, so a lone LDAP listener also ends the call here.
    if (!listen_ports.empty()) return;

    log_general(str("Could not get http port, resetting to use default setting"));
    // Only the HTTP and HTTPS settings are reset; the LDAP text stays as it was.
    set_setting(setting_ip_http_port, str::format("%d", default_service_ports.http), true);
    set_setting(setting_ip_https_port, str::format("%d", default_service_ports.https), true);
    // Once more: either something opens now, or the settings already were
    // the standard ones and nothing changed, so this never loops.
    open_web_ports();
}

void open_snmp_ports()
{
    open_udp_service({setting_ip_snmp_port, snmp_ports, remembered.snmp, default_service_ports.snmp, "SNMP"});
}

void open_tftp_ports()
{
    open_udp_service({setting_ip_tftp_port, tftp_read_ports, remembered.tftp, default_service_ports.tftp, "TFTP"});
}

// For tests: closes every service socket and forgets the setting texts.
void reset_service_ports()
{
    for (listen_port& entry : listen_ports) entry.listener.close();
    listen_ports.clear();
    for (UDP& sock : snmp_ports) sock.close();
    snmp_ports.clear();
    for (UDP& sock : tftp_read_ports) sock.close();
    tftp_read_ports.clear();
    // Clears all five texts. A setting whose text is empty then still matches, so the next open_*
    // call leaves that service closed.
    remembered = remembered_settings();
    last_http_port.store(0, std::memory_order_relaxed);
    last_https_port.store(0, std::memory_order_relaxed);
}

// With HTTPS on 8443 and an IPv4 local address the result is that address plus ":8443". On 443 it
// is the address alone. With no local address it is "localhost" or "localhost:8443".
str get_pbx_web_address(const str& peer, bool https)
{
    int standard = https ? default_service_ports.https : default_service_ports.http;
    int port = (https ? last_https_port : last_http_port).load(std::memory_order_relaxed);
    if (port == 0) port = standard;
    str local = local_address_for(peer);
    if (local.is_empty()) return port == standard ? c_localhost : str::format("localhost:%d", port);
    str text = format_ip_address(local, true);
    return port == standard ? text : str::format("%s:%d", &text, port);
}

}  // namespace kovo
