// The configuration document: the export is well-formed XML and, applied
// to an emptied store, gives back byte-identical row files and the
// settings; each command does what it says and nothing for tables, rows
// and names it must not touch; non-2xx answers and documents cut short
// change nothing; DeleteDirectory stays below the working directory; the
// element-name and path rules.
#include <cstdlib>
#include <filesystem>
#include <map>

#include "host_fake.h"
#include "config_document.h"
#include "network_discovery.h"
#include "schema.h"
#include "settings.h"
#include "support/test_support.h"

using namespace kovo;
using namespace kovo_test;

namespace {

// Every file below the working directory by path, with its bytes.
std::map<std::string, std::string> files_on_disk()
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(".")) {
        if (e.is_regular_file()) out[e.path().lexically_relative(".").string()] = disk_content(e.path().string());
    }
    return out;
}

// Empties the log queue. Identical consecutive messages are only counted,
// so a line of the case's own goes first: each case's message is then new.
void start_case(const char* name)
{
    log(0, 0, str(name), str::null);
    take_log_texts();
}

bool logged(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Feeds the body to web_callback as a server's answer with the given HTTP status, 200 by default.
void send_answer(const std::string& body, int status = 200)
{
    web_callback(str::null, str::null, str::null, status, from_std(body), str::null);
}

// Wraps the commands in one Config element.
std::string config(const std::string& commands) { return "<Config>" + commands + "</Config>"; }

// A SetEntry of one column.
std::string entry(const char* table, const char* row, const char* column, const char* value)
{
    return std::string("<SetEntry table=\"") + table + "\" row=\"" + row + "\"><Column name=\"" + column + "\">" +
           value + "</Column></SetEntry>";
}

// Each test runs in a fresh directory that is also the fake host root, with the settings file
// pbx.xml and the tables defined.
class config_document : public in_fresh_directory {
protected:
    void SetUp() override
    {
        in_fresh_directory::SetUp();
        kovo_test::set_fake_host_root(from_std(dir));
        config_file_name = str("pbx.xml");
        load_settings();
        define_tables();
        set_log_category(5, true);   // web: the document's own log lines
    }

    int add_row(table& t, std::initializer_list<std::pair<const char*, const char*>> cells)
    {
        int row = t.add_row(false);
        for (const auto& [column, value] : cells) t.set(row, str(column), str(value), false, false);
        t.save_row(row, true);
        return row;
    }
};

}  // namespace

