// log.cpp: the logging state, the filter, the collapse of repeated messages,
// the in-memory list and the writer's queue (see log.h). Any thread; the
// lists, the repeat state and the file names are guarded by log_mutex, the
// switches and counters are relaxed atomics read without it.
#include "log.h"

#include "immortal.h"
#include "timer.h"

namespace kovo {

namespace {

// The previous message, to count identical ones. has_last is false until the
// first message, so a first message that happens to be empty is queued too.
struct repeat_state {
    str last_text;
    str last_extra;
    int count = 0;   // repeats after the queued occurrence
    int level = 0;   // level of the latest repeat
    bool has_last = false;
};

PBX_STR_CONSTANT(c_default_log_file, "log-$.txt");

constinit immortal<mutex> log_mutex_storage;
immortal<std::list<log_entry>> log_entries_storage;
immortal<std::list<log_entry>> log_pending_storage;
immortal<semaphore> log_writer_sema_storage;
constinit immortal<str> log_file_template_storage(c_default_log_file_block,
                                                  static_cast<int>(sizeof c_default_log_file_block.bytes) - 1);
constinit immortal<str> log_file_name_storage;
constinit immortal<repeat_state> repeat_storage;   // guarded by log_mutex

std::atomic<bool> log_up{false};
std::atomic<int> log_threshold{0};
// Before the configuration is loaded only general messages pass.
std::atomic<bool> log_category_on[log_category_count] = {true};
std::atomic<int> log_max_entries{100};

}  // namespace

mutex& log_mutex = log_mutex_storage.value;
std::list<log_entry>& log_entries = log_entries_storage.value;
std::list<log_entry>& log_pending = log_pending_storage.value;
semaphore& log_writer_sema = log_writer_sema_storage.value;
str& log_file_template = log_file_template_storage.value;
str& log_file_name = log_file_name_storage.value;
std::atomic<bool> log_console{false};

bool log_enabled(int category, int level)
{
    if (!log_up.load(std::memory_order_relaxed)) return false;
    if (category >= 0 && category < log_category_count &&
        !log_category_on[category].load(std::memory_order_relaxed))
        return false;
    return log_threshold.load(std::memory_order_relaxed) >= level;
}

void log(int, int level, const str& text, const str& extra)
{
    repeat_state& repeat = repeat_storage.value;
    log_mutex.lock();
    if (repeat.has_last && text == repeat.last_text && extra == repeat.last_extra) {
        repeat.count += 1;
        repeat.level = level;
        log_mutex.unlock();
        return;
    }
    // The entries live long; a short text cut from a large buffer (a
    // received message) must not keep that buffer alive.
    str stored_text = text;
    str stored_extra = extra;
    stored_text.compact();
    stored_extra.compact();
    repeat.last_text = stored_text;
    repeat.last_extra = stored_extra;
    repeat.has_last = true;
    if (repeat.count > 0) {
        write_log(repeat.level, str::format("Last message repeated %d times", repeat.count + 1), str::null);
        repeat.count = 0;
    }
    write_log(level, stored_text, stored_extra);
    log_mutex.unlock();
}

void write_log(int level, const str& text, const str& extra)
{
    mutex::assert_held(log_mutex, "write_log");
    log_entry entry{level, timestamp::now(), text, extra};
    log_entries.push_back(entry);
    int max_entries = log_max_entries.load(std::memory_order_relaxed);
    if (max_entries >= 0)
        while (log_entries.size() > static_cast<size_t>(max_entries)) log_entries.pop_front();
    log_pending.push_back(static_cast<log_entry&&>(entry));
    log_writer_sema.post();
}

void take_log_pending(std::list<log_entry>& out)
{
    log_mutex.lock();
    out.splice(out.end(), log_pending);
    log_mutex.unlock();
}

void set_log_up(bool on) { log_up.store(on, std::memory_order_relaxed); }

bool is_log_up() { return log_up.load(std::memory_order_relaxed); }

int get_log_level() { return log_threshold.load(std::memory_order_relaxed); }

void set_log_level(int level) { log_threshold.store(level, std::memory_order_relaxed); }

void set_log_category(int category, bool on)
{
    if (category < 0 || category >= log_category_count) return;
    log_category_on[category].store(on, std::memory_order_relaxed);
}

void set_log_length(int length) { log_max_entries.store(length, std::memory_order_relaxed); }

void set_log_console(bool on) { log_console.store(on, std::memory_order_relaxed); }

void set_log_filename(const str& pattern)
{
    str stored = pattern;
    stored.compact();
    log_mutex.lock();
    log_file_template = stored;
    log_mutex.unlock();
}

int log_entries_size()
{
    mutex::assert_held(log_mutex, "log_entries_size");
    return static_cast<int>(log_entries.size());
}

void clear_log()
{
    log_mutex.lock();
    log_file_guard_lock();
    if (log_file) {
        fclose(log_file);
        log_file = nullptr;
    }
    log_file_guard_unlock();
    log_entries.clear();
    log_mutex.unlock();
}

void log_scheduler_precision()
{
    if (log_enabled(0, 8))
        log(0, 8, str::format("Scheduler precision is %d us", rtimestamp::cpu_offset_us), str::null);
}

}  // namespace kovo
