// quoting.h: the shared grammar of SIP, HTTP and SMTP header values: the
// token test, the quote state machine, quoted fields of a list, quoting and
// unquoting, the value of one 'name=value' parameter of a list, the 256-bit
// character sets and percent-encoding and -decoding of URI parts. Called by
// url.cpp and by the SIP, HTTP and mail parsers and writers on any thread;
// no shared state and no lock (the sets are constants).
#pragma once

#include <cstdint>

#include "str.h"

namespace kovo {

// A set of byte values: byte b is a member when bit (31 - b % 32) of word
// b / 32 is set, so bit 31 of words[0] stands for byte 0.
struct charset {
    uint32_t words[8];
};

// Adds every byte of the NUL-terminated member list to the set.
constexpr void charset_add(charset& set, const char* members)
{
    for (; *members; members++) {
        auto b = static_cast<unsigned char>(*members);
        set.words[b / 32] |= 0x80000000u >> (b % 32);
    }
}

// Clears the set, then adds every byte of the member list.
constexpr void charset_init(charset& set, const char* members)
{
    for (auto& w : set.words) w = 0;
    charset_add(set, members);
}

constexpr bool charset_contains(const charset& set, unsigned char b)
{
    return (set.words[b / 32] & (0x80000000u >> (b % 32))) != 0;
}

// A set built from up to three member lists, for the constants below.
constexpr charset make_charset(const char* a, const char* b = "", const char* c = "")
{
    charset set{};
    charset_init(set, a);
    charset_add(set, b);
    charset_add(set, c);
    return set;
}

// The character sets. Members are ASCII; '%' belongs to none of the URI
// sets, so percent_encode always escapes it. Constant-initialised, so they
// can be used before main.
#define PBX_ALPHANUM "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
#define PBX_UNRESERVED PBX_ALPHANUM "-_.!~*'()"
inline constexpr charset alphanum_chars = make_charset(PBX_ALPHANUM);
inline constexpr charset unreserved_chars = make_charset(PBX_UNRESERVED);
// The user and password of a URI.
inline constexpr charset user_chars = make_charset(PBX_UNRESERVED, "&=+$,;?/");
// URI parameter names and values.
inline constexpr charset param_chars = make_charset(PBX_UNRESERVED, "[]/:&+$");
// URI header names and values.
inline constexpr charset header_chars = make_charset(PBX_UNRESERVED, "[]/?:+$");
// Bytes that may stand unquoted in a display name or parameter value.
inline constexpr charset token_chars = make_charset(PBX_ALPHANUM, "-.!%*_+'~`");
#undef PBX_UNRESERVED
#undef PBX_ALPHANUM

// "{x-pre-": the start of an address placeholder such as "{x-pre-adr}",
// which the SIP transport fills in when it sends; percent_encode passes
// placeholders through unescaped.
extern const str placeholder_prefix;

// Quote states of next_quote_state.
constexpr int quote_outside = 0;            // outside double quotes
constexpr int quote_inside = 1;             // inside a quoted section
constexpr int quote_escape_outside = 2;     // just after a backslash outside quotes
constexpr int quote_escape_inside = 3;      // just after a backslash inside quotes

// True when every byte is in token_chars (also for the empty text).
bool is_token(const str& text);

// Advances a scan's quote state by one byte. A byte is significant (can be
// a separator or an equals sign) only when the state is quote_outside after
// it. A backslash outside quotes protects nothing: the byte after it is
// fed in quote_escape_outside and counts.
void next_quote_state(int& state, unsigned char byte);

// Field n (from 0) of a list separated by sep, separators inside double
// quotes ignored, trimmed of str::lws; quotes are kept. Empty when the list
// has fewer fields or the wanted one never ends (an open quote).
str get_quoted_field(const str& text, int n, char sep);

// The text in double quotes, with a backslash before every byte 0x00-0x1F,
// '"', '\' and 0x7F; bytes of 0x80 and above (UTF-8) pass unchanged.
// A backslash does not make a CR or LF harmless inside a header line, so
// callers that place outside text in a header must refuse those bytes.
str quote_string(const str& text);
// The text in double quotes with a backslash before each '"' and '\' only.
str quote_string_minimal(const str& text);
// The inside of a quoted string: the first byte (the opening quote) is
// dropped, '\"' becomes '"', any other backslash pair is kept as it is, and
// the first unescaped '"' ends the result; without one the rest is taken.
str unquote_string(const str& text);

// The value of parameter name (case ignored) in a list of 'name=value'
// items separated by sep, trimmed and unquoted when it is a quoted string.
// Empty when absent, when the item has no '=', or when an unquoted value
// holds '=' (the name is then read up to the last '=').
str get_param_value(const str& text, const str& name, char sep);

// 16 * value(high) + value(low) for hexadecimal digits of either case; any
// other byte counts as 0.
unsigned char hex_pair_value(char high, char low);

// The text with every byte outside the set written as '%' and two
// upper-case hexadecimal digits. A placeholder "{x-pre-" name "}" whose
// name is one or more letters or digits is copied whole; after any other
// "{x-pre-" only the '{' is copied and the scan goes on with the next byte.
str percent_encode(const str& text, const charset& set);
// Appends percent_encode(text, set) to out; the URI printer's form.
void append_percent_encoded(str& out, const str& text, const charset& set);
// Replaces every '%' followed by at least two bytes with the byte
// hex_pair_value of those two ('%zz' gives byte 0); a '%' in one of the
// last two positions stays. Text without '%' is left as it is.
void percent_decode(str& text);

}  // namespace kovo
