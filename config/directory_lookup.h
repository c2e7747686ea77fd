// directory_lookup.h: the lookups of domains and accounts over the tables
// that every feature uses: a domain by name or alias, an account by name
// in its domain, an account's domain and primary name, and one of an
// extension's settings. They live with the tables they read; the web
// administration adds the lookups that need more (global numbers, account
// creation) on top of them.
//
// Threads: every function reads tables and needs pbx_mutex (table.h), on
// the control half's threads. register_directory_lookups runs once at
// start-up on the main thread.
#pragma once

#include "str.h"

namespace kovo {

// The domain a name denotes: the name in lower case looked up in the names
// of table domain_alias, else the domain of the alias "localhost"; 0 when
// the name is empty or neither alias exists.
int find_domain(const str& name);

// The account (users row) named name in the domain: the user of the
// user_alias row with that domain and name; 0 when there is none or when
// the account is disabled (its disabled cell is "true"). Global numbers are
// not looked up here.
int find_account(int domain, const str& name);

// The account's domain: its users cell domain, or when that is 0 or empty
// the domain of its primary alias (its users cell alias), which is then
// stored in the account's row (saved). 0 for account 0, a missing account,
// or an account whose alias names no domain.
int get_account_domain(int account);

// The name of the account's primary alias; empty when the account or the
// alias does not exist.
str get_account_name(int account);

// The cell of column in the account's extensions row (the row whose id is
// the account's users cell id). Empty when the account, the row or the
// column does not exist, and for an account that is not an extension (its
// users cell type is not "extensions"): the id of another type names a row
// of another table, and must not read some extension's settings.
str get_extension_value(int account, const str& column);

// Start-up: registers find_domain as the domain lookup of the dial-pattern
// matcher (match_domain_pattern). The server calls it once before the
// threads start.
void register_directory_lookups();

}  // namespace kovo
