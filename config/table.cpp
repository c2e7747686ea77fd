// table.cpp: the in-memory part of the table store: declaring columns,
// reading and writing cells, adding and deleting rows and keeping every
// column index in step. Writing operations call save_row and save_index
// (row_file.cpp), which do nothing for memory-only tables. Called by every
// part of the control half with pbx_mutex held; see table.h.
#include "table.h"

#include <climits>

#include "log.h"
#include "process.h"

namespace kovo {

// ---- table_index ----

void table_index::insert(int row, const str& value)
{
    remove(row);
    // std::multimap::insert places the entry after every equal key, which is
    // exactly the "written last comes last" order of equal values.
    entries::iterator entry = by_value.insert({value, row});
    position[row] = entry;
    auto [range, is_new] = ranges.try_emplace(entry->first, value_range{entry, entry, 1});
    if (!is_new) {
        range->second.last = entry;
        range->second.count++;
    }
}

void table_index::remove(int row)
{
    auto p = position.find(row);
    if (p == position.end()) return;
    entries::iterator entry = p->second;
    auto range = ranges.find(entry->first);
    value_range& r = range->second;
    if (r.count == 1) {
        ranges.erase(range);
    } else {
        if (entry == r.first) r.first = std::next(entry);
        else if (entry == r.last) r.last = std::prev(entry);
        r.count--;
    }
    by_value.erase(entry);
    position.erase(p);
}

void table_index::clear()
{
    ranges.clear();
    position.clear();
    by_value.clear();
}

// ---- table ----

table::table(bool persistent)
    : next_row_id(1), saved_id(0), persistent(persistent), auto_create(true), binary(false), on_change(nullptr)
{
}

void table::add_column(const str& name, bool indexed)
{
    mutex::assert_held(pbx_mutex, "table::add_column");
    if (name.is_empty()) return;
    auto c = columns.find(name);
    if (c == columns.end()) {
        int cell = static_cast<int>(columns.size());
        str stored = name;
        stored.compact();
        columns.emplace(stored, cell);
        for (auto& entry : rows) entry.second.cells.resize(static_cast<size_t>(cell) + 1);
        if (indexed) build_index(cell);
        return;
    }
    int cell = c->second;
    bool has_index = indexes.count(cell) != 0;
    if (indexed && !has_index) build_index(cell);
    else if (!indexed && has_index) indexes.erase(cell);
}

void table::build_index(int cell)
{
    table_index& index = indexes[cell];
    index.clear();
    for (const auto& [id, r] : rows) index.insert(id, r.cells[static_cast<size_t>(cell)]);
}

table_row* table::find_row(int row)
{
    auto r = row_lookup.find(row);
    return r == row_lookup.end() ? nullptr : r->second;
}

const table_row* table::find_row(int row) const
{
    auto r = row_lookup.find(row);
    return r == row_lookup.end() ? nullptr : r->second;
}

table_row& table::create_row(int row, bool dirty)
{
    table_row& created = rows.emplace(row, table_row{dirty, std::vector<str>(columns.size())}).first->second;
    row_lookup[row] = &created;
    return created;
}

void table::erase_row(int row)
{
    rows.erase(row);
    row_lookup.erase(row);
}

void table::forget_rows()
{
    rows.clear();
    row_lookup.clear();
    for (auto& entry : indexes) entry.second.clear();
}

void table::insert_into_indexes(int row, const table_row& r)
{
    for (auto& [cell, index] : indexes) index.insert(row, r.cells[static_cast<size_t>(cell)]);
}

void table::remove_from_indexes(int row)
{
    for (auto& [cell, index] : indexes) index.remove(row);
}

str table::get(int row, const str& column) const
{
    mutex::assert_held(pbx_mutex, "table::get");
    auto c = columns.find(column);
    if (c == columns.end()) return str();
    const table_row* r = find_row(row);
    if (!r) return str();
    return r->cells[static_cast<size_t>(c->second)];
}

void table::get_row(int row, std::map<str, str>& out) const
{
    mutex::assert_held(pbx_mutex, "table::get_row");
    out.clear();
    const table_row* r = find_row(row);
    if (!r) return;
    for (const auto& [name, cell] : columns) out[name] = r->cells[static_cast<size_t>(cell)];
}

int table::column_index(const str& name) const
{
    auto c = columns.find(name);
    return c == columns.end() ? -1 : c->second;
}

bool table::has_row(int row) const
{
    mutex::assert_held(pbx_mutex, "table::has_row");
    return row != 0 && find_row(row) != nullptr;
}

void table::set(int row, const str& column, const str& value, bool save, bool notify)
{
    mutex::assert_held(pbx_mutex, "table::set");
    // Negative ids are refused like 0: their row file would never load
    // again, so the value would be lost silently at the next start.
    if (row <= 0) return;
    auto c = columns.find(column);
    if (c == columns.end()) return;
    size_t cell = static_cast<size_t>(c->second);

    table_row* target = find_row(row);
    bool created = false;
    if (!target) {
        if (!auto_create) {
            if (log_enabled(0, 2))  // general
                log(0, 2, str("Writing to row that does not exist, ignoring request"), str::null);
            return;
        }
        if (row >= next_row_id) {
            // INT_MAX stays the next id; add_row then wraps (see there).
            next_row_id = row < INT_MAX ? row + 1 : INT_MAX;
            save_index();
        }
        target = &create_row(row, false);
        created = true;
    }

    str& stored = target->cells[cell];
    if (!target->dirty && !stored.equals(value)) target->dirty = true;
    stored = value;
    stored.compact();

    if (created) {
        insert_into_indexes(row, *target);
    } else {
        auto index = indexes.find(c->second);
        if (index != indexes.end()) index->second.insert(row, stored);
    }
    if (save) save_row(row, notify);
}

void table::set_row(int row, const std::map<str, str>& values)
{
    mutex::assert_held(pbx_mutex, "table::set_row");
    for (const auto& [name, value] : values) {
        if (columns.count(name)) set(row, name, value, false, false);
    }
}

int table::add_row(bool save)
{
    mutex::assert_held(pbx_mutex, "table::add_row");
    int id;
    do {
        id = next_row_id >= 1 ? next_row_id : 1;
        if (id < INT_MAX) {
            next_row_id = id + 1;
        } else {
            // Only an "index.txt" from outside gets here; start again at 1
            // rather than overflow (ids in use are still skipped).
            if (log_enabled(0, 0))  // general
                log(0, 0, str::format("Table %s: row ids exhausted, continuing from 1", &dir), str::null);
            next_row_id = 1;
        }
    } while (find_row(id));

    table_row& created = create_row(id, save);
    // "index.txt" first: after a crash it never lies below a row file.
    save_index();
    insert_into_indexes(id, created);
    if (save) save_row(id, true);
    return id;
}

void table::delete_row(int row)
{
    mutex::assert_held(pbx_mutex, "table::delete_row");
    if (!find_row(row)) return;
    erase_row(row);
    remove_from_indexes(row);
    save_row(row, true);
    save_index();
}

void table::delete_where(const str& column, const str& value)
{
    mutex::assert_held(pbx_mutex, "table::delete_where");
    auto c = columns.find(column);
    if (c == columns.end()) return;
    // The ids are collected first: deleting changes the maps being walked,
    // and a change callback may change them too.
    std::vector<int> doomed;
    auto index = indexes.find(c->second);
    if (index != indexes.end()) {
        if (const table_index::value_range* range = index->second.find_range(value)) {
            for (auto e = range->first;; ++e) {
                doomed.push_back(e->second);
                if (e == range->last) break;
            }
        }
    } else {
        size_t cell = static_cast<size_t>(c->second);
        for (const auto& [id, r] : rows) {
            if (r.cells[cell].equals(value)) doomed.push_back(id);
        }
    }
    for (int id : doomed) delete_row(id);
}

void table::delete_where2(const str& column1, const str& value1, const str& column2, const str& value2)
{
    mutex::assert_held(pbx_mutex, "table::delete_where2");
    auto c1 = columns.find(column1);
    auto c2 = columns.find(column2);
    if (c1 == columns.end() || c2 == columns.end()) return;
    size_t cell1 = static_cast<size_t>(c1->second);
    size_t cell2 = static_cast<size_t>(c2->second);
    std::vector<int> doomed;
    auto index = indexes.find(c1->second);
    if (index != indexes.end()) {
        if (const table_index::value_range* range = index->second.find_range(value1)) {
            for (auto e = range->first;; ++e) {
                const table_row* r = find_row(e->second);
                if (r && r->cells[cell2].equals(value2)) doomed.push_back(e->second);
                if (e == range->last) break;
            }
        }
    } else {
        for (const auto& [id, r] : rows) {
            if (r.cells[cell1].equals(value1) && r.cells[cell2].equals(value2)) doomed.push_back(id);
        }
    }
    for (int id : doomed) delete_row(id);
}

void table::clear()
{
    mutex::assert_held(pbx_mutex, "table::clear");
    std::vector<int> ids;
    ids.reserve(rows.size());
    for (const auto& entry : rows) ids.push_back(entry.first);
    for (int id : ids) {
        // A change callback may already have deleted a later row.
        if (!find_row(id)) continue;
        erase_row(id);
        save_row(id, true);
    }
    // The indexes are emptied only now, so a change callback during the
    // walk still finds the entries of rows already removed. Rebuilding
    // (rather than emptying) keeps them right should a callback have added
    // a row meanwhile.
    for (auto& entry : indexes) build_index(entry.first);
    next_row_id = 1;
    save_index();
}

void table::clear_row(int row)
{
    mutex::assert_held(pbx_mutex, "table::clear_row");
    const str empty;
    for (const auto& [name, cell] : columns) set(row, name, empty, false, false);
    save_row(row, true);
}

}  // namespace kovo
