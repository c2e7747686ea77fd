// table_query.cpp: the read-only searches of a table: first, last and
// counted matches of one to three (column, value) conditions, lists with a
// limit, an offset and a direction, walks by row id, the neighbour with the
// same value, and the index summary of the statistics dump. Their order
// rules decide which row a caller gets when several match: index order on
// an indexed first column (equal values in the order they were written),
// else ascending id. Called by the whole control half with pbx_mutex held;
// nothing here changes the table.
#include "table.h"

#include <cstring>
#include <iterator>

#include "process.h"

namespace kovo {

namespace {

// One resolved condition: the cell index of its column and a pointer to the caller's value, so it
// lives only as long as the call that built it. prefix starts false and only exists_with_prefix
// sets it.
struct condition {
    size_t cell;
    const str* value;
    bool prefix;  // the cell must begin with value rather than equal it
};

// A resolved search: its conditions and the index of the first column.
struct search {
    const table& t;
    // Room for three conditions, the most any caller passes (find3, select3); count says how many
    // are filled.
    condition conditions[3];
    int count;
    const table_index* index;  // null when the first column has none
    bool valid;                // false when a column is not defined

    // Resolves each column name to its cell index in the order given. At the first unknown column
    // it stops with valid false and index null, and walk then offers nothing.
    search(const table& t, std::initializer_list<std::pair<const str*, const str*>> pairs) : t(t), count(0),
        index(nullptr), valid(true)
    {
        for (const auto& [column, value] : pairs) {
            int cell = t.column_index(*column);
            if (cell < 0) {
                valid = false;
                return;
            }
            conditions[count++] = {static_cast<size_t>(cell), value, false};
        }
        // Only the first column's index is looked up, so the order of the pairs decides whether a
        // search uses an index.
        auto i = t.indexes.find(static_cast<int>(conditions[0].cell));
        if (i != t.indexes.end()) index = &i->second;
    }
};

// Exact match by bytes, or for a prefix condition the first n bytes of the cell. An empty prefix
// matches every cell. Example: prefix "12" matches "12" and "123" but not "1".
bool holds(const table_row& r, const condition& c)
{
    const str& cell = r.cells[c.cell];
    if (!c.prefix) return cell.equals(*c.value);
    int n = c.value->length();
    return n == 0 || (cell.length() >= n && memcmp(cell.bytes(), c.value->bytes(), static_cast<size_t>(n)) == 0);
}

// first is 1 when index entries already prove condition 0, so that condition is not checked twice.
bool holds_from(const search& s, const table_row& r, int first)
{
    for (int i = first; i < s.count; i++) {
        if (!holds(r, s.conditions[i])) return false;
    }
    return true;
}

// forward and backward follow the index when there is one, else ascending or descending id.
// descending_ids always walks rows by descending id.
enum class walk_order { forward, backward, descending_ids };

// Offers every candidate that passes all conditions to visit, in the order
// of the search, until visit returns false. Index entries stand for the
// first condition; with one condition the index is trusted, with more each
// entry's row is looked up (an entry without a row is passed over). With
// descending_ids every row is a candidate by descending id, index or not.
template <typename F>
void walk(const search& s, walk_order order, F&& visit)
{
    if (!s.valid) return;
    const table& t = s.t;
    // Every exit of this branch returns, so the row scan below runs only without an index or for
    // descending_ids.
    if (s.index && order != walk_order::descending_ids) {
        auto offer = [&](int id) {
            // With a single condition the index entry is proof enough, and the row is not even
            // looked up.
            if (s.count == 1) return visit(id);
            const table_row* r = t.find_row(id);
            // A failing or missing row returns true, so the walk goes on to the next entry.
            if (!r || !holds_from(s, *r, 1)) return true;
            return visit(id);
        };
        const table_index::value_range* range = s.index->find_range(*s.conditions[0].value);
        if (!range) return;
        if (order == walk_order::forward) {
            // range->last is inclusive. The entry is offered before the end test, so a value with
            // count 1 (first == last) is offered exactly once and the loop never steps past the
            // range.
            for (auto e = range->first;; ++e) {
                if (!offer(e->second) || e == range->last) return;
            }
        } else {
            for (auto e = range->last;; --e) {
                if (!offer(e->second) || e == range->first) return;
            }
        }
    }
    if (order == walk_order::forward) {
        for (const auto& [id, r] : t.rows) {
            if (holds_from(s, r, 0) && !visit(id)) return;
        }
    } else {
        for (auto r = t.rows.rbegin(); r != t.rows.rend(); ++r) {
            if (holds_from(s, r->second, 0) && !visit(r->first)) return;
        }
    }
}

// found stays 0 when nothing matches. The first candidate stops the walk, so order decides which
// row is returned.
int first_match(const search& s, walk_order order)
{
    int found = 0;
    walk(s, order, [&](int id) {
        found = id;
        return false;
    });
    return found;
}

int count_matches(const search& s)
{
    // With one condition on an indexed column, the range's stored count answers without walking
    // any entries.
    if (s.valid && s.index && s.count == 1) {
        const table_index::value_range* range = s.index->find_range(*s.conditions[0].value);
        return range ? range->count : 0;
    }
    int n = 0;
    walk(s, walk_order::forward, [&](int) {
        n++;
        return true;
    });
    return n;
}

// The list length is compared with max before every candidate, so max 0 or
// less gives an empty list and a small max stops a long walk early.
std::vector<int> select_matches(const search& s, int max, int skip, bool reverse)
{
    // skip counts matching candidates, not rows. Example: matches 5, 7, 9, 11 with max 2 and skip
    // 1: 5 is passed over, 7 and 9 are kept, and the walk stops after 9.
    std::vector<int> ids;
    if (max <= 0) return ids;
    // reverse ignores the index, so the same query can list rows in a different order forward than
    // backward.
    walk(s, reverse ? walk_order::descending_ids : walk_order::forward, [&](int id) {
        if (skip > 0) skip--;
        else ids.push_back(id);
        return static_cast<int>(ids.size()) < max;
    });
    return ids;
}

}  // namespace

int table::find(const str& column, const str& value) const
{
    mutex::assert_held(pbx_mutex, "table::find");
    // On an indexed column this is the row that received the value earliest; without an index it
    // is the lowest matching id.
    return first_match(search(*this, {{&column, &value}}), walk_order::forward);
}

int table::find2(const str& column1, const str& value1, const str& column2, const str& value2) const
{
    mutex::assert_held(pbx_mutex, "table::find2");
    return first_match(search(*this, {{&column1, &value1}, {&column2, &value2}}), walk_order::forward);
}

int table::find3(const str& column1, const str& value1, const str& column2, const str& value2, const str& column3,
                 const str& value3) const
{
    mutex::assert_held(pbx_mutex, "table::find3");
    return first_match(search(*this, {{&column1, &value1}, {&column2, &value2}, {&column3, &value3}}),
                       walk_order::forward);
}

int table::find_last(const str& column, const str& value) const
{
    mutex::assert_held(pbx_mutex, "table::find_last");
    // On an indexed column this is the row that wrote the value most recently, else the highest
    // matching id.
    if (rows.empty()) return 0;
    return first_match(search(*this, {{&column, &value}}), walk_order::backward);
}

int table::find_last2(const str& column1, const str& value1, const str& column2, const str& value2) const
{
    mutex::assert_held(pbx_mutex, "table::find_last2");
    if (rows.empty()) return 0;
    return first_match(search(*this, {{&column1, &value1}, {&column2, &value2}}), walk_order::backward);
}

int table::count(const str& column, const str& value) const
{
    mutex::assert_held(pbx_mutex, "table::count");
    return count_matches(search(*this, {{&column, &value}}));
}

int table::count2(const str& column1, const str& value1, const str& column2, const str& value2) const
{
    mutex::assert_held(pbx_mutex, "table::count2");
    return count_matches(search(*this, {{&column1, &value1}, {&column2, &value2}}));
}

bool table::exists_with_prefix(const str& column1, const str& value1, const str& column2, const str& prefix) const
{
    mutex::assert_held(pbx_mutex, "table::exists_with_prefix");
    search s(*this, {{&column1, &value1}, {&column2, &prefix}});
    // Set after construction because the search constructor makes every condition exact. When a
    // column is unknown, walk returns before the flag is read.
    s.conditions[1].prefix = true;
    return first_match(s, walk_order::forward) != 0;
}

std::vector<int> table::select(const str& column, const str& value, int max, int skip, bool reverse) const
{
    mutex::assert_held(pbx_mutex, "table::select");
    return select_matches(search(*this, {{&column, &value}}), max, skip, reverse);
}

std::vector<int> table::select2(const str& column1, const str& value1, const str& column2, const str& value2, int max,
                                int skip, bool reverse) const
{
    mutex::assert_held(pbx_mutex, "table::select2");
    return select_matches(search(*this, {{&column1, &value1}, {&column2, &value2}}), max, skip, reverse);
}

std::vector<int> table::select3(const str& column1, const str& value1, const str& column2, const str& value2,
                                const str& column3, const str& value3, int max, int skip, bool reverse) const
{
    mutex::assert_held(pbx_mutex, "table::select3");
    return select_matches(search(*this, {{&column1, &value1}, {&column2, &value2}, {&column3, &value3}}), max, skip,
                          reverse);
}

std::vector<int> table::select_all(int max, int skip, bool reverse) const
{
    // Rows by id, with no conditions and no index.
    mutex::assert_held(pbx_mutex, "table::select_all");
    std::vector<int> ids;
    auto offer = [&](int id) {
        // The size is checked before each row, so max 0 or less gives an empty list. skip counts
        // rows.
        if (static_cast<int>(ids.size()) >= max) return false;
        if (skip > 0) skip--;
        else ids.push_back(id);
        return true;
    };
    if (reverse) {
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
            if (!offer(r->first)) break;
        }
    } else {
        for (const auto& entry : rows) {
            if (!offer(entry.first)) break;
        }
    }
    return ids;
}

