// Table queries: which row each search returns when several match, on an
// indexed column (the order in which the values were written) and on an
// unindexed one (row ids); limits, offsets and direction of select; the
// multi-condition searches; the neighbour walks; and the empty results of
// undefined columns.
#include <functional>
#include <string>
#include <vector>

#include "table.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

using ids = std::vector<int>;

// Rows 3 and 5 hold "a" in column k; row 5 received it first. Row 4 holds
// "b", and m tells the rows apart for the second condition.
void fill_rows_3_and_5(table& t, bool indexed)
{
    t.add_column(str("k"), indexed);
    t.add_column(str("m"), false);
    t.set(5, str("k"), str("a"), false, false);
    t.set(4, str("k"), str("b"), false, false);
    t.set(3, str("k"), str("a"), false, false);
    t.set(3, str("m"), str("x"), false, false);
    t.set(4, str("m"), str("x"), false, false);
    t.set(5, str("m"), str("y"), false, false);
}

}  // namespace

// The order rules of the searches, as a table over both kinds of column.
TEST(table_query, order_of_equal_values)
{
    const str k("k"), m("m"), a("a"), x("x");
    struct {
        const char* what;
        std::function<ids(const table&)> run;
        ids indexed, unindexed;
    } cases[] = {
        {"find", [&](const table& t) { return ids{t.find(k, a)}; }, {5}, {3}},
        {"find_last", [&](const table& t) { return ids{t.find_last(k, a)}; }, {3}, {5}},
        {"select", [&](const table& t) { return t.select(k, a, 2147483647, 0, false); }, {5, 3}, {3, 5}},
        {"select reverse", [&](const table& t) { return t.select(k, a, 2147483647, 0, true); }, {5, 3}, {5, 3}},
        {"select max 1", [&](const table& t) { return t.select(k, a, 1, 0, false); }, {5}, {3}},
        {"select reverse max 1", [&](const table& t) { return t.select(k, a, 1, 0, true); }, {5}, {5}},
        {"select skip 1", [&](const table& t) { return t.select(k, a, 5, 1, false); }, {3}, {5}},
        {"count", [&](const table& t) { return ids{t.count(k, a)}; }, {2}, {2}},
        {"find2", [&](const table& t) { return ids{t.find2(k, a, m, x)}; }, {3}, {3}},
        {"find_last2", [&](const table& t) { return ids{t.find_last2(m, x, k, a)}; }, {3}, {3}},
        {"select2", [&](const table& t) { return t.select2(k, a, m, str("y"), 9, 0, false); }, {5}, {5}},
        {"count2", [&](const table& t) { return ids{t.count2(k, a, m, x)}; }, {1}, {1}},
        {"no match", [&](const table& t) { return ids{t.find(k, str("zz")), t.find_last(k, str("zz"))}; }, {0, 0},
         {0, 0}},
    };
    for (bool indexed : {true, false}) {
        table t(false);
        fill_rows_3_and_5(t, indexed);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (indexed ? ", indexed" : ", unindexed"));
            EXPECT_EQ(c.run(t), indexed ? c.indexed : c.unindexed);
        }
    }
}

// Writing a value again, even the stored one, moves the row behind the
// others with that value; loading counts as a write in directory order.
TEST(table_query, rewrite_moves_row_last)
{
    table t(false);
    fill_rows_3_and_5(t, true);
    t.set(5, str("k"), str("a"), false, false);
    EXPECT_EQ(t.find(str("k"), str("a")), 3);
    EXPECT_EQ(t.find_last(str("k"), str("a")), 5);
    EXPECT_EQ(t.select(str("k"), str("a"), 10, 0, false), (ids{3, 5}));
    EXPECT_EQ(t.prev_row_same(5, str("k")), 3);
    EXPECT_EQ(t.prev_row_same(3, str("k")), 0);
    EXPECT_EQ(t.next_row_same(3, str("k")), 5);
    EXPECT_EQ(t.next_row_same(5, str("k")), 0);
}

// max, skip and reverse over five matches (ids 1 to 5, written in the order
// 4, 2, 5, 1, 3) and a non-match at 6.
TEST(table_query, select_limits)
{
    struct {
        int max, skip;
        bool reverse;
        ids indexed, unindexed;
    } cases[] = {
        {2147483647, 0, false, {4, 2, 5, 1, 3}, {1, 2, 3, 4, 5}},
        {1, 2, false, {5}, {3}},
        {2, 4, false, {3}, {5}},
        {3, 5, false, {}, {}},
        {0, 0, false, {}, {}},
        {-1, 0, false, {}, {}},
        {2, 1, true, {4, 3}, {4, 3}},
        {1, 0, true, {5}, {5}},
    };
    for (bool indexed : {true, false}) {
        table t(false);
        t.add_column(str("k"), indexed);
        for (int row : {4, 2, 5, 1, 3}) t.set(row, str("k"), str("v"), false, false);
        t.set(6, str("k"), str("w"), false, false);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "max " << c.max << " skip " << c.skip << " reverse " << c.reverse
                                              << (indexed ? " indexed" : " unindexed"));
            EXPECT_EQ(t.select(str("k"), str("v"), c.max, c.skip, c.reverse), indexed ? c.indexed : c.unindexed);
        }
    }
    table t(false);
    t.add_column(str("k"), false);
    for (int row : {4, 2, 9}) t.set(row, str("k"), str("v"), false, false);
    EXPECT_EQ(t.select_all(2147483647, 0, false), (ids{2, 4, 9}));
    EXPECT_EQ(t.select_all(1, 0, true), (ids{9}));
    EXPECT_EQ(t.select_all(5, 1, true), (ids{4, 2}));
    EXPECT_EQ(t.select_all(0, 0, false), ids{});
}

