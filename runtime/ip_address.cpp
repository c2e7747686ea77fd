// ip_address.cpp: parsing and printing of raw IP addresses, the host-name
// test, trusted-address lists, address classes and transport address texts
// (see ip_address.h). Any thread, no lock.
#include "ip_address.h"

#include <netinet/in.h>

#include <cstring>

#include "constants.h"

namespace kovo {

namespace {

// The separator set for token() in is_host_name, where, as the header says, runs of dots count as
// one; is_ipv4_text splits with word(i, '.') instead.
PBX_STR_CONSTANT(c_dot_set, ".");

// 10 zero bytes and FF FF: the prefix of an IPv4-mapped IPv6 address.
const unsigned char mapped_prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// to_int only sees text that is_number accepts; 255 passes and 256 fails.
bool is_number_0_255(const str& text)
{
    if (!text.is_number()) return false;
    int v = text.to_int();
    return v >= 0 && v <= 255;
}

// Plain decimal digits with a value from 0 to max; -1 for anything else.
int parse_prefix_bits(const str& text, int max)
{
    const char* p = text.bytes();
    int n = text.length();
    // At most three digits, so the value cannot overflow before the max test: "24" gives 24, "033"
    // gives 33, "129" with max 128 gives -1, and "" or "2a" gives -1.
    if (n == 0 || n > 3) return -1;
    int v = 0;
    for (int i = 0; i < n; i++) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v <= max ? v : -1;
}

// True when the first bits of a and b are equal; both hold at least
// (bits + 7) / 8 bytes.
bool prefix_equal(const str& a, const str& b, int bits)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a.bytes());
    const auto* y = reinterpret_cast<const unsigned char*>(b.bytes());
    // Whole bytes are compared first, then the top bits of the next byte. With bits 20, whole is 2
    // and left is 4, so mask 0xF0 tests the high nibble of byte 2. With left 0 the byte at index
    // whole is never read, so bits 32 stays inside a 4-byte address.
    int whole = bits / 8;
    if (memcmp(x, y, static_cast<size_t>(whole)) != 0) return false;
    int left = bits % 8;
    if (left == 0) return true;
    unsigned mask = (0xFFu << (8 - left)) & 0xFFu;
    return ((x[whole] ^ y[whole]) & mask) == 0;
}

// One list entry against ip (any length) and its IPv4 form ip4 (4 bytes or
// empty).
bool entry_matches(const str& entry, const str& ip, const str& ip4)
{
    // Only the first '/' splits the entry; anything after it, including another '/', goes to
    // parse_prefix_bits and fails there.
    int slash = -1;
    for (int i = 0; i < entry.length(); i++) {
        if (entry.at(i) == '/') {
            slash = i;
            break;
        }
    }
    if (slash >= 0) {
        // The parsed network's length picks the family and the limit for bits; a network of
        // neither 4 nor 16 bytes matches nothing.
        str network = parse_ip_address(entry.left(slash));
        if (network.length() == 4) {
            int bits = parse_prefix_bits(entry.mid(slash + 1), 32);
            return bits >= 0 && ip4.length() == 4 && prefix_equal(network, ip4, bits);
        }
        if (network.length() == 16) {
            int bits = parse_prefix_bits(entry.mid(slash + 1), 128);
            return bits >= 0 && ip.length() == 16 && prefix_equal(network, ip, bits);
        }
        return false;
    }
    // Tested before parsing because parse_ip_address would read "localhost" as 0.0.0.0.
    if (entry.equals_nocase(c_localhost)) return ip4.equals(c_127_0_0_1);
    str address = parse_ip_address(entry);
    // An empty ip4, from a plain IPv6 address, never equals a 4-byte entry.
    if (address.length() == 4) return address.equals(ip4);
    return address.length() == 16 && address.equals(ip);
}

// Writes hex digits from the top nibble down and skips leading zeros; shift 0 always writes, so 0
// gives "0" and 0x0db8 gives "db8". At most four characters, which fits text.
void append_group(str& out, unsigned group)
{
    static const char digits[] = "0123456789abcdef";
    char text[4];
    int n = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        unsigned d = (group >> shift) & 15;
        if (d != 0 || n > 0 || shift == 0) text[n++] = digits[d];
    }
    out.append(text, n);
}

// Group i is bytes 2i and 2i+1, high byte first: bytes 0x20 0x01 give 0x2001.
unsigned group_at(const str& ip, int i) { return (static_cast<unsigned>(ip.at(2 * i)) << 8) | ip.at(2 * i + 1); }

// Groups [from, to) of ip joined by ':'.
str join_groups(const str& ip, int from, int to)
{
    str out;
    for (int i = from; i < to; i++) {
        if (i > from) out.append(':');
        append_group(out, group_at(ip, i));
    }
    return out;
}

