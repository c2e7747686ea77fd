// STUN messages: the exact bytes of a Binding Request and Response, the
// attribute order of the encoder, parsing (unknown attributes, repeated
// ones, truncated data and length fields beyond the data), address values
// and MAPPED-ADDRESS extraction.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "ip_address.h"
#include "log.h"
#include "stun_message.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

// Turns each int into one byte of a str, so a test can write raw wire bytes, including 0x00 and
// values above 0x7F, as a list.
str bytes_of(const std::vector<int>& list)
{
    str out;
    for (int b : list) out += static_cast<char>(b);
    return out;
}

// Reverse of bytes_of: one int per byte of s, so whole encodings compare with EXPECT_EQ and print
// readably on failure.
std::vector<int> list_of(const str& s)
{
    std::vector<int> out;
    for (int i = 0; i < s.length(); i++) out.push_back(s.at(i));
    return out;
}

// A 16-byte transaction id that fills exactly the id field after the 4-byte type and length
// header.
const char* transaction = "ABCDEFGHIJKLMNOP";

}  // namespace

TEST(stun_message, binding_request_and_response)
{
    // An empty transaction id makes encode generate one; the loop below checks that all 16
    // generated bytes are digits or lowercase letters.
    stun_message request(stun_binding_request, str());
    str wire = request.encode();
    ASSERT_EQ(wire.length(), 20);
    EXPECT_EQ(list_of(wire.left(4)), (std::vector<int>{0x00, 0x01, 0x00, 0x00}));
    for (int i = 4; i < 20; i++) {
        char c = static_cast<char>(wire.at(i));
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << i;
    }
    // encode also keeps its result in encoded, which must match the returned bytes.
    EXPECT_TRUE(request.encoded.equals(wire));

    // The answer to 192.0.2.7 port 5060, transaction id echoed.
    stun_message response(stun_binding_response, str(transaction));
    response.attribute[stun_mapped_address] = stun_address_value(1, parse_ip_address(str("192.0.2.7")), 5060);
    // Type 0x0101, then length 0x000C = 12: one attribute with a 4-byte header and an 8-byte
    // value.
    std::vector<int> expected = {0x01, 0x01, 0x00, 0x0C};
    for (const char* p = transaction; *p; p++) expected.push_back(*p);
    // Attribute 0x0001 with length 8; value 0x00 pad, family 0x01, port 0x13C4 = 5060, then C0 00
    // 02 07 = 192.0.2.7.
    for (int b : {0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x13, 0xC4, 0xC0, 0x00, 0x02, 0x07}) expected.push_back(b);
    EXPECT_EQ(list_of(response.encode()), expected);
}

TEST(stun_message, encode_order)
{
    stun_message msg(stun_binding_request, str(transaction));
    // One 1-byte value for each attribute type, so the walk below sees every type that encode
    // emits.
    for (int t = 1; t <= stun_attribute_max; t++) msg.attribute[t] = str(static_cast<char>(t), 1);
    str wire = msg.encode();
    std::vector<int> types;
    // Each step skips a 4-byte header plus the big-endian length in its bytes 2 and 3.
    for (int pos = 20; pos + 4 <= wire.length(); pos += 4 + (wire.at(pos + 2) << 8 | wire.at(pos + 3)))
        types.push_back(wire.at(pos) << 8 | wire.at(pos + 1));
    // Type 15 comes first and type 8 is never emitted, even though it was set.
    EXPECT_EQ(types, (std::vector<int>{15, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21}));
    // The header's length counts every byte after the 20-byte header.
    EXPECT_EQ(wire.at(2) << 8 | wire.at(3), wire.length() - 20);

    // A value longer than a length field can say is cut, and the length
    // field never wraps.
    stun_message big(stun_binding_response, str(transaction));
    // 70000 bytes cannot fit a 16-bit length, so the encoder must cut the value rather than let
    // the length wrap.
    big.attribute[6] = str('u', 70000);
    big.attribute[7] = str('p', 10);
    str big_wire = big.encode();
    EXPECT_EQ(big_wire.at(2) << 8 | big_wire.at(3), big_wire.length() - 20);
    EXPECT_LE(big_wire.length() - 20, 65535);
}

