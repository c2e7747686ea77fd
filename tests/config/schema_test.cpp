// The schema: define_tables in an empty working directory declares every
// table with its column count, indexes and flags and loads the right ones;
// the call record and rate steps; the name gates; what a restore empties;
// a second define_tables keeps cell indexes; and the generated constants.
#include <filesystem>
#include <string>
#include <vector>

#include "schema.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::exists;
using kovo_test::put_file;
using kovo_test::take_log_texts;
using kovo_test::to_std;

namespace {

// Each test runs inside the in_fresh_directory fixture, so the row files and index.txt files
// written below, and the check that "." is empty, concern only that test's directory.
class schema : public kovo_test::in_fresh_directory {};

// One row of expectations per global table, so each test can loop over every table instead of
// naming them one by one.
struct expected_table {
    table* object;
    const char* name;
    int columns;
    int indexes;
    bool persistent;
    bool binary;
    bool auto_create;
    // Says which call fills the columns and indexes: define_tables, define_cdr_columns or
    // define_rate_columns; until that call runs the table must report zero of each.
    enum { by_define_tables, by_cdr_columns, by_rate_columns } declared;
    // True when define_tables both declares the table and sets its dir to the table name; false
    // for adrbook, rates and the three cdr tables, which read_cdr_tables loads later.
    bool loaded_by_define_tables;
    // Expected result of is_known_table; this differs from found for webpages, which is unknown by
    // name yet still returned by table_by_name.
    bool known;
    bool found;
    // False for macs, cells and legs, which keep their rows through clear_all_tables.
    bool cleared_by_restore;
};

// The schema as it must come out, one row per table in construction order.
const expected_table all_tables[] = {
    {&domains, "domains", 120, 1, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&domain_alias, "domain_alias", 2, 1, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&users, "users", 18, 4, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&user_alias, "user_alias", 4, 2, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&extensions, "extensions", 94, 2, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&login, "login", 5, 2, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&macs, "macs", 2, 2, false, false, true, expected_table::by_define_tables, true, true, true, false},
    {&cells, "cells", 2, 2, false, false, true, expected_table::by_define_tables, true, true, true, false},
    {&attendants, "attendants", 76, 0, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&autocallback, "autocallback", 5, 0, false, false, true, expected_table::by_define_tables, true, true, true,
     true},
    {&callingcards, "callingcards", 6, 0, true, false, true, expected_table::by_define_tables, true, true, true,
     true},
    {&hunts, "hunts", 14, 0, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&hoots, "hoots", 7, 0, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&srvflags, "srvflags", 14, 0, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&ivrnodes, "ivrnodes", 9, 0, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&acds, "acds", 65, 0, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&conferences, "conferences", 7, 2, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&orbits, "orbits", 3, 0, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&schedules, "schedules", 11, 4, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&wipers, "wipers", 3, 2, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&registrations, "registrations", 19, 7, true, false, true, expected_table::by_define_tables, true, true, true,
     true},
    {&regidx, "regidx", 3, 2, false, false, true, expected_table::by_define_tables, true, true, true, true},
    {&dial_plan, "dial_plan", 3, 1, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&dial_plan_entry, "dial_plan_entry", 6, 1, true, false, true, expected_table::by_define_tables, true, true, true,
     true},
    {&cobjs, "cobjs", 34, 6, false, false, false, expected_table::by_define_tables, true, true, true, true},
    {&legs, "legs", 35, 5, false, false, false, expected_table::by_define_tables, true, false, false, false},
    {&messages, "messages", 11, 5, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&adrbook, "adrbook", 12, 6, true, true, true, expected_table::by_define_tables, false, true, true, true},
    {&trunks, "trunks", 44, 1, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&rates, "rates", 6, 2, true, false, true, expected_table::by_rate_columns, false, true, true, true},
    {&cdrt, "cdrt", 18, 3, true, true, true, expected_table::by_cdr_columns, false, true, true, true},
    {&cdre, "cdre", 17, 2, true, true, true, expected_table::by_cdr_columns, false, true, true, true},
    {&cdri, "cdri", 14, 3, true, true, true, expected_table::by_cdr_columns, false, true, true, true},
    {&colines, "colines", 5, 3, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&lamps, "lamps", 5, 1, false, false, true, expected_table::by_define_tables, true, true, true, true},
    {&mohs, "mohs", 5, 0, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&button_lists, "button_lists", 3, 2, true, false, true, expected_table::by_define_tables, true, true, true,
     true},
    {&buttons, "buttons", 7, 5, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&pnp_parms, "pnp_parms", 5, 1, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&accesslist, "accesslist", 5, 1, true, false, true, expected_table::by_define_tables, true, true, true, true},
    {&webpages, "webpages", 6, 1, true, true, true, expected_table::by_define_tables, true, false, true, true},
    {&certificates, "certificates", 4, 1, true, false, true, expected_table::by_define_tables, true, true, true,
     true},
};

// One row file with a name, for the tables that must or must not load.
void put_named_row(const std::string& table_name, int row)
{
    // index.txt holds the next id to hand out, one past the row written; row 4 in domains
    // therefore gives next_id() == 5.
    put_file(table_name + "/" + std::to_string(row) + ".xml", "<row><name>n</name><trunk>t</trunk></row>");
    put_file(table_name + "/index.txt", std::to_string(row + 1));
}

}  // namespace