// Never uses an index: a full scan that returns ascending ids.
std::vector<int> table::select_not(const str& column, const str& value) const
{
    mutex::assert_held(pbx_mutex, "table::select_not");
    std::vector<int> ids;
    int cell = column_index(column);
    if (cell < 0) return ids;
    for (const auto& [id, r] : rows) {
        if (!r.cells[static_cast<size_t>(cell)].equals(value)) ids.push_back(id);
    }
    return ids;
}

std::vector<int> table::select_at_least(const str& column1, const str& value1, const str& column2,
                                        const str& value2) const
{
    mutex::assert_held(pbx_mutex, "table::select_at_least");
    std::vector<int> ids;
    int cell1 = column_index(column1);
    int cell2 = column_index(column2);
    if (cell1 < 0 || cell2 < 0) return ids;
    size_t second = static_cast<size_t>(cell2);
    auto index = indexes.find(cell1);
    // lower_bound yields every entry whose value is at or above value1 in byte order, listed in
    // index order (ascending value, equal values in write order) rather than by id. Example: with
    // value1 "5", cells "5", "50" and "6" qualify and "49" does not.
    if (index != indexes.end()) {
        const auto& by_value = index->second.by_value;
        for (auto e = by_value.lower_bound(value1); e != by_value.end(); ++e) {
            const table_row* r = find_row(e->second);
            if (r && r->cells[second].equals(value2)) ids.push_back(e->second);
        }
        return ids;
    }
    size_t first = static_cast<size_t>(cell1);
    for (const auto& [id, r] : rows) {
        // !(a < b) is "not less" in str's byte order, the same order the index uses, so both paths
        // select the same rows.
        if (!(r.cells[first] < value1) && r.cells[second].equals(value2)) ids.push_back(id);
    }
    return ids;
}