TEST_F(config_document, export_applied_to_an_emptied_store_gives_the_same_files)
{
    // Holds an apostrophe, quotes, an ampersand, angle brackets and CRLF, which the export must
    // escape and the import must give back unchanged.
    const char* awkward = "it's \"quoted\" & <tagged>\r\nsecond line";
    add_row(domains, {{"name", "pbx.example.com"}, {"display", awkward}});
    add_row(domain_alias, {{"name", "pbx.example.com"}, {"domain", "1"}});
    int gone = add_row(users, {{"type", "extensions"}});
    add_row(users, {{"type", "extensions"}, {"domain", "1"}, {"alias", "1"}});
    users.delete_row(gone);   // ids keep their gaps
    add_row(user_alias, {{"name", "41"}, {"display", awkward}, {"user", "2"}, {"domain", "1"}});
    add_row(extensions, {{"first_name", "Ann"}, {"password", "a&b<c"}});
    add_row(adrbook, {{"name", awkward}, {"number", "+4930123"}});   // a binary table
    add_row(trunks, {{"name", "carrier"}, {"domain", "1"}});
    set_setting(setting_sys_name, str("a<b"), true);
    // Setting 23 is exported under an empty name, as a check below shows, and the import finds it
    // again by that name.
    set_setting(23, str("false"), true);

    str document = export_configuration_xml();
    std::string text = to_std(document);
    // rfind at position 0 checks that the document starts with the declaration and the Config tag.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<Config>", 0), 0u);
    EXPECT_NE(text.find("<SetSetting name=\"sys_name\">a&lt;b</SetSetting>"), std::string::npos);
    EXPECT_NE(text.find("<SetSetting name=\"\">false</SetSetting>"), std::string::npos);
    // A table with no rows, hoots here, gets a DeleteTable and no SetEntry.
    EXPECT_NE(text.find("<DeleteTable table=\"hoots\"/>"), std::string::npos);
    EXPECT_EQ(text.find("<SetEntry table=\"hoots\""), std::string::npos);
    // Counts the SetSetting elements.
    size_t set_settings = 0;
    for (size_t at = text.find("<SetSetting "); at != std::string::npos; at = text.find("<SetSetting ", at + 1))
        set_settings++;
    EXPECT_EQ(set_settings, 252u);   // 258 indexes less the six reserved ones

    put_file("export.xml", text);
    // The xmllint check runs only where the tool is installed.
    if (system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(system("xmllint --noout export.xml"), 0);
    }

    std::map<std::string, std::string> before = files_on_disk();
    // Empties the tables, changes both settings and checks that the disk now differs, so the
    // answer below has something to restore.
    clear_all_tables();
    set_setting(setting_sys_name, str("other"), true);
    set_setting(23, str::null, true);
    ASSERT_NE(files_on_disk(), before);

    // The export applied as a server's answer with status 200.
    send_answer(text);

    std::map<std::string, std::string> after = files_on_disk();
    for (const auto& [path, content] : before) {
        if (path.find("index.txt") != std::string::npos) continue;   // the next ids restart after the rows
        SCOPED_TRACE(path);
        EXPECT_EQ(after[path], content);
    }
    EXPECT_EQ(to_std(get_setting(setting_sys_name)), "a<b");
    EXPECT_EQ(to_std(get_setting(23)), "false");
    EXPECT_FALSE(users.has_row(gone));
    // The escaped value came back unchanged.
    EXPECT_EQ(to_std(domains.get(1, str("display"))), awkward);
}

