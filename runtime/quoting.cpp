// quoting.cpp: tokens, quoted strings, quoted fields, parameter values and
// percent-escapes of header values and URI parts (see quoting.h). Pure
// functions over str, callable from any thread without a lock.
#include "quoting.h"

#include <cstring>

namespace kovo {

PBX_STR_CONSTANT(placeholder_prefix, "{x-pre-");

namespace {

const char upper_hex[] = "0123456789ABCDEF";

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

bool starts_placeholder(const char* p, int i, int n)
{
    int m = placeholder_prefix.length();
    return n - i >= m && memcmp(p + i, placeholder_prefix.bytes(), static_cast<size_t>(m)) == 0;
}

// Length of the placeholder starting at p[i] ("{x-pre-" name "}", the name
// one or more letters or digits), or 0 when none starts there. Only such
// names are passed through unescaped: a decoded URI part from the network
// may hold "{x-pre-" followed by CR, LF or delimiters, which must not reach
// a message unescaped.
int placeholder_length(const char* p, int i, int n)
{
    int j = i + placeholder_prefix.length();
    int name_start = j;
    while (j < n && charset_contains(alphanum_chars, static_cast<unsigned char>(p[j]))) j++;
    if (j == name_start || j >= n || p[j] != '}') return 0;
    return j + 1 - i;
}

// How percent_encode writes the bytes at p[i]: a placeholder is copied
// whole (returns its length); after another "{x-pre-" the '{' is copied
// alone (returns 1); otherwise 0, and the byte is escaped unless in the set.
int copied_length(const char* p, int i, int n)
{
    if (p[i] != '{' || !starts_placeholder(p, i, n)) return 0;
    int k = placeholder_length(p, i, n);
    return k > 0 ? k : 1;
}

// Byte count of percent_encode's result.
int encoded_length(const char* p, int n, const charset& set)
{
    int total = 0;
    for (int i = 0; i < n;) {
        int k = copied_length(p, i, n);
        if (k > 0) {
            total += k;
            i += k;
            continue;
        }
        total += charset_contains(set, static_cast<unsigned char>(p[i])) ? 1 : 3;
        i++;
    }
    return total;
}

}  // namespace

bool is_token(const str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    for (int i = 0; i < n; i++) {
        if (!charset_contains(token_chars, static_cast<unsigned char>(p[i]))) return false;
    }
    return true;
}

void next_quote_state(int& state, unsigned char byte)
{
    switch (state) {
        case quote_outside:
            if (byte == '"') state = quote_inside;
            else if (byte == '\\') state = quote_escape_outside;
            break;
        case quote_inside:
            if (byte == '\\') state = quote_escape_inside;
            else if (byte == '"') state = quote_outside;
            break;
        case quote_escape_outside:
            state = quote_outside;
            break;
        default:
            state = quote_inside;
            break;
    }
}

// One more position than the text has: the position past the end is fed a
// separator, so the last field ends there unless a quote is still open.
str get_quoted_field(const str& text, int n, char sep)
{
    const char* p = text.bytes();
    int length = text.length();
    int state = quote_outside;
    int field = 0;
    int field_start = 0;
    for (int i = 0; i <= length; i++) {
        char c = i < length ? p[i] : sep;
        next_quote_state(state, static_cast<unsigned char>(c));
        if (state != quote_outside || c != sep) continue;
        if (field == n) return text.mid(field_start, i - field_start).trim(str::lws);
        field++;
        field_start = i + 1;
    }
    return str();
}

str quote_string(const str& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes());
    int n = text.length();
    int escapes = 0;
    for (int i = 0; i < n; i++) {
        if (p[i] < 0x20 || p[i] == '"' || p[i] == '\\' || p[i] == 0x7F) escapes++;
    }
    str result;
    result.writable(n + escapes + 2);
    p = reinterpret_cast<const unsigned char*>(text.bytes());
    char* out = result.buffer->data() + result.start;
    *out++ = '"';
    for (int i = 0; i < n; i++) {
        if (p[i] < 0x20 || p[i] == '"' || p[i] == '\\' || p[i] == 0x7F) *out++ = '\\';
        *out++ = static_cast<char>(p[i]);
    }
    *out = '"';
    return result;
}

