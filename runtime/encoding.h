// encoding.h: byte encodings shared by every subsystem: base64 (e-mail
// attachments, HTTP authentication, certificates), hexadecimal text (digest
// hashes, MAC addresses, HTTP chunk sizes), unsigned integers to and from
// big-endian bytes, and the UTF-8 helpers for e-mail bodies and UCS-2 or
// UTF-16 peers. Pure functions of their arguments: any thread, no lock.
//
// Malformed input never fails loudly: each function documents the fallback
// it gives instead (str::null, 0, skipped bytes), and no function reads past
// the end of its argument.
#pragma once

#include <cstdint>

#include "str.h"

namespace kovo {

// '0' to '9' give 0 to 9, 'a' to 'f' and 'A' to 'F' give 10 to 15, any other
// byte gives 0.
int hex_digit_value(char c);
bool is_hex_digit(char c);

// ---- base64 (the standard alphabet, '=' padding) ----

// Four characters per three input bytes; a last group of one byte ends in
// "==", of two bytes in "=". After every groups_per_line groups (at least 1)
// CR LF starts a new line; there is none at the start or the end. Pass 18
// for 72-character lines, 2147483647 for one line. The empty input, or one
// whose encoding would not fit a str, gives str::null.
str base64_encode(const str& bytes, int groups_per_line);

// Decodes the alphabet's characters, skipping every other byte (line breaks,
// blanks), up to the first '='. Bits of an incomplete last group that do not
// fill a byte are dropped.
str base64_decode(const str& text);

// ---- hexadecimal ----

// Two digits per byte, high nibble first; str::null for the empty input.
str to_hex(const str& bytes, bool upper);

// Pairs of hex digits (either case) become bytes; the scan stops at the end
// or at a zero byte, and a last unpaired digit is dropped. Any other byte
// makes the whole result str::null.
str hex_to_bytes(const str& text);

// The value of a text of hex digits (either case), with at most 8 digits
// after the leading zeros. False, with value 0, for the empty text, any
// other byte, or a value that does not fit 32 bits.
bool parse_hex_uint(const str& text, unsigned& value);

// parse_hex_uint's value, or 0 when it fails. Readers of HTTP chunk sizes
// use parse_hex_uint instead, so that a bad or oversized size is an error
// rather than a wrapped value or a final chunk of size 0.
unsigned hex_to_uint(const str& text);

// The upper-case hex digits of value without leading zeros ("0" for zero).
// With width > 0: the last width characters of sixteen '0' followed by those
// digits (so the value is cut to its low digits when width is smaller).
str to_hex_number(uint64_t value, int width);

// The current time in seconds as four big-endian bytes, in lower-case hex
// (eight digits).
str time_hex();

// ---- unsigned integers and big-endian bytes ----

// The low n bytes of value, most significant first; n is clamped to 0..4.
str uint_to_bytes(unsigned value, int n);

// The low digits/2 bytes of value (digits counts hex digits), most
// significant first; at most 8 bytes, none for digits below 2.
str uint64_to_bytes(uint64_t value, int digits);

// Big-endian value of the bytes; only the last four survive in a longer
// input; 0 for the empty input.
unsigned bytes_to_uint(const str& bytes);

// ---- character encodings ----

// UTF-8 to ASCII with numeric character references for HTML e-mail: a
// two-byte sequence with a valid second byte becomes "&#N;" (an invalid
// second byte drops both bytes); sequences of three to six bytes become
// "&#N;" from the lead byte and six bits of each following byte, which are
// not checked; every other byte is copied. A sequence cut off by the end of
// the text gives nothing.
str utf8_to_char_refs(const str& text);

// Big-endian two-byte units to UTF-8 (one, two or three bytes each); an odd
// last byte is ignored.
str ucs2_to_utf8(const str& bytes);

// UTF-8 to UTF-16 little-endian units: two- and three-byte sequences give
// their value (nothing when a following byte is not 10xxxxxx), sequences of
// four to six bytes are skipped whole, every other byte gives its own value.
// A sequence cut off by the end of the text gives nothing.
str utf8_to_utf16le(const str& text);

}  // namespace kovo
