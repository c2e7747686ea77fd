// url.h: the value type of every URI in the system (SIP and SIPS request
// URIs, the addresses inside From, To, Contact and Route values, registrar,
// proxy and trunk addresses, HTTP client targets). A url keeps its text
// and its parts and converts lazily: the text is split only when a part is
// first read, and rebuilt only when asked for after a part changed, so a
// URI passed along unread costs no parsing and one read but not changed
// prints exactly as received (less surrounding white space).
//
// Threads: not safe for concurrent use, not even for reading, since every
// read may parse and every to_text may rebuild. A url belongs to one thread
// at a time, in practice the holder of its half's big lock.
#pragma once

#include <vector>

#include "str.h"

namespace kovo {

// One URI parameter or header, percent-decoded; value empty for ';lr'.
struct url_pair {
    str name;
    str value;
};

class url {
public:
    // Empty parts, prints as the empty text until parts are set.
    url();
    // Stores the text; parsed when a part is first read.
    explicit url(const str& text);
    // An url built from parts (user decoded, port as text).
    url(const str& scheme, const str& user, const str& host, const str& port);

    void set_text(const str& text);
    // The text, rebuilt from the parts first when one of them changed.
    str to_text() const;
    // True when to_text is empty (may rebuild the text).
    bool is_empty() const;
    // Empties the text and the parts; the url prints as the empty text.
    void clear();
    void parse_if_needed() const;
    // Splits the text into parts. Never fails: any text gives some parts.
    void parse() const;

    // Getters parse when needed.
    str get_scheme() const;      // as written, case kept
    str get_user() const;        // decoded
    str get_password() const;    // decoded; empty when absent
    str get_host() const;        // ASCII lower case, IPv6 brackets kept
    str get_port() const;        // the digits; empty when absent

    // Setters parse when needed, replace the part and mark the text for
    // rebuilding. The host and port are printed as given (a port may be a
    // placeholder such as "{x-pre-port}").
    url& set_scheme(const str& scheme);
    url& set_user(const str& user);
    url& set_host(const str& host);
    url& set_port(const str& port);

    // Parameters and headers: names compared ignoring ASCII case, only the
    // first of a name counts; get_ gives empty when absent or valueless.
    bool has_param(const str& name) const;
    str get_param(const str& name) const;
    // Replaces the value of the first parameter of that name (its name kept
    // as stored), else appends the pair.
    void set_param(const str& name, const str& value);
    int param_count() const;
    str get_header(const str& name) const;
    void set_header(const str& name, const str& value);
    void clear_headers();

    // URI equality: scheme, user and password byte for byte, host ignoring
    // case, port as text, parameters present on both sides equal byte for
    // byte, "user", "ttl", "method" and "maddr" never on one side only, the
    // same headers on both sides.
    bool equals(const url& other) const;

    // Whether the text still awaits parsing, or the parts printing; for
    // tests of the lazy conversion.
    bool is_parse_pending() const { return needs_parse; }
    bool is_print_pending() const { return needs_print; }

private:
    void reset() const;      // empties the text and the parts, clears both flags

    // Reading is logically constant but parses or rebuilds on demand.
    mutable str text;            // as last set or rebuilt; trimmed once parsed
    mutable bool needs_parse;    // the parts do not yet reflect the text
    mutable bool needs_print;    // a part changed; to_text rebuilds the text
    mutable str scheme;          // without ':', case as written
    mutable str user;            // decoded
    mutable str password;        // decoded
    mutable str host;            // as written
    mutable str port;            // decimal digits, or text set by set_port
    mutable std::vector<url_pair> params;    // in text order
    mutable std::vector<url_pair> headers;   // in text order
};

}  // namespace kovo
