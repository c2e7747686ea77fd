// The chart bitmap: sizes and strides, the nibble of each pixel, clipping of
// pixels and lines at every edge, lines in all directions reaching their end
// point, the BMP header field by field, and an outside reader (Pillow or
// ImageMagick) taking the written file as a 4-bit BMP with our pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "bitmap.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::run_command;

namespace {

uint32_t le_field(const str& s, int offset, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | static_cast<uint32_t>(s.at(offset + i));
    return v;
}

// Every pixel whose colour is not 0.
std::set<std::pair<int, int>> lit_pixels(const bitmap& b)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < b.height; y++)
        for (int x = 0; x < b.width; x++)
            if (b.get_pixel(x, y) != 0) out.insert({x, y});
    return out;
}

// A python3 that has Pillow, or empty.
std::string python_with_pillow()
{
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        std::string probe = std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1";
        if (system(probe.c_str()) == 0) return candidate;
    }
    return "";
}

}  // namespace

TEST(bitmap_create, sizes_strides_and_palette)
{
    struct {
        int width, height, bits;
        int stride, pixel_bytes, palette_bytes, stored_bits;
    } cases[] = {
        {241, 101, 4, 124, 12524, 64, 4},
        {1, 1, 4, 4, 4, 64, 4},          // one pixel still takes a 4-byte row
        {8, 2, 4, 4, 8, 64, 4},
        {9, 2, 4, 8, 16, 64, 4},
        {241, 101, 8, 244, 24644, 1024, 8},
        {33, 1, 1, 8, 8, 0, 1},          // 1 bit: the palette is left alone
        {0, 0, 4, 0, 0, 64, 4},
        {-1, 5, 4, 0, 0, 0, 0},          // refused: empty, bits 0
        {5, -1, 4, 0, 0, 0, 0},
        {5, 5, 0, 0, 0, 0, 0},
        {5, 5, -4, 0, 0, 0, 0},
        {100000, 100000, 4, 0, 0, 0, 0},
        {2147483647, 1, 32, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        bitmap b;
        b.create(c.width, c.height, c.bits);
        EXPECT_EQ(b.stride, c.stride);
        EXPECT_EQ(b.pixels.length(), c.pixel_bytes);
        EXPECT_EQ(b.palette.length(), c.palette_bytes);
        EXPECT_EQ(b.bits, c.stored_bits);
        for (int i = 0; i < b.pixels.length(); i++) ASSERT_EQ(b.pixels.at(i), 0);
    }
}

TEST(bitmap_pixels, nibbles_and_clipping)
{
    bitmap b;
    b.create(2, 1, 4);
    b.set_pixel(0, 0, 5);
    b.set_pixel(1, 0, 3);
    EXPECT_EQ(b.pixels.at(0), 0x53);
    EXPECT_EQ(b.get_pixel(0, 0), 5);
    EXPECT_EQ(b.get_pixel(1, 0), 3);

    // A colour beyond 15 keeps to its own nibble.
    b.set_pixel(0, 0, 0x1E);
    EXPECT_EQ(b.get_pixel(0, 0), 14);
    EXPECT_EQ(b.get_pixel(1, 0), 3);

    bitmap c;
    c.create(5, 3, 4);
    c.set_pixel(4, 2, 9);
    str before = c.pixels;
    struct {
        int x, y;
    } outside[] = {{-1, 0}, {5, 0}, {0, 3}, {0, -1}, {-2147483647 - 1, 0}, {2147483647, 2147483647}};
    for (const auto& p : outside) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        c.set_pixel(p.x, p.y, 7);
        EXPECT_EQ(c.get_pixel(p.x, p.y), 0);
        EXPECT_TRUE(c.pixels == before);
    }
    EXPECT_EQ(c.get_pixel(4, 2), 9);
    // Row 2 starts at byte 2 * stride; x = 4 is the high nibble of its third byte.
    EXPECT_EQ(c.pixels.at(2 * 4 + 2), 0x90);
}

TEST(bitmap_lines, horizontal_and_vertical_stop_at_the_edges)
{
    struct {
        bool horizontal;
        int x, y, count;
        int lit;
    } cases[] = {
        {true, 9, 0, 100, 1},     // starts at width - 1: one pixel whatever the count
        {true, 0, 0, 10, 10},
        {true, 3, 2, 4, 4},
        {true, 3, 2, 0, 0},
        {true, 3, 2, -5, 0},
        {true, 10, 0, 3, 0},      // start outside: nothing
        {true, -1, 0, 3, 0},
        {false, 0, 5, 100, 1},    // starts in the last row
        {false, 2, 0, 6, 6},
        {false, 2, 1, 2147483647, 5},
        {false, 2, 6, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.horizontal ? "h " : "v ") << c.x << "," << c.y << " n=" << c.count);
        bitmap b;
        b.create(10, 6, 4);
        if (c.horizontal)
            b.horizontal_line(c.x, c.y, 2, c.count);
        else
            b.vertical_line(c.x, c.y, 2, c.count);
        auto lit = lit_pixels(b);
        EXPECT_EQ(static_cast<int>(lit.size()), c.lit);
        for (const auto& p : lit) EXPECT_EQ(c.horizontal ? p.second : p.first, c.horizontal ? c.y : c.x);
    }
}

