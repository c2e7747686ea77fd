// encoding.cpp: base64, hexadecimal text, integers to and from big-endian
// bytes, and the UTF-8 helpers (see encoding.h). Every output is written
// into one new block of its final size; every input byte is read through a
// bound check. Any thread, no lock.
#include "encoding.h"

#include <climits>

#include "clock.h"

namespace kovo {

namespace {

// The 64 characters in value order, so index v encodes the six bits v. base64_value is the inverse
// lookup.
const char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char lower_hex_digits[] = "0123456789abcdef";
const char upper_hex_digits[] = "0123456789ABCDEF";

// A new private block of n bytes for the caller to fill; the str owns it.
char* new_value(str& s, int n)
{
    // The pointer addresses the str's first byte at offset start in its buffer, and each caller
    // writes exactly n bytes through it.
    s = str(nullptr, n);
    return s.buffer->data() + s.start;
}

// 0 to 63 for a base64 character, -1 for any other byte.
int base64_value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Appends the decimal text of value between "&#" and ";".
void append_char_ref(str& out, unsigned value)
{
    // Holds "&#", at most ten decimal digits (the most a 32-bit unsigned needs) and ";", which is
    // 13 bytes.
    char text[16];
    int n = 0;
    char reversed[10];
    int count = 0;
    // A do-while, so that value 0 still yields "0". Digits come out lowest first: 233 gives "332",
    // which is read backwards into "&#233;".
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    text[n++] = '&';
    text[n++] = '#';
    while (count > 0) text[n++] = reversed[--count];
    text[n++] = ';';
    out.append(text, n);
}

// The byte count of the UTF-8 sequence a lead byte starts (2 to 6), or 1 for
// a byte that starts none (ASCII, a continuation byte, 0xFE, 0xFF).
int utf8_sequence_length(unsigned char c)
{
    // Each test masks the leading one-bits plus the zero after them. For example, 0xE2 & 0xF0 is
    // 0xE0, so the sequence has 3 bytes.
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    if ((c & 0xFC) == 0xF8) return 5;
    if ((c & 0xFE) == 0xFC) return 6;
    return 1;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void append_utf16le(str& out, unsigned unit)
{
    // Low byte first: unit 0x20AC is written as AC then 20.
    out.append(static_cast<char>(unit & 0xFF));
    out.append(static_cast<char>((unit >> 8) & 0xFF));
}

}  // namespace

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// ---- base64 ----

str base64_encode(const str& bytes, int groups_per_line)
{
    int n = bytes.length();
    if (n == 0) return str();
    if (groups_per_line < 1) groups_per_line = 1;
    // groups rounds up and breaks counts the gaps between groups. For 100 bytes at 18 groups per
    // line: 34 groups, 1 break, and 34*4+1*2 = 138 characters. The sum is in long long so the
    // INT_MAX check comes before any overflow.
    long long groups = (static_cast<long long>(n) + 2) / 3;
    long long breaks = (groups - 1) / groups_per_line;
    long long total = groups * 4 + breaks * 2;
    if (total > INT_MAX) return str();

    const auto* p = reinterpret_cast<const unsigned char*>(bytes.bytes());
    str result;
    char* w = new_value(result, static_cast<int>(total));
    int on_line = 0;
    for (int i = 0; i < n; i += 3) {
        // The break is tested before a group is written, so no CR LF ever leads or trails the
        // text.
        if (on_line == groups_per_line) {
            *w++ = '\r';
            *w++ = '\n';
            on_line = 0;
        }
        unsigned b0 = p[i];
        // Missing bytes count as zero. The second character therefore still carries b0's low two
        // bits, and only characters built purely from missing bytes become '='.
        unsigned b1 = i + 1 < n ? p[i + 1] : 0;
        unsigned b2 = i + 2 < n ? p[i + 2] : 0;
        *w++ = base64_alphabet[b0 >> 2];
        *w++ = base64_alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *w++ = i + 1 < n ? base64_alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        *w++ = i + 2 < n ? base64_alphabet[b2 & 63] : '=';
        on_line++;
    }
    return result;
}

str base64_decode(const str& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes());
    int n = text.length();
    str result;
    // Each accepted character adds six bits, so written never exceeds n*3/4, which n/4*3+3 covers.
    char* w = new_value(result, n / 4 * 3 + 3);
    int written = 0;
    unsigned bits = 0;
    int bit_count = 0;
    for (int i = 0; i < n && p[i] != '='; i++) {
        int v = base64_value(p[i]);
        if (v < 0) continue;
        // The mask keeps the register at 24 bits. Only the low bit_count bits are pending, and
        // bit_count is at most 13 before the subtraction. "TQ" gives 19 and 16, bits (19<<6)|16 =
        // 1232 with 12 bits, so byte 1232>>4 = 77 is written and 4 bits are left over.
        bits = ((bits << 6) | static_cast<unsigned>(v)) & 0xFFFFFF;
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            w[written++] = static_cast<char>((bits >> bit_count) & 0xFF);
        }
    }
    // Trims the block to the bytes actually produced; leftover bits of an incomplete group are
    // dropped here.
    return result.left(written);
}