// A window holds the last four characters since the previous colon, padded on the left with '0'.
// Each colon and the end of the text flush it as two bytes, so "db8" becomes 0x0d 0xb8 and "12345"
// keeps "2345".
str parse_ipv6(const str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    str result;
    char window[4] = {'0', '0', '0', '0'};
    char previous = 0;
    int colons = 0;
    int gap = 0;
    auto append_window = [&]() {
        char bytes[2] = {static_cast<char>(hex_digit_value(window[0]) * 16 + hex_digit_value(window[1])),
                         static_cast<char>(hex_digit_value(window[2]) * 16 + hex_digit_value(window[3]))};
        result.append(bytes, 2);
    };
    for (int i = 0; i < n; i++) {
        char c = p[i];
        if (c == ':') {
            append_window();
            memset(window, '0', sizeof window);
            // At the second colon of "::", gap is set to the number of colons seen before it,
            // which is the index of the empty group the first colon of the pair flushes.
            if (previous == ':') gap = colons;
            colons++;
        } else {
            memmove(window, window + 1, 3);
            window[3] = c;
        }
        previous = c;
    }
    append_window();
    // A "::" at the very start or end stands for one or more zero groups,
    // but the scan above appends one group too many for it: harmless while
    // zeros are inserted, wrong when the "::" stands for exactly one group
    // ("::1:2:3:4:5:6:7" is eight groups, not nine). Drop that extra group.
    if (result.length() == 18) {
        if (n >= 2 && p[0] == ':' && p[1] == ':') return result.mid(2);
        if (n >= 2 && p[n - 1] == ':' && p[n - 2] == ':') return result.left(16);
    }
    // For "2001:db8::1" the scan appends 2001, 0db8, an empty 0000 and 0001, which is 8 bytes with
    // gap 2. So 8 zero bytes go in at offset 6, giving 2001:db8:0:0:0:0:0:1.
    int missing = 16 - result.length();
    // A text that already reached 16 bytes, or more with too many groups, is returned without
    // padding.
    if (missing <= 0) return result;
    // The offset is inside the result: the colon that recorded the gap had
    // already appended 2 x (gap + 1) bytes.
    int at = 2 * gap + 2;
    return result.left(at) + str('\0', missing) + result.mid(at);
}

// Takes words 0 to 3 at '.' and keeps the low byte of each: "300" gives 44, and text after a
// fourth dot is not read.
str parse_ipv4(const str& text)
{
    char bytes[4];
    for (int i = 0; i < 4; i++) bytes[i] = static_cast<char>(text.word(i, '.').to_int() & 0xFF);
    return str(bytes, 4);
}

}  // namespace

// Codes other than the three constants, including 0, give an empty str.
str sip_transport::name() const
{
    switch (type) {
    case udp: return c_udp;
    case tcp: return c_tcp;
    case tls: return c_tls;
    default: return str();
    }
}

bool transport_address::to_sockaddr_in(sockaddr_in& out) const
{
    memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    if (ip.length() == 4) memcpy(&out.sin_addr, ip.bytes(), 4);
    return true;
}

bool transport_address::to_sockaddr_in6(sockaddr_in6& out) const
{
    memset(&out, 0, sizeof out);
    out.sin6_family = AF_INET6;
    out.sin6_port = htons(static_cast<uint16_t>(port));
    if (ip.length() == 16) memcpy(&out.sin6_addr, ip.bytes(), 16);
    return true;
}

str parse_ip_address(const str& text)
{
    int n = text.length();
    // Strips one pair of brackets and parses the inside, so "[::1]" gives the same bytes as "::1".
    // "[]" has n 2, so it is not stripped and goes to parse_ipv4.
    if (n > 2 && text.at(0) == '[' && text.at(n - 1) == ']') return parse_ip_address(text.mid(1, n - 2));
    for (int i = 0; i < n; i++) {
        int c = text.at(i);
        if (c == ':') return parse_ipv6(text);
        if (c == '.') break;
    }
    return parse_ipv4(text);
}

str format_ip_address(const str& ip, bool bracket_v6)
{
    if (ip.length() == 4) return str::format("%d.%d.%d.%d", ip.at(0), ip.at(1), ip.at(2), ip.at(3));
    if (ip.length() == 16) {
        str text = format_ipv6(ip);
        return bracket_v6 ? str::format("[%s]", &text) : text;
    }
    return str("0.0.0.0");
}

str format_ipv6_groups(const str& ip) { return join_groups(ip, 0, ip.length() / 2); }

