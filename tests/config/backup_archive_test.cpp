// Backup and restore archives: exact tar headers; the octal and name rules
// of the reader; the writer's name and size refusals; a backup that GNU tar
// and Python's tarfile list and extract; a restore that gives back the
// configuration, keeps the appliance's network settings and reloads the
// late tables; bad archives and failed writes that leave every file as it
// was; the settings file kept when an archive has none; a backup over
// max_tar that fails instead of dropping row files; and the default
// restore from disk, the built-in files or a document.
#include <cstdlib>
#include <filesystem>
#include <map>

#include "host_fake.h"
#include "backup_archive.h"
#include "network_discovery.h"
#include "schema.h"
#include "settings.h"
#include "web_file_store.h"
#include "support/test_support.h"

using namespace kovo;
using namespace kovo_test;

namespace {

// ---- an archive builder of the test's own, to check the writer against
// and to make archives the writer would never make ----

std::string octal(uint64_t value, int digits)
{
    // Fills a string of the given number of digits from the right, three bits of value per digit:
    // octal(10, 4) gives "0012" and octal(5, 11) gives "00000000005". Bits above the leftmost
    // digit are not written.
    std::string out(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; i--, value >>= 3)
        out[static_cast<size_t>(i)] = static_cast<char>('0' + (value & 7));
    return out;
}

// Builds one 512-byte tar header with no ustar magic. The name is at 0 and the mode at 100. The
// owner is 0764 and the group 0144 octal, that is 500 and 100, which the GNU tar and Python checks
// look for. The size is at 124, a fixed mtime at 136, the checksum at 148 and the type byte at
// 156. The size field is passed in as text, so callers can hand in fields that are not valid
// octal.
std::string header(const std::string& name, const std::string& size_field, char type, const char* mode = "0100644")
{
    std::string h(512, '\0');
    h.replace(0, name.size(), name);
    h.replace(100, 7, mode);
    h.replace(108, 7, "0000764");
    h.replace(116, 7, "0000144");
    h.replace(124, size_field.size(), size_field);
    h.replace(136, 11, "14712345670");
    // The checksum is the byte sum of the header with its own eight bytes counted as blanks, so
    // those bytes are set to blanks before the sum is taken.
    h.replace(148, 8, "        ");
    h[156] = type;
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    // Six octal digits, then a NUL at 154; byte 155 keeps the blank set just before the sum.
    h.replace(148, 6, octal(sum, 6));
    h[154] = '\0';
    return h;
}

// Writes the checksum of a header changed after it was built.
void fix_checksum(std::string& h)
{
    // These are the same steps as at the end of header(). They are needed after any byte of a
    // built header changes, as with the ustar magic and prefix in bad_archives_change_nothing, or
    // the reader refuses the header for its checksum.
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    h.replace(148, 6, octal(sum, 6));
    h[154] = '\0';
}

// Header, content and zero padding up to the next multiple of 512. Five content bytes give 512 + 5
// + 507 = 1024 bytes. Empty content gives the header alone, since (512 - 0) % 512 is 0.
std::string member(const std::string& name, const std::string& content, char type = '0')
{
    std::string m = header(name, octal(content.size(), 11), type) + content;
    return m + std::string((512 - content.size() % 512) % 512, '\0');
}

// Two zero blocks that end an archive; archives built below carry them unless a case wants an
// archive without an end.
const std::string end_blocks(1024, '\0');

// Maps each regular file below the working directory, by relative path, to its bytes; comparing
// two such maps shows whether a restore changed, added or removed any file.
std::map<std::string, std::string> files_on_disk()
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(".")) {
        if (e.is_regular_file()) out[e.path().lexically_relative(".").string()] = disk_content(e.path().string());
    }
    return out;
}

