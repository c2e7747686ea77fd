// Character sets, the token test, the quote state machine, quoted fields,
// quoting and unquoting, parameter values, and percent-encoding and
// -decoding with address placeholders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quoting.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::from_std;
using kovo_test::to_std;

namespace {

// A str holding exactly these bytes (zero bytes included).
// The text as a slice that does not begin at offset 0 of its block.
str offset_slice(const std::string& t) { return (str("##") + from_std(t)).mid(2); }

}  // namespace

// Every byte value against the member list each set is defined by, so a
// wrong bit position, a missing member or a stray high byte shows.
TEST(charset, sets_hold_exactly_their_members)
{
    const std::string alnum = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string unreserved = alnum + "-_.!~*'()";
    struct {
        const char* name;
        const charset& set;
        std::string members;
    } cases[] = {
        {"alphanum", alphanum_chars, alnum},
        {"unreserved", unreserved_chars, unreserved},
        {"user", user_chars, unreserved + "&=+$,;?/"},
        {"param", param_chars, unreserved + "[]/:&+$"},
        {"header", header_chars, unreserved + "[]/?:+$"},
        {"token", token_chars, alnum + "-.!%*_+'~`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int b = 0; b < 256; b++) {
            bool expected = b != 0 && c.members.find(static_cast<char>(b)) != std::string::npos;
            EXPECT_EQ(charset_contains(c.set, static_cast<unsigned char>(b)), expected) << "byte " << b;
        }
    }
}

TEST(charset, init_layout_and_reset)
{
    charset set;
    charset_init(set, "\x01 A");
    // Byte 1 is bit 30 of word 0, blank (32) bit 31 of word 1, 'A' (65) bit 30 of word 2.
    EXPECT_EQ(set.words[0], 0x40000000u);
    EXPECT_EQ(set.words[1], 0x80000000u);
    EXPECT_EQ(set.words[2], 0x40000000u);
    charset_init(set, "\xff");
    for (int w = 0; w < 7; w++) EXPECT_EQ(set.words[w], 0u) << "word " << w;
    EXPECT_EQ(set.words[7], 1u);
    EXPECT_TRUE(charset_contains(set, 0xFF));
    EXPECT_FALSE(charset_contains(set, 'A'));
}

