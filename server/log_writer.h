// log_writer.h: the log writer thread, which takes the entries that log
// queues in log_pending and writes each to the daily log file (setting
// log_filename, "log-$.txt" with the entry's local date for "$"), echoes it
// to standard error when the server runs in the foreground and hands it to
// the remote syslog client. It switches files at the first entry of a new
// day (or of a changed pattern) and then removes the file of log_keep days
// before. Started once by the server's start-up; it never ends.
//
// Threads: the writer thread only (tests call write_pending_log_entries on
// their own thread instead). log_mutex is held only to take the pending
// entries and the file names, never during a disk or network write, so a
// slow disk does not block a thread that logs. log_file is opened, written
// and closed under log_file_guard, the innermost lock, which mutex alerts
// and clear_log take too.
#pragma once

#include <ctime>

#include "log.h"
#include "str.h"

namespace kovo {

// "[level] YYYYMMDDhhmmss: text", and when extra is not empty a line feed
// and extra; local_time is the entry's time broken down in local time.
str format_log_line(const log_entry& entry, const tm& local_time);

// The file name of a pattern for a day: the first "$" replaced by
// "YYYY-MM-DD" of local_time; a pattern without "$" is the name itself.
str format_log_file_name(const str& pattern, const tm& local_time);

// Takes every pending entry and writes it as the writer thread does: file,
// echo, syslog. Returns the number of entries written. For the writer
// thread and for tests.
int write_pending_log_entries();

// The writer thread's body: waits at most 60 s for an entry, writes what
// is pending, and again, for ever.
void run_log_writer();

// Starts the writer thread (detached). Returns false, with a line on
// standard error, when the thread cannot be created.
bool start_log_writer();

}  // namespace kovo