TEST_F(schema, define_tables_in_an_empty_directory)
{
    // The tables are globals that start with no columns, so any column seen later was added by the
    // define calls.
    for (const auto& e : all_tables) EXPECT_TRUE(e.object->columns.empty()) << e.name;
    // domains is loaded by define_tables, while adrbook and cdrt are not, so these rows show when
    // each table gets read.
    put_named_row("domains", 4);
    put_named_row("adrbook", 2);
    put_named_row("cdrt", 3);
    define_tables();

    int declared = 0, loaded = 0;
    for (const auto& e : all_tables) {
        SCOPED_TRACE(e.name);
        const table& t = *e.object;
        bool by_define = e.declared == expected_table::by_define_tables;
        // Tables declared by the later calls must still be empty here.
        EXPECT_EQ(static_cast<int>(t.columns.size()), by_define ? e.columns : 0);
        EXPECT_EQ(static_cast<int>(t.indexes.size()), by_define ? e.indexes : 0);
        EXPECT_EQ(t.persistent, e.persistent);
        EXPECT_EQ(t.auto_create, e.auto_create);
        // binary is compared only for tables declared here, because the other tables' flag is
        // checked only after their own define call, below.
        if (by_define) {
            EXPECT_EQ(t.binary, e.binary);
        }
        EXPECT_EQ(to_std(t.dir), e.loaded_by_define_tables ? e.name : "");
        declared += by_define;
        loaded += e.loaded_by_define_tables;
    }
    // 42 rows minus rates and the three cdr tables gives 38.
    EXPECT_EQ(declared, 38);
    // Of the 38, adrbook is declared but not loaded, which leaves 37.
    EXPECT_EQ(loaded, 37);
    EXPECT_EQ(domains.select_all(9, 0, false), std::vector<int>{4});
    // Read from index.txt, which holds "5", not derived from the highest row id.
    EXPECT_EQ(domains.next_id(), 5);
    EXPECT_EQ(domains.find(domains_name, str("n")), 4);
    // adrbook has a row file on disk but is not read yet.
    EXPECT_EQ(adrbook.size(), 0);
    // The fallback table gets no columns from define_tables.
    EXPECT_EQ(unknown_table.columns.size(), 0u);

    define_cdr_columns();
    define_rate_columns();
    for (const auto& e : all_tables) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(static_cast<int>(e.object->columns.size()), e.columns);
        EXPECT_EQ(static_cast<int>(e.object->indexes.size()), e.indexes);
        EXPECT_EQ(e.object->binary, e.binary);
    }

    // The large tables load later; only those holding rows are logged.
    take_log_texts();
    // rates is loaded here too but stays silent because it has no rows; the expected lines are
    // cdrt first, then adrbook.
    read_cdr_tables();
    EXPECT_EQ(take_log_texts(), (std::vector<std::string>{"Table cdrt: Finished reading 1 rows",
                                                          "Table adrbook: Finished reading 1 rows"}));
    EXPECT_EQ(cdrt.select_all(9, 0, false), std::vector<int>{3});
    EXPECT_EQ(adrbook.find(adrbook_name, str("n")), 2);
    EXPECT_EQ(rates.size(), 0);
    EXPECT_EQ(to_std(rates.dir), "rates");
}

// A second run keeps every column's cell index and index, and reloads.
TEST_F(schema, define_tables_again)
{
    define_tables();
    trunks.set(3, trunks_name, str("t"), true, false);
    // The extra column is captured in the before-snapshot, so the second define_tables must also
    // keep its cell.
    trunks.add_column(str("extra"), false);
    // cobjs is not persistent, so this row must be gone after the second define_tables.
    cobjs.add_row(false);
    std::vector<std::vector<int>> before;
    for (const auto& e : all_tables) {
        std::vector<int> cells;
        // Columns are visited as name and cell pairs, so the snapshot records every cell in the
        // container's iteration order.
        for (const auto& [name, cell] : e.object->columns) cells.push_back(cell);
        before.push_back(cells);
    }
    define_tables();
    for (size_t i = 0; i < std::size(all_tables); i++) {
        SCOPED_TRACE(all_tables[i].name);
        std::vector<int> cells;
        for (const auto& [name, cell] : all_tables[i].object->columns) cells.push_back(cell);
        EXPECT_EQ(cells, before[i]);
    }
    EXPECT_EQ(to_std(trunks.get(3, trunks_name)), "t");
    EXPECT_EQ(cobjs.size(), 0);
}

