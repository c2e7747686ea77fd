// pool.cpp: the buffer pool and the global operator new/delete of the whole
// program. Blocks of 20 size classes are carved from malloc in batches and
// never returned to the system; larger blocks are malloc'ed one by one in
// multiples of 32768 bytes. Each thread keeps a small cache of free blocks
// per class, filled from and returned to the global lists in batches under
// pool_mutex, so allocation does not serialise the threads. The counters
// change only on refills and large blocks, so they read the same as for a
// pool without caches.
//
// pool_mutex is a plain POSIX mutex, constant-initialised: it works before
// any static constructor has run and whether or not single_threaded is set.
// It is innermost: nothing else is locked while it is held.
//
// With PBX_POOL_PASSTHROUGH every block is its own malloc (operator new
// blocks exactly as large as asked), so AddressSanitizer and valgrind see
// every overflow and use after free.
#include "pool.h"

#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "str.h"

namespace kovo {

// The largest capacity a block header can describe: large blocks are whole
// units and the capacity is an int.
constexpr long long largest_capacity = (INT_MAX / large_block_unit) * static_cast<long long>(large_block_unit);

size_class str::block_size[size_class_count] = {
    {44, 64, nullptr, nullptr, 0},        {172, 32, nullptr, nullptr, 0},
    {428, 16, nullptr, nullptr, 0},       {940, 8, nullptr, nullptr, 0},
    {1964, 4, nullptr, nullptr, 0},       {4012, 2, nullptr, nullptr, 0},
    {8108, 1, nullptr, nullptr, 0},       {16300, 1, nullptr, nullptr, 0},
    {32684, 1, nullptr, nullptr, 0},      {65452, 1, nullptr, nullptr, 0},
    {130988, 1, nullptr, nullptr, 0},     {262060, 1, nullptr, nullptr, 0},
    {524204, 1, nullptr, nullptr, 0},     {1048492, 1, nullptr, nullptr, 0},
    {2097068, 1, nullptr, nullptr, 0},    {4194220, 1, nullptr, nullptr, 0},
    {8388524, 1, nullptr, nullptr, 0},    {16777132, 1, nullptr, nullptr, 0},
    {33554348, 1, nullptr, nullptr, 0},   {67108780, 1, nullptr, nullptr, 0},
};

namespace {

pthread_mutex_t pool_mutex = PTHREAD_MUTEX_INITIALIZER;

// Guarded by pool_mutex.
long long allocated_memory = 0;
long long freed_memory = 0;
long long allocated_size = 0;
long long large_block_count = 0;


// Per-thread free blocks of each class, last in first out. Trivially
// destructible so that it is usable at any point of a thread's life; a
// pthread key destructor hands it back when the thread ends.
struct thread_cache {
    cstring* head[size_class_count];
    int count[size_class_count];
    bool registered;
    bool dead;   // flushed at thread exit: later allocations bypass it
};
thread_local constinit thread_cache cache{};

pthread_key_t cache_key;
pthread_once_t cache_key_once = PTHREAD_ONCE_INIT;

// Blocks a thread may keep per class: enough to absorb a burst of one
// batch without touching the global lock, small enough for the big classes.
int cache_limit(int k)
{
    if (k < 6) return 2 * str::block_size[k].batch;
    return k < 10 ? 4 : 2;
}

[[noreturn]] void out_of_memory(long long size)
{
    char text[96];
    int n = snprintf(text, sizeof text, "Buffer pool: cannot allocate %lld bytes, stopping\n", size);
    if (n > 0) {
        ssize_t ignored = write(2, text, static_cast<size_t>(n));
        (void)ignored;
    }
    abort();
}

size_t block_stride(int capacity)
{
    return (static_cast<size_t>(capacity) + sizeof(cstring) + 15) & ~static_cast<size_t>(15);
}

void init_header(cstring* b, int capacity, str* owner)
{
    b->chain = nullptr;
    b->free_next = nullptr;
    b->owner = owner;
    b->capacity = capacity;
    b->flags.store(0, std::memory_order_relaxed);
}

cstring* malloc_block(int capacity)
{
    void* p = malloc(sizeof(cstring) + static_cast<size_t>(capacity));
    if (!p) out_of_memory(capacity);
    return static_cast<cstring*>(p);
}

cstring* get_large_block(long long size, str* owner)
{
    if (size > largest_capacity) out_of_memory(size);
    int capacity = static_cast<int>((size + large_block_unit - 1) / large_block_unit * large_block_unit);
    if (capacity == 0) capacity = large_block_unit;
    cstring* b = malloc_block(capacity);
    init_header(b, capacity, owner);
    pthread_mutex_lock(&pool_mutex);
    large_block_count += 1;
    allocated_size += capacity;
    allocated_memory += capacity + counted_header_size;
    pthread_mutex_unlock(&pool_mutex);
    return b;
}

// Carves one batch of class k onto its global free list; pool_mutex held.
void refill_class_nolock(int k)
{
    size_class& c = str::block_size[k];
    size_t stride = block_stride(c.capacity);
    char* memory = static_cast<char*>(malloc(stride * static_cast<size_t>(c.batch)));
    if (!memory) out_of_memory(static_cast<long long>(stride) * c.batch);
    c.count += c.batch;
    allocated_size += static_cast<long long>(c.batch) * c.capacity;
    allocated_memory += static_cast<long long>(c.batch) * (c.capacity + counted_header_size);
    for (int i = 0; i < c.batch; i++) {
        cstring* b = reinterpret_cast<cstring*>(memory + stride * static_cast<size_t>(i));
        init_header(b, c.capacity, nullptr);
        b->chain = c.chain;
        c.chain = b;
        b->free_next = c.free_list;
        c.free_list = b;
    }
}

void flush_cache(thread_cache& tc)
{
    pthread_mutex_lock(&pool_mutex);
    for (int k = 0; k < size_class_count; k++) {
        while (cstring* b = tc.head[k]) {
            tc.head[k] = b->free_next;
            b->free_next = str::block_size[k].free_list;
            str::block_size[k].free_list = b;
        }
        tc.count[k] = 0;
    }
    pthread_mutex_unlock(&pool_mutex);
}

void thread_cache_exit(void*)
{
    flush_cache(cache);
    cache.dead = true;
}

void make_cache_key() { pthread_key_create(&cache_key, thread_cache_exit); }

void register_cache(thread_cache& tc)
{
    tc.registered = true;
    pthread_once(&cache_key_once, make_cache_key);
    pthread_setspecific(cache_key, &tc);
}

cstring* get_class_block(int k, str* owner)
{
    thread_cache& tc = cache;
    if (!tc.registered) register_cache(tc);
    cstring* b = tc.head[k];
    if (b) {
        tc.head[k] = b->free_next;
        tc.count[k]--;
    } else {
        size_class& c = str::block_size[k];
        pthread_mutex_lock(&pool_mutex);
        if (!c.free_list) refill_class_nolock(k);
        b = c.free_list;
        c.free_list = b->free_next;
        if (!tc.dead) {
            // Take up to one batch more into the cache, keeping its order.
            int take = c.batch < cache_limit(k) ? c.batch : cache_limit(k);
            for (int i = 0; i < take && c.free_list; i++) {
                cstring* x = c.free_list;
                c.free_list = x->free_next;
                x->free_next = tc.head[k];
                tc.head[k] = x;
                tc.count[k]++;
            }
        }
        pthread_mutex_unlock(&pool_mutex);
    }
    b->free_next = nullptr;
    b->owner = owner;
    b->flags.store(0, std::memory_order_relaxed);
    return b;
}

void release_class_block(int k, cstring* b)
{
    b->owner = nullptr;
    thread_cache& tc = cache;
    if (tc.dead) {
        pthread_mutex_lock(&pool_mutex);
        b->free_next = str::block_size[k].free_list;
        str::block_size[k].free_list = b;
        pthread_mutex_unlock(&pool_mutex);
        return;
    }
    if (!tc.registered) register_cache(tc);
    b->free_next = tc.head[k];
    tc.head[k] = b;
    if (++tc.count[k] > cache_limit(k)) {
        // Hand the older half back so other threads can use it.
        int keep = cache_limit(k) / 2;
        cstring* last = tc.head[k];
        for (int i = 1; i < keep; i++) last = last->free_next;
        cstring* rest = last->free_next;
        last->free_next = nullptr;
        tc.count[k] = keep;
        pthread_mutex_lock(&pool_mutex);
        while (rest) {
            cstring* x = rest;
            rest = x->free_next;
            x->free_next = str::block_size[k].free_list;
            str::block_size[k].free_list = x;
        }
        pthread_mutex_unlock(&pool_mutex);
    }
}

#ifdef PBX_POOL_PASSTHROUGH
constexpr bool passthrough = true;
#else
constexpr bool passthrough = false;
#endif

cstring* passthrough_block(long long size, int capacity, str* owner)
{
    if (size > largest_capacity) out_of_memory(size);
    cstring* b = malloc_block(capacity);
    init_header(b, capacity, owner);
    pthread_mutex_lock(&pool_mutex);
    allocated_size += capacity;
    allocated_memory += capacity + counted_header_size;
    pthread_mutex_unlock(&pool_mutex);
    return b;
}

void* pool_alloc(size_t size)
{
    if (size > static_cast<size_t>(largest_capacity)) out_of_memory(static_cast<long long>(size > LLONG_MAX ? LLONG_MAX : size));
    cstring* b;
    if (passthrough) {
        // Exactly the requested size, so overflows hit the allocator's guard.
        b = passthrough_block(static_cast<long long>(size), static_cast<int>(size), nullptr);
    } else {
        b = get_cstring_static(static_cast<long long>(size), nullptr);
    }
    b->flags.store(block_flag_raw | block_flag_new, std::memory_order_relaxed);
    return b->data();
}

void pool_free(void* p)
{
    if (!p) return;
    release_cstring(reinterpret_cast<cstring*>(static_cast<char*>(p) - sizeof(cstring)));
}

}  // namespace

int block_size_index(long long size)
{
    for (int k = 0; k < size_class_count; k++)
        if (size <= str::block_size[k].capacity) return k;
    return size_class_count;
}

int block_size_capacity(int size_class_index)
{
    if (size_class_index < 0 || size_class_index >= size_class_count) return 0;
    return str::block_size[size_class_index].capacity;
}

cstring* get_cstring_static(long long size, str* owner)
{
    int k = block_size_index(size);
    if (k == size_class_count) return get_large_block(size, owner);
    if (passthrough) return passthrough_block(size, str::block_size[k].capacity, owner);
    return get_class_block(k, owner);
}

void release_cstring(cstring* block)
{
    if (passthrough) {
        pthread_mutex_lock(&pool_mutex);
        freed_memory += block->capacity + counted_header_size;
        if (block_size_index(block->capacity) == size_class_count) large_block_count -= 1;
        pthread_mutex_unlock(&pool_mutex);
        free(block);
        return;
    }
    int k = block_size_index(block->capacity);
    if (k == size_class_count) {
        pthread_mutex_lock(&pool_mutex);
        freed_memory += block->capacity + counted_header_size;
        large_block_count -= 1;
        pthread_mutex_unlock(&pool_mutex);
        free(block);
        return;
    }
    release_class_block(k, block);
}

void pool_lock() { pthread_mutex_lock(&pool_mutex); }
void pool_unlock() { pthread_mutex_unlock(&pool_mutex); }

pool_counters get_pool_counters()
{
    pthread_mutex_lock(&pool_mutex);
    pool_counters c{allocated_memory, freed_memory, allocated_size, large_block_count};
    pthread_mutex_unlock(&pool_mutex);
    return c;
}

void flush_thread_cache()
{
    if (!passthrough) flush_cache(cache);
}

long long carved_class_memory()
{
    long long total = 0;
    pthread_mutex_lock(&pool_mutex);
    for (const size_class& c : str::block_size)
        total += static_cast<long long>(c.count) * (c.capacity + counted_header_size);
    pthread_mutex_unlock(&pool_mutex);
    return total;
}

bool pool_is_passthrough() { return passthrough; }

}  // namespace kovo

// The program's allocation operators, all forms replaced together so that no
// block from one allocator is ever handed to another. The align_val_t forms
// stay with the library, which pairs them among themselves.
void* operator new(size_t size) { return kovo::pool_alloc(size); }
void* operator new[](size_t size) { return kovo::pool_alloc(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (size > static_cast<size_t>(kovo::largest_capacity)) return nullptr;
    return kovo::pool_alloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    if (size > static_cast<size_t>(kovo::largest_capacity)) return nullptr;
    return kovo::pool_alloc(size);
}
void operator delete(void* p) noexcept { kovo::pool_free(p); }
void operator delete[](void* p) noexcept { kovo::pool_free(p); }
void operator delete(void* p, size_t) noexcept { kovo::pool_free(p); }
void operator delete[](void* p, size_t) noexcept { kovo::pool_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { kovo::pool_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { kovo::pool_free(p); }
