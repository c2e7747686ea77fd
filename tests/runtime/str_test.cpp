// Sharing, copy-out, owner-side compaction, raw pointers and constants of str.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pool.h"
#include "str.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {
}  // namespace

TEST(str, copies_and_slices_share_until_written)
{
    str a("hello world");
    str b(a);
    str c = a.mid(6, 5);
    EXPECT_EQ(a.buffer, b.buffer);
    EXPECT_EQ(a.buffer, c.buffer);
    EXPECT_EQ(a.ring_size(), 3);
    EXPECT_EQ(to_std(c), "world");

    b += "!";
    EXPECT_NE(b.buffer, a.buffer);
    EXPECT_EQ(to_std(a), "hello world");
    EXPECT_EQ(to_std(b), "hello world!");
    EXPECT_EQ(a.ring_size(), 2);

    c.set_at(0, 'W');
    EXPECT_EQ(to_std(c), "World");
    EXPECT_EQ(to_std(a), "hello world");
    EXPECT_EQ(a.ring_size(), 1);
}

TEST(str, appending_grows_in_place_until_the_class_is_full)
{
    str s;
    s += 'a';
    cstring* first = s.buffer;
    ASSERT_EQ(s.capacity(), 44);
    for (int i = 1; i < 44; i++) s += 'a';
    EXPECT_EQ(s.buffer, first);
    s += 'b';
    EXPECT_NE(s.buffer, first);
    EXPECT_EQ(s.capacity(), 172);
    EXPECT_EQ(s.length(), 45);
    EXPECT_EQ(s.at(44), 'b');
}

TEST(str, last_member_returns_the_block)
{
    if (pool_is_passthrough()) GTEST_SKIP() << "no reuse in passthrough mode";
    cstring* block;
    {
        str a(' ', 300);
        str b(a);
        block = a.buffer;
    }
    cstring* again = get_cstring_static(300, nullptr);
    EXPECT_EQ(again, block);
    release_cstring(again);
}

TEST(str, construction_edges)
{
    EXPECT_EQ(str(static_cast<const char*>(nullptr)).buffer, nullptr);
    EXPECT_EQ(str("").buffer, nullptr);
    EXPECT_EQ(str(nullptr, 5).length(), 5);
    EXPECT_EQ(str("abc", 0).buffer, nullptr);
    EXPECT_EQ(str('x', 0).buffer, nullptr);
    EXPECT_EQ(to_std(str('x', 3)), "xxx");
    EXPECT_EQ(to_std(str(static_cast<unsigned char>(0xff), 2)), "\xff\xff");
    EXPECT_EQ(to_std(str('\x7f', '\0', '\0', '\x01')), std::string("\x7f\0\0\x01", 4));
    EXPECT_EQ(to_std(str('a', 'b')), "ab");
    EXPECT_EQ(to_std(str('a', 'b', 'c')), "abc");
    str abc("abc");
    EXPECT_EQ(abc.at(-1), 0);
    EXPECT_EQ(abc.at(3), 0);
    EXPECT_EQ(abc.at(2), 'c');
    EXPECT_EQ(str("\xe9").at(0), 0xe9);
}

TEST(str, assignment_within_a_ring_moves_only_the_window)
{
    str a("abcdef");
    str b = a.mid(2, 2);
    cstring* block = a.buffer;
    b = a;
    EXPECT_EQ(b.buffer, block);
    EXPECT_EQ(to_std(b), "abcdef");
    b = b;
    EXPECT_EQ(to_std(b), "abcdef");
    EXPECT_EQ(a.ring_size(), 2);
    a = a.mid(1, 2);   // a slice of itself
    EXPECT_EQ(to_std(a), "bc");
    EXPECT_EQ(a.buffer, block);

    str moved(std::move(b));
    EXPECT_EQ(b.buffer, nullptr);
    EXPECT_EQ(moved.buffer, block);
    EXPECT_EQ(moved.ring_size(), 2);
    str target("zz");
    target = std::move(moved);
    EXPECT_EQ(to_std(target), "abcdef");
    EXPECT_EQ(a.ring_size(), 2);
}

