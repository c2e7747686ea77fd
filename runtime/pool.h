// pool.h: the buffer pool behind every str and every operator new of the
// process: 20 power-of-two size classes carved from malloc in batches, large
// blocks of their own, per-thread caches of free blocks, and the counters the
// status pages report. Any thread may call it; the global lists are guarded
// by pool_mutex, an innermost lock that works before main and whatever the
// state of single_threaded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kovo {

class str;

// Bits of cstring::flags.
constexpr unsigned block_flag_raw = 1;          // a pointer into the data was handed out
constexpr unsigned block_flag_new = 4;          // taken by operator new (flags 5 with raw)
constexpr unsigned block_flag_static = 8;       // constant block: never freed, never written
constexpr unsigned block_flag_ring_lock = 0x80000000u;  // guards the ring links of its strs

// One block: this header, then the data bytes. The header is 32 bytes so
// that the data (and every operator new result) is 16-byte aligned; the
// memory counters still charge 20 bytes per block.
struct alignas(16) cstring {
    cstring* chain;            // next block of the class ever carved; null in a large block
    cstring* free_next;        // next free block while on a free list
    str* owner;                // one member of the ring using the block; null when free
    int capacity;              // data bytes after the header
    std::atomic<unsigned> flags;  // block_flag_* bits; 0 after allocation

    char* data() { return reinterpret_cast<char*>(this) + sizeof(cstring); }
    const char* data() const { return reinterpret_cast<const char*>(this) + sizeof(cstring); }
};
static_assert(sizeof(cstring) == 32, "block header must keep data 16-byte aligned");

constexpr int size_class_count = 20;
constexpr int large_block_unit = 32768;   // large blocks are whole multiples of this
constexpr int counted_header_size = 20;   // bytes per block the counters charge

struct size_class {
    int capacity;          // data bytes of every block of the class
    int batch;             // blocks carved by one refill
    cstring* free_list;    // global free list, guarded by pool_mutex
    cstring* chain;        // every block ever carved, newest first
    int count;             // blocks carved so far
};

// Class of a request: the first class whose capacity holds size, 20 when
// none does. Sizes of 0 and below fall into class 0.
int block_size_index(long long size);
int block_size_capacity(int size_class_index);

// A block with at least size data bytes, flags 0, owner set. Never fails: a
// size beyond what a block can describe, or malloc running dry, stops the
// process with a message. Takes pool_mutex only when the thread's cache of
// that class is empty.
cstring* get_cstring_static(long long size, str* owner);
// Gives a block back (to the thread's cache, the class list or free()).
void release_cstring(cstring* block);

// The global lists' lock, for walks over every block (statistics, dumps).
void pool_lock();
void pool_unlock();

// Counters, read together under pool_mutex. Bytes obtained from malloc,
// bytes of large blocks given back, data bytes obtained, large blocks in use.
struct pool_counters {
    long long allocated_memory;
    long long freed_memory;
    long long allocated_size;
    long long large_block_count;
};
pool_counters get_pool_counters();

// Returns this thread's cached free blocks to the global lists. Runs by
// itself when a thread ends; tests call it to compare counters.
void flush_thread_cache();

// The carved bytes of all classes (capacity + 20 per block), a measure that
// must stop growing once a workload has warmed up.
long long carved_class_memory();

// Whether the pool is in passthrough mode (every block its own malloc).
bool pool_is_passthrough();

}  // namespace kovo
