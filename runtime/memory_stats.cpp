// memory_stats.cpp: the pool statistics line and the dump files (see
// memory_stats.h). Called from the web administration's thread and the
// status reporters; takes pool_mutex itself and allocates nothing while it
// holds it (an allocation would need the same lock).
#include "memory_stats.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "file.h"

namespace kovo {

namespace {

// Numbers the quick dumps of this process.
std::atomic<int> quick_dump_counter{1};

// More members than this in one ring means the walk is reading a ring
// that changes under it; the count stops there.
constexpr int dump_ring_limit = 1 << 20;

template <typename T>
T read_relaxed(const T* field)
{
    return __atomic_load_n(field, __ATOMIC_RELAXED);
}

// Writes one owned block to its file. pool_mutex is held: no allocation,
// no log line. The ring is read, never written: a member whose buffer is
// no longer this block ends the walk.
void dump_block_nolock(cstring* b)
{
    if (b->flags.load(std::memory_order_relaxed) & block_flag_new) return;
    str* owner = read_relaxed(&b->owner);
    if (!owner || read_relaxed(&owner->buffer) != b) return;
    int count = 1;
    int lowest = read_relaxed(&owner->start);
    int highest = read_relaxed(&owner->end);
    for (str* s = read_relaxed(&owner->next); s != owner && count < dump_ring_limit; s = read_relaxed(&s->next)) {
        if (read_relaxed(&s->buffer) != b) break;
        count++;
        int start = read_relaxed(&s->start);
        int end = read_relaxed(&s->end);
        if (start < lowest) lowest = start;
        if (end > highest) highest = end;
    }
    char name[96];
    snprintf(name, sizeof name, "dump/s%p-%02d-%03d-%03d.bin", static_cast<void*>(b), count, lowest, highest);
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const char* data = b->data();
    size_t left = static_cast<size_t>(b->capacity);
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n <= 0) break;
        data += n;
        left -= static_cast<size_t>(n);
    }
    close(fd);
}

}  // namespace

pool_snapshot take_pool_snapshot()
{
    pool_snapshot s;
    pool_lock();
    for (int k = 0; k < size_class_count; k++) {
        s.capacity[k] = str::block_size[k].capacity;
        s.count[k] = str::block_size[k].count;
    }
    pool_unlock();
    s.large_block_count = get_pool_counters().large_block_count;
    return s;
}

str print_pool_statistics(const pool_snapshot& snapshot)
{
    // At most 20 x 23 bytes for the classes and two 20-digit numbers.
    char line[640];
    long long total = 0;
    for (int k = 0; k < size_class_count; k++)
        total += static_cast<long long>(snapshot.capacity[k]) * snapshot.count[k];
    int n = snprintf(line, sizeof line, "%lld:", total);
    for (int k = 0; k < size_class_count; k++)
        n += snprintf(line + n, sizeof line - static_cast<size_t>(n), " %d/%d", snapshot.capacity[k],
                      snapshot.count[k]);
    n += snprintf(line + n, sizeof line - static_cast<size_t>(n), " %lld", snapshot.large_block_count);
    return str(line, n);
}

str pool_statistics() { return print_pool_statistics(take_pool_snapshot()); }

void quick_dump()
{
    int number = quick_dump_counter.fetch_add(1, std::memory_order_relaxed);
    write_file_nosync(pool_statistics(), str::format("dump/quickinfo_%d.txt", number));
}

void dump_everything()
{
    // The line is built and written before the walk: both allocate.
    if (!write_file_nosync(pool_statistics(), str("dump/info.txt"))) return;
    pool_lock();
    for (int k = 0; k < size_class_count; k++)
        for (cstring* b = str::block_size[k].chain; b; b = b->chain) dump_block_nolock(b);
    pool_unlock();
}

}  // namespace kovo