// ---- hexadecimal ----

str to_hex(const str& bytes, bool upper)
{
    int n = bytes.length();
    // Above INT_MAX/2 the product n*2 would overflow int.
    if (n == 0 || n > INT_MAX / 2) return str();
    const char* digits = upper ? upper_hex_digits : lower_hex_digits;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.bytes());
    str result;
    char* w = new_value(result, n * 2);
    for (int i = 0; i < n; i++) {
        *w++ = digits[p[i] >> 4];
        *w++ = digits[p[i] & 15];
    }
    return result;
}

str hex_to_bytes(const str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    int digits = 0;
    // The scan ends at the text's end or at its first zero byte, whichever comes first.
    while (digits < n && p[digits] != 0) {
        if (!is_hex_digit(p[digits])) return str();
        digits++;
    }
    if (digits < 2) return str();
    str result;
    // digits/2 rounds down, and the loop's i + 1 < digits stops at the same point, so an unpaired
    // last digit is dropped.
    char* w = new_value(result, digits / 2);
    for (int i = 0; i + 1 < digits; i += 2)
        *w++ = static_cast<char>(hex_digit_value(p[i]) * 16 + hex_digit_value(p[i + 1]));
    return result;
}

bool parse_hex_uint(const str& text, unsigned& value)
{
    value = 0;
    const char* p = text.bytes();
    int n = text.length();
    if (n == 0) return false;
    unsigned v = 0;
    int significant = 0;
    for (int i = 0; i < n; i++) {
        if (!is_hex_digit(p[i])) return false;
        // Counting starts at the first nonzero digit, so leading zeros are free: "000000001"
        // passes but "100000000" (nine significant) fails. With at most eight significant digits,
        // v*16 never overflows 32 bits.
        if (significant > 0 || p[i] != '0') significant++;
        if (significant > 8) return false;
        v = v * 16 + static_cast<unsigned>(hex_digit_value(p[i]));
    }
    value = v;
    return true;
}

unsigned hex_to_uint(const str& text)
{
    // parse_hex_uint writes 0 before any check, so value is set even when it fails.
    unsigned value;
    parse_hex_uint(text, value);
    return value;
}

str to_hex_number(uint64_t value, int width)
{
    char text[32];
    int n = 0;
    // Sixteen '0' precede the digits so that any width up to n can take padding. For 0xAB: text is
    // sixteen zeros plus "AB", n = 18, width 4 gives "00AB", width 1 gives "B", and width 0 gives
    // "AB".
    for (int i = 0; i < 16; i++) text[n++] = '0';
    char reversed[16];
    int count = 0;
    do {
        reversed[count++] = upper_hex_digits[value & 15];
        value >>= 4;
    } while (value != 0);
    while (count > 0) text[n++] = reversed[--count];
    // Without a width the digits alone, else the last width characters.
    int digits = n - 16;
    int take = width > 0 ? (width < n ? width : n) : digits;
    return str(text + n - take, take);
}

