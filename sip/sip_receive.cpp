// sip_receive.cpp: the SIP receive and send entry (see sip_receive.h). SIP
// threads, srv_run_mutex held.
#include "sip_receive.h"

#include "access_list.h"
#include "constants.h"
#include "log.h"
#include "process.h"
#include "sip_connection.h"
#include "sip_dispatch_stand_ins.h"
#include "sip_ports.h"

namespace kovo {

// Both counters are raised only through add_one, with relaxed ordering. sip_receive goes up once
// for each text that passed the length and access-list checks, before the keep-alive test, so PING
// and keep-alive NOTIFY probes count too. sip_transmit goes up in send_on_socket, so keep-alive
// answers count as well.
std::atomic<uint32_t> sip_receive{0};
std::atomic<uint32_t> sip_transmit{0};

namespace {

// The reason phrase of the 200 answer built in answer_keep_alive.
PBX_STR_CONSTANT(keep_alive_reason, "Keep Alive");
PBX_STR_CONSTANT(keep_alive_event, "keep-alive");
// The compact form "o" of the Event header, passed to message.header together with the full name.
PBX_STR_CONSTANT(event_compact, "o");
PBX_STR_CONSTANT(direction_rx, "Rx");
PBX_STR_CONSTANT(attempt_service, "sip");
// Written as host and port into the URI returned by local_socket_uri for every known socket key.
PBX_STR_CONSTANT(placeholder_adr, "{x-pre-adr}");
PBX_STR_CONSTANT(placeholder_port, "{x-pre-port}");

// The default finder: it returns -1 for every message until set_call_port_finder installs another
// one.
int no_call_port(const str&, const str&, const str&) { return -1; }

// The default trace writer ignores the message and builds the log title only when SIP level 9 is
// enabled.
void log_trace(const sip_message&, const str& peer, const str& direction, const str& text)
{
    if (log_enabled(1, 9)) log(1, 9, str::format("%s %s", &direction, &peer), text);
}

// The hooks are atomics so a setter can swap a pointer while another thread loads it; only the
// pointer is exchanged, so relaxed ordering is enough.
std::atomic<call_port_finder> call_port_finder_hook{no_call_port};
std::atomic<sip_trace_writer> sip_trace_hook{log_trace};

void add_one(std::atomic<uint32_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

// The 200 "Keep Alive" answer to a PING or keep-alive NOTIFY, through the
// socket it came by; neither the probe nor the answer is traced.
void answer_keep_alive(const sip_message& request)
{
    sip_message response(200, keep_alive_reason, request);
    str text = response.to_text(request.source.ip, request.transport);
    send_on_socket(request.socket_key, request.source, text, request.transport);
}

bool is_keep_alive_notify(const sip_message& message, const str& transport)
{
    // The transport is compared as the raw name passed in, ignoring case. The Event value is
    // trimmed before it is compared, so "Event:  Keep-Alive " matches as well.
    return message.method.equals(m_notify) && !message.via.empty() && transport.equals_nocase(c_udp) &&
           message.header(c_event, event_compact).trim(str::lws).equals_nocase(keep_alive_event);
}

// The index of the first byte c in text; -1 when there is none.
int find_byte(const str& text, char c)
{
    // Each byte is compared with c cast to unsigned char, so bytes of 0x80 and above are found
    // too.
    for (int i = 0; i < text.length(); i++)
        if (text.at(i) == static_cast<unsigned char>(c)) return i;
    return -1;
}

// The ';'-separated fields of text outside double-quoted strings, each
// trimmed, up to the first empty one.
void split_via_params(const str& text, std::vector<str>& out)
{
    bool quoted = false;
    int from = 0;
    // The loop runs one step past the end with a virtual ';' so the last field is flushed. For
    // "branch=z9; rport" it yields "branch=z9" and "rport". A ';' inside quotes is skipped, except
    // the virtual one. An empty field stops the split, so "a;;b" gives only "a".
    for (int i = 0; i <= text.length(); i++) {
        int c = i < text.length() ? text.at(i) : ';';
        if (c == '"') quoted = !quoted;
        if (c != ';' || (quoted && i < text.length())) continue;
        str field = text.mid(from, i - from).trim(str::lws);
        if (field.is_empty()) return;
        out.push_back(field);
        from = i + 1;
    }
}

}  // namespace

void set_call_port_finder(call_port_finder finder)
{
    // Null is mapped to the default, so the hook that is loaded is never null.
    call_port_finder_hook.store(finder ? finder : no_call_port, std::memory_order_relaxed);
}

void set_sip_trace_writer(sip_trace_writer writer)
{
    sip_trace_hook.store(writer ? writer : log_trace, std::memory_order_relaxed);
}

void trace_sip_message(const sip_message& message, const str& peer, const str& direction, const str& text)
{
    sip_trace_hook.load(std::memory_order_relaxed)(message, peer, direction, text);
}

void update_via_received(sip_message& request, const transport_address& source)
{
    if (request.via.empty()) return;
    str received = format_ip_address(source.ip, false);
    const str& top = request.via.front();
    // After "SIP/2.0/": the transport, then the sent-by and the parameters.
    str rest = top.word_rest(2, '/').trim(str::lws).word_rest(1, ' ');
    int semicolon = find_byte(rest, ';');
    str sent_by_raw = semicolon < 0 ? rest : rest.left(semicolon);
    str sent_by = sent_by_raw.trim(str::lws);

    bool host_differs;
    if (sent_by.at(0) == '[') {
        int close = find_byte(sent_by, ']');
        str host = close < 0 ? sent_by.mid(1) : sent_by.mid(1, close - 1);
        host_differs = !host.equals_nocase(received);
    } else {
        int colon = find_byte(sent_by, ':');
        str host = colon < 0 ? sent_by : sent_by.left(colon);
        host_differs = !host.equals(received);
    }

    std::vector<str> params;
    if (semicolon >= 0) split_via_params(rest.mid(semicolon + 1).trim(str::lws), params);
    bool has_rport = false;
    str rebuilt;
    // Parameters are re-emitted trimmed and in order. Any rport is replaced by the source port
    // even if it had a value, so ";rport=1" from port 5070 becomes ";rport=5070".
    for (const str& param : params) {
        int equals = find_byte(param, '=');
        str name = equals < 0 ? param : param.left(equals);
        if (name.equals(c_rport)) {
            has_rport = true;
            rebuilt += str::format(";rport=%d", source.port);
        } else {
            rebuilt += str::format(";%s", &param);
        }
    }
    str value;
    if (has_rport) {
        str protocol = top.word(0, ' ');
        value = str::format("%s %s%s", &protocol, &sent_by_raw, &rebuilt);
    } else {
        value = top;
        // Without rport the original top line is kept. ";rport=" is added only for a 4-byte (IPv4)
        // source whose host differs.
        if (host_differs && source.ip.length() == 4) value += str::format(";rport=%d", source.port);
    }
    if (host_differs) value += str::format(";received=%s", &received);
    if (has_rport || host_differs) request.via.front() = value;
}

void receive_sip_packet(const str& socket_key, const str& text, const transport_address& source,
                        const str& transport)
{
    mutex::assert_held(srv_run_mutex, "receive_sip_packet");
    if (text.length() <= 4) return;
    if (!bw_is_allowed(source.ip)) {
        if (log_enabled(1, 9)) {
            str address = format_ip_address(source.ip, true);
            log(1, 9, str::format("Traffic from %s ignored", &address), str::null);
        }
        return;
    }
    sip_message message(text);
    message.source = source;
    message.transport = parse_transport(transport);
    message.socket_key = socket_key;
    // This runs before the keep-alive test, so a keep-alive NOTIFY is reported as an attempt,
    // while PING is excluded by its method.
    if (message.is_request && !message.method.equals(m_service) && !message.method.equals(m_options) &&
        !message.method.equals(m_ping))
        bw_report_attempt(rtimestamp::now(), source.ip, false, attempt_service);
    add_one(sip_receive);

    if (message.is_request && (is_keep_alive_notify(message, transport) ||
                               (message.method.equals(m_ping) && !message.via.empty()))) {
        answer_keep_alive(message);
        return;
    }

    // The local tag is To for requests and From for responses, and the remote tag is the other
    // one.
    const name_addr& local = message.is_request ? message.to : message.from;
    const name_addr& remote = message.is_request ? message.from : message.to;
    message.port_index =
        call_port_finder_hook.load(std::memory_order_relaxed)(message.call_id, local.get_tag(), remote.get_tag());
    // Tracing happens before the repetition check, so retransmissions are traced as well.
    trace_sip_message(message, format_transport_address(message.transport, source), direction_rx, text);
    if (message_repetition(message)) {
        if (log_enabled(1, 9)) log(1, 9, str("Message repetition, packet dropped"), str::null);
        return;
    }
    if (message.is_request) {
        update_via_received(message, source);
        travel_forward(message, text);
    } else {
        travel_backward(message);
    }
}

void send_on_socket(const str& key, const transport_address& destination, const str& text,
                    const sip_transport& transport)
{
    (void)transport;   // chooses the tunnel protocol once tunnels are built
    mutex::assert_held(srv_run_mutex, "send_on_socket");
    auto port = sip_udp_ports.find(key);
    if (port != sip_udp_ports.end()) {
        // A UDP destination without a port is dropped with no log and no count.
        if (destination.port < 1) return;
        // One UDP socket serves every peer, so its destination is set before each send.
        port->second.set(destination);
        port->second.send(text);
        add_one(sip_transmit);
        return;
    }
    // A tunnel key never names a connection itself, so it is refused below.
    sip_connection* connection = find_sip_connection(key);
    if (!connection) {
        if (log_enabled(1, 3)) log(1, 3, str::format("Could not send on socket %s", &key), str::null);
        return;
    }
    connection->send(text);
    add_one(sip_transmit);
}

url local_socket_uri(const str& key)
{
    mutex::assert_held(srv_run_mutex, "local_socket_uri");
    url uri;
    uri.set_scheme(c_sip);
    // Tunnel keys are recognised by their prefix and never looked up. They get the placeholders
    // but no transport parameter, and so do UDP ports.
    bool tunnel = key.left(c_socket_tunnel.length()).equals(c_socket_tunnel);
    sip_connection* connection = tunnel ? nullptr : find_sip_connection(key);
    if (!tunnel && !connection && sip_udp_ports.find(key) == sip_udp_ports.end()) {
        if (log_enabled(1, 4)) log(1, 4, str::format("Socket %s not found", &key), str::null);
        return uri;
    }
    uri.set_host(placeholder_adr);
    uri.set_port(placeholder_port);
    if (connection) uri.set_param(c_transport, connection->use_tls ? c_tls : c_tcp);
    return uri;
}

}  // namespace kovo
