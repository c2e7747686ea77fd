// row_file.cpp: the files of a persistent table and the table operations
// that write and read them: saving a row and "index.txt", loading a row,
// "index.txt" and a whole directory, the schema file and the table's
// fragment of the configuration document. Every file is replaced atomically
// by write_file (temporary name, then rename), so after a crash or a kill
// each row file holds either its old or its new complete row. Called by
// the writing operations of table.cpp, by the schema's start-up steps and
// by the configuration document writer, with pbx_mutex held.
#include "row_file.h"

#include <unistd.h>

#include "file.h"
#include "log.h"
#include "process.h"
#include "xml.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(xml_declaration_line, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
PBX_STR_CONSTANT(tlvb_magic, "TLVB");
PBX_STR_CONSTANT(row_file_suffix, ".xml");
PBX_STR_CONSTANT(index_file_name, "/index.txt");
PBX_STR_CONSTANT(schema_file_name, "/table.xml");
PBX_STR_CONSTANT(c_row, "row");
PBX_STR_CONSTANT(c_table, "table");
PBX_STR_CONSTANT(c_index, "index");
PBX_STR_CONSTANT(c_true, "true");

void append_big_endian(str& out, unsigned value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// Reads n bytes big-endian at pos; bytes beyond the end count as 0.
unsigned read_big_endian(const unsigned char* p, int length, int pos, int n)
{
    unsigned value = 0;
    for (int i = 0; i < n; i++) {
        value <<= 8;
        if (pos + i < length) value |= p[pos + i];
    }
    return value;
}

// Sets the cell of name when it is a column.
void set_named_cell(const table& t, const str& name, const str& value, std::vector<str>& cells)
{
    if (name.is_empty()) return;
    int cell = t.column_index(name);
    if (cell < 0 || static_cast<size_t>(cell) >= cells.size()) return;
    str& stored = cells[static_cast<size_t>(cell)];
    stored = value;
    stored.compact();
}

void parse_row_tlvb(const table& t, const str& content, std::vector<str>& cells)
{
    const auto* p = reinterpret_cast<const unsigned char*>(content.bytes());
    int length = content.length();
    int pos = 4;
    while (pos < length) {
        int name_length = static_cast<int>(read_big_endian(p, length, pos, 2));
        pos += 2;
        int name_from = pos < length ? pos : length;
        int name_to = name_length < length - name_from ? name_from + name_length : length;
        pos = name_to;
        // A length of 2^31 or more is read as "the rest", like any other
        // length beyond the end; the system never writes one.
        unsigned value_length = read_big_endian(p, length, pos, 4);
        pos += 4;
        int value_from = pos < length ? pos : length;
        int rest = length - value_from;
        int value_to = value_length < static_cast<unsigned>(rest) ? value_from + static_cast<int>(value_length) : length;
        pos = value_to;
        set_named_cell(t, str::slice_of(content, content.start + name_from, content.start + name_to),
                       str::slice_of(content, content.start + value_from, content.start + value_to), cells);
    }
}

void parse_row_xml(const table& t, const str& content, std::vector<str>& cells)
{
    xml_element root(content, true);
    if (!root.name().equals(c_row)) return;
    str rest = root.content();
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        set_named_cell(t, child.name(), child.value(), cells);
    }
}

}  // namespace

// ---- file contents ----

str print_row_xml(const table& t, const std::vector<str>& cells)
{
    str out = xml_declaration_line;
    bool any = false;
    for (const auto& [name, cell] : t.columns) {
        const str& value = cells[static_cast<size_t>(cell)];
        if (value.is_empty()) continue;
        if (!any) out += "<row>";
        any = true;
        out += '<';
        out += name;
        out += '>';
        out += xml_escape(value);
        out += "</";
        out += name;
        out += '>';
    }
    out += any ? "</row>" : "<row/>";
    return out;
}

str print_row_tlvb(const table& t, const std::vector<str>& cells)
{
    str out = tlvb_magic;
    for (const auto& [name, cell] : t.columns) {
        const str& value = cells[static_cast<size_t>(cell)];
        if (value.is_empty()) continue;
        // The name length field keeps the low 16 bits; column names are
        // short identifiers, far below that.
        append_big_endian(out, static_cast<unsigned>(name.length()) & 0xffff, 2);
        out += name;
        append_big_endian(out, static_cast<unsigned>(value.length()), 4);
        out += value;
    }
    return out;
}

str print_row_file(const table& t, const std::vector<str>& cells)
{
    return t.binary ? print_row_tlvb(t, cells) : print_row_xml(t, cells);
}

void parse_row_file(const table& t, const str& content, std::vector<str>& cells)
{
    if (content.length() >= 4 && memcmp(content.bytes(), "TLVB", 4) == 0) parse_row_tlvb(t, content, cells);
    else parse_row_xml(t, content, cells);
}

str print_schema_file(const table& t)
{
    str out = xml_declaration_line;
    if (t.columns.empty()) {
        out += "<table/>";
        return out;
    }
    out += "<table>";
    for (const auto& [name, cell] : t.columns) {
        out += t.indexes.count(cell) ? "<row index=\"true\">" : "<row>";
        out += xml_escape(name);
        out += "</row>";
    }
    out += "</table>";
    return out;
}

bool is_row_file_name(const str& name, int& id)
{
    // The stem is the text before the first '.', a leading '.' skipped.
    str stem = name.word(0, '.');
    if (!stem.is_number() || !name.equals(stem + row_file_suffix)) return false;
    id = stem.to_int();
    return true;
}

