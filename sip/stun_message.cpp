// stun_message.cpp: parsing and encoding of RFC 3489 STUN messages (see
// stun_message.h). Every read of the received bytes is bounded by their
// length. Runs on the SIP threads under srv_run_mutex.
#include "stun_message.h"

#include "log.h"
#include "random.h"

namespace kovo {

namespace {

// The order in which encode writes the attribute types.
constexpr int encode_order[] = {15, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21};

// The largest value a 16-bit length field can hold, used to cap each value and the total length in
// encode.
constexpr int max_field = 65535;   // the largest number a length field holds

// Reads a big-endian 16-bit number: the bytes 0x01 0x01 give 257, the binding response type.
int read_u16(const str& bytes, int at) { return bytes.at(at) << 8 | bytes.at(at + 1); }

void append_u16(str& out, int value)
{
    out += static_cast<char>(value >> 8 & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

}  // namespace

stun_message::stun_message(int message_type, const str& id)
    : type(message_type), transaction_id(id.is_empty() ? random_string(16) : id)
{
}

stun_message::stun_message(const str& bytes) { parse(bytes); }

void stun_message::parse(const str& bytes)
{
    encoded = bytes;
    int n = bytes.length();
    type = read_u16(bytes, 0);
    // The header is the first 4 bytes, or all of the data when fewer arrive. The length field is
    // then cut to what follows the header.
    int header = n < 4 ? n : 4;
    int length = read_u16(bytes, 2);
    if (length > n - header) length = n - header;
    // The attributes are taken from the end. With 28 bytes and a length field of 8, they span
    // bytes 20 to 27 and the transaction id is bytes 4 to 19. With a length field of 100, the
    // length becomes 24 and the id is empty.
    int attributes_start = n - length;
    transaction_id = bytes.mid(header, attributes_start - header);

    int pos = attributes_start;
    // Each pass moves pos forward by at least 4 bytes or straight to n, so the loop ends on any
    // input.
    while (pos < n) {
        int attribute_type = read_u16(bytes, pos);
        int value_length = read_u16(bytes, pos + 2);
        int value_start = pos + 4 < n ? pos + 4 : n;
        if (value_length > n - value_start) value_length = n - value_start;
        str value = bytes.mid(value_start, value_length);
        pos = value_start + value_length;
        if (attribute_type >= 1 && attribute_type <= stun_attribute_max) {
            attribute[attribute_type] = value;
            continue;
        }
        if (log_enabled(1, 8))   // SIP
            log(1, 8, str::format("STUN: Unknown message attribute type %d", attribute_type), str::null);
        // Type 0 also arrives here and is listed, as are types 22 to 0x7FFF. Types from 0x8000
        // upward are only logged.
        if (attribute_type <= 0x7FFF) append_u16(unknown_attributes, attribute_type);
    }
}

str stun_message::encode()
{
    str out;
    append_u16(out, type);
    // Placeholder for the length field; it is patched below once the attributes are written.
    append_u16(out, 0);
    out += transaction_id;
    int total = 0;
    for (int t : encode_order) {
        const str& value = attribute[t];
        if (value.is_empty()) continue;
        int value_length = value.length() < max_field ? value.length() : max_field;
        // Stops at the first attribute that does not fit, even when a later, smaller one would.
        if (total + 4 + value_length > max_field) break;
        append_u16(out, t);
        append_u16(out, value_length);
        out.append(value.bytes(), value_length);
        total += 4 + value_length;
    }
    // The length field counts everything after the transaction id.
    char* p = out.writable_data();
    // Example: a single type-1 attribute with an 8-byte value gives a total of 12, written as the
    // bytes 0x00 0x0C.
    p[2] = static_cast<char>(total >> 8 & 0xFF);
    p[3] = static_cast<char>(total & 0xFF);
    encoded = out;
    return out;
}

// For family 1, port 5060 and 4 address bytes, the value is 00 01 13 C4 followed by the address:
// the 8 bytes that stun_extract_address expects.
str stun_address_value(int family, const str& address, int port)
{
    str out;
    out += '\0';
    out += static_cast<char>(family);
    append_u16(out, port & 0xFFFF);
    out += address;
    return out;
}

bool stun_extract_address(const str& value, str& address, int& port)
{
    if (value.length() != 8) {
        if (log_enabled(1, 2))   // SIP
            log(1, 2, str::format("Cannot extract address (wrong size %d)", value.length()), str::null);
        return false;
    }
    // Byte 1 is the family; byte 0 is not checked.
    if (value.at(1) != 1) {
        if (log_enabled(1, 2))   // SIP
            log(1, 2, str("Cannot extract address (No IPv4 address)"), str::null);
        return false;
    }
    port = read_u16(value, 2);
    address = value.mid(4, 4);
    return true;
}

}  // namespace kovo