bool logged(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Asks the shell whether the program is on the path; the parts that need GNU tar or Python are
// skipped where it is not.
bool has_tool(const char* name)
{
    return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Counts calls to the restart hook; SetUp sets it back to zero because it is global and outlives
// each test.
int restarts = 0;
// The server's restart reloads the settings file and the tables.
void record_restart()
{
    restarts++;
    // Reloading here lets the tests see, in memory, the restored settings and rows after a
    // restore, and the store refilled from the old files after a failed one.
    load_settings();
    define_tables();
}

// Each test runs in a fresh working directory that is also the fake host root, with the settings,
// tables and columns defined and the restart hook pointing at record_restart.
class backup_archive : public in_fresh_directory {
protected:
    void SetUp() override
    {
        in_fresh_directory::SetUp();
        kovo_test::set_fake_host_root(from_std(dir));
        // Both names are relative, so the settings file and the default archive live in the test's
        // own directory; tests that change them set them back.
        config_file_name = str("pbx.xml");
        default_archive_name = str("default.tar");
        load_settings();
        define_tables();
        define_cdr_columns();
        define_rate_columns();
        read_cdr_tables();   // gives adrbook its directory
        // A restore's request to restart arrives here, so the tests can count it and the reload of
        // settings and tables happens at once.
        system_restart_hook = record_restart;
        restarts = 0;
        set_log_category(5, true);   // web: the tar writer's lines
    }

    // Adds a row, sets each given column and saves it, returning the new row's id; in a fresh
    // table the ids start at 1, as the row numbers the tests check show.
    int add_row(table& t, std::initializer_list<std::pair<const char*, const char*>> cells)
    {
        int row = t.add_row(false);
        for (const auto& [column, value] : cells) t.set(row, str(column), str(value), false, false);
        t.save_row(row, true);
        return row;
    }

    // A small configuration: settings, rows in several tables (adrbook is
    // one of the late ones), a recording.
    void make_configuration()
    {
        // The restore takes sys_name from the archive, but keeps the settings in the network range
        // from the running appliance, such as the two set below.
        set_setting(setting_sys_name, str("before"), false);
        set_setting(setting_eth0_dhcp, str("true"), false);
        set_setting(setting_eth0_dhcp + 1, str("10.0.0.5"), false);
        // Writes pbx.xml so that the backup carries these values.
        save_settings();
        add_row(domains, {{"name", "pbx.example.com"}});
        add_row(users, {{"type", "extensions"}, {"domain", "1"}});
        add_row(user_alias, {{"name", "41"}, {"user", "1"}, {"domain", "1"}});
        // Two rows, ids 1 and 2, in adrbook, one of the tables loaded late, so a restore has to
        // reload it as well.
        add_row(adrbook, {{"name", "Ann"}, {"number", "+4930123"}, {"domain", "1"}});
        add_row(adrbook, {{"name", "Bob"}, {"number", "+4930124"}, {"domain", "1"}});
        add_row(trunks, {{"name", "carrier"}, {"domain", "1"}});
        // 700 bytes need two content blocks, 1024 bytes with padding; this is the file a backup
        // under a tight max_tar leaves out.
        put_file("recordings/r1.wav", std::string(700, 'w'));
    }

    // Runs the restore on the archive's bytes and hands back its reason when the caller asks for
    // one.
    bool restore(const std::string& archive, std::string* why = nullptr)
    {
        str reason;
        bool ok = load_configuration_tar(from_std(archive), &reason);
        if (why) *why = to_std(reason);
        return ok;
    }
};

}  // namespace

TEST(tar_format, writer_headers_are_exact)
{
    tar_writer w;
    // A fixed mtime makes the whole header predictable, so it can be compared byte for byte.
    w.mtime = 0x1234567;
    ASSERT_TRUE(w.add_file(str("a.xml"), str("hello")));
    // One header block plus "hello" padded to a block: 512 + 512. Finish has not run yet, so there
    // are no end blocks.
    ASSERT_EQ(w.data.length(), 1024);
    std::string h = to_std(w.data).substr(0, 512);
    std::string expected = header("a.xml", octal(5, 11), '0');
    // The builder writes its own fixed mtime, so the writer's mtime is put in its place and the
    // checksum is worked out again over the changed bytes.
    expected.replace(136, 11, octal(0x1234567, 11));
    expected.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : expected) sum += c;
    expected.replace(148, 6, octal(sum, 6));
    expected[154] = '\0';   // byte 155 keeps its blank
    EXPECT_EQ(h, expected);
    // Regular files get mode 0100644 followed by a NUL, and the size 5 is written as eleven octal
    // digits and a NUL.
    EXPECT_EQ(h.substr(100, 8), std::string("0100644\0", 8));
    EXPECT_EQ(h.substr(124, 12), std::string("00000000005\0", 12));

    struct {
        const char* name;
        int content_length;
        int member_bytes;
    } sizes[] = {{"empty", 0, 512}, {"one block", 512, 1024}, {"one byte more", 513, 1536}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.name);
        tar_writer sized;
        int before = sized.data.length();
        ASSERT_TRUE(sized.add_file(str("f"), str('x', s.content_length)));
        EXPECT_EQ(sized.data.length() - before, s.member_bytes);
    }

    tar_writer d;
    // A directory member is a header alone: the name with a trailing slash, mode 0040755 and type
    // '5'.
    ASSERT_TRUE(d.add_directory(str("users")));
    std::string dh = to_std(d.data);
    EXPECT_EQ(dh.size(), 512u);
    EXPECT_EQ(dh.substr(0, 7), std::string("users/\0", 7));
    EXPECT_EQ(dh.substr(100, 8), std::string("0040755\0", 8));
    EXPECT_EQ(dh[156], '5');
    // finish returns the data followed by 1024 zero bytes.
    str finished = d.finish();
    EXPECT_EQ(finished.length(), 512 + 1024);
    EXPECT_EQ(to_std(finished).substr(512), end_blocks);
    EXPECT_EQ(d.data.length(), 512);   // finish leaves data alone
}