// ---- walks ----

int table::first_row() const
{
    mutex::assert_held(pbx_mutex, "table::first_row");
    return rows.empty() ? 0 : rows.begin()->first;
}

int table::last_row() const
{
    mutex::assert_held(pbx_mutex, "table::last_row");
    return rows.empty() ? 0 : rows.rbegin()->first;
}

// Also 0 for a row id that does not exist, so a walk cannot resume from a deleted row.
int table::next_row(int row) const
{
    mutex::assert_held(pbx_mutex, "table::next_row");
    auto r = rows.find(row);
    if (r == rows.end()) return 0;
    ++r;
    return r == rows.end() ? 0 : r->first;
}

int table::prev_row(int row) const
{
    mutex::assert_held(pbx_mutex, "table::prev_row");
    auto r = rows.find(row);
    // Checking begin first keeps std::prev from stepping before the first row.
    if (r == rows.end() || r == rows.begin()) return 0;
    return std::prev(r)->first;
}

int table::prev_row_same(int row, const str& column) const
{
    mutex::assert_held(pbx_mutex, "table::prev_row_same");
    int cell = column_index(column);
    if (cell < 0) return 0;
    auto index = indexes.find(cell);
    // Equal values sit next to each other in by_value, so only the adjacent entry can share the
    // value. If it differs, there is no neighbour.
    if (index != indexes.end()) {
        const table_index& ix = index->second;
        auto p = ix.position.find(row);
        if (p == ix.position.end() || p->second == ix.by_value.begin()) return 0;
        auto before = std::prev(p->second);
        return before->first.equals(p->second->first) ? before->second : 0;
    }
    auto r = rows.find(row);
    if (r == rows.end()) return 0;
    const str& value = r->second.cells[static_cast<size_t>(cell)];
    // Without an index this is a backward scan by id, linear in the rows passed over.
    while (r != rows.begin()) {
        --r;
        if (r->second.cells[static_cast<size_t>(cell)].equals(value)) return r->first;
    }
    return 0;
}

