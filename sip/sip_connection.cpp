// sip_connection.cpp: SIP connections and the framing of their input (see
// sip_connection.h). Connection threads and the other SIP-half threads,
// under srv_run_mutex.
#include "sip_connection.h"

#include "constants.h"
#include "log.h"
#include "message_framing.h"
#include "process.h"
#include "sip_receive.h"
#include "stun_message.h"

namespace kovo {

std::map<str, sip_connection, sip_port_key_order>& sip_connections =
    *new std::map<str, sip_connection, sip_port_key_order>;
std::atomic<int> sip_connection::objects{0};
int sip_connection_fresh_timeout = 8;

namespace {

bool is_keep_alive_byte(int c) { return c == ' ' || c == '\r' || c == '\n'; }

// Length of a STUN message at the front of buffer: 20 plus its length
// field, when it starts like one (first byte 0 or 1, second byte not 0, at
// least the 20-byte header present); 0 otherwise.
int stun_length(const str& buffer)
{
    if (buffer.length() < 20 || buffer.at(0) > 1 || buffer.at(1) == 0) return 0;
    return 20 + (buffer.at(2) << 8 | buffer.at(3));
}

}  // namespace

sip_connection::sip_connection(const TCP& sock, int is_inbound) : socket(sock), inbound(is_inbound)
{
    socket.set_output_limit(sip_connection_output_limit);
    objects.fetch_add(1, std::memory_order_relaxed);
}

sip_connection::sip_connection(const sip_connection& other)
    : peer(other.peer),
      in_buffer(other.in_buffer),
      use_tls(other.use_tls),
      socket(other.socket),
      inbound(other.inbound),
      idle_timeout(other.idle_timeout),
      registrations(other.registrations),
      last_activity(other.last_activity),
      outbound_flow(other.outbound_flow),
      framing_failed(other.framing_failed)
{
    objects.fetch_add(1, std::memory_order_relaxed);
}

sip_connection::~sip_connection() { objects.fetch_sub(1, std::memory_order_relaxed); }

void sip_connection::send(const str& text) { send_tcp(text); }

void sip_connection::send_tcp(const str& bytes) { socket.send(bytes); }

void sip_connection::on_input(const str& bytes)
{
    mutex::assert_held(srv_run_mutex, "sip_connection::on_input");
    in_buffer += bytes;
    while (!in_buffer.is_empty()) {
        // Keep-alive line ends. With SIP outbound a CRLF CRLF ping gets one
        // CRLF back; a lone CRLF (a pong) gets nothing, so two servers never
        // keep answering each other.
        int run = 0;
        while (run < in_buffer.length() && is_keep_alive_byte(in_buffer.at(run))) run++;
        if (run > 0) {
            bool ping = in_buffer.left(run).find(str("\r\n\r\n")) >= 0;
            in_buffer = in_buffer.mid(run);
            last_activity = rtimestamp::now();
            if (outbound_flow == 1 && ping) send(str::crlf);
            continue;
        }
        int stun = stun_length(in_buffer);
        if (stun > 0) {
            if (in_buffer.length() < stun) return;
            str message = in_buffer.left(stun);
            in_buffer = in_buffer.mid(stun);
            last_activity = rtimestamp::now();
            handle_stun(message);
            continue;
        }
        framing outcome;
        str message = extract_message(in_buffer, true, outcome);
        if (outcome == framing::need_more) return;
        if (outcome == framing::error) {
            if (!framing_failed && log_enabled(1, 4))
                log(1, 4, str::format("SIP: cannot frame the input from %s, closing connection", &peer), str::null);
            framing_failed = true;
            return;
        }
        int consumed = skip_whitespace(in_buffer) + message.length();
        in_buffer = in_buffer.mid(consumed);
        last_activity = rtimestamp::now();
        str key = peer;
        receive_sip_packet(key, message, socket.remote_address(), use_tls ? c_tls : c_tcp);
        // Dispatch may have closed this connection.
        if (find_sip_connection(key) != this) return;
    }
}

void sip_connection::handle_stun(const str& message)
{
    stun_message request(message);
    if (request.type != stun_binding_request) {
        if (log_enabled(1, 8)) log(1, 8, str::format("STUN: Type %d not handled", request.type), str::null);
        return;
    }
    transport_address remote = socket.remote_address();
    stun_message response(stun_binding_response, request.transaction_id);
    response.attribute[stun_mapped_address] =
        stun_address_value(remote.ip.length() == 16 ? 2 : 1, remote.ip, remote.port);
    send(response.encode());
}

sip_connection* find_sip_connection(const str& key)
{
    mutex::assert_held(srv_run_mutex, "find_sip_connection");
    auto found = sip_connections.find(key);
    return found == sip_connections.end() ? nullptr : &found->second;
}

int sip_connections_size()
{
    mutex::assert_held(srv_run_mutex, "sip_connections_size");
    return static_cast<int>(sip_connections.size());
}

}  // namespace kovo
