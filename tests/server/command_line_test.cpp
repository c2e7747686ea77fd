// Tests of the server's command line: the exact error and usage output, the
// exits, the option values and their order of effect.
#include "command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "media_stand_ins.h"
#include "service_port.h"
#include "settings.h"
#include "web_file_store.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

// Every value the command line sets, back at its start value.
void reset_options()
{
    // Each case starts from these values because the parser writes process-wide globals, so a
    // value set by one case would otherwise leak into the next.
    daemon_mode = true;
    check_ports = true;
    flash_operation = false;
    option_ipv4 = true;
    option_ipv6 = true;
    config_file_name = str("pbx.xml");
    default_archive_name = str("default.tar");
    web_pages::set_web_directory(str("html/"));
}

// The vector is taken by value, so inserting the program name as the first argument leaves the
// caller's list alone and callers pass only the options. The return value is the parser's status;
// message is empty when parsing continues.
int parse(std::vector<const char*> args, command_line_overrides& overrides, std::string& message)
{
    args.insert(args.begin(), "pbx");
    str text;
    int status = parse_command_line(static_cast<int>(args.size()), args.data(), overrides, text);
    message = to_std(text);
    return status;
}

}  // namespace

// The counts pin the exact bytes of the help text: 511 in all, fifteen CRLF pairs, the usage line
// first and CRLF last. Any edit to the text must update these numbers.
TEST(command_line, usage_text_is_fifteen_crlf_lines_of_511_bytes)
{
    std::string usage = usage_text;
    EXPECT_EQ(usage.size(), 511u);
    int lines = 0;
    // Stepping two bytes past each match moves beyond the pair, so each CRLF counts once.
    for (size_t at = 0; (at = usage.find("\r\n", at)) != std::string::npos; at += 2) lines++;
    EXPECT_EQ(lines, 15);
    EXPECT_EQ(usage.rfind("usage: vantrel\r\n", 0), 0u);
    EXPECT_EQ(usage.substr(usage.size() - 2), "\r\n");
}

