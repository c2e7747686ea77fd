// command_line.cpp: the options of the server program (see command_line.h).
// Main thread, before logging and before any other thread; no lock.
#include "command_line.h"

#include <unistd.h>

#include "media_stand_ins.h"
#include "service_port.h"
#include "settings.h"
#include "web_file_store.h"

namespace kovo {

bool daemon_mode = true;
bool option_ipv4 = true;
bool option_ipv6 = true;
rtimestamp start_time;

const char release_identifier[] = "0.1.0";

const char usage_text[] =
    "usage: vantrel\r\n"
    "--no-daemon: Do not detach from tty\r\n"
    "--dir <dir>: Set root directory\r\n"
    "--http-port <n>: set http port\r\n"
    "--https-port <n>: set https port\r\n"
    "--http-dir <dir>: Set http dir\r\n"
    "--version: report version\r\n"
    "--log: Set log level\r\n"
    "--no-check-ports: Don't check ports during startup\r\n"
    "--flash: Assume slow file system\r\n"
    "--ipv4 <true|false>: Use IPv4\r\n"
    "--ipv6 <true|false>: Use IPv6\r\n"
    "--config <f>: read configuration from file f\r\n"
    "--pidfile <f>: Write PID to file f\r\n"
    "--default <f>: read default config from file f\r\n";

str web_directory_option(const str& value)
{
    if (value.is_empty()) return str("/");
    int last = value.at(value.length() - 1);
    if (last == '/' || last == '\\') return value;
    str directory = value;
    directory += value.contains('\\') ? '\\' : '/';
    return directory;
}

namespace {

// One option: its full name, whether the next argument is its value, and
// what it does. --version ends parsing and is handled by the caller.
struct option_definition {
    const char* name;
    bool takes_value;
    void (*apply)(const str& value, command_line_overrides& overrides);
};

// In the order in which an argument is compared; the first match wins.
const option_definition options[] = {
    {"--http-port", true, [](const str& v, command_line_overrides& o) { o.http_port = v.to_int(); }},
    {"--https-port", true, [](const str& v, command_line_overrides& o) { o.https_port = v.to_int(); }},
    {"--http-dir", true,
     [](const str& v, command_line_overrides&) { web_pages::set_web_directory(web_directory_option(v)); }},
    {"--log", true, [](const str& v, command_line_overrides& o) { o.log_level = v.to_int(); }},
    {"--config", true, [](const str& v, command_line_overrides&) { config_file_name = v; }},
    {"--pidfile", true,
     [](const str& v, command_line_overrides& o) {
         o.pid_file = v;
         o.has_pid_file = true;
     }},
    {"--default", true, [](const str& v, command_line_overrides&) { default_archive_name = v; }},
    {"--dir", true,
     [](const str& v, command_line_overrides& o) {
         o.root_directory = v;
         if (!v.is_empty() && chdir(v.c_str()) != 0) {
             // Logging is not up yet: a directory that cannot be entered
             // is passed over in silence and start-up goes on where it is.
         }
     }},
    {"--no-daemon", false, [](const str&, command_line_overrides&) { daemon_mode = false; }},
    {"--no-check-ports", false, [](const str&, command_line_overrides&) { check_ports = false; }},
    {"--flash", false, [](const str&, command_line_overrides&) { flash_operation = true; }},
    {"--ipv4", true, [](const str& v, command_line_overrides&) { option_ipv4 = v.equals_nocase("true"); }},
    {"--ipv6", true, [](const str& v, command_line_overrides&) { option_ipv6 = v.equals_nocase("true"); }},
    {"--version", false, nullptr},
};

}  // namespace

int parse_command_line(int argc, const char* const* argv, command_line_overrides& overrides, str& message)
{
    for (int i = 1; i < argc; i++) {
        str argument(argv[i]);
        const option_definition* match = nullptr;
        for (const option_definition& option : options) {
            if (!argument.equals(option.name)) continue;
            // An option with a value matches only when an argument follows.
            if (option.takes_value && i + 1 >= argc) continue;
            match = &option;
            break;
        }
        if (!match) {
            message = str::format("Error parsing %s\n", &argument) + str(usage_text);
            return 1;
        }
        if (!match->apply) {
            message = str::format("Version: %S\n", release_identifier);
            return 0;
        }
        str value;
        if (match->takes_value) value = str(argv[++i]);
        match->apply(value, overrides);
    }
    return command_line_continue;
}

}  // namespace kovo
