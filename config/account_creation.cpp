// account_creation.cpp: account creation with its checks, and the number
// normalisation it applies to names (see account_creation.h). Runs with
// pbx_mutex held.
#include "account_creation.h"

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "log.h"
#include "process.h"
#include "schema.h"

namespace kovo {

// Called once at the end of each successful create_account, with the account's domain, after all
// rows are written. When it is null, nothing is notified.
void (*account_names_changed_hook)(int domain) = nullptr;

namespace {

PBX_STR_CONSTANT(var_domain, "domain");
PBX_STR_CONSTANT(var_id, "id");
PBX_STR_CONSTANT(var_invalid_user_type, "invalid_user_type");
PBX_STR_CONSTANT(var_invalid_user_name, "invalid_user_name");
PBX_STR_CONSTANT(var_no_more_dom_accounts, "no_more_dom_accounts");
PBX_STR_CONSTANT(var_no_more_dom_extensions, "no_more_dom_extensions");
PBX_STR_CONSTANT(var_user_exists, "user_exists");
PBX_STR_CONSTANT(var_user_created, "user_created");
PBX_STR_CONSTANT(var_user_primary, "user_primary");

// The only types create_account accepts; is_account_type compares against each entry with exact
// equality.
const str* const account_types[] = {
    &c_extensions, &c_attendants, &c_callingcards, &c_hunts, &c_hoots, &c_srvflags,
    &c_ivrnodes,   &c_colines,    &c_acds,         &c_conferences, &c_orbits,
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool all_digits(const str& text)
{
    for (int i = 0; i < text.length(); i++)
        if (!is_digit(text.at(i))) return false;
    return true;
}

bool begins_with(const str& text, const char* prefix)
{
    int n = static_cast<int>(strlen(prefix));
    return text.length() >= n && text.left(n).equals(prefix);
}

str unconvertible(const str& number)
{
    // Logged in category 0 at level 7 only. The number comes back unchanged, so the caller stores
    // it as typed.
    if (log_enabled(0, 7))  // general
        log(0, 7, str::format("Cannot convert number %s into global format", &number), str::null);
    return number;
}

// Digits dialled or typed in a domain of country code cc and area code
// area, in the global form "+<country><national>"; numbers of 5
// characters or fewer, anything that is not all digits, and a domain
// without a numeric country code give the number unchanged.
str make_global_number(const str& cc, const str& area_code, const str& number)
{
    int n = number.length();
    if (n <= 5 || !all_digits(number)) return number;
    // A leading trunk zero is dropped from the area code, so "030" becomes "30" and "212" stays
    // "212".
    str area = area_code.at(0) == '0' ? area_code.mid(1) : area_code;
    // North American rules, where order matters. "01144201234" gives "+44201234", "12125551234"
    // gives "+12125551234", and "2125551234" gives "+12125551234". A 7-digit "555…" is tested
    // before the area-code rule, so it never takes the local area code. With area "212", "5551234"
    // gives "+15551234" and "7654321" gives "+12127654321".
    if (cc.equals("1")) {
        if (begins_with(number, "011") && n >= 7) return "+" + number.mid(3);
        if (n == 11 && number.at(0) == '1') return "+" + number;
        if (n == 10) return "+1" + number;
        if (n == 7 && begins_with(number, "555")) return "+1" + number;
        if (n == 8 && begins_with(number, "1555")) return "+" + number;
        if (n == 7 && area.length() == 3) return "+1" + area + number;
        return unconvertible(number);
    }
    // An empty or non-numeric country code returns the number without logging.
    if (!cc.is_number()) return number;
    // "00" must be tested before "0". With cc "49" and area "30": "0049301234" gives "+49301234",
    // "0301234567" gives "+49301234567", and "1234567" gives "+49301234567".
    if (begins_with(number, "00")) return "+" + number.mid(2);
    if (begins_with(number, "0")) return "+" + cc + number.mid(1);
    if (!area.is_empty()) return "+" + cc + area + number;
    return unconvertible(number);
}

// A number typed by a user: separators ("-", "(", ")", blank, "/", ".")
// dropped, a leading "+" kept, the rest put in the domain's global form; a
// text with any other character (a '+' further in too) comes back
// unchanged.
str clean_phone_number(int domain, const str& typed)
{
    str digits;
    for (int i = 0; i < typed.length(); i++) {
        int c = typed.at(i);
        // Only a '+' at position 0 is kept. Any other '+' hits the final branch and returns the
        // whole typed text.
        if (is_digit(c) || (c == '+' && i == 0)) digits += static_cast<char>(c);
        else if (c == '-' || c == '(' || c == ')' || c == ' ' || c == '/' || c == '.') continue;
        else return typed;
    }
    // Short results skip the domain lookup, so "12-34" gives "1234", and a text made only of
    // separators gives an empty string, which create_account drops. A kept leading '+' makes
    // all_digits fail in make_global_number, so "+1 (212) 555-1234" comes back as "+12125551234"
    // unconverted.
    if (digits.length() <= 5) return digits;
    return make_global_number(domains.get(domain, domains_country_code), domains.get(domain, domains_area_code),
                              digits);
}

// Bytes that a name cannot carry into SIP headers, XML, HTML and paths.
bool has_unsafe_byte(const str& text)
{
    for (int i = 0; i < text.length(); i++) {
        int c = text.at(i);
        // Space, every control byte below it, and DEL are all refused.
        if (c <= 0x20 || c == 0x7f) return true;
        switch (c) {
        case '"': case '<': case '>': case '\'': case '@': case ':': case ';': case ',': case '\\': case '/':
            return true;
        default: break;
        }
    }
    return false;
}

// Unlike has_unsafe_byte, this accepts blanks. It is applied to the entered text, which may still
// hold separators such as spaces.
bool has_control_byte(const str& text)
{
    for (int i = 0; i < text.length(); i++)
        if (text.at(i) < 0x20 || text.at(i) == 0x7f) return true;
    return false;
}

// The account that holds the name: a global number in any domain, any
// other name in the domain. Disabled accounts count: a name a disabled
// account holds is not free, or re-enabling it would give two accounts
// one name.
int name_holder(int domain, const str& name)
{
    // A global number is looked up by name alone across all domains, any other name by domain and
    // name together. An alias id of 0 means the name is free.
    int alias = name.at(0) == '+'
                    ? user_alias.find(user_alias_name, name)
                    : user_alias.find2(user_alias_domain, str::format("%d", domain), user_alias_name, name);
    return alias == 0 ? 0 : user_alias.get(alias, user_alias_user).to_int();
}

// A missing variable reads as 0, which create_account takes as domain 0 or as a new account.
int variable_int(const std::map<str, str>& vars, const str& name)
{
    auto v = vars.find(name);
    return v == vars.end() ? 0 : v->second.to_int();
}

// Always returns 0, the refusal result of create_account. A non-empty variable is set to str::t so
// the caller can tell which check failed.
int refuse(std::map<str, str>& vars, const str& variable, int level, const str& text)
{
    if (log_enabled(0, level)) log(0, level, text, str::null);  // general
    if (!variable.is_empty()) vars[variable] = str::t;
    return 0;
}

}  // namespace

bool is_account_type(const str& type)
{
    for (const str* t : account_types)
        if (t->equals(type)) return true;
    return false;
}

// A '+' followed by anything but digits is refused, and a lone "+" falls through to the character
// loop, which allows '+'. Uppercase is never allowed: "+4930" passes, while "+49-30" and "Alice"
// fail.
bool is_valid_account_name(const str& name)
{
    int n = name.length();
    if (n == 0) return false;
    if (name.at(0) == '+' && n > 1) return all_digits(name.mid(1));
    for (int i = 0; i < n; i++) {
        int c = name.at(i);
        if (!((c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

int create_account(std::map<str, str>& vars, int session_type, const std::list<str>& names, const str& type)
{
    mutex::assert_held(pbx_mutex, "create_account");
    if (!is_account_type(type))
        return refuse(vars, var_invalid_user_type, 0,
                      str::format("Create User: Trying to create invalid type(%s)", &type));

    int domain = variable_int(vars, var_domain);
    int account = variable_int(vars, var_id);
    str domain_text = str::format("%d", domain);
    // Domain 0 skips both limits. A limit that is not a number, such as an empty cell, sets no
    // limit.
    if (domain != 0) {
        str domain_name = domains.get(domain, domains_name);
        // Compared unsigned, so a negative limit never refuses.
        str limit = domains.get(domain, domains_max_accounts);
        // For example, with a limit of "100" and 100 accounts already in the domain, the count is
        // at least 100, so the request is refused. This check also applies when vars names an
        // existing account.
        if (limit.is_number() &&
            static_cast<unsigned>(users.count(users_domain, domain_text)) >= static_cast<unsigned>(limit.to_int()))
            return refuse(vars, var_no_more_dom_accounts, 0,
                          str::format("Create User: Domain %s does not permit more accounts", &domain_name));
        limit = domains.get(domain, domains_max_extensions);
        // The extension limit counts only extension accounts and is checked only when creating
        // that type.
        if (type.equals(c_extensions) && limit.is_number() &&
            static_cast<unsigned>(users.count2(users_domain, domain_text, users_type, c_extensions)) >=
                static_cast<unsigned>(limit.to_int()))
            return refuse(vars, var_no_more_dom_extensions, 0,
                          str::format("Create User: Domain %s does not permit more extensions", &domain_name));
    }

    // Each pair holds the cleaned name, used for lookups and the alias name, and the entered text,
    // stored as the display.
    std::vector<std::pair<str, str>> entries;   // (name, as entered)
    for (const str& entered : names) {
        str name = clean_phone_number(domain, entered);
        if (!name.is_empty()) entries.emplace_back(name, entered);
    }
    // Every name was empty after cleaning, so no result variable is set.
    if (entries.empty()) return refuse(vars, str::null, 5, str("No username provided"));

    for (const auto& [name, entered] : entries) {
        // All names are checked before any table is written, so every refusal leaves the tables
        // untouched.
        if (has_unsafe_byte(name) || has_control_byte(entered))
            return refuse(vars, var_invalid_user_name, 1,
                          str::format("Create User: Invalid username %s; it cannot be used in addresses", &entered));
        // A name failing is_valid_account_name is only logged, never refused.
        if (!is_valid_account_name(name) && log_enabled(0, 5))  // general
            log(0, 5, str::format("Create User: Invalid username %s", &entered), str::null);
        int holder = name_holder(domain, name);
        // A name already held by this same account passes, so re-creating an account keeps its
        // names.
        if (holder != 0 && holder != account)
            return refuse(vars, var_user_exists, 5, str::format("Create User: The name %s is already in use", &name));
        // Only an administrator may add a global number nobody holds to
        // an existing account.
        if (name.at(0) == '+' && session_type != session_type_administrator && holder != account)
            return refuse(vars, var_user_exists, 5, str::format("No permission to setup %s", &name));
    }

    // For an existing account, every alias row is deleted and rebuilt from the entries, so names
    // left out of the list are dropped.
    if (account != 0) {
        for (int alias : user_alias.select(user_alias_user, str::format("%d", account), INT_MAX, 0, false)) {
            if (log_enabled(0, 5))  // general
                log(0, 5, str::format("User with id %d already exists, delete aliases", account), str::null);
            user_alias.delete_row(alias);
        }
    } else {
        account = users.add_row(false);
        if (log_enabled(0, 5)) log(0, 5, str::format("Creating new user with id %d", account), str::null);
    }
    str account_text = str::format("%d", account);
    bool first = true;
    for (const auto& [name, entered] : entries) {
        int alias = user_alias.add_row(false);
        if (log_enabled(0, 5)) log(0, 5, str::format("Add user alias with id %d", alias), str::null);
        // The first entry becomes the account's primary alias: users_alias points to its row, and
        // type and domain are set once.
        if (first) {
            if (log_enabled(0, 5)) log(0, 5, str::format("Set type %s for user id %d", &type, account), str::null);
            users.set(account, users_type, type, false, false);
            users.set(account, users_alias, str::format("%d", alias), false, false);
            users.set(account, users_domain, domain_text, true, true);
            first = false;
        }
        user_alias.set(alias, user_alias_user, account_text, false, false);
        user_alias.set(alias, user_alias_domain, domain_text, false, false);
        user_alias.set(alias, user_alias_name, name, false, false);
        user_alias.set(alias, user_alias_display, entered, true, true);
    }
    if (account_names_changed_hook) account_names_changed_hook(domain);
    vars[var_user_created] = str::t;
    // The primary is reported as entered by the user, not in its cleaned form.
    vars[var_user_primary] = entries.front().second;
    return account;
}

}  // namespace kovo
