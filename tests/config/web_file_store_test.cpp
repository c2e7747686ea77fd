// The web file store: which of the three sources gives a file (table rows
// per account, per domain and for all, the web directory, the built-in
// files), the byte-order mark, the missing-file line, and the safe-name
// test that keeps request names inside the web directory.
#include <cstdio>

#include "schema.h"
#include "web_file_store.h"
#include "support/test_support.h"

using namespace kovo;
using namespace kovo_test;

namespace {

// Each test looks up files through web_pages and checks the bytes, time stamp and log lines that
// come back. The fixture gives every test an empty webpages table with the schema's columns and
// two registered built-in files, inside a fresh working directory. Table cases then add rows, disk
// files, or both, and clear them again before the next case so no case sees another's sources. The
// not-found checks read the pending log through take_log_texts.
const char builtin_page[] = "built-in page";
// Two marks in a row, so the tests can show that the text reader strips exactly one and get_file
// strips none.
const char builtin_marked[] = "\xEF\xBB\xBF\xEF\xBB\xBFmarked";

class web_files : public in_fresh_directory {
protected:
    void SetUp() override
    {
        in_fresh_directory::SetUp();
        // Without this category the "File ... not found" lines would not be queued, and the log
        // checks below would see an empty list.
        set_log_category(5, true);   // web server
        // The columns must exist before add_row and set are used in add_page.
        for (const schema_column& c : webpages_columns) webpages.add_column(*c.name, c.indexed);
        // The length leaves out the array's closing NUL, so the stored content is exactly the
        // quoted text.
        web_pages::register_file(str("page.htm"), builtin_page, sizeof builtin_page - 1);
        web_pages::register_file(str("marked.txt"), builtin_marked, sizeof builtin_marked - 1);
    }

public:
    // An empty domain or user string stands for a row that applies to all; the cases use "3" and
    // "7" to match the domain and user numbers they pass to the lookup.
    void add_page(const char* name, const char* domain, const char* user, const char* content)
    {
        int row = webpages.add_row(false);
        webpages.set(row, webpages_name, str(name), false, false);
        webpages.set(row, webpages_domain, str(domain), false, false);
        webpages.set(row, webpages_user, str(user), false, false);
        webpages.set(row, webpages_content, str(content), false, false);
        // Every row gets this fixed stamp, which byte_order_mark_and_modification_text compares
        // verbatim.
        webpages.set(row, webpages_timestamp, str("Apr, 5 2024 09:07:03 GMT"), false, false);
    }
};

}  // namespace