int table::next_row_same(int row, const str& column) const
{
    mutex::assert_held(pbx_mutex, "table::next_row_same");
    int cell = column_index(column);
    if (cell < 0) return 0;
    auto index = indexes.find(cell);
    if (index != indexes.end()) {
        const table_index& ix = index->second;
        auto p = ix.position.find(row);
        if (p == ix.position.end()) return 0;
        auto after = std::next(p->second);
        // Without the end check, the last entry in by_value would be dereferenced past the end.
        if (after == ix.by_value.end()) return 0;
        return after->first.equals(p->second->first) ? after->second : 0;
    }
    auto r = rows.find(row);
    if (r == rows.end()) return 0;
    const str& value = r->second.cells[static_cast<size_t>(cell)];
    // Starts one row past row itself, so the row is never returned as its own neighbour.
    for (++r; r != rows.end(); ++r) {
        if (r->second.cells[static_cast<size_t>(cell)].equals(value)) return r->first;
    }
    return 0;
}

str table::describe_indexes() const
{
    mutex::assert_held(pbx_mutex, "table::describe_indexes");
    str out = str::format("idx=%d size=%d col=%d", next_row_id, static_cast<int>(rows.size()),
                          static_cast<int>(columns.size()));
    // One " <entries> <positions>" pair per index, in ascending cell order. Both numbers come from
    // the same index, so they can be compared.
    for (const auto& [cell, index] : indexes)
        out += str::format(" %d %d", static_cast<int>(index.by_value.size()), static_cast<int>(index.position.size()));
    return out;
}

}  // namespace kovo
