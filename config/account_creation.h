// account_creation.h: creating an account (a users row) with its names
// (user_alias rows) in a domain, or replacing the names of an existing
// account, with the checks of type, domain limits and names. It is a
// lookup-level operation over the tables, so it sits with them: the web
// administration calls it through http_session::create_account (web/),
// the domain import of domain_archive.cpp directly. Writes only users and
// user_alias; the caller adds the row of the account's type table and
// stores its id in users.id.
//
// Threads: a control-half thread holding pbx_mutex (the tables need it).
// account_names_changed_hook is set once at start-up before the threads
// run.
#pragma once

#include <list>
#include <map>

#include "str.h"

namespace kovo {

// Session types (http_session::type): 0 administrator, 1 domain
// administrator, 2 user, 3 console, 4 none.
constexpr int session_type_administrator = 0;

// Creates an account with names in the domain of vars["domain"] (decimal;
// absent: 0, no limits), or, when vars["id"] names an account, replaces
// that account's names. The first name becomes the primary one. Each name
// is normalised (separators dropped, a telephone number put in the
// domain's global form) and stored as name with the entry as its display.
// Returns the account id, or 0 when refused before anything was written:
// a type that is no account table ("Create User: Trying to create invalid
// type(%s)", vars "invalid_user_type"); a domain at its max_accounts or,
// for extensions, max_extensions ("... does not permit more accounts" or
// "extensions", "no_more_dom_accounts", "no_more_dom_extensions"); no
// usable name ("No username provided"); a name that SIP headers, XML or
// paths cannot carry (a control byte, a blank or one of " < > ' @ : ; , \ /:
// "invalid_user_name"); a name another account holds, disabled accounts
// included, or a global number ("+...") that a non-administrator session
// would add to an existing account ("user_exists"). A name that is
// otherwise unusual (upper case ...) is logged and kept. On success sets
// "user_created" "true" and "user_primary" to the first entry and calls
// account_names_changed_hook. The caller holds pbx_mutex.
int create_account(std::map<str, str>& vars, int session_type, const std::list<str>& names, const str& type);

// True for the 11 account types: extensions, attendants, callingcards,
// hunts, hoots, srvflags, ivrnodes, colines, acds, conferences, orbits.
bool is_account_type(const str& type);

// The account-name syntax: not empty; "+" followed by digits only; or only
// a-z, 0-9, '_', '+', '-' and '.'. Pure; any thread.
bool is_valid_account_name(const str& name);

// Called after an account's names were written, with its domain: the web
// administration rebuilds the domain's alias index and button targets and
// hands the domain's trunks to the SIP half again. Null: nothing to do.
extern void (*account_names_changed_hook)(int domain);

}  // namespace kovo
