// The in-memory table store: cells, the dirty rule, row ids, deleting and
// emptying with the change callback, whole-row operations, column
// (re)declaration, and the index invariants under a long mixed sequence of
// operations. Files appear only where an operation's effect on them is the
// point (index.txt of set and add_row); row_file_test.cpp covers the rest.
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "table.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::disk_content;
using kovo_test::take_log_texts;
using kovo_test::to_std;

namespace {

class table_store : public kovo_test::in_fresh_directory {};

// Every index holds each row exactly once under the row's cell value,
// position points at that entry, and ranges at the first and last entry of
// every value; the row lookup finds every row.
void expect_indexes_consistent(const table& t)
{
    ASSERT_EQ(t.row_lookup.size(), t.rows.size());
    for (const auto& [id, r] : t.rows) EXPECT_EQ(t.find_row(id), &r) << "row " << id;
    for (const auto& [cell, index] : t.indexes) {
        size_t distinct = 0;
        for (auto e = index.by_value.begin(); e != index.by_value.end(); e = index.by_value.upper_bound(e->first)) {
            distinct++;
            const table_index::value_range* range = index.find_range(e->first);
            ASSERT_NE(range, nullptr) << to_std(e->first);
            EXPECT_EQ(range->first, e);
            EXPECT_EQ(std::next(range->last), index.by_value.upper_bound(e->first));
            EXPECT_EQ(range->count, static_cast<int>(index.by_value.count(e->first)));
        }
        EXPECT_EQ(index.ranges.size(), distinct);
        SCOPED_TRACE(cell);
        ASSERT_EQ(index.by_value.size(), t.rows.size());
        ASSERT_EQ(index.position.size(), t.rows.size());
        for (const auto& [id, r] : t.rows) {
            auto p = index.position.find(id);
            ASSERT_NE(p, index.position.end()) << "row " << id;
            EXPECT_EQ(p->second->second, id);
            EXPECT_EQ(to_std(p->second->first), to_std(r.cells[static_cast<size_t>(cell)])) << "row " << id;
        }
    }
    for (const auto& [id, r] : t.rows) EXPECT_EQ(r.cells.size(), t.columns.size()) << "row " << id;
}

// The order in which the change callback saw rows, and what a lookup by
// column "k" returned at that moment.
std::vector<int> seen_rows;
std::vector<int> seen_find;
void record_change(table* changed, int row)
{
    seen_rows.push_back(row);
    seen_find.push_back(changed->find(str("k"), str("x")));
}

}  // namespace

TEST_F(table_store, get_and_set_edges)
{
    table t(false);
    t.add_column(str("name"), false);
    t.add_column(str("k"), true);
    t.set(2, str("name"), str("alice"), false, false);

    struct {
        const char* what;
        int row;
        const char* column;
        const char* value;  // set first when not null
        const char* expected;
        int rows_after;
    } cases[] = {
        {"existing cell", 2, "name", nullptr, "alice", 1},
        {"other column of the row", 2, "k", nullptr, "", 1},
        {"missing row", 9, "name", nullptr, "", 1},
        {"undefined column", 2, "nope", nullptr, "", 1},
        {"column names are case-sensitive", 2, "Name", nullptr, "", 1},
        {"row 0 is never written", 0, "name", "x", "", 1},
        {"negative rows are refused", -3, "name", "x", "", 1},
        {"undefined column is not written", 2, "nope", "x", "", 1},
        {"set creates a missing row", 4, "name", "bob", "bob", 2},
        {"set overwrites", 2, "name", "carol", "carol", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.value) t.set(c.row, str(c.column), str(c.value), false, false);
        EXPECT_EQ(to_std(t.get(c.row, str(c.column))), c.expected);
        EXPECT_EQ(t.size(), c.rows_after);
    }
    EXPECT_TRUE(t.has_row(2));
    EXPECT_FALSE(t.has_row(0));
    EXPECT_FALSE(t.has_row(3));
    EXPECT_TRUE(t.has_column(str("k")));
    EXPECT_FALSE(t.has_column(str("K")));
    EXPECT_EQ(t.column_index(str("k")), 1);
    EXPECT_EQ(t.column_index(str("")), -1);
    expect_indexes_consistent(t);
}

