// url.cpp: parsing, printing and comparison of url (see url.h). The parts
// are slices of the text except where percent-decoding made new bytes.
// Runs on the thread that owns the url; no lock.
#include "url.h"

#include <cstring>

#include "quoting.h"

namespace kovo {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Equal ignoring ASCII case, every byte compared (a zero byte included).
bool same_nocase(const char* p, int n, const char* q, int m)
{
    if (n != m) return false;
    for (int i = 0; i < n; i++) {
        if (fold_ascii(p[i]) != fold_ascii(q[i])) return false;
    }
    return true;
}

bool same_nocase(const str& a, const str& b) { return same_nocase(a.bytes(), a.length(), b.bytes(), b.length()); }

bool same_nocase(const str& a, const char* b)
{
    return same_nocase(a.bytes(), a.length(), b, static_cast<int>(strlen(b)));
}

// First position in [from, to) holding one of the bytes a, b or c (pass the
// same byte more than once for fewer); to when none does.
int find_any(const char* p, int from, int to, char a, char b, char c)
{
    int i = from;
    while (i < to && p[i] != a && p[i] != b && p[i] != c) i++;
    return i;
}

// The slice [from, to) of text, percent-decoded when it holds a '%'.
str decoded_part(const str& text, int from, int to)
{
    str part = text.mid(from, to - from);
    if (part.contains('%')) percent_decode(part);
    return part;
}

// Appends the decoded pair of name [from, name_end) and value
// [value_start, value_end) of text, unless the name is empty.
void append_pair(std::vector<url_pair>& pairs, const str& text, int from, int name_end, int value_start, int value_end)
{
    if (name_end <= from) return;
    pairs.push_back(url_pair{decoded_part(text, from, name_end), decoded_part(text, value_start, value_end)});
}

// Index of the first pair of that name (case ignored), -1 when none.
int find_pair(const std::vector<url_pair>& pairs, const str& name)
{
    for (size_t i = 0; i < pairs.size(); i++) {
        if (same_nocase(pairs[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

void set_pair(std::vector<url_pair>& pairs, const str& name, const str& value)
{
    int i = find_pair(pairs, name);
    if (i >= 0) pairs[static_cast<size_t>(i)].value = value;
    else pairs.push_back(url_pair{name, value});
}

// Parameters that make two URIs differ when only one of them has it.
bool is_significant_param(const str& name)
{
    static const char* const names[] = {"user", "ttl", "method", "maddr"};
    for (const char* wanted : names) {
        if (same_nocase(name, wanted)) return true;
    }
    return false;
}

// Every parameter of a that is the first of its name in a: equal to the
// first of that name in b, or, when b has none, not a significant one.
// Later parameters of a repeated name are skipped, as get_param never reads
// them; comparing them against b's first would make a URI with a repeated
// name unequal to itself.
bool params_match(const std::vector<url_pair>& a, const std::vector<url_pair>& b)
{
    for (size_t i = 0; i < a.size(); i++) {
        if (find_pair(a, a[i].name) != static_cast<int>(i)) continue;
        int j = find_pair(b, a[i].name);
        if (j < 0) {
            if (is_significant_param(a[i].name)) return false;
        } else if (!b[static_cast<size_t>(j)].value.equals(a[i].value)) {
            return false;
        }
    }
    return true;
}

// Every header of a that is the first of its name in a equals the first of
// that name in b; a header b lacks reads as empty there.
bool headers_match(const std::vector<url_pair>& a, const std::vector<url_pair>& b)
{
    for (size_t i = 0; i < a.size(); i++) {
        if (find_pair(a, a[i].name) != static_cast<int>(i)) continue;
        int j = find_pair(b, a[i].name);
        const str& other = j < 0 ? str::null : b[static_cast<size_t>(j)].value;
        if (!other.equals(a[i].value)) return false;
    }
    return true;
}

}  // namespace

url::url() : needs_parse(false), needs_print(true) {}

url::url(const str& text_in) : text(text_in), needs_parse(true), needs_print(false) {}

url::url(const str& scheme_in, const str& user_in, const str& host_in, const str& port_in)
    : needs_parse(false), needs_print(true)
{
    set_scheme(scheme_in);
    set_user(user_in);
    set_host(host_in);
    set_port(port_in);
}

void url::set_text(const str& text_in)
{
    text = text_in;
    needs_parse = true;
    needs_print = false;
}

void url::clear() { reset(); }

void url::reset() const
{
    text.clear();
    scheme.clear();
    user.clear();
    password.clear();
    host.clear();
    port.clear();
    params.clear();
    headers.clear();
    needs_parse = false;
    needs_print = false;
}

void url::parse_if_needed() const
{
    if (needs_parse) parse();
}

// scheme ":" [user [":" password] "@"] host [":" port] *(";" name ["=" value])
// ["?" name ["=" value] *("&" name ["=" value])], read leniently: a scheme
// is taken only when followed by ':' and, without user-info, by something
// other than a number, so 'host:5060' is a host and a port.
void url::parse() const
{
    needs_parse = false;
    str trimmed = text.trim(str::lws);
    reset();
    text = trimmed;
    const char* p = text.bytes();
    int n = text.length();

    // User-info [u0, u1): everything before the first at sign; r is the
    // start of the rest. An at sign at the very start leaves U empty.
    int at = find_any(p, 0, n, '@', '@', '@');
    int u0 = 0;
    int u1 = 0;
    int r = 0;
    if (at < n) {
        u1 = at;
        r = at + 1;
    }

    if (u1 > 0) {
        int k = u0;
        while (k < u1 && is_ascii_letter(p[k])) k++;
        if (k < u1 && p[k] == ':') {
            scheme = text.mid(u0, k - u0);
            u0 = k + 1;
        }
        // A '%' steps over the two bytes of its escape, so no byte inside
        // an escape splits user from password.
        int c = u0;
        while (c < u1 && p[c] != ':') c += p[c] == '%' ? 3 : 1;
        if (c < u1) {
            user = decoded_part(text, u0, c);
            password = decoded_part(text, c + 1, u1);
        } else {
            user = decoded_part(text, u0, u1);
        }
    } else {
        int k = r;
        while (k < n && is_ascii_letter(p[k])) k++;
        if (k < n && p[k] == ':' && !text.mid(k + 1).word(0, ';').is_number()) {
            scheme = text.mid(r, k - r);
            r = k + 1;
        }
    }

    // Host, up to ';', '?' or ':' outside IPv6 brackets.
    int h = r;
    bool in_brackets = false;
    for (; h < n; h++) {
        if (p[h] == '[') in_brackets = true;
        else if (p[h] == ']') in_brackets = false;
        else if (!in_brackets && (p[h] == ';' || p[h] == '?' || p[h] == ':')) break;
    }
    host = text.mid(r, h - r);
    r = h;

    if (r < n && p[r] == ':') {
        int d = ++r;
        while (d < n && is_ascii_digit(p[d])) d++;
        port = text.mid(r, d - r);
        r = d;
    }

    while (r < n && p[r] == ';') {
        int name_end = find_any(p, ++r, n, '=', ';', '?');
        int value_start = name_end;
        int value_end = name_end;
        if (name_end < n && p[name_end] == '=') {
            value_start = name_end + 1;
            value_end = find_any(p, value_start, n, ';', '?', '?');
        }
        append_pair(params, text, r, name_end, value_start, value_end);
        r = value_end;
    }

    if (r < n && p[r] == '?') {
        r++;
        while (r < n) {
            int name_end = find_any(p, r, n, '=', '&', '&');
            int value_start = name_end;
            int value_end = name_end;
            if (name_end < n && p[name_end] == '=') {
                value_start = name_end + 1;
                value_end = find_any(p, value_start, n, '&', '&', '&');
            }
            append_pair(headers, text, r, name_end, value_start, value_end);
            r = value_end < n ? value_end + 1 : n;
        }
    }
    // Whatever is left (bytes after a port that start no parameter or
    // header list) is ignored.
}

// The scheme, host and port are written as they are; the user, password,
// names and values are escaped with their sets. Without a host neither
// parameters nor headers are written.
str url::to_text() const
{
    if (!needs_print) return text;
    needs_print = false;
    str out;
    if (!scheme.is_empty()) {
        out += scheme;
        out += ':';
    }
    if (!user.is_empty()) {
        append_percent_encoded(out, user, user_chars);
        if (!password.is_empty()) {
            out += ':';
            append_percent_encoded(out, password, user_chars);
        }
        out += '@';
    }
    if (!host.is_empty()) {
        out += host;
        if (!port.is_empty()) {
            out += ':';
            out += port;
        }
        for (const url_pair& param : params) {
            out += ';';
            append_percent_encoded(out, param.name, param_chars);
            if (!param.value.is_empty()) {
                out += '=';
                append_percent_encoded(out, param.value, param_chars);
            }
        }
        for (size_t i = 0; i < headers.size(); i++) {
            out += i == 0 ? '?' : '&';
            append_percent_encoded(out, headers[i].name, header_chars);
            if (!headers[i].value.is_empty()) {
                out += '=';
                append_percent_encoded(out, headers[i].value, header_chars);
            }
        }
    }
    text = out;
    return text;
}

bool url::is_empty() const { return to_text().is_empty(); }

str url::get_scheme() const
{
    parse_if_needed();
    return scheme;
}

str url::get_user() const
{
    parse_if_needed();
    return user;
}

str url::get_password() const
{
    parse_if_needed();
    return password;
}

str url::get_host() const
{
    parse_if_needed();
    return host.to_lower();
}

str url::get_port() const
{
    parse_if_needed();
    return port;
}

url& url::set_scheme(const str& value)
{
    parse_if_needed();
    scheme = value;
    needs_print = true;
    return *this;
}

url& url::set_user(const str& value)
{
    parse_if_needed();
    user = value;
    needs_print = true;
    return *this;
}

url& url::set_host(const str& value)
{
    parse_if_needed();
    host = value;
    needs_print = true;
    return *this;
}

url& url::set_port(const str& value)
{
    parse_if_needed();
    port = value;
    needs_print = true;
    return *this;
}

bool url::has_param(const str& name) const
{
    parse_if_needed();
    return find_pair(params, name) >= 0;
}

str url::get_param(const str& name) const
{
    parse_if_needed();
    int i = find_pair(params, name);
    return i < 0 ? str() : params[static_cast<size_t>(i)].value;
}

void url::set_param(const str& name, const str& value)
{
    parse_if_needed();
    set_pair(params, name, value);
    needs_print = true;
}

int url::param_count() const
{
    parse_if_needed();
    return static_cast<int>(params.size());
}

str url::get_header(const str& name) const
{
    parse_if_needed();
    int i = find_pair(headers, name);
    return i < 0 ? str() : headers[static_cast<size_t>(i)].value;
}

void url::set_header(const str& name, const str& value)
{
    parse_if_needed();
    set_pair(headers, name, value);
    needs_print = true;
}

void url::clear_headers()
{
    parse_if_needed();
    headers.clear();
    needs_print = true;
}

// Tested in this order, stopping at the first difference. Parameters and
// headers are checked from both sides, so the result does not depend on
// which URI is asked.
bool url::equals(const url& other) const
{
    parse_if_needed();
    other.parse_if_needed();
    if (!scheme.equals(other.scheme)) return false;
    if (!user.equals(other.user) || !password.equals(other.password)) return false;
    if (!same_nocase(host, other.host)) return false;
    if (!port.equals(other.port)) return false;
    if (headers.size() != other.headers.size()) return false;
    if (!params_match(params, other.params) || !params_match(other.params, params)) return false;
    return headers_match(headers, other.headers) && headers_match(other.headers, headers);
}

}  // namespace kovo
