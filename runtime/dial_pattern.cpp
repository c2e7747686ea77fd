// dial_pattern.cpp: dial characters, the dial-pattern matcher, "t:" domain
// patterns, the version suffix and the built-in default logo (see
// dial_pattern.h). No shared state except the registered domain lookup
// (set once at start-up) and the logo (a function-local static).
//
// The matcher works on the pattern's items from the last to the first and
// keeps, for every position in the subject, whether the rest of the
// subject matches the rest of the pattern. A wildcard then costs one pass
// over the subject instead of one recursive try per split point, so
// patterns with several '*' or '%' stay linear in the subject's length for
// each item; the answers are those of trying every split in turn.
#include "dial_pattern.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kovo {

namespace {

bool is_pattern_dial_char(unsigned char c) { return (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+' || c == '-'; }

// One item of a pattern.
enum item_kind : unsigned char {
    item_literal,   // the byte itself; an empty subject never matches it
    item_escaped,   // the byte after a backslash (0 past the end): compared with the
                    // subject's byte, which reads as 0 at the end of the subject
    item_any,       // '?'
    item_dial,      // '$'
    item_star,      // '*'
    item_run,       // '%'
    item_class,     // '[' ... ']'
    item_never,     // an empty or unclosed class
};

struct pattern_item {
    item_kind kind;
    unsigned char byte;   // literal and escaped
    int from, to;         // class: the bytes between '[' and ']'
};

// Whether the class's bytes p[from, to) take byte c. Items are read from
// left to right; a range whose end is not above its start stops the class
// there, with no match.
bool class_takes(const char* p, int from, int to, unsigned char c)
{
    int i = from;
    while (i < to) {
        unsigned char a = static_cast<unsigned char>(p[i]);
        if (i + 1 < to && p[i + 1] == '-') {
            unsigned char b = i + 2 < to ? static_cast<unsigned char>(p[i + 2]) : 0;
            if (b <= a) return false;
            if (c >= a && c <= b) return true;
            i += 3;
        } else {
            if (c == a) return true;
            i += 1;
        }
    }
    return false;
}

// Scratch memory of a call: on the stack for the usual short texts.
template <typename T, size_t N>
struct scratch {
    T local[N];
    std::vector<T> heap;
    T* get(size_t n)
    {
        if (n <= N) return local;
        heap.resize(n);
        return heap.data();
    }
};

int split_pattern(const char* p, int m, pattern_item* items)
{
    int count = 0;
    int i = 0;
    while (i < m) {
        pattern_item& it = items[count++];
        it.byte = 0;
        it.from = it.to = 0;
        char c = p[i];
        if (c == '?') {
            it.kind = item_any;
            i++;
        } else if (c == '$') {
            it.kind = item_dial;
            i++;
        } else if (c == '*') {
            it.kind = item_star;
            i++;
        } else if (c == '%') {
            it.kind = item_run;
            i++;
        } else if (c == '[') {
            int close = i + 1;
            while (close < m && p[close] != ']') close++;
            if (close >= m || close == i + 1) {
                // Nothing after it can match: the whole pattern fails.
                it.kind = item_never;
                return count;
            }
            it.kind = item_class;
            it.from = i + 1;
            it.to = close;
            i = close + 1;
        } else if (c == '\\') {
            it.kind = item_escaped;
            it.byte = i + 1 < m ? static_cast<unsigned char>(p[i + 1]) : 0;
            i += 2;
        } else {
            it.kind = item_literal;
            it.byte = static_cast<unsigned char>(c);
            i++;
        }
    }
    return count;
}

std::atomic<domain_lookup> registered_domain_lookup{nullptr};

PBX_STR_CONSTANT(pattern_prefix_t, "t");
PBX_STR_CONSTANT(version_suffix, "|2025-1.0.0.0");

}  // namespace

bool is_dial_char(char c) { return is_pattern_dial_char(static_cast<unsigned char>(c)) || c == '.'; }

bool is_dial_string(const str& text)
{
    int n = text.length();
    if (n == 0) return false;
    const char* p = text.bytes();
    for (int i = 0; i < n; i++)
        if (!is_dial_char(p[i])) return false;
    return true;
}

bool match_dial_pattern(const str& subject, const str& pattern)
{
    const char* s = subject.bytes();
    const char* p = pattern.bytes();
    int n = subject.length();
    int m = pattern.length();

    scratch<pattern_item, 32> item_memory;
    pattern_item* items = item_memory.get(static_cast<size_t>(m));
    int count = split_pattern(p, m, items);

    // next[i]: the subject from i matches the items after the current one.
    scratch<unsigned char, 2 * 130> row_memory;
    unsigned char* next = row_memory.get(2 * (static_cast<size_t>(n) + 1));
    unsigned char* cur = next + (static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; i++) next[i] = i == n;

    for (int t = count - 1; t >= 0; t--) {
        const pattern_item& it = items[t];
        bool any = false;
        switch (it.kind) {
        case item_star:
            cur[n] = next[n];
            for (int i = n - 1; i >= 0; i--) cur[i] = next[i] || cur[i + 1];
            break;
        case item_run:
            cur[n] = next[n];
            for (int i = n - 1; i >= 0; i--)
                cur[i] = next[i] || (is_pattern_dial_char(static_cast<unsigned char>(s[i])) && cur[i + 1]);
            break;
        case item_never:
            return false;
        default:
            // One subject byte (reading as 0 at the end, where the subject
            // stays at its end) tested, then the rest.
            for (int i = 0; i <= n; i++) {
                unsigned char c = i < n ? static_cast<unsigned char>(s[i]) : 0;
                bool ok;
                switch (it.kind) {
                case item_literal: ok = i < n && c == it.byte; break;
                case item_escaped: ok = c == it.byte; break;
                case item_any: ok = i < n; break;
                case item_dial: ok = is_pattern_dial_char(c); break;
                default: ok = class_takes(p, it.from, it.to, c); break;
                }
                cur[i] = ok && next[i < n ? i + 1 : n];
            }
            break;
        }
        for (int i = 0; i <= n && !any; i++) any = cur[i];
        if (!any) return false;
        unsigned char* swap = next;
        next = cur;
        cur = swap;
    }
    return next[0] != 0;
}

void set_domain_lookup(domain_lookup lookup) { registered_domain_lookup.store(lookup, std::memory_order_release); }

bool match_domain_pattern(const url& address, const str& pattern, int domain)
{
    if (!pattern.word(0, ':').equals(pattern_prefix_t)) return false;
    domain_lookup lookup = registered_domain_lookup.load(std::memory_order_acquire);
    if (!lookup || domain == 0) return false;
    if (lookup(address.get_host()) != domain) return false;
    return match_dial_pattern(address.get_user(), pattern.word_rest(1, ':'));
}

str append_version_suffix(const str& text) { return text + version_suffix; }

// ---- the default logo ----
//
// The picture is drawn here and written as a PNG with a small deflate
// encoder of its own (fixed Huffman codes, runs as matches at distance 1),
// which suits a picture of flat colours; a private ancillary chunk pads the
// file to its fixed size.

namespace {

constexpr int logo_width = 800;
constexpr int logo_height = 100;

struct rgb {
    unsigned char r, g, b;
};

// Glyphs of 5 x 5 cells, top row first.
const char* const logo_glyph_k[5] = {"#..#.", "#.#..", "##...", "#.#..", "#..#."};
const char* const logo_glyph_o[5] = {".###.", "#...#", "#...#", "#...#", ".###."};
const char* const logo_glyph_v[5] = {"#...#", "#...#", "#...#", ".#.#.", "..#.."};
const char* const logo_glyph_p[5] = {"####.", "#...#", "####.", "#....", "#...."};
const char* const logo_glyph_b[5] = {"####.", "#...#", "####.", "#...#", "####."};
const char* const logo_glyph_x[5] = {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"};

void fill(std::vector<rgb>& image, int x0, int y0, int w, int h, rgb colour)
{
    for (int y = y0; y < y0 + h && y < logo_height; y++)
        for (int x = x0; x < x0 + w && x < logo_width; x++) image[static_cast<size_t>(y) * logo_width + x] = colour;
}

void draw_glyph(std::vector<rgb>& image, const char* const glyph[5], int x0, int y0, int cell, rgb colour)
{
    for (int row = 0; row < 5; row++)
        for (int col = 0; col < 5; col++)
            if (glyph[row][col] == '#') fill(image, x0 + col * cell, y0 + row * cell, cell, cell, colour);
}

std::vector<rgb> draw_logo()
{
    std::vector<rgb> image(static_cast<size_t>(logo_width) * logo_height);
    // A dark blue band, a little lighter towards the bottom.
    for (int y = 0; y < logo_height; y++)
        fill(image, 0, y, logo_width, 1,
             rgb{static_cast<unsigned char>(16 + y / 8), static_cast<unsigned char>(32 + y / 4),
                 static_cast<unsigned char>(74 + y / 2)});
    const rgb white{255, 255, 255};
    const rgb amber{240, 160, 48};
    const char* const* word[4] = {logo_glyph_k, logo_glyph_o, logo_glyph_v, logo_glyph_o};
    for (int i = 0; i < 4; i++) draw_glyph(image, word[i], 40 + 60 * i, 22, 10, white);
    const char* const* tag[3] = {logo_glyph_p, logo_glyph_b, logo_glyph_x};
    for (int i = 0; i < 3; i++) draw_glyph(image, tag[i], 300 + 36 * i, 42, 6, amber);
    fill(image, 40, 84, 720, 3, amber);
    return image;
}

uint32_t crc32_of(const unsigned char* data, size_t n, uint32_t crc = 0)
{
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32_of(const std::vector<unsigned char>& data)
{
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Deflate bits: fields least significant bit first, Huffman codes most
// significant bit first.
struct bit_writer {
    std::vector<unsigned char> out;
    uint32_t bits = 0;
    int count = 0;

    void put(uint32_t value, int n)
    {
        for (int i = 0; i < n; i++) {
            bits |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                out.push_back(static_cast<unsigned char>(bits));
                bits = 0;
                count = 0;
            }
        }
    }
    void put_code(uint32_t code, int n)
    {
        for (int i = n - 1; i >= 0; i--) put((code >> i) & 1u, 1);
    }
    void flush()
    {
        if (count > 0) out.push_back(static_cast<unsigned char>(bits));
        bits = 0;
        count = 0;
    }
};

// A symbol of the fixed literal/length code.
void put_symbol(bit_writer& w, int symbol)
{
    if (symbol < 144)
        w.put_code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.put_code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.put_code(symbol - 256, 7);
    else
        w.put_code(0xC0 + symbol - 280, 8);
}

// A match of length 3 to 258 at distance 1.
void put_run(bit_writer& w, int length)
{
    static const int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int i = 28;
    while (base[i] > length) i--;
    put_symbol(w, 257 + i);
    w.put(static_cast<uint32_t>(length - base[i]), extra[i]);
    w.put_code(0, 5);   // distance code 0: distance 1
}

std::vector<unsigned char> zlib_compress(const std::vector<unsigned char>& data)
{
    bit_writer w;
    w.out = {0x78, 0x01};
    w.put(1, 1);   // last block
    w.put(1, 2);   // fixed Huffman codes
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 0;
        if (i > 0)
            while (i + run < data.size() && run < 258 && data[i + run] == data[i - 1]) run++;
        if (run >= 3) {
            put_run(w, static_cast<int>(run));
            i += run;
        } else {
            put_symbol(w, data[i]);
            i++;
        }
    }
    put_symbol(w, 256);
    w.flush();
    uint32_t adler = adler32_of(data);
    for (int k = 3; k >= 0; k--) w.out.push_back(static_cast<unsigned char>(adler >> (8 * k)));
    return w.out;
}

void append_be32(str& out, uint32_t v)
{
    char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                 static_cast<char>(v)};
    out.append(b, 4);
}

void append_chunk(str& out, const char type[4], const std::vector<unsigned char>& data)
{
    append_be32(out, static_cast<uint32_t>(data.size()));
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.append(typed.data(), static_cast<int>(typed.size()));
    append_be32(out, crc32_of(typed.data(), typed.size()));
}

str build_default_logo()
{
    std::vector<rgb> image = draw_logo();
    // Each row: filter 1 (difference to the pixel on the left), then the
    // bytes; flat colour becomes runs of zeros.
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(logo_height) * (1 + 3 * logo_width));
    for (int y = 0; y < logo_height; y++) {
        raw.push_back(1);
        rgb left{0, 0, 0};
        for (int x = 0; x < logo_width; x++) {
            rgb c = image[static_cast<size_t>(y) * logo_width + x];
            raw.push_back(static_cast<unsigned char>(c.r - left.r));
            raw.push_back(static_cast<unsigned char>(c.g - left.g));
            raw.push_back(static_cast<unsigned char>(c.b - left.b));
            left = c;
        }
    }
    std::vector<unsigned char> idat = zlib_compress(raw);
    std::vector<unsigned char> ihdr = {0, 0, logo_width >> 8, logo_width & 0xFF, 0, 0, 0, logo_height,
                                       8, 2, 0, 0, 0};   // 8 bits, RGB, deflate, no interlace
    // Signature 8, IHDR 25, IEND 12, and 12 bytes of frame for each of the
    // padding chunk and IDAT.
    long long padding = default_logo_size - 8 - 25 - 12 - 12 - 12 - static_cast<long long>(idat.size());
    if (padding < 0) padding = 0;
    std::vector<unsigned char> pad(static_cast<size_t>(padding), 0);
    const char note[] = "kovo default logo";
    for (size_t k = 0; k < sizeof note - 1 && k < pad.size(); k++) pad[k] = static_cast<unsigned char>(note[k]);

    str png("\x89PNG\r\n\x1a\n", 8);
    append_chunk(png, "IHDR", ihdr);
    append_chunk(png, "kvPd", pad);   // private, ancillary, safe to copy
    append_chunk(png, "IDAT", idat);
    append_chunk(png, "IEND", {});
    return png;
}

}  // namespace

str default_logo()
{
    // Built once and never destroyed, so a thread still serving it while
    // the process exits reads a whole value.
    static const str* logo = new str(build_default_logo());
    return *logo;
}

}  // namespace kovo
