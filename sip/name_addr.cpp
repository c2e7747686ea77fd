// name_addr.cpp: splitting a name-addr text into display name, URI, tag and
// parameters, and printing it back (see name_addr.h). Parts are slices of
// the text wherever no escape had to be undone. Runs on the thread that
// owns the value; no lock.
#include "name_addr.h"

#include <cstring>

#include "quoting.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(c_tag_param, "tag");

// Index of the first byte c in text at or after from; -1 when none.
int find_byte(const str& text, char c, int from)
{
    int n = text.length();
    if (from >= n) return -1;
    if (from < 0) from = 0;
    const void* hit = memchr(text.bytes() + from, c, static_cast<size_t>(n - from));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - text.bytes()) : -1;
}

bool is_token_byte(char c) { return charset_contains(token_chars, static_cast<unsigned char>(c)); }

bool is_lws_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the parts of a name-addr text lie, as offsets into it.
struct name_addr_bounds {
    int display_from = 0, display_to = 0;
    bool display_escaped = false;   // the display name holds backslash escapes
    bool quoted = false;
    bool angle = false;
    int uri_from = 0, uri_to = 0;
    int param_from = 0, param_to = 0;
};

void trim_bounds(const char* p, int& from, int& to)
{
    while (from < to && is_lws_byte(p[from])) from++;
    while (to > from && is_lws_byte(p[to - 1])) to--;
}

int find_in(const char* p, int from, int to, char c)
{
    while (from < to && p[from] != c) from++;
    return from < to ? from : -1;
}

// The cut of split_name_addr. A quoted display name runs to the next
// unescaped quote; without one it is everything after the quote and the
// whole text is the address. Otherwise the text before a '<' is the display
// name. In angle brackets the parameters follow the '>'; in the bare form
// they follow the first ';' after the first byte.
name_addr_bounds find_name_addr_bounds(const char* p, int n)
{
    name_addr_bounds b;
    int a = 0, e = n;
    trim_bounds(p, a, e);
    int rest_from = a, rest_to = e;
    if (a < e && p[a] == '"') {
        b.quoted = true;
        b.angle = true;
        int close = -1;
        for (int i = a + 1; i < e; i++) {
            if (p[i] == '\\') {
                b.display_escaped = true;
                i++;
            } else if (p[i] == '"') {
                close = i;
                break;
            }
        }
        b.display_from = a + 1;
        if (close < 0) {
            b.display_to = e;
            b.display_escaped = false;
        } else {
            b.display_to = close;
            rest_from = close + 1;
        }
    } else {
        int open = find_in(p, a, e, '<');
        if (open >= 0) {
            b.display_from = a;
            b.display_to = open;
            trim_bounds(p, b.display_from, b.display_to);
            rest_from = open;
            b.angle = true;
        }
    }
    trim_bounds(p, rest_from, rest_to);
    if (rest_from < rest_to && p[rest_from] == '<') {
        int close = find_in(p, rest_from + 1, rest_to, '>');
        b.uri_from = rest_from + 1;
        b.uri_to = close < 0 ? rest_to : close;
        trim_bounds(p, b.uri_from, b.uri_to);
        if (close >= 0) {
            b.param_from = close + 1;
            b.param_to = rest_to;
            trim_bounds(p, b.param_from, b.param_to);
            if (b.param_from < b.param_to && p[b.param_from] == ';') {
                b.param_from++;
                while (b.param_from < b.param_to && p[b.param_from] == ' ') b.param_from++;
            }
        }
        return b;
    }
    int semicolon = rest_from < rest_to ? find_in(p, rest_from + 1, rest_to, ';') : -1;
    b.uri_from = rest_from;
    b.uri_to = semicolon < 0 ? rest_to : semicolon;
    trim_bounds(p, b.uri_from, b.uri_to);
    if (semicolon >= 0) {
        b.param_from = semicolon + 1;
        b.param_to = rest_to;
        trim_bounds(p, b.param_from, b.param_to);
        if (b.param_from < b.param_to && p[b.param_from] == ';') b.param_from++;
    }
    return b;
}

str slice(const str& text, int from, int to) { return str::slice_of(text, text.start + from, text.start + to); }

