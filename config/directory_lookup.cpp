// directory_lookup.cpp: domain and account lookups over the tables (see
// directory_lookup.h). Every function runs with pbx_mutex held.
#include "directory_lookup.h"

#include "dial_pattern.h"
#include "process.h"
#include "schema.h"

namespace kovo {

// The name is lowered before the lookup, so it matches only alias rows whose name is stored in
// lower case. Any name without such a row falls back to the alias "localhost", so an unknown host
// name still resolves to that domain when the alias exists.
int find_domain(const str& name)
{
    mutex::assert_held(pbx_mutex, "find_domain");
    if (name.is_empty()) return 0;
    int alias = domain_alias.find(domain_alias_name, name.to_lower());
    if (alias == 0) alias = domain_alias.find(domain_alias_name, c_localhost);
    if (alias == 0) return 0;
    return domain_alias.get(alias, domain_alias_domain).to_int();
}

int find_account(int domain, const str& name)
{
    mutex::assert_held(pbx_mutex, "find_account");
    // The domain is turned into decimal text to match the user_alias domain cell; the domain and
    // the name must both match the same row.
    int alias = user_alias.find2(user_alias_domain, str::format("%d", domain), user_alias_name, name);
    if (alias == 0) return 0;
    int account = user_alias.get(alias, user_alias_user).to_int();
    // A disabled account reads as not found, so callers treat it like an unknown name.
    if (users.get(account, users_disabled) == str::t) return 0;
    return account;
}

int get_account_domain(int account)
{
    mutex::assert_held(pbx_mutex, "get_account_domain");
    if (account == 0 || !users.has_row(account)) return 0;
    int domain = users.get(account, users_domain).to_int();
    if (domain != 0) return domain;
    int alias = users.get(account, users_alias).to_int();
    domain = user_alias.get(alias, user_alias_domain).to_int();
    // Only a nonzero domain is written back, so later calls read it straight from the account's
    // row.
    if (domain != 0) users.set(account, users_domain, str::format("%d", domain), true, true);
    return domain;
}

str get_account_name(int account)
{
    mutex::assert_held(pbx_mutex, "get_account_name");
    if (account == 0) return str::null;
    int alias = users.get(account, users_alias).to_int();
    return user_alias.get(alias, user_alias_name);
}

str get_extension_value(int account, const str& column)
{
    mutex::assert_held(pbx_mutex, "get_extension_value");
    // The type is checked first because users_id names a row of whichever table the type names.
    if (account == 0 || !users.get(account, users_type).equals(c_extensions)) return str::null;
    int row = users.get(account, users_id).to_int();
    return extensions.get(row, column);
}

void register_directory_lookups() { set_domain_lookup(find_domain); }

}  // namespace kovo
