// schema.cpp: the table objects, the list that says how each is declared
// and loaded, and the start-up, restore and name-lookup steps over them.
// define_tables and the column steps run on the main thread at start-up
// (define_tables again at a restart, under pbx_mutex), read_cdr_tables on
// the housekeeping thread; see schema.h.
#include "schema.h"

#include <span>

#include "immortal.h"
#include "log.h"
#include "process.h"

namespace kovo {

namespace {

// A table built like a static object but never destroyed, so a thread that
// still runs while the process exits never meets a destroyed table.
// Built in this order before main. unknown_table is memory-only: it never
// gets a directory or columns, and nothing it is given may reach the disk.
immortal<table> domains_storage(true);
// Each table object is built here, in this order, before main; the schemas list below holds only
// their addresses, so its own order (adrbook before messages) does not depend on this one.
immortal<table> domain_alias_storage(true);
immortal<table> users_storage(true);
immortal<table> user_alias_storage(true);
immortal<table> extensions_storage(true);
immortal<table> login_storage(true);
immortal<table> macs_storage(false);
immortal<table> cells_storage(false);
immortal<table> attendants_storage(true);
immortal<table> autocallback_storage(false);
immortal<table> callingcards_storage(true);
immortal<table> hunts_storage(true);
immortal<table> hoots_storage(true);
immortal<table> srvflags_storage(true);
immortal<table> ivrnodes_storage(true);
immortal<table> acds_storage(true);
immortal<table> conferences_storage(true);
immortal<table> orbits_storage(true);
immortal<table> schedules_storage(true);
immortal<table> wipers_storage(true);
immortal<table> registrations_storage(true);
immortal<table> regidx_storage(false);
immortal<table> dial_plan_storage(true);
immortal<table> dial_plan_entry_storage(true);
immortal<table> cobjs_storage(false);
immortal<table> legs_storage(false);
immortal<table> messages_storage(true);
immortal<table> adrbook_storage(true);
immortal<table> trunks_storage(true);
immortal<table> rates_storage(true);
immortal<table> cdrt_storage(true);
immortal<table> cdre_storage(true);
immortal<table> cdri_storage(true);
immortal<table> colines_storage(true);
immortal<table> lamps_storage(false);
immortal<table> mohs_storage(true);
immortal<table> button_lists_storage(true);
immortal<table> buttons_storage(true);
immortal<table> pnp_parms_storage(true);
immortal<table> accesslist_storage(true);
immortal<table> webpages_storage(true);
immortal<table> certificates_storage(true);
immortal<table> unknown_table_storage(false);

}  // namespace

// Bound at compile time, so their addresses are right even in the static
// initialisers of other files that run before the tables are built.
constinit table& domains = domains_storage.value;
// Each name is bound to the value inside its storage object; the schemas and restore_cleared lists
// and every other file reach the tables only through these references.
constinit table& domain_alias = domain_alias_storage.value;
constinit table& users = users_storage.value;
constinit table& user_alias = user_alias_storage.value;
constinit table& extensions = extensions_storage.value;
constinit table& login = login_storage.value;
constinit table& macs = macs_storage.value;
constinit table& cells = cells_storage.value;
constinit table& attendants = attendants_storage.value;
constinit table& autocallback = autocallback_storage.value;
constinit table& callingcards = callingcards_storage.value;
constinit table& hunts = hunts_storage.value;
constinit table& hoots = hoots_storage.value;
constinit table& srvflags = srvflags_storage.value;
constinit table& ivrnodes = ivrnodes_storage.value;
constinit table& acds = acds_storage.value;
constinit table& conferences = conferences_storage.value;
constinit table& orbits = orbits_storage.value;
constinit table& schedules = schedules_storage.value;
constinit table& wipers = wipers_storage.value;
constinit table& registrations = registrations_storage.value;
constinit table& regidx = regidx_storage.value;
constinit table& dial_plan = dial_plan_storage.value;
constinit table& dial_plan_entry = dial_plan_entry_storage.value;
constinit table& cobjs = cobjs_storage.value;
constinit table& legs = legs_storage.value;
constinit table& messages = messages_storage.value;
constinit table& adrbook = adrbook_storage.value;
constinit table& trunks = trunks_storage.value;
constinit table& rates = rates_storage.value;
constinit table& cdrt = cdrt_storage.value;
constinit table& cdre = cdre_storage.value;
constinit table& cdri = cdri_storage.value;
constinit table& colines = colines_storage.value;
constinit table& lamps = lamps_storage.value;
constinit table& mohs = mohs_storage.value;
constinit table& button_lists = button_lists_storage.value;
constinit table& buttons = buttons_storage.value;
constinit table& pnp_parms = pnp_parms_storage.value;
constinit table& accesslist = accesslist_storage.value;
constinit table& webpages = webpages_storage.value;
constinit table& certificates = certificates_storage.value;
// table_by_name hands out this table for any name it does not find, so its callers never receive a
// null pointer.
constinit table& unknown_table = unknown_table_storage.value;

namespace {

// Which function adds a table's columns: define_tables handles its own entries, and declare_step
// handles the rate and call-record entries.
enum class declared_by { define_tables, define_rate_columns, define_cdr_columns };
// Which step reads a table's rows from disk. Only define_tables consults this field;
// read_cdr_tables reads its own fixed list.
enum class loaded_by { define_tables, read_cdr_tables };

// One entry of the schemas list, tying a table object to its name, its column declarations, its
// row-file form and the steps and lookups that apply to it.
struct table_schema {
    table* object;
    const str* name;                       // also the table's directory
    // Each schema_column supplies a column name and whether the column is indexed; declare_columns
    // adds them in this array's order.
    std::span<const schema_column> columns;
    bool binary;                           // row files in the "TLVB" form
    bool auto_create;                      // table::set creates missing rows
    // Together with loading_step, this decides when the table is filled. adrbook, for example,
    // gets its columns in define_tables but its rows only in read_cdr_tables.
    declared_by declaring_step;
    loaded_by loading_step;
    // False only for legs and webpages.
    bool known;                            // is_known_table accepts the name
    // False only for legs, so table_by_name answers webpages by name but not legs, while
    // is_known_table rejects both.
    bool found;                            // table_by_name finds it
};

// In the order in which the steps declare them: define_tables from domains
// to certificates (adrbook right after legs), then rates, then the call
// records. Built after the table objects above (same file, so in order).
// Each row: object, name, columns, binary, auto_create, declaring step,
// loading step, known, found.
const table_schema schemas[] = {
    {&domains, &c_domains, domains_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&domain_alias, &c_domain_alias, domain_alias_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&users, &c_users, users_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&user_alias, &c_user_alias, user_alias_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&extensions, &c_extensions, extensions_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&login, &c_login, login_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&macs, &c_macs, macs_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&cells, &c_cells, cells_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&attendants, &c_attendants, attendants_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&autocallback, &c_autocallback, autocallback_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&callingcards, &c_callingcards, callingcards_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&hunts, &c_hunts, hunts_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&hoots, &c_hoots, hoots_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&srvflags, &c_srvflags, srvflags_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&ivrnodes, &c_ivrnodes, ivrnodes_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&acds, &c_acds, acds_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&conferences, &c_conferences, conferences_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&orbits, &c_orbits, orbits_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&schedules, &c_schedules, schedules_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&wipers, &c_wipers, wipers_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&registrations, &c_registrations, registrations_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&regidx, &c_regidx, regidx_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&dial_plan, &c_dial_plan, dial_plan_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&dial_plan_entry, &c_dial_plan_entry, dial_plan_entry_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&cobjs, &c_cobjs, cobjs_columns, false, false,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&legs, &c_legs, legs_columns, false, false,
     declared_by::define_tables, loaded_by::define_tables, false, false},
    {&adrbook, &c_adrbook, adrbook_columns, true, true,
     declared_by::define_tables, loaded_by::read_cdr_tables, true, true},
    {&messages, &c_messages, messages_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&trunks, &c_trunks, trunks_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&colines, &c_colines, colines_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&lamps, &c_lamps, lamps_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&mohs, &c_mohs, mohs_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&button_lists, &c_button_lists, button_lists_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&buttons, &c_buttons, buttons_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&pnp_parms, &c_pnp_parms, pnp_parms_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&accesslist, &c_accesslist, accesslist_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&webpages, &c_webpages, webpages_columns, true, true,
     declared_by::define_tables, loaded_by::define_tables, false, true},
    {&certificates, &c_certificates, certificates_columns, false, true,
     declared_by::define_tables, loaded_by::define_tables, true, true},
    {&rates, &c_rates, rates_columns, false, true,
     declared_by::define_rate_columns, loaded_by::read_cdr_tables, true, true},
    {&cdrt, &c_cdrt, cdrt_columns, true, true,
     declared_by::define_cdr_columns, loaded_by::read_cdr_tables, true, true},
    {&cdre, &c_cdre, cdre_columns, true, true,
     declared_by::define_cdr_columns, loaded_by::read_cdr_tables, true, true},
    {&cdri, &c_cdri, cdri_columns, true, true,
     declared_by::define_cdr_columns, loaded_by::read_cdr_tables, true, true},
};

// The tables that a restore empties, in the order it empties them.
table* const restore_cleared[] = {
    &domains, &domain_alias, &users, &user_alias, &extensions, &login, &attendants, &autocallback,
    &callingcards, &hunts, &hoots, &srvflags, &ivrnodes, &acds, &conferences, &orbits, &schedules, &wipers,
    &registrations, &regidx, &dial_plan, &dial_plan_entry, &cobjs, &cdri, &adrbook, &messages, &trunks,
    &colines, &lamps, &mohs, &button_lists, &buttons, &pnp_parms, &accesslist, &webpages, &rates, &cdrt,
    &cdre, &certificates,
};

// Applies the auto-create and binary flags of the entry, then adds each declared column with its
// indexed flag. Reads nothing from disk; loading is left to the caller.
void declare_columns(const table_schema& s)
{
    if (!s.auto_create) s.object->disable_auto_create();
    if (s.binary) s.object->set_binary();
    for (const schema_column& column : s.columns) s.object->add_column(*column.name, column.indexed);
}

// Scans every entry and declares those of the given step: rates for define_rate_columns; cdrt,
// cdre and cdri for define_cdr_columns. No rows are read here.
void declare_step(declared_by step)
{
    for (const table_schema& s : schemas) {
        if (s.declaring_step == step) declare_columns(s);
    }
}

// Finds the entry by the table's address with a linear scan. It returns nullptr for a table
// outside the list, such as unknown_table. Every table that read_cdr_tables passes in has an
// entry.
const table_schema* schema_of(const table& t)
{
    for (const table_schema& s : schemas) {
        if (s.object == &t) return &s;
    }
    return nullptr;
}

}  // namespace

// Linear scan comparing the name with str::equals against entries marked known. For example,
// "users" gives true, while "legs" and "webpages" give false even though both tables exist.
bool is_known_table(const str& name)
{
    for (const table_schema& s : schemas) {
        if (s.known && s.name->equals(name)) return true;
    }
    return false;
}

// Linear scan over entries marked found, in list order. A name that matches none, "legs" included,
// is logged when general logging at level 0 is on, and gets unknown_table.
table* table_by_name(const str& name)
{
    for (const table_schema& s : schemas) {
        if (s.found && s.name->equals(name)) return s.object;
    }
    if (log_enabled(0, 0))  // general
        log(0, 0, str::format("Table %s not found", &name), str::null);
    return &unknown_table;
}

// Clears the 39 tables of restore_cleared in list order. macs, cells, legs and unknown_table are
// not in that list and keep their rows.
void clear_all_tables()
{
    mutex::assert_held(pbx_mutex, "clear_all_tables");
    for (table* t : restore_cleared) t->clear();
}

// Works through the list in order. For each define_tables entry it declares the columns, then at
// once reads the rows of those loaded by define_tables from the directory named after the table,
// with no pauses (sleep 0), so the caller's lock is held throughout. A table that read_table finds
// not persistent gets only its index read and no rows.
void define_tables()
{
    mutex::assert_held(pbx_mutex, "define_tables");
    for (const table_schema& s : schemas) {
        if (s.declaring_step != declared_by::define_tables) continue;
        declare_columns(s);
        // The columns must be declared before this read, because load_row sizes each row to the
        // declared columns and parse_row_file sets only cells whose name is a column.
        if (s.loading_step == loaded_by::define_tables) read_table(*s.object, *s.name, 0, 0);
    }
}

// Must run before read_cdr_tables, since cdrt, cdre and cdri get their columns only here.
void define_cdr_columns() { declare_step(declared_by::define_cdr_columns); }

// Must run before read_cdr_tables, which loads rates; without columns its rows would fill no
// cells.
void define_rate_columns() { declare_step(declared_by::define_rate_columns); }

// Unlike the other steps, this one takes pbx_mutex itself instead of asserting that the caller
// holds it.
void read_cdr_tables()
{
    // The large tables, in this order; the lock is let go for 10 ms after
    // every 100 row files so the other threads keep being served.
    table* const large[] = {&cdrt, &cdre, &cdri, &rates, &adrbook};
    // The lock is held for the whole loop except during read_table's pauses. Between pauses other
    // threads can see a table only partly loaded.
    pbx_mutex.lock();
    for (table* t : large) {
        // With sleep_ms 10 and rows_per_sleep 100, read_table releases the lock for 10 ms (10 ×
        // 1000 µs to usleep) after every 100 accepted row file names. A table of 250 rows
        // therefore gets two pauses.
        read_table(*t, *schema_of(*t)->name, 10, 100);
        // Logged only when at least one row was loaded. size counts rows held after the read,
        // including rows a doubled file name loaded into the same id.
        if (t->size() > 0 && log_enabled(0, 5))  // general
            log(0, 5, str::format("Table %s: Finished reading %d rows", &t->dir, t->size()), str::null);
    }
    // Released once after the last table. The log calls above therefore also run with the lock
    // held.
    pbx_mutex.unlock();
}

}  // namespace kovo
