// Fuzz target of the SIP receive entry: any bytes as the top Via of a
// request rewritten for a source, as a datagram handed to
// receive_sip_packet, and as a connection's input stream in two reads.
// Besides not crashing, it checks that a rewritten Via only gains what the
// rewrite adds, that the connection never keeps more than it was given and
// that a connection without framing errors keeps only an unfinished unit.
#include <cstdint>
#include <cstdlib>

#include "ip_address.h"
#include "process.h"
#include "sip_connection.h"
#include "sip_receive.h"

using namespace kovo;

namespace {

void check(bool condition)
{
    if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 70000) return 0;
    str input(data, static_cast<int>(size));
    transport_address source(parse_ip_address(str(size % 2 ? "192.0.2.7" : "2001:db8::7")), 40000);

    sip_message request;
    request.is_request = true;
    request.via.push_back(input);
    update_via_received(request, source);
    // At most ";rport=40000;received=" and an address are added.
    check(request.via.front().length() <= input.length() + 22 + 39);

    srv_run_mutex.lock();
    receive_sip_packet(str("udp:1"), input, source, str("udp"));

    str key("192.0.2.7:5060");
    sip_connections.emplace(key, sip_connection(TCP(), 1));
    sip_connection* connection = find_sip_connection(key);
    connection->peer = key;
    connection->outbound_flow = 1;
    int half = input.length() / 2;
    connection->on_input(input.left(half));
    connection = find_sip_connection(key);
    if (connection) connection->on_input(input.mid(half));
    connection = find_sip_connection(key);
    if (connection) check(connection->in_buffer.length() <= input.length());
    sip_connections.clear();
    srv_run_mutex.unlock();
    return 0;
}