TEST(bitmap_lines, straight_lines_in_every_direction)
{
    struct {
        int x0, y0, x1, y1;
        std::set<std::pair<int, int>> expected;
    } cases[] = {
        {2, 2, 2, 2, {{2, 2}}},
        {0, 0, 3, 1, {{1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
        {0, 1, 3, 0, {{1, 1}, {2, 0}, {3, 0}}},     // falling: must still reach its end
        {3, 0, 0, 1, {{2, 0}, {1, 1}, {0, 1}}},
        {0, 0, 1, 3, {{0, 1}, {1, 2}, {1, 3}}},
        {1, 3, 0, 0, {{1, 2}, {0, 1}, {0, 0}}},
        {1, 0, 0, 3, {{1, 1}, {0, 2}, {0, 3}}},
        {0, 3, 1, 0, {{0, 2}, {1, 1}, {1, 0}}},
        {0, 0, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {5, 0, 5, 3, {{5, 1}, {5, 2}, {5, 3}}},
        {-3, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},    // the part outside is dropped
        {3, 5, 3, -100, {{3, 4}, {3, 3}, {3, 2}, {3, 1}, {3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        bitmap b;
        b.create(8, 6, 4);
        b.line(c.x0, c.y0, c.x1, c.y1, 6);
        EXPECT_EQ(lit_pixels(b), c.expected);
    }

    // Ends far outside in both directions: only the visible part is drawn,
    // and quickly (the steps outside are not walked).
    bitmap b;
    b.create(8, 6, 4);
    b.line(-2147483647 - 1, 3, 2147483647, 3, 1);
    EXPECT_EQ(lit_pixels(b).size(), 8u);
    b.line(3, 2147483647, 3, -2147483647 - 1, 2);
    EXPECT_EQ(b.get_pixel(3, 0), 2);
    EXPECT_EQ(b.get_pixel(3, 5), 2);
}

TEST(bitmap_bmp, header_fields)
{
    bitmap b;
    b.create(241, 101, 4);
    b.set_palette(1, 0x10, 0x20, 0x30);
    b.set_palette(16, 1, 2, 3);    // beyond the palette: ignored
    b.set_palette(-1, 1, 2, 3);
    str bmp = b.to_bmp();
    ASSERT_EQ(bmp.length(), 12642);
    EXPECT_TRUE(bmp.left(2) == "BM");
    struct {
        int offset, bytes;
        uint32_t value;
    } fields[] = {
        {2, 4, 12642}, {6, 4, 0}, {10, 4, 118}, {14, 4, 40}, {18, 4, 241}, {22, 4, 101}, {26, 2, 1},
        {28, 2, 4},    {30, 4, 0}, {34, 4, 0},  {38, 4, 3780}, {42, 4, 3780}, {46, 4, 16}, {50, 4, 16},
        {58, 4, 0xFF302010},   // palette entry 1: blue, green, red, 255
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(le_field(bmp, f.offset, f.bytes), f.value);
    }

    bitmap eight;
    eight.create(4, 4, 8);
    eight.set_pixel(0, 0, 3);
    eight.horizontal_line(0, 1, 3, 4);
    eight.line(0, 0, 3, 3, 3);
    EXPECT_TRUE(eight.to_bmp().is_empty());
    for (int i = 0; i < eight.pixels.length(); i++) EXPECT_EQ(eight.pixels.at(i), 0);

    EXPECT_TRUE(uint_to_le_bytes(0x01020304) == str("\x04\x03\x02\x01"));
    EXPECT_TRUE(uint_to_le_bytes(-1) == str("\xff\xff\xff\xff"));
}

// The written file as an image viewer sees it: 4-bit palette image, the
// right size, row 0 at the bottom, our colours in the palette.
TEST(bitmap_bmp, read_back_by_an_outside_reader)
{
    bitmap b;
    b.create(241, 101, 4);
    b.set_palette(5, 0x11, 0x22, 0x33);   // blue, green, red
    b.set_pixel(3, 0, 5);
    b.set_pixel(240, 100, 5);
    str bmp = b.to_bmp();
    char path[] = "/tmp/kovo_bitmap_XXXXXX.bmp";
    int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bmp.bytes(), static_cast<size_t>(bmp.length())), bmp.length());
    close(fd);

    std::string python = python_with_pillow();
    bool ok = false;
    if (!python.empty()) {
        std::string script =
            "from PIL import Image\n"
            "im = Image.open('" + std::string(path) + "')\n"
            "print(im.format, im.size[0], im.size[1], im.mode, im.info.get('compression', 0),"
            " im.getpixel((3, 100)), im.getpixel((240, 0)), im.getpixel((4, 100)),"
            " im.getpalette()[15:18])\n";
        std::string out = run_command(python + " -c \"" + script + "\" 2>&1", ok);
        unlink(path);
        ASSERT_TRUE(ok) << out;
        EXPECT_EQ(out, "BMP 241 101 P 0 5 5 0 [51, 34, 17]\n");
        return;
    }
    if (system("command -v identify >/dev/null 2>&1") == 0) {
        std::string out = run_command("identify -format '%m %w %h %z\\n' " + std::string(path) + " 2>&1", ok);
        unlink(path);
        ASSERT_TRUE(ok) << out;
        EXPECT_EQ(out, "BMP 241 101 4\n");
        return;
    }
    unlink(path);
    GTEST_SKIP() << "neither Pillow nor ImageMagick is installed";
}