str quote_string_minimal(const str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    int escapes = 0;
    for (int i = 0; i < n; i++) {
        if (p[i] == '"' || p[i] == '\\') escapes++;
    }
    str result;
    result.writable(n + escapes + 2);
    p = text.bytes();
    char* out = result.buffer->data() + result.start;
    *out++ = '"';
    for (int i = 0; i < n; i++) {
        if (p[i] == '"' || p[i] == '\\') *out++ = '\\';
        *out++ = p[i];
    }
    *out = '"';
    return result;
}

// A backslash and the byte after it are taken as one pair, so '\\' stays
// two backslashes and the quote after them still closes the string (the
// form quote_string writes for a backslash).
str unquote_string(const str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    int i = 1;
    int close = n;
    bool has_escaped_quote = false;
    while (i < n) {
        if (p[i] == '\\' && i + 1 < n) {
            if (p[i + 1] == '"') has_escaped_quote = true;
            i += 2;
            continue;
        }
        if (p[i] == '"') {
            close = i;
            break;
        }
        i++;
    }
    if (close <= 1) return str();
    // Without an escaped quote the result is a slice of the text.
    if (!has_escaped_quote) return text.mid(1, close - 1);
    str result;
    result.writable(close - 1);
    p = text.bytes();
    char* out = result.buffer->data() + result.start;
    int written = 0;
    for (i = 1; i < close; i++) {
        if (p[i] == '\\' && i + 1 < close) {
            if (p[i + 1] != '"') out[written++] = '\\';
            out[written++] = p[++i];
            continue;
        }
        out[written++] = p[i];
    }
    result.end = result.start + written;
    return result;
}

// The current name is set at every '=' outside quotes (so a value holding
// '=' hides its parameter) and is not reset at a separator; the next name
// starts after each separator.
str get_param_value(const str& text, const str& name, char sep)
{
    const char* p = text.bytes();
    int length = text.length();
    int state = quote_outside;
    str current_name;
    int name_start = 0;
    int value_start = 0;
    for (int i = 0; i <= length; i++) {
        char c = i < length ? p[i] : sep;
        next_quote_state(state, static_cast<unsigned char>(c));
        if (state != quote_outside) continue;
        if (c == sep) {
            if (current_name.equals_nocase(name)) {
                str value = text.mid(value_start, i - value_start).trim(str::lws);
                if (value.at(0) == '"') return unquote_string(value);
                return value;
            }
            name_start = i + 1;
        } else if (c == '=') {
            current_name = text.mid(name_start, i - name_start).trim(str::lws);
            value_start = i + 1;
        }
    }
    return str();
}

unsigned char hex_pair_value(char high, char low)
{
    return static_cast<unsigned char>(hex_digit_value(high) * 16 + hex_digit_value(low));
}

void append_percent_encoded(str& out, const str& text, const charset& set)
{
    int n = text.length();
    if (n == 0) return;
    int total = encoded_length(text.bytes(), n, set);
    // The source may be a slice of out itself; keep it alive and read it
    // again after out has grown.
    str source(text);
    int before = out.length();
    out.writable(total);
    const char* p = source.bytes();
    char* w = out.buffer->data() + out.start + before;
    for (int i = 0; i < n;) {
        int k = copied_length(p, i, n);
        if (k > 0) {
            memcpy(w, p + i, static_cast<size_t>(k));
            w += k;
            i += k;
            continue;
        }
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (charset_contains(set, b)) {
            *w++ = static_cast<char>(b);
        } else {
            *w++ = '%';
            *w++ = upper_hex[b >> 4];
            *w++ = upper_hex[b & 15];
        }
        i++;
    }
}

str percent_encode(const str& text, const charset& set)
{
    str result;
    append_percent_encoded(result, text, set);
    return result;
}

void percent_decode(str& text)
{
    const char* p = text.bytes();
    int n = text.length();
    int first = -1;
    for (int i = 0; i < n; i++) {
        if (p[i] == '%') {
            first = i;
            break;
        }
    }
    if (first < 0 || first >= n - 2) return;
    str result;
    result.writable(n);
    char* out = result.buffer->data() + result.start;
    int written = 0;
    for (int i = 0; i < n; i++) {
        if (p[i] == '%' && i + 2 < n) {
            out[written++] = static_cast<char>(hex_pair_value(p[i + 1], p[i + 2]));
            i += 2;
        } else {
            out[written++] = p[i];
        }
    }
    result.end = result.start + written;
    text = static_cast<str&&>(result);
}

}  // namespace kovo