TEST_F(web_files, sources_in_order)
{
    struct {
        const char* what;
        void (*setup)(web_files&);
        // Passed straight to get_text_file; 0 is the value the cases use for no domain or no user.
        int domain;
        int user;
        const char* content;
    } cases[] = {
        {"built-in", [](web_files&) {}, 0, 0, "built-in page"},
        {"directory over built-in", [](web_files&) { put_file("html/page.htm", "disk page"); }, 0, 0, "disk page"},
        {"empty directory file does not count", [](web_files&) { put_file("html/page.htm", ""); }, 0, 0,
         "built-in page"},
        {"row for all domains over directory",
         [](web_files& f) {
             put_file("html/page.htm", "disk page");
             f.add_page("page.htm", "", "", "row page");
         },
         3, 0, "row page"},
        {"empty row still wins", [](web_files& f) { f.add_page("page.htm", "", "", ""); }, 0, 0, ""},
        {"domain row over row for all",
         [](web_files& f) {
             f.add_page("page.htm", "", "", "row page");
             f.add_page("page.htm", "3", "", "domain page");
         },
         3, 0, "domain page"},
        {"domain row ignored without a domain",
         [](web_files& f) { f.add_page("page.htm", "3", "", "domain page"); }, 0, 0, "built-in page"},
        {"user row over domain row",
         [](web_files& f) {
             f.add_page("page.htm", "3", "", "domain page");
             f.add_page("page.htm", "3", "7", "user page");
         },
         3, 7, "user page"},
        {"user row needs the domain too",
         [](web_files& f) { f.add_page("page.htm", "3", "7", "user page"); }, 0, 7, "built-in page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both resets are needed because the fixture's SetUp runs once for all cases in this loop.
        webpages.forget_rows();
        std::filesystem::remove_all("html");
        c.setup(*this);
        str last_modified;
        EXPECT_EQ(to_std(web_pages::get_text_file(str("page.htm"), last_modified, c.domain, c.user)), c.content);
        // Every case finds some source, so a time stamp is always set; contrast the missing file,
        // which leaves it empty.
        EXPECT_FALSE(last_modified.is_empty());
    }
}

TEST_F(web_files, names_outside_the_directory_are_not_read)
{
    put_file("secret.txt", "secret");
    put_file("html/sub/page.htm", "sub page");
    EXPECT_EQ(to_std(web_pages::get_text_file(str("sub/page.htm"))), "sub page");
    // The lookup yields empty content rather than reading the file one level up, and logs the name
    // as given.
    EXPECT_EQ(to_std(web_pages::get_text_file(str("../secret.txt"))), "");
    EXPECT_EQ(take_log_texts(), (std::vector<std::string>{"Web Server: File ../secret.txt not found"}));
}

TEST_F(web_files, byte_order_mark_and_modification_text)
{
    // One mark is removed by the text reader, none by get_file.
    str last_modified;
    EXPECT_EQ(to_std(web_pages::get_text_file(str("marked.txt"))), "\xEF\xBB\xBFmarked");
    // get_file returns the stored bytes untouched, both marks included.
    EXPECT_EQ(to_std(web_pages::get_file(str("marked.txt"), last_modified, 0, 0)), builtin_marked);

    // A row gives its own time stamp; a built-in file the build time in the
    // same form ("Mmm, d yyyy hh:mm:ss GMT").
    add_page("stamped.txt", "", "", "x");
    web_pages::get_text_file(str("stamped.txt"), last_modified, 0, 0);
    EXPECT_EQ(to_std(last_modified), "Apr, 5 2024 09:07:03 GMT");
    web_pages::get_text_file(str("page.htm"), last_modified, 0, 0);
    // Three letters for %3[...] plus the terminating NUL.
    char month[4] = {};
    int day = 0, year = 0, hour = -1, minute = -1, second = -1, used = 0;
    std::string text = to_std(last_modified);
    // The count is 6 because %n stores the characters used so far but is not counted in sscanf's
    // result.
    EXPECT_EQ(sscanf(text.c_str(), "%3[A-Za-z], %d %d %d:%d:%d GMT%n", month, &day, &year, &hour, &minute, &second,
                     &used),
              6)
        << text;
    // Guards against trailing text after "GMT", which sscanf alone would accept.
    EXPECT_EQ(used, static_cast<int>(text.size())) << text;
    EXPECT_TRUE(day >= 1 && day <= 31 && year >= 2024 && hour >= 0 && hour < 24) << text;

    // Drains lines left by the earlier lookups so only the not-found line remains.
    take_log_texts();
    EXPECT_EQ(to_std(web_pages::get_text_file(str("nowhere.txt"), last_modified, 0, 0)), "");
    EXPECT_TRUE(last_modified.is_empty());
    EXPECT_EQ(take_log_texts(), (std::vector<std::string>{"Web Server: File nowhere.txt not found"}));
}

TEST_F(web_files, web_directory_ends_in_a_separator)
{
    struct {
        const char* given;
        const char* directory;
    } cases[] = {{"www", "www/"}, {"www/", "www/"}, {"c:\\www", "c:\\www\\"}, {"c:\\www\\", "c:\\www\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        web_pages::set_web_directory(str(c.given));
        EXPECT_EQ(to_std(web_pages::web_directory()), c.directory);
    }
    // The later lookup finds the file under www/, showing that lookups read from the directory
    // that was set.
    web_pages::set_web_directory(str("www"));
    put_file("www/page.htm", "from www");
    EXPECT_EQ(to_std(web_pages::get_text_file(str("page.htm"))), "from www");
}

TEST(is_safe_file_name, names)
{
    // The cases show that surrounding whitespace is ignored, an absolute start, a leading dot, any
    // ".." segment and a "c:" prefix are refused, while a lone colon elsewhere passes.
    struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"phone.cfg", true}, {"  phone.cfg\t", true}, {"x:", true}, {":x", true}, {"sub/dir/file.txt", true},
        {"", false}, {"   ", false}, {"/etc/x", false}, {"\\x", false}, {".profile", false},
        {"a/../b", false}, {"dir/..x", false}, {"c:/x", false}, {"c:x", false}, {" ../x", false},
        {"a\\..\\b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_safe_file_name(str(c.name)), c.safe);
    }
}