TEST_F(config_document, commands)
{
    // Each case starts from users rows 3 and 7 and webpages row 1. An empty SetEntry deletes its
    // row. DeleteTable empties a table, and later entries in the same document refill it. Prefixes
    // and letter case in element names are ignored. Several Config elements are applied in order.
    // Table names must match exactly. Row ids that are zero, negative, 4294967299, 2147483647,
    // followed by letters or missing add no row, and the next id stays at 8.
    struct {
        const char* name;
        std::string body;
        const char* table;      // the table looked at afterwards
        std::vector<int> rows;  // its rows afterwards
        int next_id;            // its next id afterwards; 0: not checked
    } cases[] = {
        {"set entry without columns deletes the row", config("<SetEntry table=\"users\" row=\"7\"></SetEntry>"),
         "users", {3}, 0},
        {"empty table and two rows",
         config("<DeleteTable table=\"users\"/>" + entry("users", "9", "type", "hunts") +
                entry("users", "4", "type", "acds")),
         "users", {4, 9}, 10},
        {"prefixes and any case", "<?xml version=\"1.0\"?>\r\n<env:Config><sns:setentry table=\"users\" row=\"12\">"
                                  "<x:COLUMN name=\"type\">hoots</x:COLUMN></sns:setentry></env:Config>",
         "users", {3, 7, 12}, 0},
        {"two Config elements, in order",
         config("<DeleteTable table=\"users\"/>") + config(entry("users", "2", "type", "orbits")), "users", {2}, 3},
        {"legs are never reached", config(entry("legs", "1", "cid", "x")), "legs", {}, 0},
        {"webpages cannot be emptied", config("<DeleteTable table=\"webpages\"/>"), "webpages", {1}, 0},
        {"unknown table names", config("<DeleteTable table=\"Users\"/><DeleteTable table=\"nope\"/>"), "users",
         {3, 7}, 0},
        {"row ids that are not plain numbers",
         config(entry("users", "0", "type", "x") + entry("users", "-5", "type", "x") +
                entry("users", "4294967299", "type", "x") + entry("users", "2147483647", "type", "x") +
                entry("users", "5a", "type", "x") +
                "<SetEntry table=\"users\"><Column name=\"type\">x</Column></SetEntry>"),
         "users", {3, 7}, 8},
        {"status 299 is applied", "", "users", {3, 7}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_all_tables();
        webpages.set(1, str("name"), str("x.htm"), true, true);
        users.set(3, str("type"), str("extensions"), true, true);
        users.set(7, str("type"), str("extensions"), true, true);
        send_answer(c.body);
        // legs is looked up directly rather than by name.
        table* t = c.table == std::string("legs") ? &legs : table_by_name(str(c.table));
        std::vector<int> rows;
        // rows is a map keyed by id, so the ids come out sorted.
        for (const auto& entry : t->rows) rows.push_back(entry.first);
        EXPECT_EQ(rows, c.rows);
        if (c.next_id) {
            EXPECT_EQ(t->next_id(), c.next_id);
        }
    }

    // Columns: names in any case, a later one of a name wins, unknown and
    // nameless ones are dropped, and the row file is written once.
    send_answer(config("<SetEntry table=\"users\" row=\"3\"><column name=\"param1\">a</column><Column name=\"param1\">b"
                 "</Column><Column name=\"nope\">c</Column><Column>d</Column><Column name=\"type\"/></SetEntry>"));
    // The later param1 wins.
    EXPECT_EQ(to_std(users.get(3, str("param1"))), "b");
    // An empty type element leaves the column empty, so the row file holds param1 alone.
    EXPECT_EQ(to_std(users.get(3, str("type"))), "");
    EXPECT_EQ(disk_content("users/3.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<row><param1>b</param1></row>");
}

TEST_F(config_document, settings_by_key_in_any_case)
{
    // LOG_LEVEL matches log_level in any case, the empty name matches setting 23, and unknown keys
    // are skipped.
    send_answer(config("<setsetting name=\"LOG_LEVEL\">7</setsetting><SetSetting name=\"\">false</SetSetting>"
                 "<SetSetting name=\"no_such_key\">1</SetSetting>"));
    EXPECT_EQ(to_std(get_setting(0)), "7");
    // The new level is applied as well as stored.
    EXPECT_EQ(get_log_level(), 7);
    EXPECT_EQ(to_std(get_setting(23)), "false");
    EXPECT_NE(disk_content("pbx.xml").find("<log_level>7</log_level>"), std::string::npos);
}

TEST_F(config_document, answers_that_are_not_applied)
{
    // Only statuses from 200 to 299 are applied; any other status is logged with its number.
    struct {
        int status;
        bool applied;
    } cases[] = {{404, false}, {199, false}, {200, true}, {299, true}, {300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Emptied each time, so row 5 shows whether this answer was applied.
        users.clear();
        take_log_texts();
        send_answer(config(entry("users", "5", "type", "hunts")), c.status);
        EXPECT_EQ(users.has_row(5), c.applied);
        EXPECT_EQ(logged(take_log_texts(), "Loading Configuration: Server returned " + std::to_string(c.status)),
                  !c.applied);
    }
}

TEST_F(config_document, a_document_cut_short_applies_nothing)
{
    add_row(users, {{"type", "extensions"}});
    add_row(domains, {{"name", "a.example.com"}});
    std::string whole = to_std(export_configuration_xml());
    // The first Config is whole and the second breaks off; the first must not be applied either.
    std::string second = config("<DeleteTable table=\"domains\"/>") + config("<DeleteTable table=\"users\"/><Set");
    struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"cut inside a row", whole.substr(0, whole.find("<SetEntry table=\"users\"") + 30)},
        {"cut before the end tag", whole.substr(0, whole.size() - 3)},
        {"an unbalanced command", config("<DeleteTable table=\"users\"><SetEntry table=\"domains\" row=\"1\">")},
        {"a broken second Config", second},
        {"stray text inside Config", config("<DeleteTable table=\"users\"/>garbage")},
    };
    // Every case must leave the disk, both tables and their single rows as they are, and must log
    // that nothing was applied, so the whole document is checked before any command runs.
    std::map<std::string, std::string> before = files_on_disk();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_case(c.name);
        send_answer(c.body);
        EXPECT_EQ(files_on_disk(), before);
        EXPECT_EQ(users.size(), 1);
        EXPECT_EQ(domains.size(), 1);
        EXPECT_TRUE(logged(take_log_texts(), "nothing was applied"));
    }
}

