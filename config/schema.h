// schema.h: the tables of the exchange: one table object per table (the
// configuration tables, the call and leg tables of the live calls, the call
// records, and unknown_table, the fallback for unknown names), the start-up
// steps that declare their columns and load them, the restore's emptying of
// the tables, and the two name gates for names that come from outside. The
// table and column name constants are in schema_columns.h.
//
// Threads: the table objects exist from before main until the process is
// gone (never destroyed, so a thread still running at exit finds them
// whole); every use of one needs pbx_mutex (table.h). define_tables and the
// two column steps run on the main thread at start-up (and define_tables on
// the restoring thread at a restart, under pbx_mutex); read_cdr_tables on
// the housekeeping thread, taking pbx_mutex itself; is_known_table and
// table_by_name only compare names and take no lock.
#pragma once

#include "schema_columns.h"
#include "table.h"

namespace kovo {

// In construction order; the directory of each (after loading) is its name.
extern table& domains;
extern table& domain_alias;
extern table& users;
extern table& user_alias;
extern table& extensions;
extern table& login;
extern table& macs;
extern table& cells;
extern table& attendants;
extern table& autocallback;
extern table& callingcards;
extern table& hunts;
extern table& hoots;
extern table& srvflags;
extern table& ivrnodes;
extern table& acds;
extern table& conferences;
extern table& orbits;
extern table& schedules;
extern table& wipers;
extern table& registrations;
extern table& regidx;
extern table& dial_plan;
extern table& dial_plan_entry;
extern table& cobjs;
extern table& legs;
extern table& messages;
extern table& adrbook;
extern table& trunks;
extern table& rates;
extern table& cdrt;
extern table& cdre;
extern table& cdri;
extern table& colines;
extern table& lamps;
extern table& mohs;
extern table& button_lists;
extern table& buttons;
extern table& pnp_parms;
extern table& accesslist;
extern table& webpages;
extern table& certificates;
extern table& unknown_table;

// True when name (byte for byte) may address a table from outside: every
// table except legs and webpages. Callers test it before table_by_name
// with any name that came from outside and ignore the request when false.
bool is_known_table(const str& name);

// The table of that name (every table except legs); for any other name
// logs "Table %s not found" and returns &unknown_table, a memory-only table
// without columns.
table* table_by_name(const str& name);

// table::clear on every table that a backup holds or that a restore must
// empty (39 tables; macs, cells and legs keep their rows). Row files are
// removed and change callbacks run. The caller holds pbx_mutex.
void clear_all_tables();

// Declares the columns of the configuration tables and of the call and leg
// tables (38 tables), with their flags, and loads 37 of them from their
// directories (adrbook waits for read_cdr_tables). Running it again keeps
// every column's cell index and reloads the tables.
void define_tables();

// Declare the columns of rates, and of cdrt, cdre and cdri (in the TLVB
// form); nothing is loaded. Called by the main loop before the worker
// threads start, call records first.
void define_cdr_columns();
void define_rate_columns();

// Loads cdrt, cdre, cdri, rates and adrbook under pbx_mutex, pausing 10 ms
// with the lock released after every 100 row files; logs "Table %s:
// Finished reading %d rows" (general, level 5) for each that holds rows.
void read_cdr_tables();

}  // namespace kovo