TEST(stun_message, parse)
{
    struct {
        const char* name;
        std::vector<int> bytes;
        int type;
        std::string id;
        // An empty value reads as absent, so a zero-length MAPPED-ADDRESS also gives -1.
        int mapped_length;           // length of attribute 1; -1 = absent (empty)
        std::vector<int> unknown;    // unknown_attributes bytes
    } cases[] = {
        {"two mapped addresses: the second counts",
         {0x01, 0x01, 0x00, 0x18, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
          0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x01,
          0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x02, 0x0A, 0x00, 0x00, 0x02},
         0x0101, "ABCDEFGHIJKLMNOP", 8, {}},
        {"optional unknown attribute: logged only; required one: listed",
         {0x00, 0x01, 0x00, 0x0C, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
          0x80, 0x22, 0x00, 0x00, 0x00, 0x20, 0x00, 0x04, 1, 2, 3, 4},
         1, "ABCDEFGHIJKLMNOP", -1, {0x00, 0x20}},
        {"length field beyond the data: cut to the data after byte 4",
         {0x00, 0x01, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01},
         1, "", 2, {}},
        {"value cut short by the end of the data",
         {0x00, 0x01, 0x00, 0x08, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
          0x00, 0x01, 0x00, 0x40, 0x00, 0x01, 0x13, 0xC4},
         1, "ABCDEFGHIJKLMNOP", 4, {}},
        {"attribute header cut short",
         {0x00, 0x01, 0x00, 0x02, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
          0x00, 0x01},
         1, "ABCDEFGHIJKLMNOP", -1, {}},
        {"shorter than a header", {0x01}, 0x0100, "", -1, {}},
        {"empty", {}, 0, "", -1, {}},
    };
    // Every case, including the empty and truncated ones, must parse without failing and keep the
    // input bytes unchanged in encoded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Data shorter than 20 bytes leaves the id empty. In the 10-byte case, attributes are
        // still read from byte 4, which gives a 2-byte MAPPED-ADDRESS. The single byte 0x01
        // becomes the high byte of the type, 0x0100.
        stun_message msg{bytes_of(c.bytes)};
        EXPECT_EQ(msg.type, c.type);
        EXPECT_EQ(to_std(msg.transaction_id), c.id);
        int mapped_length = msg.attribute[stun_mapped_address].is_empty() ? -1 : msg.attribute[stun_mapped_address].length();
        EXPECT_EQ(mapped_length, c.mapped_length);
        EXPECT_EQ(list_of(msg.unknown_attributes), c.unknown);
        EXPECT_TRUE(msg.encoded.equals(bytes_of(c.bytes)));
    }
    // The second value ends in 0x02 and the first in 0x01, so byte 7 shows the later attribute
    // replaced the earlier one.
    stun_message twice{bytes_of(cases[0].bytes)};
    EXPECT_EQ(twice.attribute[stun_mapped_address].at(7), 2);
}

TEST(stun_message, extract_address)
{
    struct {
        const char* name;
        str value;
        bool ok;
        const char* address;
        int port;
        const char* logged;
    } cases[] = {
        {"IPv4", stun_address_value(1, parse_ip_address(str("192.0.2.7")), 5060), true, "192.0.2.7", 5060, ""},
        {"IPv6: 20 bytes", stun_address_value(2, parse_ip_address(str("2001:db8::7")), 5060), false, "0.0.0.0", -1,
         "Cannot extract address (wrong size 20)"},
        {"8 bytes of family 2", bytes_of({0, 2, 0x13, 0xC4, 1, 2, 3, 4}), false, "0.0.0.0", -1,
         "Cannot extract address (No IPv4 address)"},
        {"empty", str(), false, "0.0.0.0", -1, "Cannot extract address (wrong size 0)"},
    };
    // Log up, SIP category on and level 9, so every extraction message is queued and can be
    // checked.
    set_log_up(true);
    set_log_category(1, true);   // SIP
    set_log_level(9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries left by earlier cases are drained first, so only this call's output is compared.
        std::list<log_entry> discarded;
        take_log_pending(discarded);
        str address;
        // After a failure the port must still read -1 and the address must format as 0.0.0.0.
        int port = -1;
        EXPECT_EQ(stun_extract_address(c.value, address, port), c.ok);
        EXPECT_EQ(to_std(format_ip_address(address, false)), c.address);
        EXPECT_EQ(port, c.port);
        std::list<log_entry> logged;
        take_log_pending(logged);
        // Only the last entry counts; an empty expectation means nothing was queued.
        EXPECT_EQ(logged.empty() ? std::string() : to_std(logged.back().text), c.logged);
    }
}
