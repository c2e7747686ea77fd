// str_format.cpp: str::format, the printf-like builder of log lines,
// messages, bodies, file names and pages, with this system's own
// conversions (%s takes a str, not a NUL-terminated string); the decimal
// number constructors str(int, int) and str(unsigned, int); and str::hex.
//
// The arguments reach format_list as a list of format_arg, each carrying its
// kind, so a conversion never reads an argument of another type: a wrong
// kind is consumed and prints nothing, a missing one prints nothing.
// Reentrant; callable on any thread. Only the result's block comes from the
// pool.
#include <cstring>

#include "str.h"

namespace kovo {

namespace {

// '-' and ten digits of a 32-bit value.
constexpr int max_decimal_length = 11;

const char lower_hex[] = "0123456789abcdef";
const char upper_hex[] = "0123456789ABCDEF";

// Writes the decimal text of a magnitude, after '-' when negative, with at
// least digits digits. The sign counts towards the minimum (so -5 with 3 is
// "-05"); a minimum of 1 to 10 pads with zeros, any other adds nothing, and
// a longer number is never cut. Returns the length written (at most 11).
int print_decimal(char* out, unsigned magnitude, bool negative, int digits)
{
    int n = 0;
    if (negative) {
        out[n++] = '-';
        digits--;
    }
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (digits >= 1 && digits <= 10) {
        for (int i = count; i < digits; i++) out[n++] = '0';
    }
    while (count > 0) out[n++] = reversed[--count];
    return n;
}

int print_int(char* out, int value, int digits)
{
    // 0 - value in unsigned arithmetic is the magnitude even for INT_MIN.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    return print_decimal(out, magnitude, value < 0, digits);
}

// Upper-case hexadecimal text without leading zeros ("0" for zero); with
// digits > 0 the text is first prefixed by eight zeros and then cut to its
// last digits characters, so 65536 with 4 is "0000".
int print_hex(char* out, unsigned value, int digits)
{
    char text[16];
    memset(text, '0', 8);
    int n = 8;
    int shift = 28;
    while (shift > 0 && ((value >> shift) & 0xF) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) text[n++] = upper_hex[(value >> shift) & 0xF];
    int from = 8;
    if (digits > 0) from = digits < n ? n - digits : 0;
    memcpy(out, text + from, static_cast<size_t>(n - from));
    return n - from;
}

// Appends n bytes from outside the result.
void append_raw(str& result, const char* p, int n)
{
    if (n <= 0) return;
    result.writable(n);
    memcpy(result.buffer->data() + result.end - n, p, static_cast<size_t>(n));
}

void append_hex_bytes(str& result, const str* s, const char* alphabet)
{
    if (!s) return;
    int n = s->length();
    if (n == 0) return;
    result.writable(2 * n);
    char* out = result.buffer->data() + result.end - 2 * n;
    const auto* p = reinterpret_cast<const unsigned char*>(s->bytes());
    for (int i = 0; i < n; i++) {
        out[2 * i] = alphabet[p[i] >> 4];
        out[2 * i + 1] = alphabet[p[i] & 0xF];
    }
}

// A first guess at the result's length, so that most results are written
// into one block: the format plus every text argument plus eleven bytes per
// number. Growth past it goes through writable like any append.
int estimate_length(const char* fmt, const format_arg* args, int count)
{
    long long n = static_cast<long long>(strlen(fmt));
    for (int i = 0; i < count; i++) {
        if (args[i].kind == format_arg::k_int) n += max_decimal_length;
        else if (args[i].kind == format_arg::k_str && args[i].s) n += args[i].s->length();
    }
    return n > (1 << 20) ? (1 << 20) : static_cast<int>(n);
}

}  // namespace

str::str(int value, int digits) : str()
{
    char text[max_decimal_length];
    append_raw(*this, text, print_int(text, value, digits));
}

str::str(unsigned value, int digits) : str()
{
    char text[max_decimal_length];
    append_raw(*this, text, print_decimal(text, value, false, digits));
}

str str::hex(unsigned value, int digits)
{
    char text[16];
    str result;
    append_raw(result, text, print_hex(text, value, digits));
    return result;
}

str str::format_list(const char* fmt, const format_arg* args, int count)
{
    str result;
    if (!fmt) return result;
    int reserve = estimate_length(fmt, args, count);
    if (reserve > 0) {
        result.writable(reserve);
        result.end = result.start;
    }
    int next_arg = 0;
    // The next argument of the wanted kind, or null when the list is used
    // up or the argument has another kind (it is consumed either way).
    auto take = [&](format_arg::kind_t kind) -> const format_arg* {
        if (next_arg >= count) return nullptr;
        const format_arg* a = &args[next_arg++];
        return a->kind == kind ? a : nullptr;
    };

    const char* run = fmt;
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            p++;
            continue;
        }
        append_raw(result, run, static_cast<int>(p - run));
        p++;
        bool zero_flag = *p == '0';
        int width = 0;
        for (; *p >= '0' && *p <= '9'; p++) {
            // Saturates instead of overflowing on an absurd width.
            if (width < 100000000) width = width * 10 + (*p - '0');
        }
        char conversion = *p;
        if (conversion == 0) {
            run = p;
            break;
        }
        p++;
        run = p;
        char text[16];
        switch (conversion) {
        case 'd': {
            const format_arg* a = take(format_arg::k_int);
            if (!a) break;
            int value = static_cast<int>(static_cast<unsigned>(a->i));
            // The width is always the number's minimum digit count, so
            // widths 1 to 10 pad with zeros with or without the 0 flag;
            // without the flag a text still shorter than a wider width gets
            // blanks in front.
            int n = print_int(text, value, width);
            if (!zero_flag && width > n) {
                int pad = width - n;
                result.writable(pad);
                memset(result.buffer->data() + result.end - pad, ' ', static_cast<size_t>(pad));
            }
            append_raw(result, text, n);
            break;
        }
        case 'u': {
            const format_arg* a = take(format_arg::k_int);
            if (a) append_raw(result, text, print_decimal(text, static_cast<unsigned>(a->i), false, 0));
            break;
        }
        case 'x': {
            const format_arg* a = take(format_arg::k_int);
            if (a) append_raw(result, text, print_hex(text, static_cast<unsigned>(a->i), 4));
            break;
        }
        case 'c': {
            const format_arg* a = take(format_arg::k_int);
            if (a) {
                text[0] = static_cast<char>(a->i & 0xFF);
                append_raw(result, text, 1);
            }
            break;
        }
        case 's': {
            const format_arg* a = take(format_arg::k_str);
            if (a && a->s) append_raw(result, a->s->bytes(), a->s->length());
            break;
        }
        case 'h':
        case 'H': {
            const format_arg* a = take(format_arg::k_str);
            if (a) append_hex_bytes(result, a->s, conversion == 'h' ? lower_hex : upper_hex);
            break;
        }
        case 'S': {
            const format_arg* a = take(format_arg::k_cstr);
            if (a && a->cs) append_raw(result, a->cs, static_cast<int>(strlen(a->cs)));
            break;
        }
        case '%':
            append_raw(result, "%", 1);
            break;
        default:
            // Not a conversion of ours: prints nothing, takes no argument.
            break;
        }
    }
    append_raw(result, run, static_cast<int>(p - run));
    if (result.is_empty()) result.cleanup();
    return result;
}

}  // namespace kovo