// The display name of the bounds: unescaped when it holds escapes (a
// backslash stands for the byte after it).
str display_of(const str& text, const name_addr_bounds& b)
{
    if (!b.display_escaped) return slice(text, b.display_from, b.display_to);
    const char* p = text.bytes();
    str out;
    for (int i = b.display_from; i < b.display_to; i++) {
        if (p[i] == '\\') i++;
        out += p[i];
    }
    return out;
}

// Appends ";name", and "=value" when there is a value, the value quoted
// when it is not all token characters.
void append_param(str& out, const str& name, const str& value)
{
    out += ';';
    out += name;
    if (value.is_empty()) return;
    out += '=';
    if (is_token(value)) out += value;
    else out += quote_string(value);
}

}  // namespace

name_addr::name_addr()
    : angle(true), display_quoted(true), needs_parse(false), needs_print(false)
{
}

name_addr::name_addr(const str& value)
    : text(value), angle(false), display_quoted(true), needs_parse(true), needs_print(false)
{
}

name_addr::name_addr(str&& value)
    : text(static_cast<str&&>(value)), angle(false), display_quoted(true), needs_parse(true), needs_print(false)
{
}

name_addr::name_addr(const url& address)
    : uri(address), angle(false), display_quoted(true), needs_parse(false), needs_print(true)
{
}

name_addr& name_addr::operator=(const str& value)
{
    text = value;
    angle = false;
    display_quoted = true;
    needs_parse = true;
    needs_print = false;
    return *this;
}

name_addr& name_addr::operator=(str&& value)
{
    text = static_cast<str&&>(value);
    angle = false;
    display_quoted = true;
    needs_parse = true;
    needs_print = false;
    return *this;
}

void name_addr::clear() { reset(); }

void name_addr::reset() const
{
    text.clear();
    display.clear();
    uri.clear();
    tag.clear();
    params.clear();
    angle = false;
    display_quoted = true;
    needs_parse = false;
    needs_print = false;
}

const url& name_addr::get_uri() const
{
    parse_if_needed();
    return uri;
}

const str& name_addr::get_tag() const
{
    parse_if_needed();
    return tag;
}

const str& name_addr::get_display() const
{
    parse_if_needed();
    return display;
}

bool name_addr::is_display_quoted() const
{
    parse_if_needed();
    return display_quoted;
}

bool name_addr::has_angle() const
{
    parse_if_needed();
    return angle;
}

const std::vector<name_addr_param>& name_addr::get_params() const
{
    parse_if_needed();
    return params;
}

bool name_addr::is_empty() const
{
    parse_if_needed();
    return uri.is_empty();
}

str name_addr::param(const str& name) const
{
    parse_if_needed();
    for (const auto& p : params) {
        if (p.name.equals_nocase(name)) return p.value;
    }
    return str();
}

void name_addr::set_display(const str& value)
{
    parse_if_needed();
    display = value;
    needs_print = true;
}

void name_addr::set_url(const url& address)
{
    parse_if_needed();
    uri = address;
    needs_print = true;
}

void name_addr::set_tag(const str& value)
{
    parse_if_needed();
    tag = value;
    needs_print = true;
}

void name_addr::set_param(const str& name, const str& value)
{
    parse_if_needed();
    if (name.equals_nocase(c_tag_param)) {
        tag = value;
        return;
    }
    for (auto& p : params) {
        if (p.name.equals_nocase(name)) {
            p.value = value;
            return;
        }
    }
    params.push_back(name_addr_param{name, value});
}

void name_addr::add_param(const str& name, const str& value)
{
    parse_if_needed();
    store_param(str(name), str(value));
}

void name_addr::store_param(str&& name, str&& value) const
{
    if (name.equals_nocase(c_tag_param)) tag = static_cast<str&&>(value);
    else params.emplace_back(static_cast<str&&>(name), static_cast<str&&>(value));
}

// A re-parse takes display name, URI and parameters from the new text; the
// tag only when the new text has one. Keeping the parameters of an earlier
// text would duplicate every parameter a repeated assignment carries.
void name_addr::parse() const
{
    needs_parse = false;
    if (text.is_empty()) {
        reset();
        return;
    }
    name_addr_bounds b = find_name_addr_bounds(text.bytes(), text.length());
    display = display_of(text, b);
    display_quoted = b.quoted;
    angle = b.angle;
    uri.set_text(slice(text, b.uri_from, b.uri_to));
    params.clear();
    read_params(b.param_from, b.param_to);
}

