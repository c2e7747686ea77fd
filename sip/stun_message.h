// stun_message.h: the classic STUN message (RFC 3489) that the server
// answers on its SIP UDP ports and connections and that its trunks send to
// learn their outside address: the parser and encoder, the address
// attribute value and the IPv4 address of a MAPPED-ADDRESS. Wire layout,
// all numbers big-endian: type (2 bytes), length of the attributes (2),
// transaction id (16, echoed as one opaque block), then attributes of type
// (2), length (2) and value, without padding.
//
// Threads: a plain value; the SIP threads use it under srv_run_mutex.
#pragma once

#include "str.h"

namespace kovo {

constexpr int stun_binding_request = 0x0001;
constexpr int stun_binding_response = 0x0101;

// Attribute types that the server reads or writes.
constexpr int stun_mapped_address = 1;
constexpr int stun_change_request = 3;
constexpr int stun_message_integrity = 8;
// Attribute types 1 to this are kept, each in its own slot.
constexpr int stun_attribute_max = 21;

class stun_message {
public:
    str encoded;                 // the message as received or as last encoded
    int type = 0;                // stun_binding_request, stun_binding_response, ...
    str transaction_id;          // normally 16 bytes
    str attribute[stun_attribute_max + 1];   // value per type 1..21; empty = absent; [0] unused
    // The 2-byte types of the comprehension-required attributes (0x7FFF or
    // less) that were not recognised, in the order met.
    str unknown_attributes;

    stun_message() = default;
    // A message to send; an empty transaction id becomes 16 random
    // characters of [0-9a-z].
    stun_message(int message_type, const str& id);
    // Parses received bytes (parse).
    explicit stun_message(const str& bytes);

    // Reads bytes into the fields. Never fails: the attributes are the last
    // length bytes, at most what follows the first 4 bytes (a length field
    // beyond the data is cut to it), the transaction id what lies between;
    // a value the data ends inside is shorter. An attribute of a type
    // beyond 21 is logged (SIP, level 8) and, when comprehension-required,
    // listed in unknown_attributes. A later attribute of a type replaces an
    // earlier one.
    void parse(const str& bytes);

    // The wire form, also stored in encoded: header, then the attributes
    // present in the order 15, 1 to 7, 9 to 14, 16 to 21 (MESSAGE-INTEGRITY
    // is never written). A value is written with at most 65535 bytes, and
    // attributes stop before the total would pass 65535 bytes.
    str encode();
};

// An address attribute value: 0x00, the family (1 IPv4, 2 IPv6), the port
// (2 bytes) and the raw address bytes.
str stun_address_value(int family, const str& address, int port);

// The IPv4 address (4 raw bytes) and port of a MAPPED-ADDRESS value.
// False, logged (SIP, level 2), with the outputs untouched, for a value
// that is not 8 bytes or not of family 1.
bool stun_extract_address(const str& value, str& address, int& port);

}  // namespace kovo
