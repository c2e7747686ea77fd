// row_file.h: the bytes of the files of a persistent table: a row file in
// the XML form ('<row>' with one child per non-empty column, in name order)
// or the "TLVB" form (name and value records with big-endian lengths), and
// the schema file "table.xml". The table operations that write and read
// these files (table::save_row, read_table ...) are declared in table.h and
// implemented in row_file.cpp beside these functions.
//
// Pure functions of their arguments; they read the table's columns, so the
// caller holds pbx_mutex as for every table operation.
#pragma once

#include <vector>

#include "table.h"

namespace kovo {

// The row file of cells (one per column of t) in t's form: "TLVB" when t is
// binary, else XML.
str print_row_file(const table& t, const std::vector<str>& cells);
str print_row_xml(const table& t, const std::vector<str>& cells);
str print_row_tlvb(const table& t, const std::vector<str>& cells);

// Reads a row file of either form, told apart by the content (a "TLVB"
// start), into cells, which holds one entry per column of t: every name
// that is a column sets its cell; other names are ignored. Text that is
// neither form, and an XML element not named "row", set nothing. Truncated
// "TLVB" records give shortened names and values; nothing is read beyond
// the content.
void parse_row_file(const table& t, const str& content, std::vector<str>& cells);

// The schema file: every column in name order, the indexed ones marked
// index="true".
str print_schema_file(const table& t);

// Accepts the directory entry name of a row file: "<n>.xml" where n is a
// number by str::is_number; sets id to its value (which may be 0 or less,
// not a row). Other names ("index.txt", "5.xml.tmp") give false.
bool is_row_file_name(const str& name, int& id);

}  // namespace kovo
