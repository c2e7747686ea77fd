// memory_stats.h: the buffer pool described in one line of text, and the
// dump files for a look at memory from outside: the line in
// "dump/info.txt" or "dump/quickinfo_<n>.txt", and the bytes of every live
// string buffer in a file of its own. The web administration runs the dumps
// on its commands "dump" and "quickdump"; the status text, SNMP and the
// status e-mail print the line.
//
// Any thread may call these. They take pool_mutex themselves (briefly for
// the counters; dump_everything for its whole walk) and must be called with
// no str work pending under another lock that the pool could need.
#pragma once

#include "pool.h"
#include "str.h"

namespace kovo {

// The counters the statistics line prints, read together.
struct pool_snapshot {
    int capacity[size_class_count];   // data bytes of a block of each class
    int count[size_class_count];      // blocks of each class carved so far
    long long large_block_count;      // large blocks in use
};

pool_snapshot take_pool_snapshot();

// The statistics line: the total data bytes of all blocks ever carved
// (capacity x count over the classes), ":", then " capacity/count" per
// class, then a blank and the number of large blocks. No line break.
// For example "8320: 44/64 172/32 428/0 ... 67108780/0 2".
str print_pool_statistics(const pool_snapshot& snapshot);
str pool_statistics();

// Writes the statistics line to "dump/quickinfo_<n>.txt", n counting the
// quick dumps of this process from 1 (creating "dump" when missing).
// Failures are logged by the file layer.
void quick_dump();

// Writes the statistics line to "dump/info.txt", then, holding pool_mutex
// for the whole walk, every block of the size classes that a string owns
// to "dump/s<address>-<ring>-<lowest start>-<highest end>.bin" (the block's
// whole data area; ring is the number of strings sharing it). Free blocks
// and operator new blocks are not written; a file that cannot be opened is
// skipped silently. The files are readable by the owner only: they hold
// whatever the strings hold, passwords and keys included. In passthrough
// mode no block belongs to a class chain, so only the line is written.
//
// The walk reads the rings of other threads' strings without their ring
// locks (it never writes them): on a busy server a string that changes
// during the walk may be reported with a wrong ring; for exact figures run
// it while the system is quiet.
void dump_everything();

}  // namespace kovo
