// table.h: the generic in-memory table store of the control half. A table
// is a set of rows addressed by positive row ids (0 = no row), each row one
// str cell per column; columns are declared by name at start-up and may
// carry an index that makes lookups by value fast and fixes the order in
// which equal values are found (the order in which they were written). A
// persistent table keeps one row file per row and "index.txt" in its
// directory (row_file.cpp); the queries live in table_query.cpp; the tables
// themselves are the objects of schema.h.
//
// Threads: every operation on every table requires pbx_mutex; the store
// has no lock of its own. read_table is the only operation that lets go of
// the lock (during its pauses). The change callback runs inside the
// operation that triggered it, on the caller's thread, under the lock.
#pragma once

#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "str.h"

namespace kovo {

class table;

// The byte order of str (unsigned bytes, a proper prefix first), the same
// as str::operator<, written inline for the ordered maps of the store
// (columns by name, index entries by value), which compare many keys per
// lookup or insert.
struct str_order {
    bool operator()(const str& a, const str& b) const
    {
        int na = a.end - a.start;
        int nb = b.end - b.start;
        int n = na < nb ? na : nb;
        if (n > 0) {
            int c = memcmp(a.buffer->data() + a.start, b.buffer->data() + b.start, static_cast<size_t>(n));
            if (c != 0) return c < 0;
        }
        return na < nb;
    }
};

// Hash and equality of a str's bytes, for the lookup maps of the store.
struct str_hash {
    size_t operator()(const str& s) const
    {
        return std::hash<std::string_view>()(std::string_view(s.bytes(), static_cast<size_t>(s.length())));
    }
};
struct str_equal {
    bool operator()(const str& a, const str& b) const { return a.equals(b); }
};

// Called by table::save_row after a row of a persistent table was written,
// left alone (clean) or removed; receives the table and the row id. Runs
// with pbx_mutex held.
using table_change_callback = void (*)(table* changed, int row);

struct table_row {
    // True from the first changed cell until the row file was written;
    // false for a row just created, loaded or saved.
    bool dirty = false;
    // Exactly one cell per column, in cell-index order; empty = no value.
    std::vector<str> cells;
};

// The index of one column: every row once, by its cell's value. Among equal
// values the entries keep the order of insertion, and every write of the
// cell re-inserts the row behind the others, so the first entry of a value
// is the row that received that value earliest.
//
// by_value gives the order; the two hash maps make the per-call lookups
// (a row's entry, the entries of one value) cost a hash instead of a walk
// down a tree of 100,000 string keys.
struct table_index {
    using entries = std::multimap<str, int, str_order>;
    // The entries of one value: its first and last in by_value, and how
    // many there are (at least 1).
    struct value_range {
        entries::iterator first;
        entries::iterator last;
        int count;
    };
    entries by_value;                                          // value -> row id
    std::unordered_map<int, entries::iterator> position;       // row id -> its entry
    std::unordered_map<str, value_range, str_hash, str_equal> ranges;  // value -> its entries

    // Inserts (value, row) behind every entry of equal value; an earlier
    // entry of the row is removed first, so a row is never indexed twice.
    void insert(int row, const str& value);
    // Removes the row's entry, when it has one.
    void remove(int row);
    void clear();
    // The entries of value, or null when no row holds it.
    const value_range* find_range(const str& value) const
    {
        auto r = ranges.find(value);
        return r == ranges.end() ? nullptr : &r->second;
    }
};

class table {
public:
    str dir;                 // the table's directory, relative to the working directory; empty: none yet
    int next_row_id;         // the first row id that add_row tries; >= 1
    int saved_id;            // the next_row_id last written to "index.txt"; 0: none written yet
    std::map<str, int, str_order> columns;        // name -> cell index, counted from 0 in declaration order
    // By ascending row id. Rows are added and removed only through the
    // operations below, which keep row_lookup in step.
    std::map<int, table_row> rows;
    std::unordered_map<int, table_row*> row_lookup;  // row id -> its entry in rows
    bool persistent;         // rows have row files
    bool auto_create;        // set on a missing row creates it
    bool binary;             // row files are written in the "TLVB" form
    table_change_callback on_change;   // null: none
    std::map<int, table_index> indexes;  // cell index -> index of that column

    explicit table(bool persistent);
    table(const table&) = delete;
    table& operator=(const table&) = delete;

    // ---- columns and flags (table.cpp) ----
    // Declares a column (cell index = the number of columns so far, every
    // row growing an empty cell), or for an existing column builds or drops
    // its index to match indexed. An empty name does nothing.
    void add_column(const str& name, bool indexed);
    void set_on_change(table_change_callback callback) { on_change = callback; }
    void disable_auto_create() { auto_create = false; }
    void set_binary() { binary = true; }
    // Clears the column's index (creating it) and inserts every row in
    // ascending id order.
    void build_index(int cell);

    // ---- reading (table.cpp) ----
    // A copy of the cell; empty when the column or the row does not exist.
    str get(int row, const str& column) const;
    // Empties out, then fills name -> cell for every column of the row
    // (empty cells included) when the row exists.
    void get_row(int row, std::map<str, str>& out) const;
    // The cell index of the column of exactly that name; -1 when none.
    int column_index(const str& name) const;
    bool has_column(const str& name) const { return column_index(name) >= 0; }
    // True when row is not 0 and the row exists.
    bool has_row(int row) const;
    int size() const { return static_cast<int>(rows.size()); }
    // The row, or null when it does not exist.
    table_row* find_row(int row);
    const table_row* find_row(int row) const;
    int next_id() const { return next_row_id; }

