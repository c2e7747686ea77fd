// startup.h: the entry of the server program: the command line, the daemon
// start with its PID file, the random seed, the clock, the signals, the
// address-family probe and the start-up steps of every subsystem in their
// fixed order, then the main loop. Runs on the main thread while
// single_threaded is still set, so no lock does anything yet.
#pragma once

#include "command_line.h"
#include "str.h"

namespace kovo {

// main: never returns normally; the exits are 0 after --version and in the
// parent of the daemon fork, 1 after a command-line error, 2 when the fork
// fails (and 1 from a fatal port error later on).
int run_pbx(int argc, char** argv);

// Seeds rand from four bytes of "/dev/urandom", the first byte the most
// significant; keeps the default seed when the file cannot be read.
void seed_random_generator();

// Redirects the standard descriptors 0 to 2 to /dev/null and forks. Returns
// in the child only. The parent writes the child's process id in decimal
// without a line break to pid_file (mode 0644; skipped silently when it
// cannot be written) when has_pid_file is set, and ends with status 0
// without running exit handlers; a failed fork ends the process with 2.
void start_daemon(const str& pid_file, bool has_pid_file);

// The kernel's limit of open descriptors raised to its hard limit, so that
// a busy exchange does not run out of sockets. Returns the new soft limit.
long raise_descriptor_limit();

// The start-up steps after logging is up, in their order: AES tables, CA
// directory, configuration load, command-line overrides, the web files,
// network discovery, the default domain, codecs, plug-and-play and ring
// tones, time zones, dial plans, wake-up calls, certificates, scheduler
// precision, working directory, dictionary, start time, multicast sockets.
// The main loop follows.
void run_startup_steps(const command_line_overrides& overrides);

}  // namespace kovo
