// str_text.cpp: the text operations on str that every folder uses:
// equality and ordering, searching, slicing, trimming, ASCII case changes,
// numbers read from text, byte-wise arithmetic on binary values,
// concatenation and appending.
//
// Everything here treats a str as bytes: no character set is assumed, case
// folding touches ASCII letters only, and bytes compare as unsigned values.
// Slicing results share the source's block (str::slice_of); results with new
// bytes take a fresh private block; a result with no bytes is str::null.
//
// Reading operations take no lock and may run on any thread that owns the
// str objects involved; the mutating ones change only their own string,
// after str::writable has made its bytes private.
#include <cstring>

#include "str.h"

namespace kovo {

namespace {

unsigned char fold_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool is_blank_or_tab(unsigned char c) { return c == ' ' || c == '\t'; }

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Compares n bytes with ASCII letters folded; a zero byte at the same place
// in both ends the comparison as equal, as strncasecmp does.
bool equal_bytes_nocase(const char* a, const char* b, int n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (int i = 0; i < n; i++) {
        unsigned char x = fold_ascii(p[i]);
        if (x != fold_ascii(q[i])) return false;
        if (x == 0) return true;
    }
    return true;
}

bool set_contains(const str& set, unsigned char c)
{
    int n = set.length();
    return n > 0 && memchr(set.bytes(), c, static_cast<size_t>(n)) != nullptr;
}

// Reads [+][-]digits after leading blanks and TABs into 32 bits that wrap;
// unsigned arithmetic keeps the wrap defined.
unsigned read_decimal(const str& s, bool allow_minus, bool* negative)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.bytes());
    int n = s.length();
    int i = 0;
    while (i < n && is_blank_or_tab(p[i])) i++;
    if (i < n && p[i] == '+') i++;
    *negative = false;
    if (allow_minus && i < n && p[i] == '-') {
        *negative = true;
        i++;
    }
    unsigned value = 0;
    for (; i < n && is_digit(p[i]); i++) value = value * 10u + (p[i] - '0');
    return value;
}

// Case change shared by to_upper and to_lower: the result stays a shared
// copy of the source until the first byte that changes, so text without
// letters to change allocates nothing.
template <typename F>
str change_case(const str& source, F change)
{
    int n = source.length();
    if (n == 0) return str();
    const auto* p = reinterpret_cast<const unsigned char*>(source.bytes());
    int i = 0;
    while (i < n && change(p[i]) == p[i]) i++;
    str result(source);
    if (i == n) return result;
    result.writable(0);
    auto* q = reinterpret_cast<unsigned char*>(result.buffer->data() + result.start);
    for (; i < n; i++) q[i] = change(q[i]);
    return result;
}

// Byte-wise combination of two values: as long as the longer one, the
// bytes past the shorter one are 0.
template <typename F>
str combine_bytes(const str& a, const str& b, F op)
{
    int na = a.length();
    int nb = b.length();
    int shorter = na < nb ? na : nb;
    int n = na > nb ? na : nb;
    if (n == 0) return str();
    str result;
    result.writable(n);
    auto* out = reinterpret_cast<unsigned char*>(result.buffer->data() + result.start);
    const auto* p = reinterpret_cast<const unsigned char*>(a.bytes());
    const auto* q = reinterpret_cast<const unsigned char*>(b.bytes());
    for (int i = 0; i < shorter; i++) out[i] = op(p[i], q[i]);
    memset(out + shorter, 0, static_cast<size_t>(n - shorter));
    return result;
}

}  // namespace

// ---- equality and ordering ----

bool str::equals(const str& other) const { return equals(other.bytes(), other.length()); }

bool str::equals(const void* bytes_in, int n) const
{
    int len = length();
    if (n != len) return false;
    return len == 0 || memcmp(bytes(), bytes_in, static_cast<size_t>(len)) == 0;
}

bool str::equals(const char* text) const
{
    if (!text) return is_empty();
    return equals(text, static_cast<int>(strlen(text)));
}

bool str::equals_nocase(const void* bytes_in, int n) const
{
    int len = length();
    if (n != len) return false;
    return len == 0 || equal_bytes_nocase(bytes(), static_cast<const char*>(bytes_in), len);
}