// Each case names the argument the parser rejects. Valid options before it are not quoted, and the
// message is that argument and a newline followed by the whole usage text. The cases cover a value
// option with nothing after it, case-sensitive names, an attached "=value" and an empty argument.
TEST(command_line, errors_print_the_argument_and_the_usage_and_exit_1)
{
    struct {
        std::vector<const char*> args;
        const char* bad;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--http-port"}, "--http-port"},              // a value option given last
        {{"--no-daemon", "--log"}, "--log"},
        {{"--pidfile", "x", "--dir"}, "--dir"},
        {{"--NO-DAEMON"}, "--NO-DAEMON"},              // names compare byte for byte
        {{"--no-daemon=1"}, "--no-daemon=1"},
        {{""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        // Options before the bad one, such as --no-daemon, change globals before the error, so
        // every case resets first.
        reset_options();
        command_line_overrides overrides;
        std::string message;
        EXPECT_EQ(parse(c.args, overrides, message), 1);
        EXPECT_EQ(message, std::string("Error parsing ") + c.bad + "\n" + usage_text);
    }
}

// --version ends parsing with status 0 and the version line. Options before it have already taken
// effect: daemon mode is off and the directory has changed. The --bogus after it is never read, so
// it causes no error.
TEST(command_line, version_exits_0_after_the_options_before_it)
{
    // mkdtemp makes a real directory so that --dir can enter it.
    char pattern[] = "/tmp/kovo_cmdline_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string old_cwd = std::filesystem::current_path();
    reset_options();
    command_line_overrides overrides;
    std::string message;
    EXPECT_EQ(parse({"--no-daemon", "--dir", pattern, "--version", "--bogus"}, overrides, message), 0);
    EXPECT_EQ(message, std::string("Version: ") + release_identifier + "\n");
    EXPECT_FALSE(daemon_mode);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(pattern));
    // The working directory is restored before the removal, so the process does not stay inside a
    // deleted directory.
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(pattern);
}

// The defaults of expected mirror reset_options, and a log_level of -1 stands for no override. The
// cases show the number parsing: "web" reads as 0, which means no override, and " 81x" gives 81.
// For the IP flags, "yes" clears a flag while "TRUE" leaves it set. --http-dir gets a separator
// appended unless one ends it already: a backslash path gets a backslash, and an empty value
// becomes "/".
TEST(command_line, option_values)
{
    struct expected {
        int http_port = 0, https_port = 0, log_level = -1;
        bool daemon = true, check = true, flash = false, ipv4 = true, ipv6 = true;
        const char* config = "pbx.xml";
        const char* archive = "default.tar";
        const char* web_dir = "html/";
        const char* pid_file = nullptr;
    };
    // Builds an expected from the defaults with only the lambda's changes applied, so each case
    // lists just what differs.
    auto with = [](auto change) {
        expected e;
        change(e);
        return e;
    };
    struct {
        std::vector<const char*> args;
        expected want;
    } cases[] = {
        {{}, expected()},
        {{"--http-port", "8080", "--https-port", "8443"}, with([](expected& e) { e.http_port = 8080, e.https_port = 8443; })},
        {{"--http-port", "0"}, expected()},                       // 0: no override
        {{"--http-port", "web"}, expected()},                     // not a number reads as 0
        {{"--http-port", " 81x"}, with([](expected& e) { e.http_port = 81; })},
        {{"--log", "0"}, with([](expected& e) { e.log_level = 0; })},
        {{"--log", "-1"}, expected()},
        {{"--log", "9", "--log", "3"}, with([](expected& e) { e.log_level = 3; })},   // the later one wins
        {{"--no-daemon", "--no-check-ports", "--flash"},
         with([](expected& e) { e.daemon = false, e.check = false, e.flash = true; })},
        {{"--ipv4", "TRUE", "--ipv6", "yes"}, with([](expected& e) { e.ipv6 = false; })},
        {{"--ipv4", "false"}, with([](expected& e) { e.ipv4 = false; })},
        {{"--config", "my.xml", "--default", ""}, with([](expected& e) { e.config = "my.xml", e.archive = ""; })},
        {{"--pidfile", "pbx.pid"}, with([](expected& e) { e.pid_file = "pbx.pid"; })},
        {{"--http-dir", "web"}, with([](expected& e) { e.web_dir = "web/"; })},
        {{"--http-dir", "c:\\pbx\\web"}, with([](expected& e) { e.web_dir = "c:\\pbx\\web\\"; })},
        {{"--http-dir", "web/"}, with([](expected& e) { e.web_dir = "web/"; })},
        {{"--http-dir", ""}, with([](expected& e) { e.web_dir = "/"; })},
        {{"--dir", ""}, expected()},                              // empty: stays where it is
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const char* a : c.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        reset_options();
        command_line_overrides overrides;
        std::string message;
        // ASSERT ends the test if a case would exit, since the checks below assume that parsing
        // went on.
        ASSERT_EQ(parse(c.args, overrides, message), command_line_continue);
        EXPECT_EQ(message, "");
        EXPECT_EQ(overrides.http_port, c.want.http_port);
        EXPECT_EQ(overrides.https_port, c.want.https_port);
        // Any negative log level counts as no override, so every negative value is folded to -1
        // before comparing.
        EXPECT_EQ(overrides.log_level < 0 ? -1 : overrides.log_level, c.want.log_level);
        EXPECT_EQ(daemon_mode, c.want.daemon);
        EXPECT_EQ(check_ports, c.want.check);
        EXPECT_EQ(flash_operation, c.want.flash);
        EXPECT_EQ(option_ipv4, c.want.ipv4);
        EXPECT_EQ(option_ipv6, c.want.ipv6);
        EXPECT_EQ(to_std(config_file_name), c.want.config);
        EXPECT_EQ(to_std(default_archive_name), c.want.archive);
        EXPECT_EQ(to_std(web_pages::web_directory()), c.want.web_dir);
        // pid_file is compared only when one is expected; otherwise only the flag is checked.
        EXPECT_EQ(overrides.has_pid_file, c.want.pid_file != nullptr);
        if (c.want.pid_file) {
            EXPECT_EQ(to_std(overrides.pid_file), c.want.pid_file);
        }
    }
}

// A directory that cannot be entered is skipped without an error. The status stays continue, the
// working directory is unchanged, and options after it still apply.
TEST(command_line, dir_that_cannot_be_entered_is_ignored)
{
    std::string before = std::filesystem::current_path();
    reset_options();
    command_line_overrides overrides;
    std::string message;
    EXPECT_EQ(parse({"--dir", "/nonexistent/kovo", "--no-daemon"}, overrides, message), command_line_continue);
    EXPECT_EQ(std::string(std::filesystem::current_path()), before);
    EXPECT_FALSE(daemon_mode);
}