str format_ipv6(const str& ip)
{
    int groups = ip.length() / 2;
    int best_from = -1, best_length = 0;
    for (int i = 0; i < groups;) {
        if (group_at(ip, i) != 0) {
            i++;
            continue;
        }
        int from = i;
        while (i < groups && group_at(ip, i) == 0) i++;
        // A later run must be strictly longer to replace the best one, so the first of equal runs
        // wins: "1:0:0:2:0:0:3:4" gives "1::2:0:0:3:4". All zeros give "::".
        if (i - from > best_length) {
            best_from = from;
            best_length = i - from;
        }
    }
    if (best_from < 0) return join_groups(ip, 0, groups);
    str before = join_groups(ip, 0, best_from);
    str after = join_groups(ip, best_from + best_length, groups);
    return str::format("%s::%s", &before, &after);
}

bool is_host_name(const str& text)
{
    int n = text.length();
    // A bracketed text is always a literal, whatever is inside.
    if (n > 2 && text.at(0) == '[' && text.at(n - 1) == ']') return false;

    // Only hex digits and colons, with two or more colons, reads as IPv6: "fe80::1" is a literal,
    // but "cafe:1" with one colon is a name.
    int colons = 0;
    bool hex_and_colons = true;
    for (int i = 0; i < n && hex_and_colons; i++) {
        char c = static_cast<char>(text.at(i));
        if (c == ':') colons++;
        else if (!is_hex_digit(c)) hex_and_colons = false;
    }
    if (hex_and_colons && colons >= 2) return false;

    // Any of the first four dot tokens outside 0 to 255 makes a name, and four good tokens
    // followed by a fifth, as in "1.2.3.4.5", do too.
    for (int i = 0; i < 4; i++)
        if (!is_number_0_255(text.token(i, c_dot_set))) return true;
    return !text.token(4, c_dot_set).is_empty();
}

bool is_ipv4_text(const str& text)
{
    for (int i = 0; i < 4; i++)
        if (!is_number_0_255(text.word(i, '.'))) return false;
    return text.word(4, '.').is_empty();
}

bool ip_in_list(const str& ip, const str& list)
{
    // ip4 is computed once for all entries.
    str ip4 = ipv4_of(ip);
    str rest = list;
    for (;;) {
        // Takes the first token and then drops it with token_rest. An empty token ends the walk,
        // so an empty or all-blank list matches nothing.
        str entry = rest.token(0, str::lws);
        if (entry.is_empty()) return false;
        if (entry_matches(entry, ip, ip4)) return true;
        rest = rest.token_rest(1, str::lws);
    }
}

str format_transport_address(const sip_transport& transport, const transport_address& address)
{
    str name = transport.name();
    str text = format_ip_address(address.ip, false);
    // The brackets are added here because format_ip_address was asked for none.
    if (address.ip.length() == 16) return str::format("%s:[%s]:%d", &name, &text, address.port);
    return str::format("%s:%s:%d", &name, &text, address.port);
}

str format_address_port(const transport_address& address)
{
    str text = format_ip_address(address.ip, false);
    if (address.ip.length() == 16) return str::format("[%s]:%d", &text, address.port);
    return str::format("%s:%d", &text, address.port);
}

bool is_private_ipv4(int a, int b, int c, int d)
{
    if (a == 10) return true;
    if (a == 192 && b == 168) return true;
    // 172.16/12 is the first octet 172 with a second octet from 16 to 31.
    if (a == 172 && b >= 16 && b <= 31) return true;
    if (a == 169 && b == 254) return true;
    if (a == 0 && b == 0 && c == 0 && d == 0) return true;
    return a == 255 && b == 255 && c == 255 && d == 255;
}

bool is_global_ipv4(int a, int b, int c, int d)
{
    if (a == 10) return false;
    if (a == 192 && b == 168) return false;
    if (a == 172 && b >= 16 && b <= 31) return false;
    if (a == 0 && b == 0 && c == 0 && d == 0) return false;
    if (a == 255 && b == 255 && c == 255 && d == 255) return false;
    return !(a == 127 && b == 0 && c == 0 && d == 1);
}

bool is_link_local_ipv4(int a, int b) { return a == 169 && b == 254; }

bool is_private_address(const str& ip) { return is_private_ipv4(ip.at(0), ip.at(1), ip.at(2), ip.at(3)); }

bool is_global_address(const str& ip) { return is_global_ipv4(ip.at(0), ip.at(1), ip.at(2), ip.at(3)); }

str ipv4_of(const str& ip)
{
    if (ip.length() == 4) return ip;
    if (ip.length() == 16 && memcmp(ip.bytes(), mapped_prefix, sizeof mapped_prefix) == 0) return ip.mid(12);
    return str();
}

}  // namespace kovo