TEST(tar_format, octal_fields_and_names)
{
    // "00000000012" is octal 12, that is 10. In "        12 " the trailing blank counts as a zero
    // digit, so the field reads as octal 120, that is 80. Eleven sevens give 8^11 - 1 =
    // 8589934591. A NUL among the digits, or the digit 8, gives -1. An empty field gives 0.
    struct {
        std::string field;
        int64_t value;
    } fields[] = {
        {"00000000012", 10}, {"        12 ", 80}, {"77777777777", 8589934591LL},
        {std::string("0000000001\0", 11), -1}, {"0000000008x", -1}, {"", 0},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        // The length is passed so that a NUL inside the field is kept.
        EXPECT_EQ(parse_tar_octal(str(f.field.data(), static_cast<int>(f.field.size()))), f.value);
    }

    // A name ends at its first NUL. A blank, a NUL at the start, no NUL within the 100 bytes, a
    // byte of 0x80 or more, or DEL each give the empty name. 99 characters and a NUL are the
    // longest name kept.
    struct {
        std::string header;
        const char* name;
    } names[] = {
        {std::string("users/1.xml\0rest", 16), "users/1.xml"}, {std::string("a b\0", 4), ""},
        {std::string("\0abc", 4), ""}, {std::string(99, 'n') + '\0', nullptr}, {std::string(100, 'n'), ""},
        {std::string("\x80x\0", 3), ""}, {std::string("x\x7f\0", 3), ""},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.header);
        // A null name stands for the 99-character name, which is built here rather than written
        // out in the table.
        std::string want = n.name ? n.name : std::string(99, 'n');
        EXPECT_EQ(to_std(tar_entry_name(from_std(n.header))), want);
    }
}