TEST_F(config_document, delete_directory_stays_below_the_working_directory)
{
    char outside_pattern[] = "/tmp/kovo_outside_XXXXXX";
    // A directory outside the working directory, to show that nothing there is deleted.
    ASSERT_NE(mkdtemp(outside_pattern), nullptr);
    std::string outside = outside_pattern;
    put_file(outside + "/keep.xml", "x");
    // A relative path that climbs above the working directory.
    std::string relative_outside = "../" + std::filesystem::path(outside).filename().string();
    put_file("keep.txt", "x");

    // Absolute paths, any "..", the empty path, "." and "./", doubled slashes, and backslash paths
    // that climb are refused; recordings and ./recordings are emptied.
    struct {
        std::string path;
        bool refused;
    } cases[] = {
        {outside, true}, {relative_outside, true}, {"recordings/../" + relative_outside, true}, {"", true},
        {".", true}, {"./", true}, {"recordings//x", true}, {"recordings\\..\\..", true}, {"recordings", false},
        {"./recordings", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        start_case(c.path.c_str());
        // Recreated in each case, because an accepted command deletes them.
        put_file("recordings/a.wav", "a");
        put_file("recordings/sub/b wav.wav", "b");
        put_file("recordings/.hidden/c.wav", "c");
        send_answer(config("<DeleteDirectory>" + c.path + "</DeleteDirectory>"));
        EXPECT_EQ(disk_content(outside + "/keep.xml"), "x");
        EXPECT_EQ(disk_content("keep.txt"), "x");
        EXPECT_EQ(exists("recordings/a.wav"), c.refused);
        EXPECT_EQ(exists("recordings/sub/b wav.wav"), c.refused);
        // The hidden directory's file survives even when recordings is emptied, and the
        // subdirectory itself stays.
        EXPECT_TRUE(exists("recordings/.hidden/c.wav"));
        EXPECT_TRUE(std::filesystem::is_directory("recordings/sub"));
        // Only a refusal writes a DeleteDirectory line to the log.
        EXPECT_EQ(logged(take_log_texts(), "DeleteDirectory"), c.refused);
    }
    std::filesystem::remove_all(outside);
}

TEST(config_document_names, strip_ns_prefix)
{
    // A prefix is dropped and a name without a colon stays as it is. "a:b:c" gives "b". A name
    // that ends in a colon, or starts with two colons, is returned whole. A line break ends the
    // local part.
    struct {
        const char* name;
        const char* local;
    } cases[] = {
        {"sns:RRU", "RRU"}, {"RRU", "RRU"}, {"a:b:c", "b"}, {"sns:", "sns:"}, {"a::b", "b"},
        {"::x", "::x"},     {":a:b", "b"},  {"a:b\r\nc", "b"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_std(strip_ns_prefix(str(c.name))), c.local);
    }
}

TEST(config_document_names, confined_relative_path)
{
    // A path is refused, giving the empty string, when it is absolute or holds "..", an empty
    // segment, a trailing slash, a control byte or DEL. Otherwise "." segments are dropped and
    // backslashes become slashes, while "." alone, "..." and blanks are kept.
    struct {
        const char* path;
        const char* confined;   // "" = refused
    } cases[] = {
        {"users/1.xml", "users/1.xml"}, {"./users/./1.xml", "users/1.xml"}, {"a\\b", "a/b"}, {".", "."},
        {"./", ""}, {"", ""}, {"/etc/x", ""}, {"../x", ""}, {"a/../b", ""}, {"a//b", ""}, {"a/", ""},
        {"a\\..\\b", ""}, {"..", ""}, {"a/\x01", ""}, {"a\x7f", ""}, {"...", "..."}, {"a b/c", "a b/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(to_std(confined_relative_path(str(c.path))), c.confined);
    }
}
