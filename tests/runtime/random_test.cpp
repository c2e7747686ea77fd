// Random values: lengths and alphabet, no dependence on the C library's
// seeded generator, full 31-bit range, and an even spread of the 36
// characters (a plain byte modulo 36 would favour the first four).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "random.h"

using namespace kovo;

TEST(random, lengths_and_alphabet)
{
    for (int n : {-1, 0, 1, 37, 1000}) {
        SCOPED_TRACE(n);
        int expected = n > 0 ? n : 0;
        EXPECT_EQ(random_bytes(n).length(), expected);
        str text = random_string(n);
        ASSERT_EQ(text.length(), expected);
        for (int i = 0; i < text.length(); i++) {
            char c = static_cast<char>(text.at(i));
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << c;
        }
    }
}

TEST(random, not_reproducible_from_a_seed)
{
    std::vector<int> first, second;
    srand(42);
    for (int i = 0; i < 8; i++) first.push_back(random_number());
    srand(42);
    for (int i = 0; i < 8; i++) second.push_back(random_number());
    EXPECT_NE(first, second);
    str a = random_bytes(16), b = random_bytes(16);
    EXPECT_FALSE(a.equals(b));
}

TEST(random, numbers_cover_31_bits)
{
    bool high = false;
    for (int i = 0; i < 1000; i++) {
        int v = random_number();
        ASSERT_GE(v, 0);
        high = high || v >= (1 << 30);
    }
    EXPECT_TRUE(high);
}

TEST(random, characters_are_evenly_spread)
{
    // 360000 characters, 10000 expected of each; the standard deviation is
    // about 98, while a modulo bias would put the first four near 11400.
    str text = random_string(360000);
    std::map<char, int> counts;
    for (int i = 0; i < text.length(); i++) counts[static_cast<char>(text.at(i))]++;
    EXPECT_EQ(counts.size(), 36u);
    for (const auto& [c, count] : counts) {
        SCOPED_TRACE(c);
        EXPECT_GT(count, 9400);
        EXPECT_LT(count, 10600);
    }
}