TEST(tar_format, writer_refuses_names_and_sizes_it_cannot_keep)
{
    // 99 characters fit the 100-byte field with its NUL, and 100 or more do not. Blanks, the empty
    // name and control bytes are refused, just as the reader refuses them.
    struct {
        std::string name;
        bool added;
    } names[] = {
        {std::string(99, 'n'), true}, {std::string(100, 'n'), false}, {std::string(600, 'n'), false},
        {"a b", false}, {"", false}, {"a\x01", false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        tar_writer w;
        EXPECT_EQ(w.add_file(from_std(n.name), str("x")), n.added);
        // Each refusal is recorded once in refused.
        EXPECT_EQ(w.refused.size(), n.added ? 0u : 1u);
        // Whatever was added reads back.
        std::map<str, str> files;
        // An archive finished after a refusal still reads back whole, with no trace of the refused
        // member.
        EXPECT_TRUE(unpack_tar(w.finish(), files));
        EXPECT_EQ(files.size(), n.added ? 1u : 0u);
    }

    // The limit counts the padding and the end blocks, so a finished
    // archive never exceeds it and never comes out empty.
    tar_writer w;
    w.set_max_size(3072);
    EXPECT_TRUE(w.add_file(str("a"), str('x', 1)));        // 1024 + 1024 end
    EXPECT_FALSE(w.add_file(str("b"), str('x', 513)));     // would need 1024 + 1536 + 1024
    EXPECT_TRUE(w.add_file(str("c"), str('x', 512)));      // exactly 3072 with the end
    // A directory needs another 512 bytes, and all 3072 are already taken.
    EXPECT_FALSE(w.add_directory(str("d")));
    EXPECT_EQ(w.finish().length(), 3072);
}

TEST_F(backup_archive, backup_lists_and_extracts_with_gnu_tar_and_python)
{
    make_configuration();
    // A file one level deeper checks that the backup also packs subdirectories of recordings.
    put_file("recordings/sub/r2.wav", "r2");
    str backup = make_backup_tar();
    ASSERT_FALSE(backup.is_empty());
    put_file("pbx.tar", to_std(backup));
    std::filesystem::create_directories("x/gnu");
    std::filesystem::create_directories("x/python");

    // Directory members carry a trailing slash; domain_alias has no rows, yet its directory is in
    // the backup.
    std::vector<std::string> expected = {"pbx.xml", "domain_alias/", "domains/", "domains/1.xml", "users/1.xml",
                                         "adrbook/2.xml", "recordings/", "recordings/sub/r2.wav"};
    if (has_tool("tar")) {
        // The verbose listing shows mode and owner; stderr is kept for the failure message.
        ASSERT_EQ(system("tar -tvf pbx.tar > x/list.txt 2> x/errors.txt"), 0) << disk_content("x/errors.txt");
        std::string list = disk_content("x/list.txt");
        for (const std::string& name : expected) {
            SCOPED_TRACE(name);
            // The name is the last field of a listing line, after a blank.
            EXPECT_NE(list.find(" " + name + "\n"), std::string::npos);
        }
        // The owner and group 500/100 written by the writer, for files and for directories.
        EXPECT_NE(list.find("-rw-r--r-- 500/100"), std::string::npos);
        EXPECT_NE(list.find("drwxr-xr-x 500/100"), std::string::npos);
        // --no-same-owner keeps tar from trying to give the extracted files owner 500.
        ASSERT_EQ(system("tar -xf pbx.tar -C x/gnu --no-same-owner 2> x/errors.txt"), 0)
            << disk_content("x/errors.txt");
        for (const char* path :
             {"pbx.xml", "users/1.xml", "adrbook/1.xml", "recordings/r1.wav", "recordings/sub/r2.wav"}) {
            SCOPED_TRACE(path);
            // Each extracted file must equal the file the backup was made from.
            EXPECT_EQ(disk_content(std::string("x/gnu/") + path), disk_content(path));
        }
    }
    if (has_tool("python3")) {
        // Writes each member's name, kind, size, octal mode, uid and gid on a line of its own,
        // then extracts the archive.
        const char* script =
            "import tarfile\n"
            "with tarfile.open('pbx.tar') as t:\n"
            "    out = open('x/python.txt', 'w')\n"
            "    for m in t.getmembers():\n"
            "        kind = 'd' if m.isdir() else 'f'\n"
            "        out.write('%s %s %d %o %d %d\\n' % (m.name, kind, m.size, m.mode, m.uid, m.gid))\n"
            "    t.extractall('x/python')\n";
        put_file("x/check.py", script);
        ASSERT_EQ(system("python3 x/check.py 2> x/errors.txt"), 0) << disk_content("x/errors.txt");
        std::string list = disk_content("x/python.txt");
        SCOPED_TRACE(list);
        // Python gives the directory name without its slash and the mode as octal 40755.
        EXPECT_NE(list.find("users d 0 40755 500 100\n"), std::string::npos);
        EXPECT_NE(list.find("recordings/sub/r2.wav f 2 100644 500 100\n"), std::string::npos);
        EXPECT_EQ(disk_content("x/python/users/1.xml"), disk_content("users/1.xml"));
        EXPECT_EQ(disk_content("x/python/recordings/r1.wav"), disk_content("recordings/r1.wav"));
    }
}

TEST_F(backup_archive, restore_gives_back_the_configuration)
{
    make_configuration();
    str backup = make_backup_tar();
    ASSERT_FALSE(backup.is_empty());
    // The files as they were when the backup was made.
    std::map<std::string, std::string> saved = files_on_disk();

    // Everything changes after the backup.
    set_setting(setting_sys_name, str("after"), false);
    for (int i = setting_eth0_dhcp; i <= setting_eth1_vlan_priority; i++)
        set_setting(i, str::format("now%d", i), false);
    save_settings();
    add_row(users, {{"type", "hunts"}});
    users.delete_row(1);
    adrbook.delete_row(2);
    std::filesystem::remove("recordings/r1.wav");
    put_file("recordings/new.wav", "new");
    put_file("audio_en/keep.wav", "prompt");   // prompts are not configuration
    // Drops older log lines, so only the restore's lines are searched.
    take_log_texts();

    std::string why;
    ASSERT_TRUE(restore(to_std(backup), &why)) << why;

    EXPECT_TRUE(logged(take_log_texts(), "Configuration: Successfully loaded configuration"));
    // Exactly one restart, which reloads the settings and the tables.
    EXPECT_EQ(restarts, 1);
    std::map<std::string, std::string> now = files_on_disk();
    for (const auto& [path, content] : saved) {
        // pbx.xml is meant to differ from the saved copy, because the kept network settings are
        // written into it; it is checked further down.
        if (path == "pbx.xml") continue;
        SCOPED_TRACE(path);
        EXPECT_EQ(now[path], content);
    }
    // Files the archive does not hold are gone from recordings, while audio_en, which the backup
    // never held, is left alone.
    EXPECT_FALSE(exists("recordings/new.wav"));
    EXPECT_EQ(disk_content("audio_en/keep.wav"), "prompt");
    // No path containing .restore-old is left after a restore that succeeded.
    for (const auto& [path, content] : now) EXPECT_EQ(path.find(".restore-old"), std::string::npos) << path;

    // The settings come from the archive, except the network settings.
    EXPECT_EQ(to_std(get_setting(setting_sys_name)), "before");
    for (int i = setting_eth0_dhcp; i <= setting_eth1_vlan_priority; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(to_std(get_setting(i)), "now" + std::to_string(i));
    }
    EXPECT_NE(disk_content("pbx.xml").find("<sys_name>before</sys_name>"), std::string::npos);
    // The kept network values are written into the file too, not only held in memory.
    EXPECT_NE(disk_content("pbx.xml").find("now229"), std::string::npos);

    // The rows are back in memory, the late address book too, with next
    // ids beyond them.
    EXPECT_TRUE(users.has_row(1));
    EXPECT_FALSE(users.has_row(2));
    EXPECT_EQ(adrbook.size(), 2);
    // With rows 1 and 2 back, the next id is 3.
    EXPECT_EQ(adrbook.add_row(false), 3);
}

TEST_F(backup_archive, archives_made_by_gnu_tar_and_python_restore)
{
    // Both hold pbx.xml (sys_name "seed") and users/ with users/1.xml, in
    // GNU tar's own form and in Python's ustar form.
    for (const char* file : {"gnu.tar", "python_ustar.tar"}) {
        SCOPED_TRACE(file);
        // Each stored archive is applied over the same local configuration, so it is clear what
        // the archive replaced.
        make_configuration();
        std::string why;
        // PBX_TEST_DATA_DIR names the directory of the stored archives.
        ASSERT_TRUE(restore(disk_content(std::string(PBX_TEST_DATA_DIR "/backup/") + file), &why)) << why;
        EXPECT_EQ(to_std(get_setting(setting_sys_name)), "seed");
        EXPECT_EQ(to_std(users.get(1, str("type"))), "extensions");
        EXPECT_EQ(users.size(), 1);
        // The archives hold no domains, so the locally made domain row is gone: tables the archive
        // does not hold are emptied as well.
        EXPECT_EQ(domains.size(), 0);
    }
}

TEST_F(backup_archive, bad_archives_change_nothing)
{
    make_configuration();
    std::string settings =
        member("pbx.xml", "<?xml version=\"1.0\"?><pbx-config><sys_name>evil</sys_name></pbx-config>");
    std::string row = member("users/7.xml", "<row><type>hunts</type></row>");
    std::string good = header("users/", octal(0, 11), '5', "0040755") + settings + row + end_blocks;
    std::string bad_sum = good;
    // A name byte changed after the checksum was computed makes the stored sum and the actual sum
    // disagree.
    bad_sum[1] = 'X';   // "uXers/" no longer matches the checksum
    // 'x' is not an octal digit, so the size field is invalid.
    std::string bad_size = header("users/7.xml", "0000000001x", '0') + std::string(512, 'a') + end_blocks;
    // The header claims 5000 bytes, ten blocks, but only three blocks follow.
    std::string too_long = header("users/7.xml", octal(5000, 11), '0') + std::string(1536, 'a');
    // A ustar header whose prefix field holds "etc"; the checksum is worked out again so that the
    // prefix is its only fault.
    std::string ustar = header("users/7.xml", octal(1, 11), '0');
    ustar.replace(257, 6, std::string("ustar\0", 6));
    ustar.replace(345, 3, "etc");
    fix_checksum(ustar);
    ustar += std::string(512, 'a') + end_blocks;

    struct {
        const char* name;
        std::string archive;
        const char* reason;
    } cases[] = {
        {"empty", "", "No tar file specified"},
        // The members: "users/" at 0, pbx.xml at 512, users/7.xml at 1536,
        // the end blocks at 2560.
        {"cut inside a member", good.substr(0, 2048 + 10), "cut off"},
        {"cut at a member boundary", good.substr(0, 2560), "cut off"},
        {"cut inside a header", good.substr(0, 1536 + 100), "ends inside a header"},
        {"wrong checksum", bad_sum, "checksum"},
        {"size not octal", bad_size, "Invalid length"},
        {"member longer than the archive", too_long, "cut off"},
        {"parent directory", settings + member("../x.xml", "x") + end_blocks, "../x.xml"},
        {"absolute name", settings + member("/etc/x.xml", "x") + end_blocks, "/etc/x.xml"},
        {"parent directory member", header("../", octal(0, 11), '5', "0040755") + settings + end_blocks, ".."},
        {"nested parent", settings + member("users/../../x.xml", "x") + end_blocks, "users/../../x.xml"},
        {"symbolic link", settings + member("users/8.xml", "", '2') + end_blocks, "type 2"},
        {"ustar name prefix", ustar, "prefix"},
        {"blank in a name", settings + member("users/a b.xml", "x") + end_blocks, "no member name"},
        {"no configuration in it", member("domain.xml", "<domain/>") + member("1", "w") + end_blocks,
         "neither the settings file nor a table"},
        {"garbage", std::string(2048, 'g'), "not a tar file"},
    };
    // Taken once; every failing case must leave the disk exactly like this.
    std::map<std::string, std::string> before = files_on_disk();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log(0, 0, str(c.name), str::null);   // identical consecutive lines are only counted
        take_log_texts();
        std::string why;
        // Each case fails with a reason holding the expected words, and that reason appears in the
        // log word for word.
        EXPECT_FALSE(restore(c.archive, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(logged(take_log_texts(), why));
        // Nothing on disk, in the users table or in the settings changed, and no restart was asked
        // for.
        EXPECT_EQ(files_on_disk(), before);
        EXPECT_EQ(users.size(), 1);
        EXPECT_EQ(to_std(get_setting(setting_sys_name)), "before");
        EXPECT_EQ(restarts, 0);
    }
    // The good archive itself restores.
    EXPECT_TRUE(restore(good));
    EXPECT_EQ(to_std(get_setting(setting_sys_name)), "evil");
}

TEST_F(backup_archive, a_failed_write_puts_the_old_files_back)
{
    make_configuration();
    // A plain file sits where the archive wants a directory, so the member blocker/x.xml cannot be
    // written.
    put_file("blocker", "a file where the archive wants a directory");
    std::map<std::string, std::string> before = files_on_disk();
    // The failing member comes last, after a table row and the settings file have been written, so
    // the restore has to undo those writes.
    std::string archive = header("users/", octal(0, 11), '5', "0040755") + member("users/9.xml", "<row/>") +
                          member("pbx.xml", "<pbx-config/>") + member("blocker/x.xml", "x") + end_blocks;
    take_log_texts();
    std::string why;
    EXPECT_FALSE(restore(archive, &why));
    EXPECT_NE(why.find("Could not write blocker/x.xml"), std::string::npos) << why;
    EXPECT_EQ(files_on_disk(), before);
    // The tables were emptied and are loaded again from the old files.
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(users.has_row(1));
    EXPECT_FALSE(users.has_row(9));
    EXPECT_EQ(adrbook.size(), 2);
}

TEST_F(backup_archive, archives_without_settings_and_with_empty_files)
{
    make_configuration();
    std::string settings_before = disk_content("pbx.xml");
    // An empty file does not end the archive: the row after it arrives.
    std::string archive = header("users/", octal(0, 11), '5', "0040755") + member("recordings/empty.wav", "") +
                          member("users/5.xml", "<row><type>acds</type></row>") + end_blocks;
    // This archive has no pbx.xml.
    ASSERT_TRUE(restore(archive));
    // Both the settings file and the settings in memory are the ones from before the restore.
    EXPECT_EQ(disk_content("pbx.xml"), settings_before);
    EXPECT_EQ(to_std(get_setting(setting_sys_name)), "before");
    EXPECT_TRUE(exists("recordings/empty.wav"));
    EXPECT_TRUE(users.has_row(5));
    // The archive's users directory took the place of the old one, so row 1 is gone and row 5 is
    // there.
    EXPECT_FALSE(users.has_row(1));

    // Also when the settings file lies in a directory the archive empties.
    config_file_name = str("conf/pbx.xml");
    // Writes the settings into conf/pbx.xml, inside a directory that the next archive replaces.
    save_settings();
    settings_before = disk_content("conf/pbx.xml");
    ASSERT_TRUE(restore(header("conf/", octal(0, 11), '5', "0040755") + member("conf/other.xml", "x") +
                        member("users/6.xml", "<row/>") + end_blocks));
    EXPECT_EQ(disk_content("conf/pbx.xml"), settings_before);
    // Set back for the rest of the test.
    config_file_name = str("pbx.xml");

    std::map<str, str> files;
    // The domain archive's reader handles an empty member followed by another member.
    ASSERT_TRUE(unpack_tar(from_std(member("a", "") + member("b", "bee") + end_blocks), files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(to_std(files[str("b")]), "bee");

    // The domain archive's reader refuses directory members, and an archive
    // with a defect yields nothing at all.
    EXPECT_FALSE(unpack_tar(from_std(member("a", "x") + header("d/", octal(0, 11), '5') + end_blocks), files));
    EXPECT_TRUE(files.empty());
    // An archive without end blocks is refused as well.
    EXPECT_FALSE(unpack_tar(from_std(member("a", "x")), files));
    EXPECT_TRUE(files.empty());
}

TEST_F(backup_archive, backup_over_max_tar_fails_instead_of_dropping_rows)
{
    make_configuration();
    // The size of a backup under the default limit; the cases below set limits relative to it.
    str full = make_backup_tar();
    ASSERT_FALSE(full.is_empty());
    // A limit of 0 means no limit. One byte less than the full backup leaves room for everything
    // but the recording, so the backup is made without it. Half the size, or 2000 bytes, cannot
    // hold the rows, so no backup is made at all.
    struct {
        const char* name;
        int max_tar;
        bool made;
        bool has_recording;
    } cases[] = {
        {"no limit", 0, true, true},
        {"room for the configuration only", full.length() - 1, true, false},
        {"too small for the rows", full.length() / 2, false, false},
        {"the settings file alone fits", 2000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The backup reads its limit from the max_tar setting.
        set_setting(setting_max_tar, str::format("%d", c.max_tar), true);
        log(0, 0, str(c.name), str::null);
        take_log_texts();
        str reason;
        str backup = make_backup_tar(&reason);
        std::vector<std::string> texts = take_log_texts();
        EXPECT_EQ(!backup.is_empty(), c.made);
        // Zero means no limit, so there is no bound to check.
        if (c.max_tar > 0) {
            EXPECT_LE(backup.length(), c.max_tar);
        }
        if (!c.made) {
            EXPECT_NE(to_std(reason).find("no backup was made"), std::string::npos);
            EXPECT_TRUE(logged(texts, "no backup was made"));
            continue;
        }
        std::vector<tar_member> members;
        str why;
        ASSERT_TRUE(read_tar_members(backup, true, members, why)) << to_std(why);
        bool recording = false;
        for (const tar_member& m : members) recording = recording || m.name.equals("recordings/r1.wav");
        EXPECT_EQ(recording, c.has_recording);
        // The tar line about a file that could not be added appears exactly when the recording was
        // left out.
        EXPECT_EQ(logged(texts, "tar: Cannot add file"), !c.has_recording);
    }
}

TEST_F(backup_archive, default_restore)
{
    make_configuration();
    // A users directory with row 3, used both as a file on disk and as the built-in file.
    std::string archive = header("users/", octal(0, 11), '5', "0040755") +
                          member("users/3.xml", "<row><type>hoots</type></row>") + end_blocks;
    static std::string builtin;   // the registry keeps a pointer to the bytes
    builtin = archive;
    // The cases run in order, and the built-in file is registered only in the last one, after the
    // cases that must not find it.
    struct {
        const char* name;
        const char* archive_name;
        std::string on_disk;   // written as default.tar unless empty
        bool register_builtin;
        const char* logged;
        int row;   // a users row that exists afterwards; 0: unchanged (row 1 only)
    } cases[] = {
        {"no name", "", "", false, "because there is no filename for this.", 0},
        {"nowhere to be found", "default.tar", "", false, "because the default configuration cannot be found.", 0},
        {"a tar on disk", "default.tar", archive, false, "Restoring default configuration", 3},
        {"a document on disk", "default.tar",
         "<?xml version=\"1.0\"?><Config><SetEntry table=\"users\" row=\"4\"><Column name=\"type\">hunts</Column>"
         "</SetEntry></Config>",
         false, "Restoring default configuration", 4},
        {"the built-in file", "default.tar", "", true, "Restoring default configuration", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without default.tar and writes its own copy when it has one.
        std::filesystem::remove("default.tar");
        if (!c.on_disk.empty()) put_file("default.tar", c.on_disk);
        if (c.register_builtin)
            web_pages::register_file(str("default.tar"), builtin.data(), static_cast<int>(builtin.size()));
        default_archive_name = str(c.archive_name);
        // Removed so that its presence afterwards shows whether a restore went ahead.
        std::filesystem::remove("pbx.xml");
        log(0, 0, str(c.name), str::null);
        take_log_texts();

        restore_default_configuration();

        EXPECT_TRUE(logged(take_log_texts(), c.logged));
        // Row 3 comes from the tar form and row 4 from the XML document; a restore that did not go
        // ahead leaves row 1 alone.
        if (c.row) {
            EXPECT_TRUE(users.has_row(c.row));
        } else {
            EXPECT_EQ(users.size(), 1);
        }
        // The settings file is written after a restore that went ahead.
        EXPECT_EQ(exists("pbx.xml"), c.row != 0);
    }
}

TEST_F(backup_archive, deleting_configuration_files_and_emptying_directories)
{
    // Files of several kinds: the settings file, row files beside index.txt and table.txt,
    // recordings with a blank in a name and a subdirectory, prompts, and a hidden directory.
    const char* tree[] = {"pbx.xml", "notes.txt", "users/1.xml", "users/index.txt", "users/table.txt",
                          "recordings/a.wav", "recordings/a b.wav", "recordings/sub/c.xml", "audio_en/p.wav",
                          "audio_moh/m.wav", ".hidden/x.xml"};
    // delete_configuration_files keeps the prompt directories, notes.txt and users/table.txt and
    // removes the rest, the hidden directory's file included. empty_directory removes every file
    // below recordings and nothing else.
    struct {
        const char* name;
        void (*run)();
        std::vector<std::string> left;
    } cases[] = {
        {"configuration files", [] { delete_configuration_files(str(".")); },
         {"audio_en/p.wav", "audio_moh/m.wav", "notes.txt", "users/table.txt"}},
        {"a directory emptied", [] { empty_directory(str("recordings")); },
         {".hidden/x.xml", "audio_en/p.wav", "audio_moh/m.wav", "notes.txt", "pbx.xml", "users/1.xml",
          "users/index.txt", "users/table.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* path : tree) put_file(path, "x");
        c.run();
        std::vector<std::string> left;
        for (const auto& [path, content] : files_on_disk()) left.push_back(path);
        // files_on_disk is ordered by path, so left comes out sorted, as the expected lists are.
        EXPECT_EQ(left, c.left);
        // Both calls leave the directories themselves in place.
        EXPECT_TRUE(std::filesystem::is_directory("recordings/sub"));
        // Clears the tree so the next case starts from the same files.
        for (const char* path : tree) std::filesystem::remove(path);
    }
}