TEST(str, c_str_and_raw_pointers)
{
    str a("value");
    str b(a);
    const char* p = b.c_str();
    EXPECT_STREQ(p, "value");
    EXPECT_NE(b.buffer, a.buffer);      // shared: b took a private block
    EXPECT_EQ(a.ring_size(), 1);
    EXPECT_EQ(to_std(a), "value");
    EXPECT_TRUE(b.buffer->flags & block_flag_raw);
    EXPECT_STREQ(str().c_str(), "");

    // A constant gives its own bytes without a copy.
    str t(str::t);
    EXPECT_EQ(t.c_str(), str::t.bytes());
    EXPECT_EQ(t.buffer, str::t.buffer);
    // A slice of a constant that ends early needs its own terminator.
    str tr = str::t.left(2);
    EXPECT_STREQ(tr.c_str(), "tr");
    EXPECT_NE(tr.buffer, str::t.buffer);

    str w("xy");
    char* d = w.writable_data();
    d[0] = 'X';
    EXPECT_EQ(to_std(w), "Xy");
    EXPECT_EQ(str().data()[0], 0);
}

TEST(str, constants)
{
    struct { const str* s; const char* bytes; int length; } cases[] = {
        {&str::lws, " \t\r\n", 4}, {&str::crlf, "\r\n", 2}, {&str::space, " ", 1}, {&str::newline, "\n", 1},
        {&str::t, "true", 4},     {&str::f, "false", 5},   {&str::x_00, "\0", 1},  {&str::x_01, "\x01", 1},
        {&str::x_ff, "\xff", 1},  {&str::c_file, "file", 4}, {&str::c_dir, "dir", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(to_std(*c.s), std::string(c.bytes, static_cast<size_t>(c.length)));
        str copy(*c.s);
        EXPECT_EQ(copy.buffer, c.s->buffer);
        EXPECT_EQ(c.s->ring_size(), 1);   // copies do not join a constant's ring
    }
    EXPECT_EQ(str::null.buffer, nullptr);
    EXPECT_EQ(str::null.length(), 0);
    str changed(str::f);
    changed += "!";
    EXPECT_EQ(to_std(str::f), "false");
    EXPECT_EQ(to_std(changed), "false!");
}

// The owner compacts a long-lived value: a small value leaves a big block
// for one of its own size; a value that needs its class, or that a raw
// pointer may still address, stays.
TEST(str, owner_side_compaction)
{
    str big('a', 3000);          // class 4 (1964 < 3000 <= 4012)
    str small = big.mid(10, 100);
    EXPECT_EQ(small.buffer, big.buffer);  // 4 KB blocks are shared by slices
    small.compact();
    EXPECT_NE(small.buffer, big.buffer);
    EXPECT_EQ(small.capacity(), 172);
    EXPECT_EQ(small.length(), 100);
    EXPECT_EQ(big.ring_size(), 1);

    str fits = big.mid(0, 2500);
    fits.compact();
    EXPECT_EQ(fits.buffer, big.buffer);   // does not fit the class below

    str alone('b', 3000);
    alone = alone.left(5);
    (void)alone.data();
    alone.compact();
    EXPECT_EQ(alone.capacity(), 4012);    // raw pointer handed out: never moved

    str alone2('b', 3000);
    alone2 = alone2.left(5);
    alone2.compact();
    EXPECT_EQ(alone2.capacity(), 44);
    EXPECT_EQ(to_std(alone2), "bbbbb");

    // A small slice of a very large block takes an exact block at once, and
    // the large block goes back when its owner drops it.
    str huge('z', 100000);
    str word = huge.mid(500, 10);
    EXPECT_NE(word.buffer, huge.buffer);
    EXPECT_EQ(word.capacity(), 44);
    str half = huge.mid(0, 50000);
    EXPECT_EQ(half.buffer, huge.buffer);
}
