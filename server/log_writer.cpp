// log_writer.cpp: the log writer thread (see log_writer.h). It takes the
// pending entries under log_mutex and writes them without it; log_file is
// touched only under log_file_guard. The current file name lives in the
// writer's own state and is mirrored into log_file_name under log_mutex.
#include "log_writer.h"

#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <list>

#include "file.h"
#include "mutex.h"
#include "settings.h"
#include "syslog_client.h"
#include "timer.h"

namespace kovo {

namespace {

constexpr unsigned writer_wait_ms = 60000;
constexpr int64_t seconds_per_day = 86400;

void set_log_file_name(const str& name)
{
    log_mutex.lock();
    log_file_name = name;
    log_mutex.unlock();
}

// Closes log_file; a mutex alert or clear_log may be using it at the same
// moment, hence the guard.
void close_log_file()
{
    log_file_guard_lock();
    if (log_file) {
        fclose(log_file);
        log_file = nullptr;
    }
    log_file_guard_unlock();
}

// Removes the file of the day log_keep days before the entry. One hour is
// added so that a day of 23 hours (the change to summer time) still lands
// on the right date.
void remove_old_log_file(const str& pattern, int64_t entry_seconds)
{
    int keep = get_setting(setting_log_keep).to_int();
    if (keep <= 0 || !pattern.contains('$')) return;
    time_t old = static_cast<time_t>(entry_seconds - keep * seconds_per_day + 3600);
    tm old_time;
    if (!localtime_r(&old, &old_time)) return;
    remove_file(format_log_file_name(pattern, old_time), true);
}

// Writes one entry. current is the name the file was last opened under
// (empty: none yet, or closed for a change of files).
void write_entry(const log_entry& entry, const str& pattern, str& current)
{
    time_t seconds = static_cast<time_t>(entry.time.seconds());
    tm local_time;
    if (!localtime_r(&seconds, &local_time)) {
        seconds = 0;
        localtime_r(&seconds, &local_time);
    }
    str name = format_log_file_name(pattern, local_time);
    if (!current.is_empty() && !current.equals(name)) {
        close_log_file();
        current = str::null;
        set_log_file_name(str::null);
        remove_old_log_file(pattern, static_cast<int64_t>(entry.time.seconds()));
    }

    str line = format_log_line(entry, local_time);
    line += '\n';
    bool opened = false;
    log_file_guard_lock();
    if (!name.is_empty() && !log_file) {
        // A failed open is not reported (there is nowhere to report it);
        // the next entry tries again.
        log_file = fopen(name.c_str(), "ab");
        opened = true;
    }
    if (log_file) {
        fwrite(line.bytes(), 1, static_cast<size_t>(line.length()), log_file);
        fflush(log_file);
    }
    log_file_guard_unlock();
    if (opened && !current.equals(name)) {
        current = name;
        set_log_file_name(name);
    }

    if (log_console.load(std::memory_order_relaxed)) {
        fwrite(line.bytes(), 1, static_cast<size_t>(line.length()), stderr);
        fflush(stderr);
    }
    sl_client.send(entry.level, entry.text, entry.extra, local_time);
}

void* log_writer_thread(void*)
{
    run_log_writer();
    return nullptr;
}

}  // namespace

str format_log_line(const log_entry& entry, const tm& local_time)
{
    str line = str::format("[%d] %04d%02d%02d%02d%02d%02d: %s", entry.level, local_time.tm_year + 1900,
                           local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min,
                           local_time.tm_sec, &entry.text);
    if (!entry.extra.is_empty()) {
        line += '\n';
        line += entry.extra;
    }
    return line;
}

str format_log_file_name(const str& pattern, const tm& local_time)
{
    int dollar = pattern.find(str("$"));
    if (dollar < 0) return pattern;
    str before = pattern.left(dollar);
    str after = pattern.mid(dollar + 1);
    return str::format("%s%04d-%02d-%02d%s", &before, local_time.tm_year + 1900, local_time.tm_mon + 1,
                       local_time.tm_mday, &after);
}

int write_pending_log_entries()
{
    std::list<log_entry> batch;
    log_mutex.lock();
    batch.splice(batch.end(), log_pending);
    str pattern = log_file_template;
    str current = log_file_name;
    log_mutex.unlock();

    for (const log_entry& entry : batch) write_entry(entry, pattern, current);
    return static_cast<int>(batch.size());
}

void run_log_writer()
{
    for (;;) {
        log_writer_sema.wait_ms(writer_wait_ms);
        write_pending_log_entries();
    }
}

bool start_log_writer()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, log_writer_thread, nullptr);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // Logging is what failed, so the message goes where an operator
        // starting the server sees it.
        fprintf(stderr, "Cannot start the log writer thread (error %d)\n", result);
        return false;
    }
    return true;
}

}  // namespace kovo