bool str::equals_nocase(const str& other) const { return equals_nocase(other.bytes(), other.length()); }

bool str::equals_nocase(const char* text) const
{
    if (!text) return is_empty();
    return equals_nocase(text, static_cast<int>(strlen(text)));
}

bool str::operator<(const str& other) const
{
    int na = length();
    int nb = other.length();
    int n = na < nb ? na : nb;
    if (n > 0) {
        // memcmp compares as unsigned char, so 0xE9 sorts after 'z'.
        int c = memcmp(bytes(), other.bytes(), static_cast<size_t>(n));
        if (c != 0) return c < 0;
    }
    return na < nb;
}

bool operator==(const str& a, const str& b) { return a.equals(b); }

bool operator!=(const str& a, const str& b) { return !a.equals(b); }

// Walks the value against the NUL-terminated text; a zero byte in the value
// meets either a different byte or the text's end, so it never matches.
bool operator==(const str& a, const char* b)
{
    if (!b) return a.is_empty();
    int n = a.length();
    const char* p = a.bytes();
    for (int i = 0; i < n; i++) {
        if (p[i] != b[i] || b[i] == 0) return false;
    }
    return b[n] == 0;
}

bool operator!=(const str& a, const char* b) { return !(a == b); }

bool operator>(const str& a, const str& b) { return b < a; }

// ---- searching ----

int str::find(const str& needle) const
{
    int n = length();
    int m = needle.length();
    if (n == 0) return -1;
    if (m == 0) return 0;
    if (m > n) return -1;
    const char* p = bytes();
    const char* q = needle.bytes();
    const char first = q[0];
    for (int i = 0; i <= n - m; i++) {
        const void* hit = memchr(p + i, first, static_cast<size_t>(n - m - i + 1));
        if (!hit) return -1;
        i = static_cast<int>(static_cast<const char*>(hit) - p);
        if (memcmp(p + i + 1, q + 1, static_cast<size_t>(m - 1)) == 0) return i;
    }
    return -1;
}

bool str::contains(char c) const
{
    int n = length();
    return n > 0 && memchr(bytes(), c, static_cast<size_t>(n)) != nullptr;
}

// ---- slicing ----

str str::mid(int pos) const
{
    if (pos < 0) pos = 0;
    if (pos >= length()) return str();
    return slice_of(*this, start + pos, end);
}

str str::mid(int pos, int count) const
{
    int n = length();
    // The window [pos, pos + count) clipped to [0, n); a negative count
    // reaches to the end. 64 bits keep pos + count from overflowing.
    long long to = count < 0 ? n : static_cast<long long>(pos) + count;
    if (to > n) to = n;
    long long from = pos < 0 ? 0 : pos;
    if (from >= to) return str();
    return slice_of(*this, start + static_cast<int>(from), start + static_cast<int>(to));
}

str str::left(int n) const { return mid(0, n); }

str str::right(int n) const
{
    if (n >= length()) return *this;
    if (n <= 0) return str();
    return slice_of(*this, end - n, end);
}

// ---- trimming ----

str str::trim_left(char c) const
{
    if (is_empty()) return *this;
    const char* p = bytes();
    int i = 0;
    int n = length();
    while (i < n && p[i] == c) i++;
    return slice_of(*this, start + i, end);
}

str str::trim_right(char c) const
{
    if (is_empty()) return *this;
    const char* p = bytes();
    int n = length();
    while (n > 0 && p[n - 1] == c) n--;
    return slice_of(*this, start, start + n);
}

str str::trim(char c) const
{
    if (is_empty()) return *this;
    const char* p = bytes();
    int i = 0;
    int n = length();
    while (i < n && p[i] == c) i++;
    while (n > i && p[n - 1] == c) n--;
    return slice_of(*this, start + i, start + n);
}

str str::trim_left(const str& set) const
{
    if (is_empty() || set.is_empty()) return *this;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes());
    int i = 0;
    int n = length();
    while (i < n && set_contains(set, p[i])) i++;
    return slice_of(*this, start + i, end);
}

str str::trim_right(const str& set) const
{
    if (is_empty() || set.is_empty()) return *this;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes());
    int n = length();
    while (n > 0 && set_contains(set, p[n - 1])) n--;
    return slice_of(*this, start, start + n);
}