TEST_F(schema, name_gates)
{
    // Empties the log so that exactly one line is expected from the loop that follows.
    take_log_texts();
    for (const auto& e : all_tables) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(is_known_table(str(e.name)), e.known);
        // Only legs fails both gates; webpages fails is_known_table yet no line is logged for it,
        // so the "not found" line comes from table_by_name.
        EXPECT_EQ(table_by_name(str(e.name)), e.found ? e.object : &unknown_table);
    }
    EXPECT_EQ(take_log_texts(), std::vector<std::string>{"Table legs not found"});

    // Matching is exact: a case change, leading or trailing spaces, the fallback's own name and a
    // prefix of a real name are all rejected.
    const char* unknown[] = {"", "Domains", "domains ", " domains", "unknown_table", "table", "dial"};
    for (const char* name : unknown) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(is_known_table(str(name)));
        EXPECT_EQ(table_by_name(str(name)), &unknown_table);
        // Each failed lookup logs exactly one line, including the empty name, which gives "Table
        // not found".
        EXPECT_EQ(take_log_texts(), std::vector<std::string>{"Table " + std::string(name) + " not found"});
    }

    // The fallback table keeps nothing on disk.
    table* fallback = table_by_name(str("nope"));
    fallback->add_column(str("x"), false);
    // Even with both flags true, the row written to the fallback must not reach the disk.
    fallback->set(fallback->add_row(false), str("x"), str("y"), true, true);
    EXPECT_EQ(kovo_test::disk_content("index.txt"), "<missing>");
    EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(schema, clear_all_tables_for_restore)
{
    // All three define calls run first, so every table has at least one column for columns.begin()
    // below.
    define_tables();
    define_cdr_columns();
    define_rate_columns();
    for (const auto& e : all_tables) {
        table& t = *e.object;
        // In an empty table the first row gets id 1, which is why domains/1.xml is expected on
        // disk.
        int row = t.add_row(false);
        t.set(row, t.columns.begin()->first, str("v"), true, false);
    }
    ASSERT_TRUE(exists("domains/1.xml"));
    // clear_all_tables empties every table except macs, cells and legs.
    clear_all_tables();
    int cleared = 0;
    for (const auto& e : all_tables) {
        SCOPED_TRACE(e.name);
        // The tables that are not cleared keep the single row added above.
        EXPECT_EQ(e.object->size(), e.cleared_by_restore ? 0 : 1);
        cleared += e.cleared_by_restore;
    }
    // 42 tables minus macs, cells and legs gives 39.
    EXPECT_EQ(cleared, 39);
    EXPECT_FALSE(exists("domains/1.xml"));
    // The row file is deleted, but index.txt is left holding "1".
    EXPECT_EQ(kovo_test::disk_content("domains/index.txt"), "1");
}

// The generated constants: every column constant names a column of its own
// table at its position, and the value constants hold their words (the
// column counts per table are checked through define_tables above).
TEST(schema_constants, columns_and_values)
{
    // Each case pairs a generated constant with its table's column list, its position in that
    // list, its expected text and its indexed flag.
    struct {
        const str& constant;
        const schema_column* list;
        int position;
        const char* text;
        bool indexed;
    } cases[] = {
        {domains_name, domains_columns, 0, "name", true},
        {domains_record_annoucement, domains_columns, 67, "record_annoucement", false},
        {domains_delete_alias, domains_columns, 119, "delete_alias", false},
        {extensions_mac, extensions_columns, 36, "mac", true},
        {cobjs_if, cobjs_columns, 15, "if", false},
        {legs_type, legs_columns, 34, "type", false},
        {cdri_r, cdri_columns, 13, "r", false},
        {users_epid, users_columns, 12, "epid", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(c.constant), c.text);
        // Compares addresses, so the list entry must refer to this very constant, not merely to an
        // equal string.
        EXPECT_EQ(c.list[c.position].name, &c.constant);
        EXPECT_EQ(c.list[c.position].indexed, c.indexed);
    }
    // Value constants hold fixed words rather than column names.
    EXPECT_EQ(to_std(cobjs_priority_emergency), "911");
    EXPECT_EQ(to_std(trunks_type_gateway), "gateway");
    EXPECT_EQ(to_std(trunks_type_proxy), "proxy");
    EXPECT_EQ(to_std(trunks_type_register), "register");
    EXPECT_EQ(to_std(c_dial_plan_entry), "dial_plan_entry");
    // A name used by several tables is a constant per table.
    EXPECT_NE(&users_domain, &user_alias_domain);
}