// The header parameters, read byte by byte: names are runs of token
// characters, values are tokens or quoted strings with backslash escapes;
// anything unexpected skips to the next ';'.
void name_addr::read_params(int from, int to) const
{
    enum { before_name, in_name, after_name, after_equals, in_token, in_quoted, after_backslash, skip_to_semicolon };
    const char* p = text.bytes();
    int state = before_name;
    int name_from = 0, name_to = 0, value_from = 0;
    str value;   // a quoted value being collected
    auto name = [&] { return slice(text, name_from, name_to); };
    for (int i = from; i < to; i++) {
        char c = p[i];
        switch (state) {
            case before_name:
                if (is_token_byte(c)) {
                    name_from = i;
                    state = in_name;
                }
                break;
            case in_name:
                if (is_token_byte(c)) break;
                name_to = i;
                if (c == '=') {
                    state = after_equals;
                } else if (c == ';') {
                    store_param(name(), str());
                    state = before_name;
                } else {
                    state = after_name;
                }
                break;
            case after_name:
                if (c == '=') {
                    state = after_equals;
                } else if (c == ';') {
                    store_param(name(), str());
                    state = before_name;
                }
                break;
            case after_equals:
                if (is_lws_byte(c)) break;
                value_from = i;
                if (c == '"') {
                    value.clear();
                    state = in_quoted;
                } else {
                    state = in_token;
                }
                break;
            case in_token:
                if (is_token_byte(c)) break;
                store_param(name(), slice(text, value_from, i));
                state = c == ';' ? before_name : skip_to_semicolon;
                break;
            case in_quoted:
                if (c == '"') {
                    store_param(name(), static_cast<str&&>(value));
                    value.clear();
                    state = skip_to_semicolon;
                } else if (c == '\\') {
                    state = after_backslash;
                } else {
                    value += c;
                }
                break;
            case after_backslash:
                value += c;
                state = in_quoted;
                break;
            case skip_to_semicolon:
                if (c == ';') state = before_name;
                break;
        }
    }
    switch (state) {
        case in_name:
            name_to = to;
            store_param(name(), str());
            break;
        case after_name:
        case after_equals:
            store_param(name(), str());
            break;
        case in_token:
        case in_quoted:
            store_param(name(), slice(text, value_from, to));
            break;
        case after_backslash:
            store_param(name(), static_cast<str&&>(value));
            break;
        default:
            break;
    }
}

str name_addr::print() const
{
    parse_if_needed();
    str out;
    if (!display.is_empty()) {
        out += quote_display_name(display, display_quoted);
        out += ' ';
    }
    out += '<';
    out += uri.to_text();
    out += '>';
    if (!tag.is_empty()) append_param(out, c_tag_param, tag);
    for (const auto& p : params) append_param(out, p.name, p.value);
    return out;
}

str name_addr::to_str() const
{
    if (!needs_print) return text;
    needs_print = false;
    if (angle || !display.is_empty() || uri.param_count() > 0) {
        text = print();
        return text;
    }
    str out = uri.to_text();
    if (!tag.is_empty()) append_param(out, c_tag_param, tag);
    for (const auto& p : params) append_param(out, p.name, p.value);
    text = out;
    return text;
}

str quote_display_name(const str& display, bool quoted)
{
    bool special = find_byte(display, '"', 0) >= 0 || find_byte(display, '\\', 0) >= 0;
    if (!quoted && !special) return display;
    return quote_string_minimal(display);
}

void split_name_addr(const str& text, str& display, bool& quoted, bool& angle, str& uri_text, str& param_text)
{
    name_addr_bounds b = find_name_addr_bounds(text.bytes(), text.length());
    display = display_of(text, b);
    quoted = b.quoted;
    angle = b.angle;
    uri_text = slice(text, b.uri_from, b.uri_to);
    param_text = slice(text, b.param_from, b.param_to);
}

}  // namespace kovo
