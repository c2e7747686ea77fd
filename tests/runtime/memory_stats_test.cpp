// Pool statistics and dump files: the statistics line for given counters
// and against the live pool, the numbering of the quick dumps, and which
// blocks the full dump writes under which name (ring count, lowest start,
// highest end), with what content and which file mode. Each test runs in a
// fresh temporary working directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "memory_stats.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::disk_content;
using kovo_test::to_std;

namespace {

std::string dump_name(const cstring* block, int ring, int lowest, int highest)
{
    char name[96];
    snprintf(name, sizeof name, "dump/s%p-%02d-%03d-%03d.bin", static_cast<const void*>(block), ring, lowest,
             highest);
    return name;
}

// Every file of "dump" whose name begins with the block's address.
int files_of_block(const cstring* block)
{
    char prefix[40];
    snprintf(prefix, sizeof prefix, "s%p-", static_cast<const void*>(block));
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("dump"))
        if (e.path().filename().string().rfind(prefix, 0) == 0) n++;
    return n;
}

class in_dump_directory : public ::testing::Test {
protected:
    std::string dir;
    std::string old_cwd;
    void SetUp() override
    {
        char pattern[] = "/tmp/kovo_memstats_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_cwd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

TEST(pool_statistics, line_for_given_counters)
{
    pool_snapshot s{};
    for (int k = 0; k < size_class_count; k++) s.capacity[k] = block_size_capacity(k);
    struct {
        int count0, count1, count19;
        long long large;
        const char* expected;
    } cases[] = {
        {64, 32, 0, 2,
         "8320: 44/64 172/32 428/0 940/0 1964/0 4012/0 8108/0 16300/0 32684/0 65452/0 130988/0 262060/0 "
         "524204/0 1048492/0 2097068/0 4194220/0 8388524/0 16777132/0 33554348/0 67108780/0 2"},
        {0, 0, 0, 0,
         "0: 44/0 172/0 428/0 940/0 1964/0 4012/0 8108/0 16300/0 32684/0 65452/0 130988/0 262060/0 "
         "524204/0 1048492/0 2097068/0 4194220/0 8388524/0 16777132/0 33554348/0 67108780/0 0"},
        // The total passes 2^31: it is printed whole, not wrapped.
        {0, 0, 100, 0,
         "6710878000: 44/0 172/0 428/0 940/0 1964/0 4012/0 8108/0 16300/0 32684/0 65452/0 130988/0 262060/0 "
         "524204/0 1048492/0 2097068/0 4194220/0 8388524/0 16777132/0 33554348/0 67108780/100 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        s.count[0] = c.count0;
        s.count[1] = c.count1;
        s.count[19] = c.count19;
        s.large_block_count = c.large;
        EXPECT_EQ(to_std(print_pool_statistics(s)), c.expected);
    }
}

TEST(pool_statistics, live_line_matches_the_pool)
{
    str big('x', 68 * 1000 * 1000);   // above the largest class: one large block in use
    pool_snapshot s = take_pool_snapshot();
    long long total = 0;
    std::string expected_tail;
    for (int k = 0; k < size_class_count; k++) {
        EXPECT_EQ(s.capacity[k], str::block_size[k].capacity);
        total += static_cast<long long>(s.capacity[k]) * s.count[k];
        expected_tail += " " + std::to_string(s.capacity[k]) + "/" + std::to_string(s.count[k]);
    }
    EXPECT_GE(s.large_block_count, 1);
    EXPECT_EQ(s.large_block_count, get_pool_counters().large_block_count);
    EXPECT_EQ(to_std(print_pool_statistics(s)),
              std::to_string(total) + ":" + expected_tail + " " + std::to_string(s.large_block_count));
}

TEST_F(in_dump_directory, quick_dumps_are_numbered_from_one)
{
    quick_dump();
    quick_dump();
    std::string first = disk_content("dump/quickinfo_1.txt");
    std::string second = disk_content("dump/quickinfo_2.txt");
    EXPECT_NE(first.find(": 44/"), std::string::npos) << first;
    EXPECT_EQ(first.find('\n'), std::string::npos);
    EXPECT_NE(second.find(" 67108780/"), std::string::npos) << second;
    EXPECT_FALSE(std::filesystem::exists("dump/quickinfo_3.txt"));
    EXPECT_FALSE(std::filesystem::exists("dump/info.txt"));
}

TEST_F(in_dump_directory, full_dump_writes_owned_blocks_only)
{
    if (pool_is_passthrough()) GTEST_SKIP() << "no block belongs to a class chain in passthrough mode";

    // Three strings on one block: the whole value and two slices of it.
    str whole(std::string(300, 'a').append("secret").c_str());
    str head = whole.left(10);
    str tail = whole.mid(250);
    ASSERT_EQ(head.buffer, whole.buffer);
    ASSERT_EQ(tail.buffer, whole.buffer);
    // A lone string in another class, a slice of it kept alone.
    str lone(std::string(1000, 'b').c_str());
    str lone_part = lone.mid(5, 20);
    lone = str::null;
    // An operator new block, and then a freed block, of a class nobody else
    // uses during the dump (in this order, or the new would reuse the
    // freed block).
    char* raw = new char[3000];
    cstring* raw_block = reinterpret_cast<cstring*>(raw - sizeof(cstring));
    cstring* freed;
    {
        str gone(std::string(3000, 'c').c_str());
        freed = gone.buffer;
    }

    dump_everything();

    std::string info = disk_content("dump/info.txt");
    EXPECT_NE(info.find(": 44/"), std::string::npos) << info;

    struct {
        const char* what;
        const cstring* block;
        int ring, lowest, highest;
    } owned[] = {
        {"three sharers", whole.buffer, 3, 0, 306},
        {"one slice left of its block", lone_part.buffer, 1, 5, 25},
    };
    for (const auto& c : owned) {
        SCOPED_TRACE(c.what);
        std::string name = dump_name(c.block, c.ring, c.lowest, c.highest);
        std::string content = disk_content(name);
        ASSERT_NE(content, "<missing>") << name;
        EXPECT_EQ(static_cast<int>(content.size()), c.block->capacity);
        EXPECT_EQ(files_of_block(c.block), 1);
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_NE(dump_name(whole.buffer, 3, 0, 306).find("-03-000-306.bin"), std::string::npos);
    EXPECT_EQ(disk_content(dump_name(whole.buffer, 3, 0, 306)).substr(300, 6), "secret");

    EXPECT_EQ(files_of_block(freed), 0) << "a free block is not dumped";
    EXPECT_EQ(files_of_block(raw_block), 0) << "an operator new block is not dumped";
    delete[] raw;
}