// ---- saving ----

str table::row_file_path(int row) const { return str::format("%s/%d.xml", &dir, row); }

void table::save_row(int row, bool notify)
{
    mutex::assert_held(pbx_mutex, "table::save_row");
    if (row <= 0 || !persistent) return;
    // A table that has not been given a directory writes nothing (it would
    // otherwise write below "/").
    if (!dir.is_empty()) {
        table_row* r = find_row(row);
        if (!r) {
            remove_file(row_file_path(row), true);
        } else if (r->dirty) {
            // "index.txt" must never lie below a row file on disk: when it
            // still waits for a write (an earlier one failed), that comes
            // first, and the row is not written while it fails.
            save_index();
            if (saved_id == next_row_id) {
                if (write_file(print_row_file(*this, r->cells), row_file_path(row))) r->dirty = false;
                // else write_file logged it; the row stays dirty and the
                // next save of the row tries again.
            } else if (log_enabled(0, 0)) {  // general
                log(0, 0, str::format("Table %s: row %d not written while index.txt cannot be written", &dir, row),
                    str::null);
            }
        }
    }
    if (notify && on_change) on_change(this, row);
}

void table::save_index()
{
    mutex::assert_held(pbx_mutex, "table::save_index");
    if (!persistent || dir.is_empty() || next_row_id == saved_id) return;
    // saved_id moves only when the write succeeded, so a failed write is
    // repeated by the next save.
    if (write_file(str(next_row_id, 0), dir + index_file_name)) saved_id = next_row_id;
}

// ---- loading ----

void table::load_index()
{
    mutex::assert_held(pbx_mutex, "table::load_index");
    str content = read_file(dir + index_file_name, true);
    int value = content.is_empty() ? 1 : content.to_int();
    // Anything but a positive number would hand out row 0 ("no row") or
    // negative ids; start from 1, add_row skips the ids in use.
    if (value < 1) {
        if (!content.is_empty() && log_enabled(0, 1))  // general
            log(0, 1, str::format("Table %s: index.txt holds no positive number, next id 1", &dir), str::null);
        value = 1;
    }
    next_row_id = value;
}

void table::load_row(int row)
{
    mutex::assert_held(pbx_mutex, "table::load_row");
    if (row <= 0) return;
    str content = read_file(row_file_path(row));
    if (content.is_empty()) return;
    table_row* target = find_row(row);
    if (!target) target = &create_row(row, false);
    if (target->cells.size() < columns.size()) target->cells.resize(columns.size());
    parse_row_file(*this, content, target->cells);
    // A row loaded twice (a directory holding both "5.xml" and "05.xml")
    // moves in each index rather than being indexed twice: insert replaces
    // the row's earlier entry.
    insert_into_indexes(row, *target);
}

void read_table(table& t, const str& dir, int sleep_ms, int rows_per_sleep)
{
    mutex::assert_held(pbx_mutex, "read_table");
    t.forget_rows();
    t.next_row_id = 1;
    t.dir = dir;
    t.dir.compact();
    t.load_index();
    if (!t.persistent) return;

    str listing = list_directory(dir, false);
    const char* p = listing.bytes();
    int length = listing.length();
    int accepted_since_pause = 0;
    int from = 0;
    while (from < length) {
        int to = from;
        while (to < length && p[to] != '\r' && p[to] != '\n') to++;
        str name = str::slice_of(listing, listing.start + from, listing.start + to);
        from = to;
        while (from < length && (p[from] == '\r' || p[from] == '\n')) from++;

        int id = 0;
        if (!is_row_file_name(name, id)) continue;
        // The file read is the one spelled from the number, so " 5.xml" and
        // "05.xml" both load "5.xml" (load_row keeps the row indexed once).
        if (id > 0) t.load_row(id);
        if (sleep_ms > 0 && ++accepted_since_pause >= rows_per_sleep) {
            accepted_since_pause = 0;
            mutex::assert_held(pbx_mutex, "read_table");
            pbx_mutex.unlock();
            usleep(static_cast<useconds_t>(sleep_ms) * 1000);
            pbx_mutex.lock();
        }
    }
}

// ---- schema file and export ----

void table::write_schema()
{
    mutex::assert_held(pbx_mutex, "table::write_schema");
    write_file(print_schema_file(*this), dir + schema_file_name);
}

void table::read_schema()
{
    mutex::assert_held(pbx_mutex, "table::read_schema");
    forget_rows();
    indexes.clear();
    columns.clear();
    xml_element root(read_file(dir + schema_file_name, true), true);
    if (!root.name().equals(c_table)) return;
    str rest = root.content();
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        if (!child.name().equals(c_row)) continue;
        str name = child.value();
        if (!name.is_empty()) add_column(name, child.attribute(c_index).equals(c_true));
    }
}

str table::export_xml() const
{
    mutex::assert_held(pbx_mutex, "table::export_xml");
    str quoted_dir = xml_quote_attribute(dir);
    str out = str::format("<DeleteTable table=%s/>", &quoted_dir);
    for (const auto& [id, r] : rows) {
        out += str::format("<SetEntry table=%s row=\"%d\">", &quoted_dir, id);
        for (const auto& [name, cell] : columns) {
            out += "<Column name=";
            out += xml_quote_attribute(name);
            out += '>';
            out += xml_escape(r.cells[static_cast<size_t>(cell)]);
            out += "</Column>";
        }
        out += "</SetEntry>";
    }
    return out;
}

}  // namespace kovo
