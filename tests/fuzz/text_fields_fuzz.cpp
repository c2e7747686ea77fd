// Fuzz target for the small parsers of outside text: address texts and
// trusted-address lists, base64 and hexadecimal, UTF-8 conversions, dial
// patterns, listen-address lists and DSCP texts. The input is split at its
// first newline into two fields (a text and a list or pattern). Nothing may
// crash, read out of bounds, or give results that break the formats'
// own invariants.
#include <cstddef>
#include <cstdint>
#include <list>

#include "dial_pattern.h"
#include "encoding.h"
#include "ip_address.h"
#include "service_port.h"
#include "udp.h"

using namespace kovo;

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    str input(data, static_cast<int>(size));
    int cut = input.find(str("\n"));
    str first = cut < 0 ? input : input.left(cut);
    str second = cut < 0 ? str() : input.mid(cut + 1);

    // Addresses: a parsed address of 4 or 16 bytes prints back to a text
    // that parses to the same bytes. (An IPv6 text with too many groups
    // keeps them all; such a value prints as 0.0.0.0 and matches nothing.)
    str ip = parse_ip_address(first);
    check(ip.length() == 4 || ip.length() >= 16);
    if (ip.length() == 4 || ip.length() == 16) check(parse_ip_address(format_ip_address(ip, false)).equals(ip));
    ip_in_list(ip, second);
    ip_in_list(str('\x7f', '\0', '\0', '\x01'), first);
    is_host_name(first);
    is_private_address(ip);

    // Encodings: whatever decodes re-encodes and decodes the same.
    str bytes = base64_decode(first);
    check(base64_decode(base64_encode(bytes, 0)).equals(bytes));
    str raw = hex_to_bytes(first);
    check(hex_to_bytes(to_hex(raw, false)).equals(raw));
    unsigned value = 0;
    parse_hex_uint(first, value);
    utf8_to_char_refs(input);
    utf8_to_utf16le(input);
    ucs2_to_utf8(input);

    // Dial patterns are bounded by the product of the lengths.
    match_dial_pattern(first, second);

    // Listen-address lists and DSCP texts.
    std::list<str> entries;
    expand_listen_addresses(first, entries);
    for (const str& entry : entries) {
        str address;
        int port = 0;
        split_listen_entry(entry, address, port);
        check(address.is_empty() || address.length() == 4 || address.length() >= 16);
    }
    int tos = parse_dscp(second);
    check(tos >= 0 && tos <= 224);
    return 0;
}
