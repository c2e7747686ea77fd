// name_addr.h: the value of every SIP header that carries an address in
// name-addr or addr-spec form (From, To, Contact, Route, Record-Route,
// Path), and of the From and To texts that the two halves pass in control
// messages. It keeps the header text and, parsed on first read, the display
// name, URI, tag and other parameters, and prints itself back on demand;
// both directions are lazy. Used by sip_message and by the call legs, the
// registrar, the trunks and the control half.
//
// Threads: a plain value with no lock and no reference to anything outside
// itself; one thread at a time (every read may parse), in practice the
// holder of its half's big lock.
#pragma once

#include <vector>

#include "str.h"
#include "url.h"

namespace kovo {

// One header parameter other than the tag; value empty when it has none.
struct name_addr_param {
    str name;    // as written
    str value;   // without quotes and escapes

    name_addr_param() = default;
    name_addr_param(const str& param_name, const str& param_value) : name(param_name), value(param_value) {}
    name_addr_param(str&& param_name, str&& param_value)
        : name(static_cast<str&&>(param_name)), value(static_cast<str&&>(param_value))
    {
    }
};

class name_addr {
public:
    // Empty parts; prints as "<>" through print and as "" through to_str.
    name_addr();
    // Stores the text; parsed when a part is first read.
    explicit name_addr(const str& text);
    explicit name_addr(str&& text);
    explicit name_addr(const char* text) : name_addr(str(text)) {}
    // Holds the url; the text is printed from it when asked for.
    explicit name_addr(const url& uri);

    // Stores a new text, parsed on the next read. The display name and URI
    // then come from the new text, and so do the parameters; the tag comes
    // from the new text when it has one and is kept otherwise, so a call
    // leg can put a new identity into its From without losing the dialog's
    // tag.
    name_addr& operator=(const str& text);
    name_addr& operator=(str&& text);
    name_addr& operator=(const char* text) { return *this = str(text); }

    // Empties the text and every part.
    void clear();

    // Readers; each parses first when a text awaits parsing.
    const url& get_uri() const;
    const str& get_tag() const;
    const str& get_display() const;
    bool is_display_quoted() const;
    bool has_angle() const;
    const std::vector<name_addr_param>& get_params() const;
    // True when the URI prints as the empty text.
    bool is_empty() const;
    // The value of the first parameter of that name (case ignored); the tag
    // is not a parameter here. Empty when absent.
    str param(const str& name) const;

    // Setters parse first, change the part and mark the text stale.
    void set_display(const str& display);
    void set_url(const url& uri);
    void set_tag(const str& tag);
    // A name "tag" (any case) sets the tag. Otherwise set_param gives the
    // first parameter of that name (case ignored) the value or appends the
    // pair, and add_param always appends. Neither marks the text stale:
    // callers that change parameters print with print().
    void set_param(const str& name, const str& value);
    void add_param(const str& name, const str& value);

    // The full form, always rebuilt: the display name (quoted when it was
    // quoted or holds a quote or backslash) and a blank, "<" URI ">",
    // ";tag=" and the tag, then ";" name "=" value per parameter (a value
    // that is not all token characters quoted, a parameter without a value
    // written as its name alone).
    str print() const;
    // The cached text: rebuilt when a part changed (the full form when the
    // value had angle brackets, has a display name or a URI with
    // parameters, else the bare URI followed by the tag and parameters),
    // otherwise the text as stored, without parsing.
    str to_str() const;

    // Whether a text awaits parsing or the parts printing; for tests of
    // the lazy conversion.
    bool is_parse_pending() const { return needs_parse; }
    bool is_print_pending() const { return needs_print; }

private:
    void parse_if_needed() const { if (needs_parse) parse(); }
    void parse() const;
    void reset() const;   // empties the text and every part, clears both flags
    void read_params(int from, int to) const;   // the parameter text [from, to) of text
    void store_param(str&& name, str&& value) const;

    // Reading is logically constant but parses on demand.
    mutable str text;                          // as set, or the cached printed form
    mutable str display;                       // without quotes and escapes
    mutable url uri;
    mutable str tag;                           // empty when there is none
    mutable std::vector<name_addr_param> params;   // in text order
    mutable bool angle;                        // written inside "<" and ">"
    mutable bool display_quoted;               // display name written in quotes
    mutable bool needs_parse;                  // text set, parts not parsed yet
    mutable bool needs_print;                  // a part changed, text is stale
};

// The display name as it goes before the address: in double quotes when
// quoted is set or it holds a '"' or '\' (those two then escaped with a
// backslash), else unchanged.
str quote_display_name(const str& display, bool quoted);

// Cuts a name-addr or addr-spec text into its display name (unescaped),
// whether that was quoted, whether the address stands in angle brackets,
// the URI text and the header parameter text. Never fails.
void split_name_addr(const str& text, str& display, bool& quoted, bool& angle, str& uri_text, str& param_text);

}  // namespace kovo