TEST(is_token, values)
{
    struct { const char* text; bool token; } cases[] = {
        {"abc-1.x", true}, {"", true}, {"!%*_+'~`", true}, {"John Smith", false},
        {"a\"b", false}, {"a;b", false}, {"a=b", false}, {"a,b", false}, {"\xc3\xa4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_token(str(c.text)), c.token);
    }
}

TEST(next_quote_state, transitions)
{
    struct { int state; char byte; int next; } cases[] = {
        {quote_outside, 'a', quote_outside},
        {quote_outside, '"', quote_inside},
        {quote_outside, '\\', quote_escape_outside},
        {quote_escape_outside, '"', quote_outside},   // an escape outside quotes protects nothing
        {quote_escape_outside, '\\', quote_outside},
        {quote_escape_outside, ',', quote_outside},
        {quote_inside, 'a', quote_inside},
        {quote_inside, ',', quote_inside},
        {quote_inside, '\\', quote_escape_inside},
        {quote_inside, '"', quote_outside},
        {quote_escape_inside, '"', quote_inside},     // an escaped quote does not close
        {quote_escape_inside, '\\', quote_inside},
        {quote_escape_inside, 'a', quote_inside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + c.byte);
        int state = c.state;
        next_quote_state(state, static_cast<unsigned char>(c.byte));
        EXPECT_EQ(state, c.next);
    }
}

TEST(get_quoted_field, fields)
{
    struct { const char* text; int n; char sep; const char* field; } cases[] = {
        {"a, b ,c", 0, ',', "a"},
        {"a, b ,c", 1, ',', "b"},
        {"a, b ,c", 2, ',', "c"},
        {"a, b ,c", 3, ',', ""},                               // past the last field
        {"\"x,y\", z", 0, ',', "\"x,y\""},                      // quotes kept, inner ',' ignored
        {"\"x,y\", z", 1, ',', "z"},
        {"\"a\\\",b\",c", 0, ',', "\"a\\\",b\""},               // escaped quote keeps the section open
        {"\"a\\\",b\",c", 1, ',', "c"},
        {"a\\,b", 0, ',', "a\\"},                              // backslash outside quotes protects nothing
        {"a\\,b", 1, ',', "b"},
        {"a,\"open", 0, ',', "a"},
        {"a,\"open", 1, ',', ""},                              // never closed: the field never ends
        {"a\\", 0, ',', "a\\"},                                // trailing backslash: the end still counts
        {"", 0, ',', ""},
        {",,x", 2, ',', "x"},
        {"SIP/2.0/UDP a;branch=1 ; rport", 1, ';', "branch=1"},
        {"\t a \r\n", 0, ';', "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
        EXPECT_EQ(to_std(get_quoted_field(offset_slice(c.text), c.n, c.sep)), c.field);
    }
}

TEST(quote_string, escapes)
{
    struct { std::string in, full, minimal; } cases[] = {
        {"", "\"\"", "\"\""},
        {"John Smith", "\"John Smith\"", "\"John Smith\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
        {"t\tc\rl\n", "\"t\\\tc\\\rl\\\n\"", "\"t\tc\rl\n\""},
        {std::string("z\0\x1f\x7f", 4), std::string("\"z\\\0\\\x1f\\\x7f\"", 9), std::string("\"z\0\x1f\x7f\"", 6)},
        {"J\xc3\xbcrgen \xe2\x82\xac", "\"J\xc3\xbcrgen \xe2\x82\xac\"", "\"J\xc3\xbcrgen \xe2\x82\xac\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(to_std(quote_string(offset_slice(c.in))), c.full);
        EXPECT_EQ(to_std(quote_string_minimal(offset_slice(c.in))), c.minimal);
    }
}

TEST(unquote_string, contents)
{
    struct { const char* in; const char* out; } cases[] = {
        {"\"abc\"", "abc"},
        {"\"say \\\"hi\\\"\" and more", "say \"hi\""},     // escaped quotes kept as text, rest dropped
        {"\"a\\\\\"tail", "a\\\\"},                         // two backslashes stay two, then the quote closes
        {"\"a\\tb\"", "a\\tb"},                             // other escapes unchanged
        {"\"open", "open"},                                 // no closing quote: the rest
        {"\"ends\\", "ends\\"},
        {"\"\"", ""},
        {"\"", ""},
        {"", ""},
        {"xabc", "abc"},                                    // the first byte is dropped unseen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(to_std(unquote_string(offset_slice(c.in))), c.out);
    }
}

TEST(get_param_value, lists)
{
    // The parameters of a digest challenge, after the word "Digest".
    const char* digest =
        "realm=\"pbx, main\", nonce=\"4f2a=\\\"b\" , algorithm=MD5,uri=\"sip:a@b;x=1\"";
    struct { const char* text; const char* name; char sep; const char* value; } cases[] = {
        {digest, "NONCE", ',', "4f2a=\"b"},            // ',' and '=' inside the quoted realm and nonce
        {digest, "realm", ',', "pbx, main"},
        {digest, "algorithm", ',', "MD5"},
        {digest, "uri", ',', "sip:a@b;x=1"},
        {digest, "opaque", ',', ""},
        {"a=1;b;c=3", "b", ';', ""},                    // no '=': never found
        {"a=1;b;c=3", "a", ';', "1"},
        {"a=1;b;c=3", "c", ';', "3"},
        {"n=abc==", "n", ';', ""},                      // the name reads up to the last '='
        {"n=abc==", "n=abc=", ';', ""},
        {" tag = x1 ; lr", "TAG", ';', "x1"},
        {"q=\"\";x=2", "q", ';', ""},
        {"a=1;a=2", "a", ';', "1"},                     // first match counts
        {"a=\"unterminated;b=2", "b", ';', ""},         // the open quote swallows the rest
        {"x=1", "", ';', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.name);
        EXPECT_EQ(to_std(get_param_value(offset_slice(c.text), str(c.name), c.sep)), c.value);
    }
}

TEST(hex_pair_value, digits)
{
    struct { char high, low; int value; } cases[] = {
        {'0', '0', 0}, {'4', '1', 0x41}, {'e', '4', 0xE4}, {'F', 'f', 0xFF}, {'z', 'z', 0}, {'g', '1', 1}, {'1', ':', 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.high) + c.low);
        EXPECT_EQ(hex_pair_value(c.high, c.low), c.value);
    }
}

TEST(percent_encode, sets_and_placeholders)
{
    struct { const char* in; const charset& set; const char* out; } cases[] = {
        {"a b:c", user_chars, "a%20b%3Ac"},
        {"alice;x=1?y/z", user_chars, "alice;x=1?y/z"},
        {"a@b%c", user_chars, "a%40b%25c"},                    // '%' is always escaped
        {"[::1]:5/x&+$", param_chars, "[::1]:5/x&+$"},
        {"a;b=c?d,e", param_chars, "a%3Bb%3Dc%3Fd%2Ce"},
        {"<sip:a?b>", header_chars, "%3Csip:a?b%3E"},
        {"a&b=c", header_chars, "a%26b%3Dc"},
        {"\xe4\x7f\x0d\x0a", user_chars, "%E4%7F%0D%0A"},
        {"x{x-pre-adr}y", user_chars, "x{x-pre-adr}y"},         // placeholders pass whole
        {"{x-pre-adr}:{x-pre-port}", param_chars, "{x-pre-adr}:{x-pre-port}"},
        {"a{b", user_chars, "a%7Bb"},
        {"{x-pre-adr", user_chars, "{x-pre-adr"},              // no '}': only the '{' is copied
        {"{x-pre-a b}", user_chars, "{x-pre-a%20b%7D"},        // not a placeholder name
        {"{x-pre-\r\nVia: x}", header_chars, "{x-pre-%0D%0AVia:%20x%7D"},
        {"{x-pre-}", user_chars, "{x-pre-%7D"},
        {"{x-pr", user_chars, "%7Bx-pr"},
        {"", user_chars, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(to_std(percent_encode(offset_slice(c.in), c.set)), c.out);
    }
}

TEST(percent_encode, appends_to_own_slice)
{
    str out("ab c");
    str part = out.mid(1);   // shares out's block
    append_percent_encoded(out, part, user_chars);
    EXPECT_EQ(to_std(out), "ab cb%20c");
    EXPECT_EQ(to_std(part), "b c");
}

TEST(percent_decode, escapes)
{
    struct { std::string in; std::string out; } cases[] = {
        {"a%41%4", "aA%4"},
        {"%zz", std::string(1, '\0')},
        {"%e4", "\xe4"},
        {"%", "%"},
        {"%4", "%4"},
        {"ab%", "ab%"},
        {"%2541", "%41"},                 // one pass only
        {"%%41", std::string(1, '\x04') + "1"},  // '%' counts 0, '4' 4; then "1"
        {"no escapes", "no escapes"},
        {"%00%00", std::string(2, '\0')},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        str s = offset_slice(c.in);
        percent_decode(s);
        EXPECT_EQ(to_std(s), c.out);
    }
}

// Decoding undoes encoding for every byte value with each URI set, and the
// result of encoding holds only members and escapes.
TEST(percent_encode, round_trip_every_byte)
{
    std::string all;
    for (int b = 0; b < 256; b++) all += static_cast<char>(b);
    const charset* sets[] = {&user_chars, &param_chars, &header_chars};
    for (const charset* set : sets) {
        str encoded = percent_encode(from_std(all), *set);
        const char* p = encoded.bytes();
        for (int i = 0; i < encoded.length(); i++) {
            unsigned char b = static_cast<unsigned char>(p[i]);
            ASSERT_TRUE(b == '%' || charset_contains(*set, b)) << "byte " << int(b);
        }
        str decoded = encoded;
        percent_decode(decoded);
        EXPECT_EQ(to_std(decoded), all);
    }
}
