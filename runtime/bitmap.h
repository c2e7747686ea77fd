// bitmap.h: the small in-memory image on which the statistics pages draw
// their charts (calls of a day, CPU load): 4 bits per pixel, a palette of
// 16 colours, pixels and straight lines, and the writer of the BMP file
// bytes the web server sends. Used by the chart builders of the control
// half (housekeeping statistics, call charts, the web pages).
//
// A bitmap is a plain value used by one thread at a time; nothing here
// takes a lock.
#pragma once

#include "str.h"

namespace kovo {

// Largest pixel area create accepts (stride x height bytes). Charts are a
// few hundred pixels wide; anything near this is a caller's error.
constexpr int bitmap_max_pixel_bytes = 16 * 1024 * 1024;

class bitmap {
public:
    int width;     // pixels per row
    int height;    // rows
    int bits;      // bits per pixel; drawing and writing act only when it is 4
    int stride;    // bytes per row, a multiple of 4
    str pixels;    // stride x height bytes, row 0 first; even x in the high nibble
    str palette;   // 4 bytes per colour: blue, green, red, 255

    bitmap() : width(0), height(0), bits(0), stride(0) {}

    // Sets the size, a zeroed palette of 2^bits entries (when bits is 2 to
    // 23; otherwise the palette stays as it was) and stride x height zero
    // pixel bytes, so every pixel has colour 0. A negative size, bits below
    // 1 or a pixel area above bitmap_max_pixel_bytes leaves an empty bitmap
    // with bits 0 (nothing is drawn or written) and logs the refusal.
    void create(int width, int height, int bits);
    // Palette entry index becomes b0 (blue), b1 (green), b2 (red), 255. An
    // index outside the palette changes nothing.
    void set_palette(int index, int b0, int b1, int b2);

    // Pixel (x, y) lives in byte y * stride + x / 2. Outside the bitmap, or
    // with bits other than 4, set_pixel does nothing and get_pixel gives 0.
    // The colour is taken modulo 16, so the neighbouring pixel is never hit.
    void set_pixel(int x, int y, int colour);
    int get_pixel(int x, int y) const;

    // count pixels from (x, y) to the right (stopping at the row's end), or
    // down the column in rows y, y + 1, ... (stopping after the last row).
    // Nothing when the start point is outside or bits is not 4.
    void horizontal_line(int x, int y, int colour, int count);
    void vertical_line(int x, int y, int colour, int count);
    // A straight line that sets the end point but not the start point
    // (unless both coincide); points outside the bitmap are dropped.
    void line(int x0, int y0, int x1, int y1, int colour);

    // The Windows BMP file: 14-byte file header, 40-byte information header
    // (4 bits, 16 colours, 3780 pixels per metre), the palette and the rows
    // bottom-up (positive height). The empty str when bits is not 4.
    str to_bmp() const;
};

// The 4 bytes of value, least significant first.
str uint_to_le_bytes(int value);

}  // namespace kovo
