// str.cpp: construction, sharing, copy-out and destruction of str, the
// raw-pointer accessors and the exported str constants.
//
// Sharing: a copy or slice joins the ring of its source right after it. The
// links of a ring change only under the ring lock of its block (a bit in
// cstring::flags). A str's own buffer, start and end are written only by
// the thread that owns that object, so reading them needs no lock, and no
// operation ever rebases another member of a ring.
//
// Compaction is done by the owner of a value: compact() moves a long-lived
// value into a block of its own size, and a copy or slice of a very large
// block that keeps only a small part of it takes an exact block at once,
// so a 64 MB file read is not pinned by a ten-byte slice.
//
// A member alone in its ring cannot gain company behind its back (joining
// needs a copy of a member, and this member belongs to the running thread),
// so the "alone" test is an acquire load of the link, without the lock.
#include "str.h"

#include <sched.h>

#include <climits>
#include <cstring>

namespace kovo {

namespace {

// A copy or slice of a block at least this large (class 7) that keeps less
// than an eighth of it takes an exact block of its own instead of sharing.
constexpr int big_block_capacity = 16300;

// The bytes behind data() of an empty string; callers read nothing there.
alignas(16) const char zero_area[16] = {};

bool is_static_block(const cstring* b) { return b->flags.load(std::memory_order_relaxed) & block_flag_static; }

void ring_lock(cstring* b)
{
    int spins = 0;
    while (b->flags.fetch_or(block_flag_ring_lock, std::memory_order_acquire) & block_flag_ring_lock) {
        while (b->flags.load(std::memory_order_relaxed) & block_flag_ring_lock) {
            if (++spins > 64) {
                sched_yield();
                spins = 0;
            }
        }
    }
}

void ring_unlock(cstring* b) { b->flags.fetch_and(~block_flag_ring_lock, std::memory_order_release); }

str* load_link(str* const* link) { return __atomic_load_n(link, __ATOMIC_ACQUIRE); }
void store_link(str** link, str* value) { __atomic_store_n(link, value, __ATOMIC_RELEASE); }

void set_raw_flag(cstring* b)
{
    if (!(b->flags.load(std::memory_order_relaxed) & block_flag_raw))
        b->flags.fetch_or(block_flag_raw, std::memory_order_relaxed);
}

}  // namespace

// ---- constants ----

constinit const str str::null;
PBX_STR_CONSTANT_LEN(str::lws, lws_block, " \t\r\n", 4);
PBX_STR_CONSTANT_LEN(str::crlf, crlf_block, "\r\n", 2);
PBX_STR_CONSTANT_LEN(str::space, space_block, " ", 1);
PBX_STR_CONSTANT_LEN(str::newline, newline_block, "\n", 1);
PBX_STR_CONSTANT_LEN(str::t, t_block, "true", 4);
PBX_STR_CONSTANT_LEN(str::f, f_block, "false", 5);
PBX_STR_CONSTANT_LEN(str::x_00, x_00_block, "\0", 1);
PBX_STR_CONSTANT_LEN(str::x_01, x_01_block, "\x01", 1);
PBX_STR_CONSTANT_LEN(str::x_ff, x_ff_block, "\xff", 1);
PBX_STR_CONSTANT_LEN(str::c_file, c_file_block, "file", 4);
PBX_STR_CONSTANT_LEN(str::c_dir, c_dir_block, "dir", 3);

// ---- construction ----

str::str(const str& other) : buffer(nullptr), next(this), prev(this), start(0), end(0)
{
    share_from(other, other.start, other.end);
}

str::str(str&& other) noexcept : buffer(nullptr), next(this), prev(this), start(0), end(0) { take_from(other); }

str::str(const char* text) : buffer(nullptr), next(this), prev(this), start(0), end(0)
{
    if (!text || !*text) return;
    size_t n = strlen(text);
    writable(static_cast<int>(n));
    memcpy(buffer->data(), text, n);
}

str::str(const void* bytes, int n) : buffer(nullptr), next(this), prev(this), start(0), end(0)
{
    if (n <= 0) return;
    writable(n);
    if (bytes) memcpy(buffer->data(), bytes, static_cast<size_t>(n));
}

str::str(char c, int n) : buffer(nullptr), next(this), prev(this), start(0), end(0)
{
    if (n < 1) return;
    writable(n);
    memset(buffer->data(), c, static_cast<size_t>(n));
}

str::str(unsigned char c, int n) : str(static_cast<char>(c), n) {}

str::str(char a, char b) : buffer(nullptr), next(this), prev(this), start(0), end(0)
{
    writable(2);
    char* d = buffer->data();
    d[0] = a;
    d[1] = b;
}

str::str(char a, char b, char c) : buffer(nullptr), next(this), prev(this), start(0), end(0)
{
    writable(3);
    char* d = buffer->data();
    d[0] = a;
    d[1] = b;
    d[2] = c;
}

str::str(char a, char b, char c, char d) : buffer(nullptr), next(this), prev(this), start(0), end(0)
{
    writable(4);
    char* p = buffer->data();
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
}

str::~str()
{
    // A constant in a static block stays whole until the process is gone:
    // detached threads may still read it while static destructors run.
    if (buffer && is_static_block(buffer)) return;
    release_buffer();
}

str& str::operator=(const str& other)
{
    if (this == &other) return *this;
    if (buffer == other.buffer) {
        // Same ring (or both without buffer): only the window changes.
        start = other.start;
        end = other.end;
        return *this;
    }
    release_buffer();
    share_from(other, other.start, other.end);
    return *this;
}

str& str::operator=(str&& other) noexcept
{
    if (this == &other) return *this;
    release_buffer();
    take_from(other);
    return *this;
}

str str::slice_of(const str& other, int from, int to)
{
    str s;
    if (from < to) s.share_from(other, from, to);
    return s;
}

// Makes this empty, unlinked string use other's block for [from, to).
void str::share_from(const str& other, int from, int to)
{
    cstring* b = other.buffer;
    if (!b) return;
    if (is_static_block(b)) {
        buffer = b;
        start = from;
        end = to;
        return;
    }
    int capacity = b->capacity;
    if (capacity >= big_block_capacity && static_cast<long long>(to - from) * 8 < capacity) {
        int n = to - from;
        if (n <= 0) return;
        buffer = get_cstring_static(n, this);
        memcpy(buffer->data(), b->data() + from, static_cast<size_t>(n));
        start = 0;
        end = n;
        return;
    }
    ring_lock(b);
    buffer = b;
    start = from;
    end = to;
    str* after = other.next;
    next = after;
    prev = const_cast<str*>(&other);
    store_link(&after->prev, this);
    store_link(&other.next, this);
    ring_unlock(b);
}

// Moves other's place in its ring (and its block) to this empty, unlinked
// string; other is left empty.
void str::take_from(str& other)
{
    cstring* b = other.buffer;
    if (!b) {
        start = end = 0;
        return;
    }
    buffer = b;
    start = other.start;
    end = other.end;
    other.buffer = nullptr;
    other.start = other.end = 0;
    if (is_static_block(b)) return;
    if (load_link(&other.next) == &other) {
        __atomic_store_n(&b->owner, this, __ATOMIC_RELAXED);
        return;
    }
    ring_lock(b);
    str* n = other.next;
    str* p = other.prev;
    if (n == &other) {
        __atomic_store_n(&b->owner, this, __ATOMIC_RELAXED);
    } else {
        next = n;
        prev = p;
        if (__atomic_load_n(&b->owner, __ATOMIC_RELAXED) == &other) __atomic_store_n(&b->owner, this, __ATOMIC_RELAXED);
        store_link(&p->next, this);
        store_link(&n->prev, this);
        other.next = &other;
        other.prev = &other;
    }
    ring_unlock(b);
}

// Unlinks this string from its ring; the caller holds the ring lock and
// clears or replaces the buffer afterwards.
void str::leave_ring_nolock()
{
    str* n = next;
    str* p = prev;
    // A member that finds itself alone (its next link pointing to itself)
    // goes on without the lock and may free its object at once, so its next
    // link is written last: the owner and the prev link come first.
    if (__atomic_load_n(&buffer->owner, __ATOMIC_RELAXED) == this) __atomic_store_n(&buffer->owner, n, __ATOMIC_RELAXED);
    store_link(&n->prev, p);
    store_link(&p->next, n);
    next = this;
    prev = this;
}

// Gives up the buffer: the last member returns the block to the pool.
void str::release_buffer()
{
    cstring* b = buffer;
    if (!b) return;
    if (is_static_block(b)) {
        buffer = nullptr;
        start = end = 0;
        return;
    }
    if (load_link(&next) != this) {
        ring_lock(b);
        if (next != this) {
            leave_ring_nolock();
            ring_unlock(b);
            buffer = nullptr;
            start = end = 0;
            return;
        }
        ring_unlock(b);
    }
    buffer = nullptr;
    start = end = 0;
    release_cstring(b);
}

void str::cleanup() { release_buffer(); }

bool str::is_shared() const
{
    if (!buffer) return false;
    if (is_static_block(buffer)) return true;
    return load_link(&next) != this;
}

void str::writable(int extra)
{
    if (extra < 0) extra = 0;
    cstring* b = buffer;
    if (!b) {
        if (extra > 0) {
            buffer = get_cstring_static(extra, this);
            start = 0;
            end = extra;
        }
        return;
    }
    bool alone = !is_static_block(b) && load_link(&next) == this;
    if (alone && static_cast<long long>(end) + extra <= b->capacity) {
        end += extra;
        return;
    }
    int n = end - start;
    cstring* nb = get_cstring_static(static_cast<long long>(n) + extra, this);
    if (n > 0) memcpy(nb->data(), b->data() + start, static_cast<size_t>(n));
    buffer = nb;
    start = 0;
    end = n + extra;
    if (alone) {
        release_cstring(b);
    } else if (!is_static_block(b)) {
        // Leave the old ring; the links still belong to it until unlinked.
        // Leave the old ring. The other members may all have left since the
        // test above; then this string is the last one and frees the block.
        ring_lock(b);
        if (next == this) {
            ring_unlock(b);
            release_cstring(b);
            return;
        }
        cstring* keep = buffer;
        buffer = b;
        leave_ring_nolock();
        buffer = keep;
        ring_unlock(b);
    }
}

void str::compact()
{
    cstring* b = buffer;
    if (!b || is_static_block(b)) return;
    int k = block_size_index(b->capacity);
    if (k == 0) return;
    int n = end - start;
    if (n > block_size_capacity(k - 1)) return;
    bool alone = load_link(&next) == this;
    // A pointer into a block of this string alone may still be in use.
    if (alone && (b->flags.load(std::memory_order_relaxed) & block_flag_raw)) return;
    str copy(b->data() + start, n);
    *this = static_cast<str&&>(copy);
}

int str::count_references() const { return count_references(nullptr, nullptr); }

int str::count_references(int* lowest_start, int* highest_end) const
{
    if (lowest_start) *lowest_start = start;
    if (highest_end) *highest_end = end;
    if (!buffer) return 1;
    if (is_static_block(buffer)) return 1;
    ring_lock(buffer);
    int count = 1;
    for (const str* s = next; s != this; s = s->next) {
        count++;
        if (lowest_start && s->start < *lowest_start) *lowest_start = s->start;
        if (highest_end && s->end > *highest_end) *highest_end = s->end;
    }
    ring_unlock(buffer);
    return count;
}

const char* str::bytes() const { return buffer ? buffer->data() + start : zero_area; }

const char* str::data() const
{
    if (!buffer) return zero_area;
    set_raw_flag(buffer);
    return buffer->data() + start;
}

char* str::writable_data()
{
    if (!buffer) return const_cast<char*>(zero_area);
    writable(0);
    set_raw_flag(buffer);
    return buffer->data() + start;
}

const char* str::c_str() const
{
    if (end == start) return "";
    // A whole constant carries its NUL already; nothing is written.
    if (is_static_block(buffer) && end < buffer->capacity + 1 && buffer->data()[end] == 0) return buffer->data() + start;
    str* self = const_cast<str*>(this);
    self->writable(1);
    self->end -= 1;
    buffer->data()[end] = 0;
    set_raw_flag(buffer);
    return buffer->data() + start;
}

}  // namespace kovo