// The seconds are cut to 32 bits, and uint_to_bytes(…, 4) always yields four bytes, hence eight
// hex digits.
str time_hex() { return to_hex(uint_to_bytes(static_cast<unsigned>(now_seconds()), 4), false); }

// ---- unsigned integers and bytes ----

str uint_to_bytes(unsigned value, int n)
{
    if (n <= 0) return str();
    if (n > 4) n = 4;
    char bytes[4];
    // Filled from the last index backward so the most significant byte comes first. 0x01020304
    // with n = 2 gives 03 04.
    for (int i = n - 1; i >= 0; i--) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return str(bytes, n);
}

str uint64_to_bytes(uint64_t value, int digits)
{
    // digits counts hex digits, two per byte: digits 5 gives 2 bytes.
    int n = digits / 2;
    if (n <= 0) return str();
    if (n > 8) n = 8;
    char bytes[8];
    for (int i = n - 1; i >= 0; i--) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return str(bytes, n);
}

unsigned bytes_to_uint(const str& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.bytes());
    unsigned value = 0;
    // Each shift pushes earlier bytes out of the 32-bit value, so only the last four bytes count.
    for (int i = 0; i < bytes.length(); i++) value = (value << 8) | p[i];
    return value;
}

// ---- character encodings ----

str utf8_to_char_refs(const str& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes());
    int n = text.length();
    str out;
    int i = 0;
    while (i < n) {
        unsigned char c = p[i];
        int length = utf8_sequence_length(c);
        if (length == 1) {
            // Copy a run of plain bytes at once.
            int from = i;
            while (i < n && utf8_sequence_length(p[i]) == 1) i++;
            out.append(p + from, i - from);
            continue;
        }
        // A sequence cut off by the end stops the loop, so nothing of it is written.
        if (i + length > n) break;
        if (length == 2) {
            // A bad second byte writes nothing, and i += length below still skips both bytes.
            if (is_continuation(p[i + 1])) append_char_ref(out, ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu));
        } else {
            // The lead byte keeps 7 - length bits (4, 3, 2 or 1).
            unsigned value = c & ((1u << (7 - length)) - 1);
            // Example E2 82 AC: the lead keeps 2, then (2<<6)|2 = 130, then (130<<6)|44 = 8364,
            // giving "&#8364;".
            for (int k = 1; k < length; k++) value = (value << 6) | (p[i + k] & 0x3Fu);
            append_char_ref(out, value);
        }
        i += length;
    }
    return out;
}

str ucs2_to_utf8(const str& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.bytes());
    int units = bytes.length() / 2;
    str out;
    for (int i = 0; i < units; i++) {
        // High byte first: bytes 00 E9 give u = 0xE9, written as C3 A9.
        unsigned u = (static_cast<unsigned>(p[2 * i]) << 8) | p[2 * i + 1];
        if (u < 0x80) {
            out.append(static_cast<char>(u));
        } else if (u < 0x800) {
            out.append(static_cast<char>(0xC0 | (u >> 6)));
            out.append(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            // For u at or above 0x800, u >> 12 is at most 0xF, so the lead byte is E0 to EF.
            out.append(static_cast<char>(0xE0 | (u >> 12)));
            out.append(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.append(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

str utf8_to_utf16le(const str& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes());
    int n = text.length();
    str out;
    int i = 0;
    while (i < n) {
        unsigned char c = p[i];
        int length = utf8_sequence_length(c);
        if (length == 1) {
            append_utf16le(out, c);
            i++;
            continue;
        }
        // A truncated sequence ends the conversion with nothing written for it.
        if (i + length > n) break;
        if (length == 2 && is_continuation(p[i + 1])) {
            append_utf16le(out, ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu));
        } else if (length == 3 && is_continuation(p[i + 1]) && is_continuation(p[i + 2])) {
            // E2 82 AC gives 0x20AC, written as AC 20.
            append_utf16le(out, ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu));
        }
        // Also skips four- to six-byte sequences and sequences with a bad continuation byte whole,
        // writing no unit.
        i += length;
    }
    return out;
}

}  // namespace kovo
