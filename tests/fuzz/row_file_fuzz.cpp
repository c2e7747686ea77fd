// Fuzz target for reading row files: any content, in a table of either
// form, is read without reading past the end, and whatever it yields is
// written and read back unchanged in both forms (XML and "TLVB"). The
// input's first byte picks the table's form; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "row_file.h"

using namespace kovo;

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Columns with names that sort differently from their declaration order,
// one that is also the XML root's name, and one of 200 bytes.
table& fuzz_table()
{
    static table* t = [] {
        table* made = new table(false);
        for (const char* name : {"name", "display", "Zed", "row", "a_b", "x"}) made->add_column(str(name), false);
        made->add_column(str('n', 200), true);
        return made;
    }();
    return *t;
}

void check_round_trip(table& t, const std::vector<str>& cells, bool binary)
{
    t.binary = binary;
    str file = print_row_file(t, cells);
    std::vector<str> again(cells.size());
    parse_row_file(t, file, again);
    for (size_t i = 0; i < cells.size(); i++) check(again[i].equals(cells[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    table& t = fuzz_table();
    t.binary = (data[0] & 1) != 0;
    str content(data + 1, static_cast<int>(size - 1));

    std::vector<str> cells(t.columns.size());
    parse_row_file(t, content, cells);
    for (const str& cell : cells) check(cell.length() <= content.length());
    check_round_trip(t, cells, false);
    check_round_trip(t, cells, true);

    int id = 0;
    if (is_row_file_name(content, id)) check(content.length() >= 5);
    return 0;
}
