// Fuzz target of the SIP parser and serializer: parse any text, read every
// lazily parsed value, write the message for an IPv4 UDP and an IPv6 TLS
// send, and parse that again. Besides not crashing, it checks what must
// hold for any input: the written header block has no CR or LF except as
// line ends (nothing from the input can start a header line of its own),
// Content-Length counts the bytes after the empty line, and Call-ID and
// CSeq read back as they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "address_placeholder.h"
#include "sip_message.h"

using namespace kovo;

namespace {

void check(bool condition)
{
    if (!condition) abort();
}

transport_address fixed_local_address(const str&, const sip_transport&, const str& destination)
{
    return transport_address(destination.length() == 16 ? str('\x20', 16) : str("\xC0\x00\x02\x0A", 4), 5060);
}

str fixed_web_address(const str&, bool) { return str("pbx.example.com"); }

// The header block ends at the first CR LF CR LF; before it every CR is
// followed by LF and every LF follows a CR.
void check_text(const str& out)
{
    const char* p = out.bytes();
    int n = out.length();
    const void* end_hit = memmem(p, static_cast<size_t>(n), "\r\n\r\n", 4);
    check(end_hit != nullptr);
    int header_end = static_cast<int>(static_cast<const char*>(end_hit) - p);
    for (int i = 0; i < header_end; i++) {
        if (p[i] == '\r') check(p[i + 1] == '\n');
        if (p[i] == '\n') check(i > 0 && p[i - 1] == '\r');
    }
    sip_message back(out);
    int body_length = n - header_end - 4;
    const char* length_line = static_cast<const char*>(memmem(p, static_cast<size_t>(header_end + 2),
                                                              "\r\nContent-Length: ", 18));
    check(length_line != nullptr);
    check(atoi(length_line + 18) == body_length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    set_local_sip_address_source(fixed_local_address);
    set_web_address_source(fixed_web_address);
    str input(data, static_cast<int>(size));
    sip_message msg(input);

    msg.from.print();
    msg.to.get_tag();
    msg.to.to_str();
    for (const auto& c : msg.contact) c.print();
    for (const auto& r : msg.route) r.get_uri().get_host();
    msg.request_uri.get_host();
    msg.header_values(str("Allow"), str::null, true, ',');
    msg.header(str("Subject"), str("s"));

    str v4 = msg.to_text(str("\xC6\x33\x64\x01", 4), sip_transport(sip_transport::udp));
    check_text(v4);
    str v6 = msg.to_text(str('\x20', 16), sip_transport(sip_transport::tls));
    check_text(v6);

    sip_message back(v4);
    check(back.call_id.equals(msg.call_id));
    check(back.cseq == msg.cseq);
    check(back.cseq_method.equals(msg.cseq_method));

    sip_message response(486, str("Busy Here"), msg);
    check_text(response.to_text(str("\xC6\x33\x64\x01", 4), sip_transport(sip_transport::tcp)));
    return 0;
}