// A row becomes dirty only from a changed value on; creation by set with
// an empty value and add_row without save leave it clean.
TEST_F(table_store, dirty_rule)
{
    struct {
        const char* what;
        bool existing;       // the row exists, clean, with cell "old"
        bool by_add_row;     // create with add_row (save as given) instead of set
        bool add_row_save;
        const char* value;   // then set to this (null: no set)
        bool dirty;
    } cases[] = {
        {"new row, empty value", false, false, false, "", false},
        {"new row, a value", false, false, false, "x", true},
        {"unchanged value", true, false, false, "old", false},
        {"changed value", true, false, false, "new", true},
        {"emptied value", true, false, false, "", true},
        {"add_row without save", false, true, false, nullptr, false},
        {"add_row with save", false, true, true, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table t(false);
        t.add_column(str("a"), true);
        int row = 5;
        if (c.existing) {
            t.set(row, str("a"), str("old"), false, false);
            t.rows[row].dirty = false;
        }
        if (c.by_add_row) row = t.add_row(c.add_row_save);
        if (c.value) t.set(row, str("a"), str(c.value), false, false);
        ASSERT_TRUE(t.has_row(row));
        EXPECT_EQ(t.rows[row].dirty, c.dirty);
    }
}

TEST_F(table_store, row_ids)
{
    // set on a row beyond next_id raises it and writes index.txt at once.
    table t(true);
    t.dir = str("ids");
    t.add_column(str("a"), false);
    t.set(7, str("a"), str("x"), false, false);
    EXPECT_EQ(t.next_id(), 8);
    EXPECT_EQ(disk_content("ids/index.txt"), "8");
    EXPECT_EQ(t.add_row(false), 8);
    EXPECT_EQ(disk_content("ids/index.txt"), "9");

    // A too low next id skips the ids in use.
    t.next_row_id = 6;
    EXPECT_EQ(t.add_row(false), 6);
    EXPECT_EQ(t.add_row(false), 9);

    // The largest id does not overflow the next id.
    t.set(2147483647, str("a"), str("x"), false, false);
    EXPECT_EQ(t.next_id(), 2147483647);
    EXPECT_EQ(t.add_row(false), 1);
    EXPECT_EQ(t.add_row(false), 2);

    // After clear the ids start again at 1.
    t.clear();
    EXPECT_EQ(t.size(), 0);
    EXPECT_EQ(t.next_id(), 1);
    EXPECT_EQ(disk_content("ids/index.txt"), "1");
    EXPECT_EQ(t.add_row(false), 1);
}

// Deleting by value goes in index order on an indexed column (the order in
// which the cells were written) and by ascending id otherwise; the change
// callback sees each deletion.
TEST_F(table_store, delete_where_order)
{
    struct {
        const char* what;
        bool indexed;
        bool two_conditions;
        std::vector<int> deleted;
    } cases[] = {
        {"indexed", true, false, {5, 2, 7}},
        {"unindexed", false, false, {2, 5, 7}},
        {"indexed, two conditions", true, true, {5, 7}},
        {"unindexed, two conditions", false, true, {5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table t(true);
        t.dir = str("del");
        t.add_column(str("k"), c.indexed);
        t.add_column(str("m"), false);
        for (int row : {5, 2, 3, 7}) t.set(row, str("k"), str(row == 3 ? "y" : "x"), false, false);
        t.set(5, str("m"), str("1"), false, false);
        t.set(7, str("m"), str("1"), false, false);
        t.set_on_change(record_change);
        seen_rows.clear();
        if (c.two_conditions) t.delete_where2(str("k"), str("x"), str("m"), str("1"));
        else t.delete_where(str("k"), str("x"));
        EXPECT_EQ(seen_rows, c.deleted);
        EXPECT_EQ(t.size(), 4 - static_cast<int>(c.deleted.size()));
        expect_indexes_consistent(t);

        // Undefined columns delete nothing; a missing row runs no callback.
        seen_rows.clear();
        t.delete_where(str("nope"), str(""));
        t.delete_where2(str("k"), str("y"), str("nope"), str(""));
        t.delete_row(99);
        EXPECT_TRUE(seen_rows.empty());
    }
}

// clear removes every row with notification, but the index entries stay
// until the walk is over, so a callback still finds removed rows.
TEST_F(table_store, clear_keeps_index_until_done)
{
    table t(true);
    t.dir = str("clr");
    t.add_column(str("k"), true);
    t.set(4, str("k"), str("x"), false, false);
    t.set(2, str("k"), str("x"), false, false);
    t.set_on_change(record_change);
    seen_rows.clear();
    seen_find.clear();
    t.clear();
    EXPECT_EQ(seen_rows, (std::vector<int>{2, 4}));
    EXPECT_EQ(seen_find, (std::vector<int>{4, 4}));
    EXPECT_EQ(t.find(str("k"), str("x")), 0);
    expect_indexes_consistent(t);
}

TEST_F(table_store, whole_row_operations)
{
    table t(false);
    t.add_column(str("b"), false);
    t.add_column(str("a"), true);
    std::map<str, str> values = {{str("a"), str("1")}, {str("b"), str("2")}, {str("zz"), str("3")}};
    t.set_row(3, values);
    std::map<str, str> out = {{str("stale"), str("x")}};
    t.get_row(3, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(to_std(out[str("a")]), "1");
    EXPECT_EQ(to_std(out[str("b")]), "2");

    t.clear_row(3);
    t.get_row(3, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[str("a")].is_empty());
    EXPECT_TRUE(out[str("b")].is_empty());

    t.get_row(8, out);
    EXPECT_TRUE(out.empty());
    expect_indexes_consistent(t);
}

// Without auto_create, writing a missing row is refused with a log line,
// once per column for clear_row.
TEST_F(table_store, refused_rows_without_auto_create)
{
    table t(false);
    t.disable_auto_create();
    t.add_column(str("a"), true);
    t.add_column(str("b"), false);
    take_log_texts();
    t.set(4, str("a"), str("x"), true, true);
    EXPECT_EQ(take_log_texts(), std::vector<std::string>{"Writing to row that does not exist, ignoring request"});
    // The logger counts equal consecutive lines and reports them when a
    // different one follows: 1 from set, 2 from clear_row.
    t.clear_row(4);
    log(0, 0, str("next"), str::null);
    EXPECT_EQ(take_log_texts(), (std::vector<std::string>{"Last message repeated 3 times", "next"}));
    EXPECT_FALSE(t.has_row(4));
    int row = t.add_row(false);
    t.set(row, str("a"), str("x"), false, false);
    EXPECT_EQ(to_std(t.get(row, str("a"))), "x");
    EXPECT_TRUE(take_log_texts().empty());
}

// Declaring a column again builds or drops its index only; a new column
// gives every row an empty cell, indexed in ascending id order.
TEST_F(table_store, add_column_again)
{
    table t(false);
    t.add_column(str("a"), false);
    t.set(5, str("a"), str("x"), false, false);
    t.set(2, str("a"), str("x"), false, false);
    t.add_column(str(""), true);
    EXPECT_EQ(t.columns.size(), 1u);

    t.add_column(str("a"), true);
    EXPECT_EQ(t.find(str("a"), str("x")), 2);
    t.set(2, str("a"), str("x"), false, false);  // now 5 was written first
    t.add_column(str("a"), true);                 // unchanged: no rebuild
    EXPECT_EQ(t.find(str("a"), str("x")), 5);
    t.add_column(str("a"), false);
    EXPECT_TRUE(t.indexes.empty());
    EXPECT_EQ(t.column_index(str("a")), 0);

    t.add_column(str("b"), true);
    EXPECT_EQ(t.column_index(str("b")), 1);
    EXPECT_EQ(t.select(str("b"), str(""), 10, 0, false), (std::vector<int>{2, 5}));
    expect_indexes_consistent(t);
}

// A long random mix of every writing operation keeps every index in step
// with the cells.
TEST_F(table_store, indexes_follow_every_operation)
{
    table t(false);
    t.add_column(str("a"), true);
    t.add_column(str("b"), false);
    t.add_column(str("c"), true);
    const char* names[] = {"a", "b", "c"};
    const char* values[] = {"", "x", "y", "z"};
    std::mt19937 rng(7);
    for (int step = 0; step < 4000; step++) {
        int row = 1 + static_cast<int>(rng() % 40);
        str column(names[rng() % 3]);
        str value(values[rng() % 4]);
        switch (rng() % 10) {
        case 0: t.add_row(rng() % 2 == 0); break;
        case 1: t.delete_row(row); break;
        case 2: t.delete_where(column, value); break;
        case 3: t.delete_where2(str("a"), value, str("b"), str(values[rng() % 4])); break;
        case 4: t.clear_row(row); break;
        case 5: t.add_column(column, rng() % 2 == 0); break;
        case 6:
            if (rng() % 20 == 0) t.clear();
            break;
        default: t.set(row, column, value, false, false); break;
        }
        if (step % 100 == 0) {
            SCOPED_TRACE(step);
            expect_indexes_consistent(t);
            if (HasFailure()) return;
        }
    }
    expect_indexes_consistent(t);
}
