// Domain archives: a domain exported in one working directory and imported
// into another keeps its accounts with names and displays, type rows,
// address books, messages, recorded names, greetings and audio files, its
// trunks, dial plans and button lists, with every reference resolved to
// the new ids; the archive's layout; escaped texts and columns an archive
// may not set; references that do not resolve; archives that do not read.
#include <cstdlib>
#include <filesystem>

#include "account_creation.h"
#include "backup_archive.h"
#include "directory_lookup.h"
#include "domain_archive.h"
#include "recording_file.h"
#include "schema.h"
#include "support/test_support.h"

using namespace kovo;
using namespace kovo_test;

namespace {

str decimal(int value) { return str::format("%d", value); }

std::string cell(table& t, int row, const char* column) { return to_std(t.get(row, str(column))); }

bool logged(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Each test starts in a fresh working directory, which is the export source, and gets a second
// temporary directory as the import target. Exporting in one and importing in the other after
// move_to_target keeps the two sets of rows and audio files apart, so every resolved reference
// must come from the archive itself.
class domain_archive : public in_fresh_directory {
protected:
    std::string target_dir;

    void SetUp() override
    {
        in_fresh_directory::SetUp();
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable array
        // rather than a string literal; the ASSERT ends SetUp when the directory cannot be made.
        char pattern[] = "/tmp/kovo_domain_target_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        target_dir = pattern;
        // Runs after the base SetUp has entered the fresh directory, so the tables are bound to
        // the source directory.
        load_tables();
    }
    void TearDown() override
    {
        // The base TearDown runs first; the error_code overload of remove_all reports a failure in
        // ec instead of throwing out of TearDown.
        in_fresh_directory::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(target_dir, ec);
    }

    // Both directories need the same set of tables, including the address book that
    // read_cdr_tables brings in; the function is static because it uses no fixture state.
    static void load_tables()
    {
        define_tables();
        read_cdr_tables();   // the address book too
    }

    // Continues in the second working directory, with its (empty) tables.
    void move_to_target()
    {
        // The tables are loaded again after the directory change so that lookups and new ids come
        // from the target, not from the rows still held from the source.
        std::filesystem::current_path(target_dir);
        load_tables();
    }

    // Sets every cell with both trailing flags false, then calls save_row once for the finished
    // row. Values pass through from_std, so a plain std::string literal can be used for each cell.
    int add_row(table& t, std::initializer_list<std::pair<const char*, std::string>> cells)
    {
        int row = t.add_row(false);
        for (const auto& [column, value] : cells) t.set(row, str(column), from_std(value), false, false);
        t.save_row(row, true);
        return row;
    }

    // A domain row together with an alias of the same name pointing at it, the pair the name
    // lookups used by these tests go through.
    int add_domain(const char* name)
    {
        int domain = add_row(domains, {{"name", name}});
        add_row(domain_alias, {{"name", name}, {"domain", to_std(decimal(domain))}});
        return domain;
    }

    // An account made the way the administration makes one.
    int add_account(int domain, const char* type, std::list<str> names,
                    std::initializer_list<std::pair<const char*, std::string>> type_cells)
    {
        // The domain is passed as decimal text in the vars map. The first entry of names becomes
        // the primary name, which is what get_account_name later returns ("41" for ann). EXPECT_NE
        // rather than ASSERT lets the test go on if creation returns 0.
        std::map<str, str> vars{{str("domain"), decimal(domain)}};
        int account = create_account(vars, session_type_administrator, names, str(type));
        EXPECT_NE(account, 0);
        // Dereferences the result, so type must name a defined table. The new type row is linked
        // to the account through its "id" cell.
        table& t = *table_by_name(str(type));
        int row = add_row(t, type_cells);
        users.set(account, str("id"), decimal(row), true, true);
        return account;
    }

    // The account's row number in its type table, read back from the "id" cell.
    int type_row(int account) { return users.get(account, str("id")).to_int(); }
};

}  // namespace

TEST_F(domain_archive, round_trip_into_another_working_directory)
{
    int a = add_domain("a.example.com");
    // The literal "1" relies on a being the first domain row in the fresh directory. This second
    // alias is there so the test can show that only the target domain's own alias is left after
    // import.
    add_row(domain_alias, {{"name", "a2.example.com"}, {"domain", "1"}});
    int jazz = add_row(mohs, {{"name", "jazz"}, {"file", "jazz.wav"}});
    // uuid and status are set here so the test can later show that import leaves both empty.
    int carrier = add_row(trunks, {{"name", "carrier"}, {"domain", "1"}, {"uuid", "u-1"}, {"status", "200 OK"}});
    int plan = add_row(dial_plan, {{"name", "standard"}, {"domain", "1"}});
    // The entry refers to its plan through "id" and to the trunk by row number, and both numbers
    // must be remapped on import.
    add_row(dial_plan_entry, {{"id", to_std(decimal(plan))}, {"trunk", to_std(decimal(carrier))}, {"pattern", "*"}});
    domains.set(a, str("default_dialplan"), decimal(plan), true, true);
    domains.set(a, str("moh"), decimal(jazz), true, true);
    add_row(adrbook, {{"name", "Shared & Co"}, {"number", "+4930111"}, {"domain", "1"}});

    // personal_greetings "1 2" lists two greetings; both are written to disk below and must reach
    // the new account under the same numbers.
    int ann = add_account(a, "extensions", {str("41"), str("ann")},
                          {{"first_name", "Ann"}, {"name_use", "true"}, {"personal_greetings", "1 2"}});
    users.set(ann, str("dial_plan"), decimal(plan), true, true);
    users.set(ann, str("epid"), str("ep-1"), true, true);
    // "personal" holds the file path of greeting 2. After import it must hold the path that
    // greeting_file gives for the new account.
    extensions.set(type_row(ann), str("personal"), greeting_file(ann, str("2")), true, true);
    put_file(to_std(name_recording_file(ann)), "NAME");
    put_file(to_std(greeting_file(ann, str("1"))), "GREETING ONE");
    put_file(to_std(greeting_file(ann, str("2"))), "GREETING TWO");
    put_file("recordings/m1.wav", "MESSAGE");
    add_row(messages, {{"user", to_std(decimal(ann))}, {"filename", "recordings/m1.wav"}, {"from", "Bob"}});
    // This message points at a file that is never written, so its archive entry is empty and the
    // test covers a missing audio file.
    add_row(messages, {{"user", to_std(decimal(ann))}, {"filename", "recordings/lost.wav"}, {"from", "Eve"}});
    add_row(adrbook, {{"name", "Own"}, {"number", "+4930222"}, {"user", to_std(decimal(ann))}, {"domain", "1"}});

    put_file("recordings/welcome.wav", "WELCOME");
    put_file("recordings/option1.wav", "OPTION");
    int attendant = add_account(a, "attendants", {str("50")},
                                {{"wavfile", "recordings/welcome.wav"}, {"wf1", "recordings/option1.wav"}});
    put_file("recordings/queue.wav", "QUEUE");
    int acd = add_account(a, "acds", {str("60")},
                          {{"wavfile0", "recordings/queue.wav"}, {"moh", to_std(decimal(jazz))}, {"usage", "9"}});
    // The colines "user" value 5 names no account, and the test expects import to clear it.
    int line = add_account(a, "colines", {str("70")}, {{"trunk", to_std(decimal(carrier))}, {"user", "5"}});
    add_account(a, "hunts", {str("80")}, {{"st1_ext", "41"}});
    int list = add_row(button_lists, {{"name", "phones"}, {"domain", "1"}});
    add_row(buttons, {{"profile", to_std(decimal(list))}, {"user", to_std(decimal(ann))}, {"label", "Ann"}});
    (void)attendant, (void)acd, (void)line;

    // An empty result would mean the export failed, so the ASSERT stops the test before the
    // import.
    str archive = export_domain(a);
    ASSERT_FALSE(archive.is_empty());

    move_to_target();
    // These rows push the target's ids away from the source's. jazz is row 1 at the source but row
    // 2 here, behind "elevator", so a moh reference carried over by number would point at elevator
    // instead of being resolved by name.
    add_row(trunks, {{"name", "unrelated"}});   // new rows get other ids than at the source
    add_row(users, {{"type", "hunts"}});
    int target_jazz = add_row(mohs, {{"name", "elevator"}});
    target_jazz = add_row(mohs, {{"name", "jazz"}});
    int b = add_domain("b.example.com");
    str reason;
    // reason is filled only when import fails, and the stream prints it in the failure message.
    ASSERT_TRUE(import_domain(b, archive, &reason)) << to_std(reason);

    // The domain keeps its name and only its own alias; its references are
    // resolved.
    EXPECT_EQ(cell(domains, b, "name"), "b.example.com");
    // Exactly one alias names b: the archive's a.example.com and a2.example.com aliases are not
    // added to it.
    EXPECT_EQ(domain_alias.count(str("domain"), decimal(b)), 1);
    int new_plan = dial_plan.find(str("name"), str("standard"));
    ASSERT_NE(new_plan, 0);
    EXPECT_EQ(cell(dial_plan, new_plan, "domain"), to_std(decimal(b)));
    EXPECT_EQ(cell(domains, b, "default_dialplan"), to_std(decimal(new_plan)));
    // Resolved by name to the target's jazz (row 2), not kept as the source's id 1.
    EXPECT_EQ(cell(domains, b, "moh"), to_std(decimal(target_jazz)));
    int new_carrier = trunks.find(str("name"), str("carrier"));
    EXPECT_EQ(cell(trunks, new_carrier, "domain"), to_std(decimal(b)));
    // Cleared on import even though the source row carried "u-1" and "200 OK".
    EXPECT_EQ(cell(trunks, new_carrier, "uuid"), "");
    EXPECT_EQ(cell(trunks, new_carrier, "status"), "");
    int entry = dial_plan_entry.find(str("id"), decimal(new_plan));
    EXPECT_EQ(cell(dial_plan_entry, entry, "trunk"), to_std(decimal(new_carrier)));
    int shared = adrbook.find(str("name"), str("Shared & Co"));
    EXPECT_EQ(cell(adrbook, shared, "domain"), to_std(decimal(b)));
    // The shared address book entry still belongs to no user after import.
    EXPECT_EQ(cell(adrbook, shared, "user"), "");

    // The extension: names with displays, its type row, audio, messages,
    // address book.
    int new_ann = find_account(b, str("41"));
    ASSERT_NE(new_ann, 0);
    EXPECT_EQ(find_account(b, str("ann")), new_ann);
    // The first name given at creation stays the primary name.
    EXPECT_EQ(to_std(get_account_name(new_ann)), "41");
    EXPECT_EQ(cell(users, new_ann, "dial_plan"), to_std(decimal(new_plan)));
    EXPECT_EQ(cell(users, new_ann, "epid"), "ep-1");
    EXPECT_EQ(cell(users, new_ann, "domain"), to_std(decimal(b)));
    int ext = type_row(new_ann);
    EXPECT_EQ(cell(extensions, ext, "first_name"), "Ann");
    EXPECT_EQ(cell(extensions, ext, "name_use"), "true");
    EXPECT_EQ(disk_content(to_std(name_recording_file(new_ann))), "NAME");
    EXPECT_EQ(cell(extensions, ext, "personal_greetings"), "1 2");
    EXPECT_EQ(disk_content(to_std(greeting_file(new_ann, str("1")))), "GREETING ONE");
    EXPECT_EQ(disk_content(to_std(greeting_file(new_ann, str("2")))), "GREETING TWO");
    EXPECT_EQ(cell(extensions, ext, "personal"), to_std(greeting_file(new_ann, str("2"))));
    std::vector<int> mails = messages.select(str("user"), decimal(new_ann), 10, 0, false);
    ASSERT_EQ(mails.size(), 2u);
    // The audio is stored under a new name built from the new message's own row number,
    // recordings/msg<row>.wav.
    EXPECT_EQ(cell(messages, mails[0], "filename"), "recordings/msg" + std::to_string(mails[0]) + ".wav");
    EXPECT_EQ(disk_content(cell(messages, mails[0], "filename")), "MESSAGE");
    // The lost file's entry is empty: the cell keeps the entry number, and
    // the entries after it were still read.
    EXPECT_TRUE(str(cell(messages, mails[1], "filename").c_str()).is_number());
    int own = adrbook.find(str("name"), str("Own"));
    EXPECT_EQ(cell(adrbook, own, "user"), to_std(decimal(new_ann)));
    EXPECT_EQ(cell(adrbook, own, "domain"), to_std(decimal(b)));

    // The other types with their audio and references.
    int new_attendant = find_account(b, str("50"));
    EXPECT_EQ(disk_content(cell(attendants, type_row(new_attendant), "wavfile")), "WELCOME");
    // Attendant audio is renamed using the account number, not the type row number:
    // recordings/att<account>.wav.
    EXPECT_EQ(cell(attendants, type_row(new_attendant), "wavfile"),
              "recordings/att" + std::to_string(new_attendant) + ".wav");
    EXPECT_EQ(disk_content(cell(attendants, type_row(new_attendant), "wf1")), "OPTION");
    int new_acd = find_account(b, str("60"));
    EXPECT_EQ(disk_content(cell(acds, type_row(new_acd), "wavfile0")), "QUEUE");
    EXPECT_EQ(cell(acds, type_row(new_acd), "moh"), to_std(decimal(target_jazz)));
    // The acd's "usage" value and the coline's "user" value are cleared, while the moh and trunk
    // numbers are remapped.
    EXPECT_EQ(cell(acds, type_row(new_acd), "usage"), "");
    int new_line = find_account(b, str("70"));
    EXPECT_EQ(cell(colines, type_row(new_line), "trunk"), to_std(decimal(new_carrier)));
    EXPECT_EQ(cell(colines, type_row(new_line), "user"), "");
    int new_hunt = find_account(b, str("80"));
    // st1_ext keeps the text "41" unchanged.
    EXPECT_EQ(cell(hunts, type_row(new_hunt), "st1_ext"), "41");
    int new_list = button_lists.find(str("name"), str("phones"));
    EXPECT_EQ(cell(button_lists, new_list, "domain"), to_std(decimal(b)));
    int button = buttons.find(str("profile"), decimal(new_list));
    EXPECT_EQ(cell(buttons, button, "user"), to_std(decimal(new_ann)));
}

TEST_F(domain_archive, layout_of_the_archive)
{
    int a = add_domain("a.example.com");
    add_row(adrbook, {{"name", "Shared"}, {"domain", "1"}});
    std::vector<tar_member> members;
    str why;

    // Without accounts: "domain.xml" alone, with the domain, its alias and
    // its shared address book.
    ASSERT_TRUE(read_tar_members(export_domain(a), false, members, why));
    // With no audio the archive holds a single member.
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(to_std(members[0].name), "domain.xml");
    // The declaration line ends in CRLF. The domain row is written without its id and without its
    // empty columns, the alias as plain text, and the shared address book row without its domain
    // cell.
    EXPECT_EQ(to_std(members[0].content),
              "<?xml version=\"1.0\"?>\r\n<domain><domains><name>a.example.com</name></domains>"
              "<alias>a.example.com</alias><adrbook><name>Shared</name></adrbook></domain>");

    // Eleven audio files: entries "1" to "11" in byte order.
    for (int i = 1; i <= 11; i++) put_file("recordings/f" + std::to_string(i) + ".wav", "audio" + std::to_string(i));
    // Ten audio files go to wavfile0 to wavfile9 of the acd, holding f1 to f10, and the eleventh
    // (f11) goes to an ivrnode.
    int acd = add_account(a, "acds", {str("60")}, {});
    for (int i = 0; i < 10; i++)
        acds.set(type_row(acd), str::format("wavfile%d", i), str::format("recordings/f%d.wav", i + 1), true, true);
    add_account(a, "ivrnodes", {str("61")}, {{"wavfile", "recordings/f11.wav"}});
    ASSERT_TRUE(read_tar_members(export_domain(a), false, members, why));
    std::vector<std::string> names;
    for (const tar_member& m : members) names.push_back(to_std(m.name));
    // Entries are numbered in the order the files are collected but listed sorted as byte strings,
    // so "10" and "11" come before "2". Member 2 is entry "10" and holds audio10, the acd's
    // wavfile9; member 3 is entry "11" and holds the ivrnode's audio11.
    EXPECT_EQ(names, (std::vector<std::string>{"domain.xml", "1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(to_std(members[2].content), "audio10");
    EXPECT_EQ(to_std(members[3].content), "audio11");
}

TEST_F(domain_archive, texts_are_escaped_and_an_archive_cannot_place_rows)
{
    int a = add_domain("a.example.com");
    add_row(domain_alias, {{"name", "x&y<z"}, {"domain", "1"}});
    // Three audio paths: an absolute one outside the directory, a relative one climbing out of it,
    // and one below it that exists. Only the last may reach the archive.
    int account = add_account(a, "attendants", {str("a&b"), str("c&d")},
                              {{"wavfile", "/etc/hostname"}, {"wf1", "../outside.wav"}, {"wf2", "recordings/ok.wav"}});
    (void)account;
    put_file("recordings/ok.wav", "OK");
    // Drops earlier log texts, so only messages written by the export are searched.
    take_log_texts();
    str archive = export_domain(a);
    EXPECT_TRUE(logged(take_log_texts(), "/etc/hostname is not a file below the working directory"));

    std::map<str, str> entries;
    ASSERT_TRUE(unpack_tar(archive, entries));
    // The two outside paths are not archived.
    EXPECT_EQ(entries.size(), 2u);   // domain.xml and the one audio file below the working directory
    std::string document = to_std(entries[str("domain.xml")]);
    EXPECT_NE(document.find("<alias>x&amp;y&lt;z</alias>"), std::string::npos);
    // Both the primary name and the second name are escaped.
    EXPECT_NE(document.find("<primary>a&amp;b</primary><pd>a&amp;b</pd><alias>c&amp;d</alias>"), std::string::npos);
    put_file("domain.xml", document);
    // The XML check runs only when xmllint is installed; command -v returns 0 when it is found.
    if (system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(system("xmllint --noout domain.xml"), 0);
    }

    // A hand-made archive that tries to set an account's domain, row and
    // alias, and a display that tries to close its element.
    tar_writer w;
    // The first account tries to set domain 99, type row 77 and alias 91. The second has a display
    // whose escaped text spells closing and opening tags.
    w.add_file(str("domain.xml"),
               str("<?xml version=\"1.0\"?>\r\n<domain><users><type>hunts</type><domain>99</domain><id>77</id>"
                   "<alias>91</alias><ad>91</ad><primary>90</primary><pd>90</pd><body><st1_ext>1</st1_ext>"
                   "</body></users><users><type>hunts</type><primary>x</primary>"
                   "<pd>&lt;/pd&gt;&lt;domain&gt;5&lt;/domain&gt;</pd></users></domain>"));
    move_to_target();
    int b = add_domain("b.example.com");
    ASSERT_TRUE(import_domain(b, w.finish()));
    // The account can be found by its primary name 90 and by 91, which the archive gave as an
    // alias.
    int hunt = find_account(b, str("90"));
    ASSERT_NE(hunt, 0);
    EXPECT_EQ(find_account(b, str("91")), hunt);
    // The archive's domain 99 is replaced by b, and the type row is newly made rather than taken
    // as 77.
    EXPECT_EQ(cell(users, hunt, "domain"), to_std(decimal(b)));
    EXPECT_NE(type_row(hunt), 77);
    EXPECT_EQ(cell(hunts, type_row(hunt), "st1_ext"), "1");
    EXPECT_FALSE(users.has_row(77));
    // The escaped display stayed text, so no account got domain 5.
    EXPECT_EQ(users.count(str("domain"), str("5")), 0);
    EXPECT_EQ(users.size(), 1);   // the second account's name cannot be an address
}

TEST_F(domain_archive, references_that_do_not_resolve)
{
    tar_writer w;
    w.add_file(str("domain.xml"),
               str("<?xml version=\"1.0\"?>\r\n<domain><alias>c.example.com</alias>"
                   "<users><type>extensions</type><primary>41</primary><pd></pd><alias>ann</alias><ad></ad>"
                   "<body><name_use>3</name_use><personal_greetings>4 5</personal_greetings><personal>5</personal>"
                   "<messages><filename>1</filename></messages><messages><filename>2</filename></messages></body>"
                   "</users><dial_plan><name>p</name><dial_plan_entry><trunk>nowhere</trunk></dial_plan_entry>"
                   "</dial_plan><button_list><name>l</name><buttons><user>nobody</user></buttons></button_list>"
                   "</domain>"));
    // Entry "1" is empty and no entries 3 or 4 exist.
    w.add_file(str("1"), str::null);   // an empty entry does not end the archive
    w.add_file(str("2"), str("SECOND"));
    w.add_file(str("5"), str("GREETING"));
    int b = add_domain("b.example.com");
    ASSERT_TRUE(import_domain(b, w.finish()));

    // Only b's own alias exists; the archive's c.example.com alias is not added.
    EXPECT_EQ(domain_alias.size(), 1);   // aliases are not imported
    // A trunk reference that matches nothing keeps its archived text, while the button's unknown
    // user is cleared.
    EXPECT_EQ(cell(dial_plan_entry, dial_plan_entry.first_row(), "trunk"), "nowhere");
    EXPECT_EQ(cell(buttons, buttons.first_row(), "user"), "");
    // Empty displays: the names are used, the primary first.
    int account = find_account(b, str("41"));
    ASSERT_NE(account, 0);
    EXPECT_EQ(find_account(b, str("ann")), account);
    EXPECT_EQ(to_std(get_account_name(account)), "41");
    int ext = type_row(account);
    EXPECT_EQ(cell(extensions, ext, "name_use"), "3");   // no entry 3: the archived value stays
    // The archive lists greetings "4 5", but only entry 5 exists. The result is "2", and entry 5's
    // content is stored as greeting file 2, which "personal" then points at.
    EXPECT_EQ(cell(extensions, ext, "personal_greetings"), "2");
    EXPECT_EQ(cell(extensions, ext, "personal"), to_std(greeting_file(account, str("2"))));
    EXPECT_EQ(disk_content(to_std(greeting_file(account, str("2")))), "GREETING");
    std::vector<int> mails = messages.select(str("user"), decimal(account), 10, 0, false);
    ASSERT_EQ(mails.size(), 2u);
    // The empty entry 1 leaves the filename as "1", and entry 2 is still read after it.
    EXPECT_EQ(cell(messages, mails[0], "filename"), "1");
    EXPECT_EQ(disk_content(cell(messages, mails[1], "filename")), "SECOND");
}

TEST_F(domain_archive, archives_that_do_not_read_change_nothing)
{
    int a = add_domain("a.example.com");
    add_account(a, "hunts", {str("80")}, {});
    add_row(trunks, {{"name", "carrier"}, {"domain", "1"}});
    std::string archive = to_std(export_domain(a));
    move_to_target();
    int b = add_domain("b.example.com");
    struct {
        const char* name;
        std::string archive;
        int domain;
    } cases[] = {
        {"cut short", archive.substr(0, archive.size() - 1024), b},
        {"not a tar", "<domain/>", b},
        {"a domain that does not exist", archive, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        str reason;
        EXPECT_FALSE(import_domain(c.domain, from_std(c.archive), &reason));
        EXPECT_FALSE(reason.is_empty());
        // After each failed case the target is checked again: no accounts or trunks were added and
        // only b remains.
        EXPECT_EQ(users.size(), 0);
        EXPECT_EQ(trunks.size(), 0);
        EXPECT_EQ(domains.size(), 1);
    }
}

TEST(domain_archive_rows, row_xml_helpers)
{
    row_cells cells{{str("b"), str("x<y")}, {str("a"), str("1")}, {str("e"), str::null}};
    // Columns are written sorted by name ("a" before "b"), values are escaped, and the null cell
    // "e" is left out.
    EXPECT_EQ(to_std(row_to_xml(cells, str("r"))), "<r><a>1</a><b>x&lt;y</b></r>");
    // A null element name writes the cells with no enclosing element.
    EXPECT_EQ(to_std(row_to_xml(cells, str::null)), "<a>1</a><b>x&lt;y</b>");

    std::vector<str> kept;
    // The element "a" appears twice and the later value "2" is the one kept. The old cell "e" is
    // gone afterwards, since cells ends with two entries. Every "k" element goes to kept in order
    // as raw inner text, neither unescaped nor parsed, and is not stored in cells.
    row_from_xml(str("<a>1</a><k>raw &amp;</k><b>x&lt;y</b><a>2</a><k><n>2</n></k>"), cells, {{str("k"), kept}});
    EXPECT_EQ(cells.size(), 2u);
    EXPECT_EQ(to_std(cells[str("a")]), "2");
    EXPECT_EQ(to_std(cells[str("b")]), "x<y");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(to_std(kept[0]), "raw &amp;");
    EXPECT_EQ(to_std(kept[1]), "<n>2</n>");
}
