// Fuzz target of the STUN codec: parse any bytes, encode the result and
// parse that again, and extract a MAPPED-ADDRESS. Besides not crashing, it
// checks that the encoded form's length field counts its attributes and
// that type, transaction id and every attribute the encoder writes read
// back unchanged.
#include <cstdint>
#include <cstdlib>

#include "stun_message.h"

using namespace kovo;

namespace {

void check(bool condition)
{
    if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    str input(data, static_cast<int>(size));
    stun_message msg(input);
    check(msg.encoded.equals(input));
    check(msg.transaction_id.length() <= static_cast<int>(size));

    str wire = msg.encode();
    check(wire.length() >= 4 + msg.transaction_id.length());
    int length = wire.at(2) << 8 | wire.at(3);
    check(length == wire.length() - 4 - msg.transaction_id.length());

    stun_message back(wire);
    check(back.type == msg.type);
    check(back.transaction_id.equals(msg.transaction_id));
    for (int t = 1; t <= stun_attribute_max; t++) {
        if (t == stun_message_integrity) continue;
        check(back.attribute[t].equals(msg.attribute[t]));
    }

    str address;
    int port = 0;
    if (stun_extract_address(msg.attribute[stun_mapped_address], address, port)) {
        check(address.length() == 4);
        check(port >= 0 && port <= 65535);
    }
    return 0;
}