str str::trim(const str& set) const
{
    if (is_empty() || set.is_empty()) return *this;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes());
    int i = 0;
    int n = length();
    while (i < n && set_contains(set, p[i])) i++;
    while (n > i && set_contains(set, p[n - 1])) n--;
    return slice_of(*this, start + i, start + n);
}

// ---- case ----

str str::to_upper() const
{
    return change_case(*this, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
    });
}

str str::to_lower() const { return change_case(*this, fold_ascii); }

// ---- numbers from text ----

int str::to_int() const
{
    bool negative;
    unsigned value = read_decimal(*this, true, &negative);
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

unsigned str::to_uint() const
{
    bool negative;
    return read_decimal(*this, false, &negative);
}

bool str::is_number() const
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes());
    int n = length();
    int i = 0;
    while (i < n && is_blank_or_tab(p[i])) i++;
    if (i < n && p[i] == '-') i++;
    int first_digit = i;
    while (i < n && is_digit(p[i])) i++;
    if (i == first_digit) return false;
    while (i < n && is_blank_or_tab(p[i])) i++;
    return i == n;
}

// ---- byte-wise arithmetic ----

str operator~(const str& a)
{
    int n = a.length();
    if (n == 0) return str();
    str result;
    result.writable(n);
    char* out = result.buffer->data() + result.start;
    const char* p = a.bytes();
    for (int i = 0; i < n; i++) out[i] = p[i] == 0 ? 1 : 0;
    return result;
}

str operator&(const str& a, const str& b)
{
    return combine_bytes(a, b, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x & y); });
}

str operator|(const str& a, const str& b)
{
    return combine_bytes(a, b, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x | y); });
}

str operator^(const str& a, const str& b)
{
    return combine_bytes(a, b, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x ^ y); });
}

// ---- building and changing ----

str operator+(const str& a, const str& b)
{
    int na = a.length();
    int nb = b.length();
    if (na + nb == 0) return str();
    str result;
    result.writable(na + nb);
    char* out = result.buffer->data() + result.start;
    if (na > 0) memcpy(out, a.bytes(), static_cast<size_t>(na));
    if (nb > 0) memcpy(out + na, b.bytes(), static_cast<size_t>(nb));
    return result;
}

str& str::operator+=(const str& other)
{
    int n = other.length();
    if (n == 0) return *this;
    return append(other.bytes(), n);
}

str& str::operator+=(const char* text)
{
    if (!text) return *this;
    return append(text, static_cast<int>(strlen(text)));
}

str& str::operator+=(char c) { return append(c); }

str& str::append(char c)
{
    writable(1);
    buffer->data()[end - 1] = c;
    return *this;
}

// Source bytes inside this string's own value (s += s, s += s.mid(...)) are
// found again by their offset after writable, which may have moved the
// value to a new block and given the old one back.
str& str::append(const void* source, int n)
{
    if (n <= 0) return *this;
    const char* p = static_cast<const char*>(source);
    int len = length();
    long long offset = -1;
    if (len > 0) {
        const char* own = bytes();
        if (p >= own && p + n <= own + len) offset = p - own;
    }
    writable(n);
    char* value = buffer->data() + start;
    if (offset >= 0) p = value + offset;
    memcpy(value + len, p, static_cast<size_t>(n));
    return *this;
}

str& str::set_at(int i, char c)
{
    if (i < 0) return *this;
    int len = length();
    if (i < len) {
        writable(0);
    } else {
        int grow = i - len + 1;
        writable(grow);
        memset(buffer->data() + end - grow, 0, static_cast<size_t>(grow));
    }
    buffer->data()[start + i] = c;
    return *this;
}

str& str::xor_pad(char c, int count)
{
    int len = length();
    if (len < count) {
        writable(count - len);
        memset(buffer->data() + start + len, 0, static_cast<size_t>(count - len));
    } else {
        writable(0);
    }
    if (count <= 0) return *this;
    char* p = buffer->data() + start;
    for (int i = 0; i < count; i++) p[i] = static_cast<char>(p[i] ^ c);
    return *this;
}

}  // namespace kovo
