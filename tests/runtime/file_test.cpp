// Whole-file operations: parent directories, backslash paths, reads of
// /proc and of things that are not regular files, the directory listing,
// the log lines of failures, and that a replaced file is never empty or
// partial, neither after a failed write nor after the writing process is
// killed, nor while several threads replace it at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file.h"
#include "log.h"
#include "start_threads.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::disk_content;
using logged = kovo_test::log_line;
using kovo_test::put_file;
using kovo_test::take_log;
using kovo_test::to_std;

namespace {

// The lines of a listing, each of which must end in CR LF.
std::vector<std::string> lines_in_order(const str& listing)
{
    std::vector<std::string> lines;
    std::string text = to_std(listing);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back("<unterminated>" + text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::vector<std::string> sorted_lines(const str& listing)
{
    std::vector<std::string> lines = lines_in_order(listing);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Each test runs in a fresh temporary working directory, with general
// messages of every level logged.
class file_ops : public kovo_test::in_fresh_directory {};

}  // namespace

TEST_F(file_ops, write_creates_parent_directories)
{
    struct {
        std::string path;     // as given to write_file
        std::string stored;   // where the file must end up
    } cases[] = {
        {"a/b/c.txt", "a/b/c.txt"},
        {"x\\y\\z.txt", "x/y/z.txt"},
        {"m\\n/o.txt", "m/n/o.txt"},
        {"d//e///f.txt", "d/e/f.txt"},
        {"top.txt", "top.txt"},
        {dir + "/abs/one/two.txt", dir + "/abs/one/two.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string content = "content of " + c.stored;
        ASSERT_TRUE(write_file(str(content.c_str()), str(c.path.c_str())));
        EXPECT_EQ(disk_content(c.stored), content);
        EXPECT_EQ(to_std(read_file(str(c.path.c_str()))), content);
        EXPECT_EQ(disk_content(c.stored + ".tmp"), "<missing>");
        EXPECT_EQ(file_size(str(c.path.c_str())), static_cast<int>(content.size()));
    }
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

// Directories are created with every permission the umask leaves, and
// never with the sticky, set-user or set-group bits.
TEST_F(file_ops, parent_directory_mode)
{
    struct {
        mode_t umask_value;
        mode_t expected;
    } cases[] = {{0, 0777}, {022, 0755}, {077, 0700}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask_value);
        mode_t old = umask(c.umask_value);
        std::string top = "mode" + std::to_string(n++);
        ASSERT_TRUE(write_file(str("x"), str((top + "/inner/file.txt").c_str())));
        umask(old);
        for (const std::string& d : {top, top + "/inner"}) {
            struct stat st;
            ASSERT_EQ(stat(d.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, c.expected) << d;
        }
    }
}

// create_parent_dirs on its own makes the directories but never the last
// component, even when the path ends in a separator.
TEST_F(file_ops, create_parent_dirs_stops_before_last_component)
{
    create_parent_dirs(str("p\\q/r"));
    EXPECT_TRUE(std::filesystem::is_directory("p/q"));
    EXPECT_FALSE(std::filesystem::exists("p/q/r"));
    create_parent_dirs(str("s/t/"));
    EXPECT_TRUE(std::filesystem::is_directory("s"));
    EXPECT_FALSE(std::filesystem::exists("s/t"));
    create_parent_dirs(str());
    create_parent_dirs(str("/"));
}

TEST_F(file_ops, write_replaces_and_empty_content_truncates)
{
    struct {
        const char* name;
        bool (*write)(const str&, const str&);
    } writers[] = {{"write_file", write_file}, {"write_file_nosync", write_file_nosync}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        std::string path = std::string(w.name) + "/f.txt";
        ASSERT_TRUE(w.write(str("a longer first version\n"), str(path.c_str())));
        ASSERT_TRUE(w.write(str("short\n"), str(path.c_str())));
        EXPECT_EQ(disk_content(path), "short\n");
        ASSERT_TRUE(w.write(str(), str(path.c_str())));
        EXPECT_EQ(disk_content(path), "");
        EXPECT_EQ(file_size(str(path.c_str())), 0);
        EXPECT_EQ(disk_content(path + ".tmp"), "<missing>");
    }
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

// A write that cannot complete leaves the old file exactly as it was,
// removes its temporary file and says so once, at level 0.
TEST_F(file_ops, failed_write_keeps_old_file)
{
    put_file("old.txt", "old content");
    std::filesystem::create_directories("is_dir/sub");
    put_file("plain", "x");
    struct {
        const char* path;
        const char* message;
    } cases[] = {
        // rename onto a directory fails after the content was written
        {"is_dir", "Could not write is_dir"},
        // a parent that is a file: the temporary file cannot be created
        {"plain/child.txt", "Could not open plain/child.txt for writing"},
        {"", "Could not open  for writing"},
        {"trailing/", "Could not open trailing/ for writing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(write_file(str("new"), str(c.path)));
        EXPECT_EQ(take_log(), (std::vector<logged>{{0, c.message}}));
        EXPECT_EQ(disk_content(std::string(c.path) + ".tmp"), "<missing>");
    }
    EXPECT_TRUE(std::filesystem::is_directory("is_dir/sub"));
    EXPECT_EQ(disk_content("plain"), "x");
    EXPECT_FALSE(std::filesystem::exists(".tmp"));

    // A path holding a NUL byte would reach the system as "old.txt".
    EXPECT_FALSE(write_file(str("new"), str("old.txt\0.x", 10)));
    EXPECT_EQ(disk_content("old.txt"), "old content");
}

// The disk fills up (here: the file size limit) in the middle of the new
// content: the old file stays whole. append_file reports the short write.
TEST_F(file_ops, write_failing_midway)
{
    put_file("settings.xml", "<old/>");
    std::string big(200000, 'n');
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 65536;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    bool written = write_file(str(big.c_str()), str("settings.xml"));
    bool fast_written = write_file_nosync(str(big.c_str()), str("settings.xml"));
    bool appended = append_file(str(big.c_str()), str("log.txt"));
    setrlimit(RLIMIT_FSIZE, &old_limit);

    EXPECT_FALSE(written);
    EXPECT_FALSE(fast_written);
    EXPECT_FALSE(appended);
    EXPECT_EQ(disk_content("settings.xml"), "<old/>");
    EXPECT_EQ(disk_content("settings.xml.tmp"), "<missing>");
    // The same failure twice in a row is one line and a repeat count.
    EXPECT_EQ(take_log(), (std::vector<logged>{{0, "Could not write settings.xml"},
                                               {0, "Last message repeated 2 times"},
                                               {0, "Could not write log.txt"}}));
}

TEST_F(file_ops, append_creates_and_appends)
{
    EXPECT_TRUE(append_file(str("one\n"), str("logs\\day\\x.txt")));
    EXPECT_TRUE(append_file(str(), str("logs/day/x.txt")));
    EXPECT_TRUE(append_file(str("two\n"), str("logs/day/x.txt")));
    EXPECT_EQ(disk_content("logs/day/x.txt"), "one\ntwo\n");
    EXPECT_FALSE(append_file(str("x"), str("logs/day/x.txt/y")));
    EXPECT_FALSE(append_file(str("x"), str()));
    EXPECT_EQ(take_log(), (std::vector<logged>{{0, "Could not open logs/day/x.txt/y for writing"},
                                               {0, "Could not open  for writing"}}));
}

// Things that are not regular files give null without blocking or
// looping; only a missing file stays silent, and quiet silences the rest.
TEST_F(file_ops, read_refuses_what_is_not_a_regular_file)
{
    alarm(30);   // a read that blocks on the FIFO fails here, not at the CTest timeout
    put_file("empty.txt", "");
    put_file("five.txt", "12345");
    std::filesystem::create_directory("a_dir");
    ASSERT_EQ(mkfifo("a_fifo", 0666), 0);
    struct {
        const char* path;
        bool quiet;
        const char* content;   // null: expect str::null
        const char* message;   // null: no log line
    } cases[] = {
        {"missing.txt", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
        {"empty.txt", false, "", nullptr},
        {"five.txt", false, "12345", nullptr},
        {"a_dir", false, nullptr, "Could not read a_dir"},
        {"a_dir", true, nullptr, nullptr},
        {"a_fifo", false, nullptr, "Could not read a_fifo"},
        {"/dev/null", false, nullptr, "Could not read /dev/null"},
        {"/dev/zero", false, nullptr, "Could not read /dev/zero"},
        {"/dev/zero", true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.quiet ? " quiet" : ""));
        str got = read_file(str(c.path), c.quiet);
        if (c.content) {
            EXPECT_EQ(to_std(got), c.content);
        } else {
            EXPECT_EQ(got.buffer, nullptr);
            EXPECT_EQ(got.length(), 0);
        }
        std::vector<logged> expected;
        if (c.message) expected.push_back({1, c.message});
        EXPECT_EQ(take_log(), expected);
    }
    // Cut short by a NUL byte, this path would name five.txt.
    EXPECT_EQ(read_file(str("five.txt\0zzz", 12)).length(), 0);
    alarm(0);
}

// Files under /proc report size 0 and must still be read to their end.
TEST_F(file_ops, read_proc_files_completely)
{
    str status = read_file(str("/proc/self/status"));
    std::string text = to_std(status);
    EXPECT_EQ(text.rfind("Name:\t", 0), 0u);
    ASSERT_GT(text.size(), 1u);
    EXPECT_EQ(text.back(), '\n');
    size_t last_line = text.rfind('\n', text.size() - 2);
    ASSERT_NE(last_line, std::string::npos);
    EXPECT_EQ(text.compare(last_line + 1, 27, "nonvoluntary_ctxt_switches:"), 0) << text.substr(last_line + 1);

    // /proc/self/maps is longer than one 2048-byte piece. It can change when
    // memory is mapped, so it is compared with a plain read made right after;
    // a few attempts let it settle.
    static char plain[1 << 20];
    bool same = false;
    for (int attempt = 0; attempt < 5 && !same; attempt++) {
        str maps = read_file(str("/proc/self/maps"));
        int fd = open("/proc/self/maps", O_RDONLY);
        ASSERT_GE(fd, 0);
        size_t got = 0;
        ssize_t n;
        while ((n = read(fd, plain + got, sizeof plain - got)) > 0) got += static_cast<size_t>(n);
        close(fd);
        ASSERT_GT(got, 2048u);
        same = to_std(maps) == std::string(plain, got);
    }
    EXPECT_TRUE(same);
}

TEST_F(file_ops, list_directory_format)
{
    std::filesystem::create_directories("ls/sub");
    std::filesystem::create_directory("empty");
    put_file("ls/five", "12345");
    ASSERT_EQ(symlink("five", "ls/link"), 0);   // listed as itself: a file of 4 bytes
    put_file("ls/bad\nname", "x");               // cannot be written as one line
    struct stat sub_stat;
    ASSERT_EQ(stat("ls/sub", &sub_stat), 0);
    std::string sub_line = "sub dir " + std::to_string(sub_stat.st_size);
    std::string absolute = dir + "/ls/";
    for (const char* path : {"ls", "ls/", "ls\\", absolute.c_str()}) {
        SCOPED_TRACE(path);
        str detailed = list_directory(str(path), true);
        EXPECT_EQ(sorted_lines(detailed), (std::vector<std::string>{"five file 5", "link file 4", sub_line}));
        str names = list_directory(str(path), false);
        EXPECT_EQ(sorted_lines(names), (std::vector<std::string>{"five", "link", "sub"}));
        // Both listings follow readdir's order, line for line.
        std::vector<std::string> detailed_names, plain_names;
        for (const std::string& line : lines_in_order(detailed)) detailed_names.push_back(line.substr(0, line.find(' ')));
        for (const std::string& line : lines_in_order(names)) plain_names.push_back(line);
        EXPECT_EQ(detailed_names, plain_names);
    }
    EXPECT_EQ(list_directory(str("empty"), true).length(), 0);
    EXPECT_EQ(list_directory(str("missing"), true).buffer, nullptr);
    EXPECT_EQ(list_directory(str("ls/five"), false).buffer, nullptr);
    // The root is listed, not turned into an empty path.
    EXPECT_NE(to_std(list_directory(str("/"), false)).find("proc\r\n"), std::string::npos);
}

TEST_F(file_ops, rename_and_remove_log_failures)
{
    put_file("from.txt", "moved");
    put_file("gone.txt", "x");
    rename_file(str("from.txt"), str("to.txt"));
    EXPECT_EQ(disk_content("to.txt"), "moved");
    remove_file(str("gone.txt"));
    EXPECT_FALSE(std::filesystem::exists("gone.txt"));
    EXPECT_EQ(take_log(), std::vector<logged>{});

    rename_file(str("from.txt"), str("elsewhere.txt"));
    EXPECT_EQ(take_log(), (std::vector<logged>{{1, "Cannot rename file from.txt to elsewhere.txt"}}));
    remove_file(str("gone.txt"), true);
    EXPECT_EQ(take_log(), std::vector<logged>{});
    remove_file(str("gone.txt"));
    EXPECT_EQ(take_log(), (std::vector<logged>{{1, "Cannot remove file gone.txt"}}));
    // Paths are taken as given: a backslash is part of the name here.
    put_file("back\\slash", "b");
    remove_file(str("back\\slash"), false);
    EXPECT_FALSE(std::filesystem::exists("back\\slash"));
    EXPECT_EQ(take_log(), std::vector<logged>{});
}

TEST_F(file_ops, file_size_values)
{
    alarm(30);
    put_file("empty.txt", "");
    put_file("five.txt", "12345");
    std::filesystem::create_directories("d/e");
    put_file("d/e/three", "abc");
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    struct {
        const char* path;
        int size;
    } cases[] = {
        {"", 0}, {"missing", 0}, {"empty.txt", 0}, {"five.txt", 5}, {"d\\e\\three", 3}, {"fifo", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_size(str(c.path)), c.size);
    }
    alarm(0);
}

namespace {

// Version i of a file: a header with its number and length, a body of one
// repeated letter and a trailer, between 4 KiB and 256 KiB long, so that
// a file cut anywhere or mixed from two versions is recognised.
std::string make_version(int i)
{
    int body = 4096 * (1 + (i * 37) % 64);
    std::string header = "version " + std::to_string(i) + " body " + std::to_string(body) + "\n";
    return header + std::string(static_cast<size_t>(body), static_cast<char>('a' + i % 26)) + "\nend\n";
}

// Whether text is one complete version; its number in *number.
bool is_complete_version(const std::string& text, int* number)
{
    int i = -1, body = -1;
    if (sscanf(text.c_str(), "version %d body %d\n", &i, &body) != 2 || i < 0) return false;
    *number = i;
    return text == make_version(i);
}

}  // namespace

// The writing process is killed at random moments while it replaces one
// file again and again: the file always holds one complete version.
TEST_F(file_ops, killed_writer_never_leaves_partial_file)
{
    const std::string path = "rows/row.xml";
    ASSERT_TRUE(write_file(str(make_version(0).c_str()), str(path.c_str())));
    std::mt19937 rng(20240607);
    for (int round = 0; round < 50; round++) {
        SCOPED_TRACE(round);
        bool durable = round % 2 == 0;
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The writer: new versions until killed; bounded in case the
            // parent is gone.
            close(progress[0]);
            for (int i = 1000 * round + 1; i < 1000 * round + 1000; i++) {
                str content(make_version(i).c_str());
                bool ok = durable ? write_file(content, str(path.c_str())) : write_file_nosync(content, str(path.c_str()));
                if (!ok || write(progress[1], "w", 1) != 1) _exit(1);
            }
            _exit(0);
        }
        close(progress[1]);
        // Let the child complete 1 to 3 writes, then kill it after a random
        // amount of work, somewhere inside a later write.
        int writes = 1 + static_cast<int>(rng() % 3);
        char byte;
        for (int k = 0; k < writes; k++) ASSERT_EQ(read(progress[0], &byte, 1), 1);
        volatile unsigned spin = 0;
        unsigned spins = rng() % 200000;
        for (unsigned k = 0; k < spins; k++) spin = spin + k;
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(progress[0]);

        str content = read_file(str(path.c_str()));
        int number = -1;
        ASSERT_TRUE(is_complete_version(to_std(content), &number))
            << "length " << content.length() << ": " << to_std(content.left(40));
        // At least one write of this round had completed.
        EXPECT_GT(number, 1000 * round);
    }
    // At most the temporary file of an interrupted write is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator("rows")) {
        std::string name = entry.path().filename();
        EXPECT_TRUE(name == "row.xml" || name == "row.xml.tmp") << name;
    }
}

// Threads replacing one file at once take turns: each write installs one
// complete version, and a reader never sees a mix.
TEST_F(file_ops, concurrent_writers_of_one_file)
{
    leave_single_threaded_phase();
    const str path("shared\\one.txt");
    ASSERT_TRUE(write_file(str(make_version(0).c_str()), path));
    std::atomic<int> failures{0}, bad_reads{0}, reads{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; t++) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 40; i++) {
                str content(make_version(1 + t * 100 + i).c_str());
                bool ok = t % 2 ? write_file_nosync(content, path) : write_file(content, path);
                if (!ok) failures++;
            }
        });
    }
    std::thread reader([&] {
        while (writing.load()) {
            int number;
            if (!is_complete_version(to_std(read_file(path)), &number)) bad_reads++;
            reads++;
        }
    });
    for (auto& w : writers) w.join();
    writing = false;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(bad_reads.load(), 0) << "of " << reads.load();
    int number;
    EXPECT_TRUE(is_complete_version(disk_content("shared/one.txt"), &number));
    EXPECT_EQ(disk_content("shared/one.txt.tmp"), "<missing>");
}