// Three conditions, the prefix test, the negated and the at-least lists,
// each with the first column indexed and not.
TEST(table_query, conditions)
{
    for (bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "unindexed");
        table t(false);
        t.add_column(str("d"), indexed);
        t.add_column(str("n"), false);
        t.add_column(str("t"), false);
        struct {
            int row;
            const char* d;
            const char* n;
            const char* t;
        } rows[] = {{1, "1", "alice", "ext"}, {2, "1", "al", "acd"}, {3, "2", "alice", "ext"}, {4, "1", "bob", "ext"}};
        for (const auto& r : rows) {
            t.set(r.row, str("d"), str(r.d), false, false);
            t.set(r.row, str("n"), str(r.n), false, false);
            t.set(r.row, str("t"), str(r.t), false, false);
        }
        EXPECT_EQ(t.find3(str("d"), str("1"), str("n"), str("bob"), str("t"), str("ext")), 4);
        EXPECT_EQ(t.find3(str("d"), str("2"), str("n"), str("bob"), str("t"), str("ext")), 0);
        EXPECT_EQ(t.select3(str("d"), str("1"), str("n"), str("alice"), str("t"), str("ext"), 9, 0, false), ids{1});
        EXPECT_EQ(t.select2(str("d"), str("1"), str("t"), str("ext"), 9, 0, true), (ids{4, 1}));

        struct {
            const char* d;
            const char* prefix;
            bool exists;
        } prefixes[] = {{"1", "al", true}, {"1", "alic", true}, {"1", "alicex", false}, {"2", "b", false},
                        {"1", "", true},   {"3", "", false},     {"2", "alice", true}};
        for (const auto& p : prefixes) {
            SCOPED_TRACE(std::string(p.d) + " " + p.prefix);
            EXPECT_EQ(t.exists_with_prefix(str("d"), str(p.d), str("n"), str(p.prefix)), p.exists);
        }
        EXPECT_EQ(t.select_not(str("d"), str("1")), ids{3});
        EXPECT_EQ(t.select_at_least(str("n"), str("alice"), str("t"), str("ext")), (ids{1, 3, 4}));
        EXPECT_EQ(t.select_at_least(str("d"), str("1"), str("t"), str("acd")), ids{2});
        EXPECT_EQ(t.select_at_least(str("d"), str("10"), str("t"), str("ext")), ids{3});
    }
}

// Every search over an undefined column gives its empty result.
TEST(table_query, undefined_columns)
{
    table t(false);
    t.add_column(str("k"), true);
    t.set(1, str("k"), str(""), false, false);
    const str no("no"), k("k"), e;
    EXPECT_EQ(t.find(no, e), 0);
    EXPECT_EQ(t.find2(k, e, no, e), 0);
    EXPECT_EQ(t.find3(k, e, k, e, no, e), 0);
    EXPECT_EQ(t.find_last(no, e), 0);
    EXPECT_EQ(t.find_last2(k, e, no, e), 0);
    EXPECT_EQ(t.count(no, e), 0);
    EXPECT_EQ(t.count2(no, e, k, e), 0);
    EXPECT_FALSE(t.exists_with_prefix(k, e, no, e));
    EXPECT_TRUE(t.select(no, e, 9, 0, false).empty());
    EXPECT_TRUE(t.select2(k, e, no, e, 9, 0, true).empty());
    EXPECT_TRUE(t.select3(k, e, k, e, no, e, 9, 0, false).empty());
    EXPECT_TRUE(t.select_not(no, e).empty());
    EXPECT_TRUE(t.select_at_least(k, e, no, e).empty());
    EXPECT_EQ(t.prev_row_same(1, no), 0);
    EXPECT_EQ(t.next_row_same(1, no), 0);
    // The same searches over the defined column find row 1.
    EXPECT_EQ(t.find(k, e), 1);
    EXPECT_EQ(t.count2(k, e, k, e), 1);
}

TEST(table_query, walks)
{
    table empty(false);
    EXPECT_EQ(empty.first_row(), 0);
    EXPECT_EQ(empty.last_row(), 0);
    EXPECT_EQ(empty.find_last(str("nothing"), str("")), 0);

    table t(false);
    t.add_column(str("k"), false);
    for (int row : {2, 4, 6, 8}) t.set(row, str("k"), str(row == 4 ? "o" : "e"), false, false);
    t.delete_row(6);
    struct {
        int row;
        int next, prev, next_same, prev_same;
    } cases[] = {
        {2, 4, 0, 8, 0}, {4, 8, 2, 0, 0}, {8, 0, 4, 0, 2},
        {6, 0, 0, 0, 0},  // deleted: the walks end here
        {5, 0, 0, 0, 0},
    };
    EXPECT_EQ(t.first_row(), 2);
    EXPECT_EQ(t.last_row(), 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(t.next_row(c.row), c.next);
        EXPECT_EQ(t.prev_row(c.row), c.prev);
        EXPECT_EQ(t.next_row_same(c.row, str("k")), c.next_same);
        EXPECT_EQ(t.prev_row_same(c.row, str("k")), c.prev_same);
    }
}

TEST(table_query, describe_indexes)
{
    table t(false);
    for (int i = 0; i < 9; i++) t.add_column(str::format("c%d", i), i == 4);
    for (int i = 0; i < 11; i++) t.add_row(false);
    EXPECT_EQ(to_std(t.describe_indexes()), "idx=12 size=11 col=9 11 11");
    t.add_column(str("c1"), true);
    EXPECT_EQ(to_std(t.describe_indexes()), "idx=12 size=11 col=9 11 11 11 11");
    EXPECT_EQ(to_std(table(false).describe_indexes()), "idx=1 size=0 col=0");
}
