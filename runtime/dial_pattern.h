// dial_pattern.h: dialled numbers and the wildcard patterns administrators
// write to select them (permission lists, agent login rights, watch,
// pickup and intercept rights, feature matches): which bytes are dial
// characters, the test for a dial string, and the matcher all those lists
// use. Also the domain-qualified pattern form "t:<pattern>", the version
// suffix and the built-in default logo that the web server serves when the
// configured logo cannot be read.
//
// Pure functions of their arguments, callable from any thread without a
// lock; the logo is built once on first use (thread-safe) and kept until
// the process ends. match_domain_pattern calls the domain lookup that the
// configuration store registers (it reads tables, so its caller holds
// pbx_mutex).
#pragma once

#include "str.h"
#include "url.h"

namespace kovo {

// '0' to '9', '*', '#', '+', '-' and '.'.
bool is_dial_char(char c);
// Not empty, and every byte a dial character.
bool is_dial_string(const str& text);

// Whether subject matches pattern as a whole, byte by byte with case:
//   ?      any one byte
//   $      one of '0'-'9', '#', '*', '+', '-' (not '.')
//   *      any run of bytes, the empty run included
//   %      a run, possibly empty, of the bytes that '$' takes
//   [...]  one byte of the class up to the first ']': single bytes and
//          ranges 'a-b'; an empty or unclosed class matches nothing, and a
//          range whose end is not above its start ends the class's
//          matching there (so '[0-]' matches nothing)
//   \x     the byte x literally; a backslash at the very end matches the
//          end of the subject
//   other  itself
// The empty pattern matches only the empty subject. The work is bounded
// by the product of the two lengths, whatever the number of wildcards.
bool match_dial_pattern(const str& subject, const str& pattern);

// The lookup from a host name to its domain row id (0 for none) that
// match_domain_pattern uses; registered at start-up by the configuration
// store's directory lookups (find_domain). Null: no domain is known.
using domain_lookup = int (*)(const str& host);
void set_domain_lookup(domain_lookup lookup);

// For a pattern "t:<rest>": true when the address's host names the given
// domain (a domain, not 0) and its user matches <rest> by
// match_dial_pattern. Any other pattern gives false.
bool match_domain_pattern(const url& address, const str& pattern, int domain);

// text followed by the version suffix "|<year>-<a>.<b>.<c>.<d>".
str append_version_suffix(const str& text);

// A copy of the built-in logo: a PNG of 800 x 100 pixels, 8-bit RGB, of
// exactly default_logo_size bytes.
str default_logo();
constexpr int default_logo_size = 32785;

}  // namespace kovo
