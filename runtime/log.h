// log.h: the logging call of every subsystem. log_enabled filters by
// category and level without a lock; log collapses identical consecutive
// messages, keeps the newest entries in memory for the web interface and
// queues each entry for the log writer thread, which writes the daily file,
// the echo and the syslog copy. The configuration load and set_setting
// drive the setters.
//
// Threads: log_enabled from any thread, no lock (its switches are relaxed
// atomics). log, clear_log and the setters from any thread; they take
// log_mutex themselves. Lock order: a big lock, then log_mutex; under
// log_mutex only the semaphore's own lock and the pool's are taken.
//
// Every state here lives until the process ends (it is never destroyed),
// so threads still logging while the process exits do not touch freed
// memory.
#pragma once

#include <atomic>
#include <list>

#include "clock.h"
#include "mutex.h"
#include "str.h"

namespace kovo {

class semaphore;

// Categories 0 to 14: general, SIP, media, application, e-mail, web
// server, registrations, SNMP, trunks, SOAP, provisioning, HTTP client,
// PSTN, TLS, LDAP. Callers pass the number with the name in a comment.
constexpr int log_category_count = 15;

struct log_entry {
    int level;        // 0 (most severe) to 9
    timestamp time;   // wall clock when queued
    str text;
    str extra;        // a second text, such as a traced document; usually empty
};

extern mutex& log_mutex;
// The newest entries, oldest first, at most log_max_entries of them (all
// when that is negative); shown by the web interface. Guarded by log_mutex.
extern std::list<log_entry>& log_entries;
// Entries not yet taken by the writer, oldest first. Guarded by log_mutex.
extern std::list<log_entry>& log_pending;
// Posted once per entry queued in log_pending; the writer waits on it.
extern semaphore& log_writer_sema;
// The file name pattern of the daily log ("log-$.txt"; setting log_filename),
// read by the writer. Guarded by log_mutex.
extern str& log_file_template;
// The name under which the writer last opened log_file, kept when that
// open failed; empty at start. Guarded by log_mutex.
extern str& log_file_name;
// Echo every entry to standard error (the foreground process); read by
// the writer.
extern std::atomic<bool> log_console;

// Whether a message of this category and level is written: never while
// logging is off (log_up false), never in a category switched off, else
// when level is at most the threshold. A category outside 0 to 14 is
// filtered by the level alone. Test it before building the text.
bool log_enabled(int category, int level);

// Queues one message: text, and an extra text (a traced document) or
// str::null. A message equal to the previous one in text and extra (level
// and category do not matter) is only counted; when a different message
// follows, "Last message repeated N times" is queued first, at the level of
// the last repeat, N counting the first occurrence too. Does not test
// log_enabled and does not keep the category.
void log(int category, int level, const str& text, const str& extra);

// Appends an entry stamped now to log_entries (trimming it to
// log_max_entries) and to log_pending, and posts log_writer_sema. The
// caller holds log_mutex.
void write_log(int level, const str& text, const str& extra);

// Moves every pending entry to the end of out, oldest first; for the log
// writer (which then writes them without the lock) and for tests. Takes
// log_mutex; does not wait on log_writer_sema.
void take_log_pending(std::list<log_entry>& out);

// Switches logging as a whole; off at start. Start-up switches it on after
// the clock set-up; the exit paths of the command line and the parent of
// the daemon fork switch it off.
void set_log_up(bool on);
bool is_log_up();

// The level threshold: 0 until the configuration is loaded, then setting
// log_level or the --log option.
int get_log_level();
void set_log_level(int level);

// One category's switch; a category outside 0 to 14 is ignored. Before the
// configuration is loaded only category 0 is on.
void set_log_category(int category, bool on);

// How many entries log_entries keeps: 0 none, negative all; 100 at start.
// Takes effect at the next queued entry.
void set_log_length(int length);

void set_log_console(bool on);

// The daily file pattern; the writer switches files at its next entry.
void set_log_filename(const str& pattern);

// The number of entries in log_entries. The caller holds log_mutex.
int log_entries_size();

// Closes log_file (the writer reopens log_file_name for appending at its
// next entry, so the file keeps its contents) and empties log_entries;
// log_pending is untouched. For the web administration.
void clear_log();

// Logs "Scheduler precision is %d us" (category 0, level 8) with the
// clock's resolution; called once by start-up.
void log_scheduler_precision();

}  // namespace kovo