    // ---- writing (table.cpp) ----
    // Stores value in the cell. A changed value dirties the row; on an
    // indexed column the row moves behind every other row of that value,
    // also when the value is unchanged. A missing row is created when
    // auto_create is set (raising next_id past it and writing "index.txt"),
    // else the request is refused with a log line. Row ids below 1 and
    // unknown columns do nothing. With save, save_row (row, notify).
    void set(int row, const str& column, const str& value, bool save, bool notify);
    // set (save and notify false) for every name of values that is a column.
    void set_row(int row, const std::map<str, str>& values);
    // A new row with empty cells at the first unused id from next_id on;
    // writes "index.txt" first, and with save, the row file (none while the
    // row is empty) and the change callback. Returns the id.
    int add_row(bool save);
    // Removes the row, its index entries and its row file, then runs the
    // change callback and writes "index.txt". A missing row does nothing.
    void delete_row(int row);
    // delete_row for every row whose cell equals value: in index order on
    // an indexed column, else in ascending id order.
    void delete_where(const str& column, const str& value);
    void delete_where2(const str& column1, const str& value1, const str& column2, const str& value2);
    // delete-and-notify every row in ascending id order (the indexes are
    // emptied only after the walk), then next_id 1 and "index.txt".
    void clear();
    // Empties every cell of the row and saves it with notification.
    void clear_row(int row);
    // Drops every row and index entry in memory only: no file is touched
    // and no callback runs; columns and which of them are indexed stay.
    void forget_rows();

    // ---- row files (row_file.cpp) ----
    // Writes the row file of a dirty row (nothing for a clean one), or
    // removes the file of a missing row, then calls on_change when notify is
    // set. Nothing at all for row 0 or a memory-only table; no file for a
    // table without a directory. The file is replaced atomically; the row
    // stays dirty when the write (or the "index.txt" write that must come
    // first) failed, so the next save tries again.
    void save_row(int row, bool notify);
    // Writes next_id to "index.txt" when it moved since the last successful
    // write (persistent tables with a directory only).
    void save_index();
    // Reads the row file of row (either form) into the row, creating it
    // clean, and indexes it. A missing or empty file creates nothing.
    void load_row(int row);
    // next_id from "index.txt": 1 when the file is missing, empty or does
    // not hold a positive number.
    void load_index();
    // "<dir>/table.xml": the columns, the indexed ones marked.
    void write_schema();
    // Drops columns, rows and indexes and declares the columns of
    // "<dir>/table.xml".
    void read_schema();
    // The table's fragment of the configuration document: DeleteTable,
    // then one SetEntry per row with every column, empty cells included.
    str export_xml() const;
    // "<dir>/<row>.xml".
    str row_file_path(int row) const;

    // ---- queries (table_query.cpp) ----
    // Value searches: every (column, value) condition must hold. The
    // candidates come from the first column's index when it has one (index
    // order: ascending value, equal values in the order they were written),
    // else from all rows by ascending id. An unknown column gives the empty
    // result (0, false, an empty list).
    int find(const str& column, const str& value) const;
    int find2(const str& column1, const str& value1, const str& column2, const str& value2) const;
    int find3(const str& column1, const str& value1, const str& column2, const str& value2,
              const str& column3, const str& value3) const;
    // As find, walking the candidates backwards.
    int find_last(const str& column, const str& value) const;
    int find_last2(const str& column1, const str& value1, const str& column2, const str& value2) const;
    int count(const str& column, const str& value) const;
    int count2(const str& column1, const str& value1, const str& column2, const str& value2) const;
    // Some row has column1 equal to value1 and column2 beginning with prefix.
    bool exists_with_prefix(const str& column1, const str& value1, const str& column2, const str& prefix) const;
    // At most max matching ids after passing over skip of them. With
    // reverse, all rows by descending id are the candidates (no index).
    std::vector<int> select(const str& column, const str& value, int max, int skip, bool reverse) const;
    std::vector<int> select2(const str& column1, const str& value1, const str& column2, const str& value2,
                             int max, int skip, bool reverse) const;
    std::vector<int> select3(const str& column1, const str& value1, const str& column2, const str& value2,
                             const str& column3, const str& value3, int max, int skip, bool reverse) const;
    std::vector<int> select_all(int max, int skip, bool reverse) const;
    // Ids of the rows whose cell differs from value, ascending.
    std::vector<int> select_not(const str& column, const str& value) const;
    // Ids of the rows whose column1 is not less than value1 (byte order) and
    // whose column2 equals value2.
    std::vector<int> select_at_least(const str& column1, const str& value1, const str& column2,
                                     const str& value2) const;

    // Row walks: 0 at the ends, and for a row that does not exist.
    int first_row() const;
    int last_row() const;
    int next_row(int row) const;
    int prev_row(int row) const;
    // The neighbour of row (in index order, or by id on an unindexed column)
    // that has the same value in column; 0 when none.
    int prev_row_same(int row, const str& column) const;
    int next_row_same(int row, const str& column) const;
    // "idx=<next id> size=<rows> col=<columns>" and " <entries> <positions>"
    // per index, for the statistics dump.
    str describe_indexes() const;

private:
    table_row& create_row(int row, bool dirty);
    void erase_row(int row);
    void insert_into_indexes(int row, const table_row& r);
    void remove_from_indexes(int row);
};

// Empties the table (rows and index entries; no file is touched), gives it
// dir and loads "index.txt" and, for a persistent table, every row file of
// the directory ("<n>.xml"; other names, temporary files included, are
// skipped). With sleep_ms above 0, lets go of pbx_mutex for sleep_ms after
// every rows_per_sleep accepted names. The caller holds pbx_mutex.
void read_table(table& t, const str& dir, int sleep_ms, int rows_per_sleep);

}  // namespace kovo
