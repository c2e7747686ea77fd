// bitmap.cpp: the 4-bit chart bitmap and its BMP writer (see bitmap.h).
// Plain value code: no lock, any thread, one bitmap per thread at a time.
#include "bitmap.h"

#include <cstdint>

#include "log.h"

namespace kovo {

namespace {

void append_le(str& out, uint32_t value, int bytes)
{
    char b[4];
    for (int i = 0; i < bytes; i++) b[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.append(b, bytes);
}

// The first and last step i (1 <= i <= steps) for which start + sign * i
// lies in [0, limit). Returns false when there is none.
bool clip_steps(int64_t start, int sign, int64_t steps, int64_t limit, int64_t& first, int64_t& last)
{
    if (sign > 0) {
        first = -start > 1 ? -start : 1;
        last = limit - 1 - start < steps ? limit - 1 - start : steps;
    } else {
        first = start - limit + 1 > 1 ? start - limit + 1 : 1;
        last = start < steps ? start : steps;
    }
    return first <= last;
}

// a * b / d rounded to the nearest integer, halves away from zero. The
// product of two 33-bit differences needs more than 64 bits.
int64_t rounded_quotient(int64_t a, int64_t b, int64_t d)
{
    __int128 n = static_cast<__int128>(a) * b;
    return static_cast<int64_t>(((n < 0) != (d < 0)) ? (n - d / 2) / d : (n + d / 2) / d);
}

}  // namespace

str uint_to_le_bytes(int value)
{
    str out;
    append_le(out, static_cast<uint32_t>(value), 4);
    return out;
}

void bitmap::create(int new_width, int new_height, int new_bits)
{
    int64_t row_bytes = new_bits >= 1 && new_bits <= 32 && new_width >= 0
                            ? (static_cast<int64_t>(new_width) * new_bits + 31) / 32 * 4
                            : -1;
    if (row_bytes < 0 || new_height < 0 || row_bytes * new_height > bitmap_max_pixel_bytes) {
        if (log_enabled(0, 1))   // general
            log(0, 1, str::format("Bitmap %dx%d at %d bits refused; the chart stays empty", new_width, new_height,
                                  new_bits),
                str::null);
        width = height = bits = stride = 0;
        pixels = str::null;
        return;
    }
    width = new_width;
    height = new_height;
    bits = new_bits;
    if (bits > 1 && bits <= 23) palette = str('\0', 4 << bits);
    stride = static_cast<int>(row_bytes);
    pixels = str('\0', stride * height);
}

void bitmap::set_palette(int index, int b0, int b1, int b2)
{
    if (index < 0 || static_cast<int64_t>(index) * 4 + 4 > palette.length()) return;
    char* p = palette.writable_data() + 4 * index;
    p[0] = static_cast<char>(b0);
    p[1] = static_cast<char>(b1);
    p[2] = static_cast<char>(b2);
    p[3] = static_cast<char>(255);
}

void bitmap::set_pixel(int x, int y, int colour)
{
    if (x < 0 || y < 0 || x >= width || y >= height || bits != 4) return;
    char* p = pixels.writable_data() + y * stride + x / 2;
    unsigned byte = static_cast<unsigned char>(*p);
    unsigned c = static_cast<unsigned>(colour) & 15;
    byte = (x & 1) ? (byte & 0xF0) | c : (byte & 0x0F) | (c << 4);
    *p = static_cast<char>(byte);
}

int bitmap::get_pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height || bits != 4) return 0;
    int byte = pixels.at(y * stride + x / 2);
    return (x & 1) ? byte & 15 : byte >> 4;
}

void bitmap::horizontal_line(int x, int y, int colour, int count)
{
    if (x < 0 || y < 0 || x >= width || y >= height || bits != 4) return;
    int end = count < width - x ? x + count : width;
    for (int i = x; i < end; i++) set_pixel(i, y, colour);
}

void bitmap::vertical_line(int x, int y, int colour, int count)
{
    if (x < 0 || y < 0 || x >= width || y >= height || bits != 4) return;
    int end = count < height - y ? y + count : height;
    for (int j = y; j < end; j++) set_pixel(x, j, colour);
}

void bitmap::line(int x0, int y0, int x1, int y1, int colour)
{
    if (x0 == x1 && y0 == y1) {
        set_pixel(x0, y0, colour);
        return;
    }
    // 64-bit throughout: the differences of two ints do not fit an int.
    int64_t dx = static_cast<int64_t>(x1) - x0;
    int64_t dy = static_cast<int64_t>(y1) - y0;
    int64_t adx = dx < 0 ? -dx : dx;
    int64_t ady = dy < 0 ? -dy : dy;
    int64_t first, last;
    // Only the steps whose leading coordinate lies inside the bitmap are
    // walked, so a line with far-away ends costs no more than one across it.
    // The other coordinate is rounded to the nearest pixel in both
    // directions, so a falling line reaches its end point as a rising one
    // does (adding half the divisor before a truncating division would
    // round a falling line's coordinates towards its start).
    if (adx >= ady) {
        int sign = dx < 0 ? -1 : 1;
        if (!clip_steps(x0, sign, adx, width, first, last)) return;
        for (int64_t i = first; i <= last; i++) {
            int64_t step = sign * i;
            int64_t y = y0 + rounded_quotient(dy, step, dx);
            if (y >= 0 && y < height) set_pixel(static_cast<int>(x0 + step), static_cast<int>(y), colour);
        }
    } else {
        int sign = dy < 0 ? -1 : 1;
        if (!clip_steps(y0, sign, ady, height, first, last)) return;
        for (int64_t j = first; j <= last; j++) {
            int64_t step = sign * j;
            int64_t x = x0 + rounded_quotient(dx, step, dy);
            if (x >= 0 && x < width) set_pixel(static_cast<int>(x), static_cast<int>(y0 + step), colour);
        }
    }
}

str bitmap::to_bmp() const
{
    if (bits != 4) return str::null;
    uint32_t header_size = 54 + static_cast<uint32_t>(palette.length());
    str out;
    out.append("BM", 2);
    append_le(out, header_size + static_cast<uint32_t>(pixels.length()), 4);   // file size
    append_le(out, 0, 4);               // two reserved 16-bit fields
    append_le(out, header_size, 4);     // offset of the pixel data
    append_le(out, 40, 4);              // information header size
    append_le(out, static_cast<uint32_t>(width), 4);
    append_le(out, static_cast<uint32_t>(height), 4);   // positive: row 0 at the bottom
    append_le(out, 1, 2);               // planes
    append_le(out, 4, 2);               // bits per pixel
    append_le(out, 0, 4);               // no compression
    append_le(out, 0, 4);               // image size not given
    append_le(out, 3780, 4);            // pixels per metre, about 96 dpi
    append_le(out, 3780, 4);
    append_le(out, 16, 4);              // colours used
    append_le(out, 16, 4);              // important colours
    out += palette;
    out += pixels;
    return out;
}

}  // namespace kovo
