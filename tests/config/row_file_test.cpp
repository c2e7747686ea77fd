// Row files: the exact bytes of both forms and their round trip, reading
// damaged and foreign content, which directory entries load, index.txt
// (its values, and that it is written before any row file it must cover),
// failed writes that are retried, the schema file, the configuration
// document fragment, and rows that survive a saver killed at any moment.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "row_file.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::disk_content;
using kovo_test::exists;
using kovo_test::from_std;
using kovo_test::put_file;
using kovo_test::take_log_texts;
using kovo_test::to_std;

namespace {

class row_files : public kovo_test::in_fresh_directory {};

const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// A literal's bytes, NULs included.
template <size_t n>
std::string bytes(const char (&literal)[n])
{
    return std::string(literal, n - 1);
}

// A table "people" with columns name (indexed) and display, and "note"
// declared last but sorting between them.
void define_people(table& t)
{
    t.add_column(str("name"), true);
    t.add_column(str("display"), false);
    t.add_column(str("note"), false);
}

std::vector<int> change_calls;
void record_change(table*, int row) { change_calls.push_back(row); }

std::vector<std::string> directory_names(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Both forms byte for byte: columns in name order, empty cells left out,
// the five XML special characters escaped, any byte kept in TLVB. Loading
// the file gives the same cells, and saving them again the same bytes.
TEST_F(row_files, exact_bytes_and_round_trip)
{
    struct {
        const char* what;
        bool binary;
        std::string name, display, note;
        std::string file;
    } cases[] = {
        {"xml", false, "alice", "A & B", "",
         declaration + "<row><display>A &amp; B</display><name>alice</name></row>"},
        {"xml escapes", false, "<'\">", "", "x\r\ny",
         declaration + "<row><name>&lt;&apos;&quot;&gt;</name><note>x\r\ny</note></row>"},
        {"xml, all cells empty", false, "", "", "", declaration + "<row/>"},
        {"tlvb", true, "alice", "A & B", "",
         bytes("TLVB\0\x07" "display\0\0\0\x05" "A & B\0\x04" "name\0\0\0\x05" "alice")},
        {"tlvb keeps any byte", true, bytes("a\0b"), "", "<\r\n>",
         bytes("TLVB\0\x04" "name\0\0\0\x03" "a\0b\0\x04" "note\0\0\0\x04" "<\r\n>")},
        {"tlvb, all cells empty", true, "", "", "", "TLVB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("people");
        table t(true);
        define_people(t);
        if (c.binary) t.set_binary();
        read_table(t, str("people"), 0, 0);
        int row = t.add_row(false);
        t.set(row, str("name"), from_std(c.name), false, false);
        t.set(row, str("display"), from_std(c.display), false, false);
        t.set(row, str("note"), from_std(c.note), false, false);
        bool dirty = t.rows[row].dirty;
        t.save_row(row, false);
        // A row with only empty cells is never dirty, so no file is written.
        if (!dirty) {
            EXPECT_FALSE(exists("people/1.xml"));
            std::vector<str> cells(3);
            EXPECT_EQ(to_std(print_row_file(t, cells)), c.file);
            continue;
        }
        ASSERT_EQ(disk_content("people/1.xml"), c.file);

        read_table(t, str("people"), 0, 0);
        ASSERT_TRUE(t.has_row(1));
        EXPECT_EQ(to_std(t.get(1, str("name"))), c.name);
        EXPECT_EQ(to_std(t.get(1, str("display"))), c.display);
        EXPECT_EQ(to_std(t.get(1, str("note"))), c.note);
        EXPECT_FALSE(t.rows[1].dirty);
        EXPECT_EQ(to_std(print_row_file(t, t.rows[1].cells)), c.file);
    }
}

// What reading makes of content that the store did not write, or that was
// damaged: never more than the content holds, names that are not columns
// ignored, and the form recognised by the content in either kind of table.
TEST_F(row_files, parse_foreign_and_damaged_content)
{
    struct {
        const char* what;
        bool binary;
        std::string content;
        std::string name, display;
    } cases[] = {
        {"xml with prolog and comment", false,
         declaration + "<!-- c --><row>\r\n  <name>bob</name>\r\n  <display>&lt;b&gt;</display>\r\n</row>", "bob",
         "<b>"},
        {"unknown names ignored", false, "<row><zz>1</zz><name>n</name><Name>N</Name></row>", "n", ""},
        {"a later child wins", false, "<row><name>1</name><name>2</name></row>", "2", ""},
        {"not a row element", false, "<rows><name>n</name></rows>", "", ""},
        {"plain text", false, "hello", "", ""},
        {"unclosed element", false, "<row><name>abc", "", ""},
        {"xml in a binary table", true, "<row><name>x</name></row>", "x", ""},
        {"tlvb in an xml table", false, bytes("TLVB\0\x04" "name\0\0\0\x01" "z"), "z", ""},
        {"tlvb value cut short", true, bytes("TLVB\0\x04" "name\0\0\0\x09" "abc"), "abc", ""},
        {"tlvb huge value length", true, bytes("TLVB\0\x04" "name\xff\xff\xff\xff" "abc"), "abc", ""},
        {"tlvb name cut short", true, bytes("TLVB\0\x09" "nam"), "", ""},
        {"tlvb length field cut short", true, bytes("TLVB\0"), "", ""},
        {"tlvb empty name skipped", true, bytes("TLVB\0\0\0\0\0\x01" "q\0\x04" "name\0\0\0\x01" "r"),
         "r", ""},
        {"tlvb only", true, "TLVB", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table t(false);
        define_people(t);
        if (c.binary) t.set_binary();
        std::vector<str> cells(3);
        parse_row_file(t, from_std(c.content), cells);
        EXPECT_EQ(to_std(cells[0]), c.name);
        EXPECT_EQ(to_std(cells[1]), c.display);
        EXPECT_TRUE(cells[2].is_empty());
    }
}

TEST_F(row_files, row_file_names)
{
    struct {
        const char* name;
        bool accepted;
        int id;
    } cases[] = {
        {"3.xml", true, 3},     {"05.xml", true, 5},     {" 7.xml", true, 7},  {"-2.xml", true, -2},
        {"0.xml", true, 0},     {"index.txt", false, 0}, {"table.xml", false, 0}, {"notes.txt", false, 0},
        {"3.xml.tmp", false, 0}, {"7.xml.bak", false, 0}, {".3.xml", false, 0}, {"3.XML", false, 0},
        {"3a.xml", false, 0},   {".xml", false, 0},      {"3", false, 0},      {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int id = 0;
        EXPECT_EQ(is_row_file_name(str(c.name), id), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(id, c.id);
        }
    }
}

// A directory holding a row file among other names loads that row only;
// '5.xml' reached under two names is loaded once and indexed once.
TEST_F(row_files, loading_a_directory)
{
    put_file("people/3.xml", "<row><name>carol</name></row>");
    put_file("people/index.txt", "9");
    put_file("people/table.xml", "<table><row>name</row></table>");
    put_file("people/notes.txt", "<row><name>notes</name></row>");
    put_file("people/0.xml", "<row><name>zero</name></row>");
    put_file("people/4.xml.tmp", "<row><name>half</name></row>");
    put_file("people/6.xml", "");
    table t(true);
    define_people(t);
    t.set(1, str("name"), str("stale"), false, false);
    read_table(t, str("people"), 0, 0);
    EXPECT_EQ(t.select_all(100, 0, false), std::vector<int>{3});
    EXPECT_EQ(to_std(t.get(3, str("name"))), "carol");
    EXPECT_EQ(t.next_id(), 9);
    EXPECT_EQ(to_std(t.describe_indexes()), "idx=9 size=1 col=3 1 1");

    put_file("people/05.xml", "x");
    put_file("people/5.xml", "<row><name>carol</name></row>");
    read_table(t, str("people"), 0, 0);
    EXPECT_EQ(t.select(str("name"), str("carol"), 100, 0, false).size(), 2u);
    EXPECT_EQ(to_std(t.describe_indexes()), "idx=9 size=2 col=3 2 2");

    // A missing directory loads nothing.
    read_table(t, str("nowhere"), 0, 0);
    EXPECT_EQ(t.size(), 0);
    EXPECT_EQ(t.next_id(), 1);
}

// index.txt gives the next id when it holds a positive number, else 1;
// rows beyond it are skipped by add_row.
TEST_F(row_files, index_file_values)
{
    struct {
        const char* what;
        const char* content;  // null: no index.txt
        int next_id;
        int first_added;      // with rows 57 to 80 on disk
    } cases[] = {
        {"number", "57", 57, 81},     {"lower than rows", "12", 12, 12}, {"missing", nullptr, 1, 1},
        {"empty", "", 1, 1},          {"zero", "0", 1, 1},              {"negative", "-4", 1, 1},
        {"not a number", "abc", 1, 1}, {"blanks", " 90 ", 90, 90},
    };
    for (int id = 57; id <= 80; id++) put_file("t/" + std::to_string(id) + ".xml", "<row><name>r</name></row>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("t/index.txt");
        if (c.content) put_file("t/index.txt", c.content);
        table t(true);
        define_people(t);
        read_table(t, str("t"), 0, 0);
        EXPECT_EQ(t.size(), 24);
        EXPECT_EQ(t.next_id(), c.next_id);
        EXPECT_EQ(t.add_row(false), c.first_added);
    }
}

// Saving writes dirty rows only, removes the files of missing rows quietly,
// and runs the change callback in every case with notify.
TEST_F(row_files, save_row_effects)
{
    table t(true);
    define_people(t);
    read_table(t, str("p"), 0, 0);
    t.set_on_change(record_change);
    change_calls.clear();

    int empty_row = t.add_row(false);
    t.save_row(empty_row, true);
    EXPECT_FALSE(exists("p/1.xml"));

    t.set(2, str("name"), str("x"), true, true);
    EXPECT_EQ(disk_content("p/2.xml"), declaration + "<row><name>x</name></row>");
    put_file("p/2.xml", "changed behind the store's back");
    t.set(2, str("name"), str("x"), true, true);  // unchanged: clean, not rewritten
    EXPECT_EQ(disk_content("p/2.xml"), "changed behind the store's back");
    t.set(2, str("name"), str("y"), true, false);  // saved without notification

    t.delete_row(2);
    EXPECT_FALSE(exists("p/2.xml"));
    t.delete_row(2);  // nothing left to do: no callback
    t.save_row(2, true);  // a missing file is removed quietly
    t.save_row(0, true);
    EXPECT_EQ(change_calls, (std::vector<int>{1, 2, 2, 2, 2}));
    EXPECT_TRUE(take_log_texts().empty());

    // A memory-only table and a table without a directory write nothing;
    // the latter still reports the change.
    table memory(false);
    define_people(memory);
    memory.set_on_change(record_change);
    memory.set(1, str("name"), str("m"), true, true);
    table no_dir(true);
    define_people(no_dir);
    no_dir.set_on_change(record_change);
    change_calls.clear();
    no_dir.set(1, str("name"), str("d"), true, true);
    no_dir.add_row(true);
    EXPECT_EQ(change_calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(directory_names("."), std::vector<std::string>{"p"});
}

// index.txt is written before the row file that needs it: while it cannot
// be written, no row file beyond it appears and the row stays dirty; the
// next save writes both. A failed row write is retried the same way.
TEST_F(row_files, failed_writes_are_retried_in_order)
{
    table t(true);
    define_people(t);
    read_table(t, str("p"), 0, 0);
    t.set(1, str("name"), str("a"), true, true);
    ASSERT_EQ(disk_content("p/index.txt"), "2");

    struct {
        const char* what;
        const char* blocked;  // a directory in the way of this temporary file
        bool add_row;
    } cases[] = {
        {"index.txt cannot be written", "p/index.txt.tmp", true},
        {"the row file cannot be written", "p/1.xml.tmp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directory(c.blocked);
        take_log_texts();
        int row = c.add_row ? t.add_row(false) : 1;
        t.set(row, str("name"), str("b"), false, false);
        t.save_row(row, false);
        EXPECT_TRUE(t.rows[row].dirty);
        std::string path = "p/" + std::to_string(row) + ".xml";
        if (c.add_row) {
            EXPECT_FALSE(exists(path));
            EXPECT_EQ(disk_content("p/index.txt"), "2");
        } else {
            EXPECT_EQ(disk_content(path), declaration + "<row><name>a</name></row>");
        }
        EXPECT_FALSE(take_log_texts().empty());

        std::filesystem::remove(c.blocked);
        t.save_row(row, false);
        EXPECT_FALSE(t.rows[row].dirty);
        EXPECT_EQ(disk_content(path), declaration + "<row><name>b</name></row>");
        EXPECT_EQ(disk_content("p/index.txt"), std::to_string(t.next_id()));
    }
}

TEST_F(row_files, schema_file)
{
    table t(true);
    t.add_column(str("name"), true);
    t.add_column(str("display"), false);
    t.add_column(str("a<b"), false);
    read_table(t, str("s"), 0, 0);
    t.set(1, str("name"), str("x"), false, false);
    t.write_schema();
    EXPECT_EQ(disk_content("s/table.xml"),
              declaration + "<table><row>a&lt;b</row><row>display</row><row index=\"true\">name</row></table>");

    t.read_schema();
    EXPECT_EQ(t.size(), 0);
    ASSERT_EQ(t.columns.size(), 3u);
    EXPECT_EQ(t.column_index(str("a<b")), 0);
    EXPECT_EQ(t.column_index(str("name")), 2);
    EXPECT_EQ(t.indexes.size(), 1u);
    EXPECT_TRUE(t.indexes.count(2));

    table none(true);
    read_table(none, str("n"), 0, 0);
    none.write_schema();
    EXPECT_EQ(disk_content("n/table.xml"), declaration + "<table/>");
    put_file("n/table.xml", "<table><row index=\"true\">k</row><other>o</other><row></row></table>");
    none.read_schema();
    EXPECT_EQ(none.columns.size(), 1u);
    EXPECT_EQ(none.indexes.size(), 1u);
}

TEST_F(row_files, export_xml)
{
    table t(false);
    t.add_column(str("name"), true);
    t.add_column(str("file"), false);
    t.dir = str("mohs");
    EXPECT_EQ(to_std(t.export_xml()), "<DeleteTable table=\"mohs\"/>");
    t.set(4, str("name"), str("a&b"), false, false);
    t.set(2, str("file"), str("f.wav"), false, false);
    EXPECT_EQ(to_std(t.export_xml()),
              "<DeleteTable table=\"mohs\"/>"
              "<SetEntry table=\"mohs\" row=\"2\"><Column name=\"file\">f.wav</Column><Column name=\"name\"></Column>"
              "</SetEntry>"
              "<SetEntry table=\"mohs\" row=\"4\"><Column name=\"file\"></Column><Column name=\"name\">a&amp;b</Column>"
              "</SetEntry>");
}

// A saver killed at any moment (SIGKILL, ~50 times) leaves every row file
// complete: old or new, never empty or mixed; every save it reported done
// is on disk, and index.txt lies above every row file.
TEST_F(row_files, killed_saver_leaves_complete_rows)
{
    auto version_text = [](int v) {
        std::string text = "v" + std::to_string(v) + " & <";
        return text + std::string(static_cast<size_t>(200 + v % 300), static_cast<char>('a' + v % 26));
    };
    auto version_of = [](const std::string& text) { return std::atoi(text.c_str() + 1); };

    table t(true);
    t.add_column(str("a"), false);
    t.add_column(str("b"), true);
    read_table(t, str("rows"), 0, 0);
    std::map<int, int> reported;  // row -> last version reported saved
    std::mt19937 rng(20240611);
    for (int round = 0; round < 50; round++) {
        SCOPED_TRACE(round);
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            for (int v = 1000 * round + 1; v < 1000 * round + 1000; v++) {
                int row = v % 3 == 0 || t.size() == 0 ? t.add_row(false) : 1 + (v * 7) % t.size();
                str text = from_std(version_text(v));
                t.set(row, str("a"), text, false, false);
                t.set(row, str("b"), text, false, false);
                t.save_row(row, false);
                int done[2] = {row, v};
                if (t.rows[row].dirty || write(progress[1], done, sizeof done) != sizeof done) _exit(1);
            }
            _exit(0);
        }
        close(progress[1]);
        int done[2];
        int wait_for = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < wait_for; k++) {
            ASSERT_EQ(read(progress[0], done, sizeof done), static_cast<ssize_t>(sizeof done));
            reported[done[0]] = done[1];
        }
        volatile unsigned spin = 0;
        unsigned spins = rng() % 300000;
        for (unsigned k = 0; k < spins; k++) spin = spin + k;
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        while (read(progress[0], done, sizeof done) == static_cast<ssize_t>(sizeof done)) reported[done[0]] = done[1];
        close(progress[0]);

        read_table(t, str("rows"), 0, 0);
        for (const auto& [row, v] : reported) {
            SCOPED_TRACE(row);
            ASSERT_TRUE(t.has_row(row));
            EXPECT_GE(version_of(to_std(t.get(row, str("a")))), v);
        }
        for (const auto& [row, r] : t.rows) {
            SCOPED_TRACE(row);
            std::string a = to_std(r.cells[0]);
            EXPECT_EQ(a, version_text(version_of(a)));
            EXPECT_EQ(a, to_std(r.cells[1]));
        }
        EXPECT_GT(t.next_id(), t.last_row());
        if (HasFailure()) return;
    }
    for (const std::string& name : directory_names("rows")) {
        int id = 0;
        bool temporary = name.size() > 4 && name.substr(name.size() - 4) == ".tmp";
        EXPECT_TRUE(name == "index.txt" || temporary || is_row_file_name(from_std(name), id)) << name;
    }
}
