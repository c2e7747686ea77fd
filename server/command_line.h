// command_line.h: the command line of the server program and the
// process-wide values it sets: the daemon and port-check switches, the
// address families asked for and found, and the overrides that start-up
// applies after the configuration load. parse_command_line runs first
// thing in main, on the main thread, before logging is up and before any
// other thread exists; afterwards the values are only read.
#pragma once

#include "clock.h"
#include "str.h"

namespace kovo {

// Detach into the background (cleared by --no-daemon); the configuration
// load echoes the log to standard error when it is false.
extern bool daemon_mode;
// The address families asked for (--ipv4, --ipv6); start-up copies them
// into system_ipv4 and system_ipv6 (process.h) and probes IPv6.
extern bool option_ipv4;
extern bool option_ipv6;
// Monotonic time near the end of start-up; 0 before. The uptime shown by
// the status page and the performance e-mail.
extern rtimestamp start_time;

// What the release is called in "--version" and the start-up log line.
extern const char release_identifier[];

// The usage text: fifteen lines, each ended by CR LF, 511 bytes.
extern const char usage_text[];

// Values local to start-up, applied after the configuration load.
struct command_line_overrides {
    int http_port = 0;       // --http-port; 0 = none
    int https_port = 0;      // --https-port; 0 = none
    int log_level = -1;      // --log; negative = none
    str pid_file;            // --pidfile; used in daemon mode only
    bool has_pid_file = false;
    str root_directory;      // --dir
};

// parse_command_line's result while start-up goes on.
constexpr int command_line_continue = -1;

// Reads argv[1] to argv[argc - 1] left to right into the process-wide
// values (config_file_name, default_archive_name, the web directory, the
// flags above, check_ports, flash_operation) and overrides. "--dir" changes the working
// directory at once (a failure is ignored). Returns command_line_continue,
// or the exit status with the text for standard error in message: 0 and
// "Version: ..." after --version, 1 and "Error parsing <argument>\n" plus
// the usage text for an unknown argument or an option that needs a value
// given last. Options before the ending one have taken effect.
int parse_command_line(int argc, const char* const* argv, command_line_overrides& overrides, str& message);

// The web directory for a --http-dir value: unchanged when it ends in '/'
// or '\', else with '\' appended when it holds one, else with '/'; an
// empty value gives "/".
str web_directory_option(const str& value);

}  // namespace kovo
