// Account creation: the refusals (type, domain limits, names that are
// missing, taken, held by a disabled account or unusable in addresses,
// global numbers on existing accounts from lower sessions), each before
// anything is written; the names normalised with the entry kept as
// display; replacing an account's names; the session wrapper of the web
// administration.
#include "account_creation.h"
#include "http_session.h"
#include "schema.h"
#include "support/test_support.h"

using namespace kovo;
using namespace kovo_test;

namespace {

// Domains passed to account_names_changed_hook, in call order. SetUp installs the hook and clears
// this list, and the refusal cases expect it to stay empty.
std::vector<int> changed_domains;
void record_change(int domain) { changed_domains.push_back(domain); }

// True when any captured log text contains part. It is a substring match, so a case may give only
// the distinctive tail of a message.
bool logged(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Builds, from C strings, the name list that create_account takes.
std::list<str> names_of(std::initializer_list<const char*> names)
{
    std::list<str> out;
    for (const char* n : names) out.push_back(str(n));
    return out;
}

// Each test starts in a fresh directory with the tables defined and one domain, a.example.com,
// with country code 1 and area code 212; the normalisation test relies on those codes.
class account_creation : public in_fresh_directory {
protected:
    int domain = 0;

    void SetUp() override
    {
        in_fresh_directory::SetUp();
        define_tables();
        domain = domains.add_row(false);
        domains.set(domain, str("name"), str("a.example.com"), false, false);
        domains.set(domain, str("country_code"), str("1"), false, false);
        domains.set(domain, str("area_code"), str("212"), true, true);
        account_names_changed_hook = record_change;
        changed_domains.clear();
    }

    // An account with one name, made directly in the tables.
    int add_existing(const char* type, const char* name, bool disabled = false)
    {
        int account = users.add_row(false);
        int alias = user_alias.add_row(false);
        user_alias.set(alias, str("name"), str(name), false, false);
        user_alias.set(alias, str("domain"), str::format("%d", domain), false, false);
        // The alias points back at the account, and the account's alias column points at the
        // alias, making it the account's primary name.
        user_alias.set(alias, str("user"), str::format("%d", account), true, true);
        users.set(account, str("type"), str(type), false, false);
        users.set(account, str("alias"), str::format("%d", alias), false, false);
        if (disabled) users.set(account, str("disabled"), str::t, false, false);
        users.set(account, str("domain"), str::format("%d", domain), true, true);
        return account;
    }

    // Session variables holding only the domain. Refusal cases add at most one variable, so a size
    // of 1 means nothing was set.
    std::map<str, str> session() { return {{str("domain"), str::format("%d", domain)}}; }

    std::vector<std::pair<std::string, std::string>> aliases_of(int account)
    {
        std::vector<std::pair<std::string, std::string>> out;
        // Collects the name and display of up to 100 aliases of the account.
        for (int alias : user_alias.select(str("user"), str::format("%d", account), 100, 0, false))
            out.push_back({to_std(user_alias.get(alias, str("name"))), to_std(user_alias.get(alias, str("display")))});
        return out;
    }
};

}  // namespace

TEST_F(account_creation, refusals_write_nothing)
{
    // max_accounts 0 refuses even when no account exists, whereas an empty value sets no limit.
    // The last three cases are names with a blank, a quote and angle brackets, or a control byte.
    struct {
        const char* name;
        const char* max_accounts;
        const char* max_extensions;
        std::vector<const char*> existing;   // extension names already there
        bool disabled;                       // the existing ones are disabled
        std::list<str> names;
        const char* type;
        const char* variable;                // null: none set
        const char* logged;
    } cases[] = {
        {"empty type", "0", "", {}, false, names_of({"41"}), "", "invalid_user_type",
         "Create User: Trying to create invalid type()"},
        {"a table that is no account type", "0", "", {}, false, names_of({"41"}), "users", "invalid_user_type",
         "invalid type(users)"},
        {"max_accounts reached", "3", "", {"1", "2", "3"}, false, names_of({"41"}), "hunts", "no_more_dom_accounts",
         "Create User: Domain a.example.com does not permit more accounts"},
        {"max_accounts 0", "0", "", {}, false, names_of({"41"}), "hunts", "no_more_dom_accounts", "more accounts"},
        {"max_extensions reached", "", "1", {"1"}, false, names_of({"41"}), "extensions", "no_more_dom_extensions",
         "does not permit more extensions"},
        {"only separators", "", "", {}, false, names_of({"--", "( )"}), "hunts", nullptr, "No username provided"},
        {"name in use", "", "", {"41"}, false, names_of({"41"}), "hunts", "user_exists",
         "Create User: The name 41 is already in use"},
        {"name of a disabled account", "", "", {"41"}, true, names_of({"41"}), "hunts", "user_exists",
         "The name 41 is already in use"},
        {"second name in use", "", "", {"41"}, false, names_of({"42", "41"}), "hunts", "user_exists",
         "The name 41 is already in use"},
        {"a name with a blank", "", "", {}, false, names_of({"ann smith"}), "hunts", "invalid_user_name",
         "Create User: Invalid username ann smith"},
        {"a name that breaks an address", "", "", {}, false, names_of({"41\"<sip:x>"}), "hunts", "invalid_user_name",
         "Invalid username"},
        {"a display with a control byte", "", "", {}, false, names_of({"ann\x01"}), "hunts", "invalid_user_name",
         "Invalid username"},
    };
    // Each case starts from empty account tables, sets both limits and adds its existing
    // extensions, so no case depends on an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        users.clear();
        user_alias.clear();
        domains.set(domain, str("max_accounts"), str(c.max_accounts), false, false);
        domains.set(domain, str("max_extensions"), str(c.max_extensions), true, true);
        for (const char* existing : c.existing) add_existing("extensions", existing, c.disabled);
        int users_before = users.size();
        int aliases_before = user_alias.size();
        // Logging the case name between cases keeps a refusal text equal to the previous case's
        // from being folded into a count, which logged would then miss.
        log(0, 0, str(c.name), str::null);   // identical consecutive lines are only counted
        take_log_texts();
        changed_domains.clear();

        std::map<str, str> vars = session();
        // Zero means refused; the counts checked below show that no row of either table was
        // written.
        EXPECT_EQ(create_account(vars, session_type_administrator, c.names, str(c.type)), 0);

        EXPECT_TRUE(logged(take_log_texts(), c.logged));
        EXPECT_EQ(users.size(), users_before);
        EXPECT_EQ(user_alias.size(), aliases_before);
        // One variable is the domain from session(), and a refusal adds its named variable, set to
        // true. The separators-only case adds none.
        EXPECT_EQ(vars.size(), c.variable ? 2u : 1u);
        if (c.variable) {
            EXPECT_EQ(to_std(vars[str(c.variable)]), "true");
        }
        EXPECT_TRUE(changed_domains.empty());
    }
}

TEST_F(account_creation, limits_that_do_not_refuse)
{
    struct {
        const char* name;
        const char* max_accounts;
        const char* max_extensions;
        const char* type;
    } cases[] = {
        {"no limit", "", "", "extensions"},         {"not a number", "many", "x", "extensions"},
        {"negative", "-1", "-1", "extensions"},     {"room for one more", "2", "2", "extensions"},
        {"extension limit, a hunt group", "", "1", "hunts"},
    };
    // With one extension already there: a limit of 2 leaves room, a non-number or -1 sets no
    // limit, and max_extensions 1 does not stop a hunt group.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        users.clear();
        user_alias.clear();
        add_existing("extensions", "40");
        domains.set(domain, str("max_accounts"), str(c.max_accounts), false, false);
        domains.set(domain, str("max_extensions"), str(c.max_extensions), true, true);
        std::map<str, str> vars = session();
        EXPECT_NE(create_account(vars, session_type_administrator, names_of({"41"}), str(c.type)), 0);
    }
}

TEST_F(account_creation, names_are_normalised_and_kept_as_entered)
{
    take_log_texts();
    std::map<str, str> vars = session();
    // With country code 1 and area code 212, both phone-number spellings become +12125550147. Each
    // keeps its own alias, with the entry as its display.
    int account = create_account(vars, session_type_administrator,
                                 names_of({"(212) 555-0147", "+1 212/555.0147", "Bob", "41"}), str("extensions"));
    ASSERT_NE(account, 0);
    EXPECT_EQ(aliases_of(account), (std::vector<std::pair<std::string, std::string>>{
                                       {"+12125550147", "(212) 555-0147"},
                                       {"+12125550147", "+1 212/555.0147"},
                                       {"Bob", "Bob"},
                                       {"41", "41"}}));
    // Bob fails the name syntax (a capital letter, see account_name_syntax) yet is kept. By
    // contrast, a blank, a quote or a control byte refuses the account.
    EXPECT_TRUE(logged(take_log_texts(), "Create User: Invalid username Bob"));   // a warning only
    // The first name given becomes the primary alias.
    int primary = users.get(account, str("alias")).to_int();
    EXPECT_EQ(to_std(user_alias.get(primary, str("display"))), "(212) 555-0147");
    EXPECT_EQ(to_std(users.get(account, str("type"))), "extensions");
    EXPECT_EQ(to_std(users.get(account, str("domain"))), std::to_string(domain));
    // create_account leaves the id column empty.
    EXPECT_EQ(to_std(users.get(account, str("id"))), "");   // the caller's work
    EXPECT_EQ(to_std(vars[str("user_created")]), "true");
    EXPECT_EQ(to_std(vars[str("user_primary")]), "(212) 555-0147");
    // The hook reports the domain once for the new account.
    EXPECT_EQ(changed_domains, std::vector<int>{domain});
    // The account is also written to users/<number>.xml in the working directory.
    EXPECT_NE(disk_content("users/" + std::to_string(account) + ".xml"), "<missing>");

    // Without a domain there are no limits and the names belong to domain 0.
    std::map<str, str> no_domain;
    int loose = create_account(no_domain, session_type_administrator, names_of({"5550147"}), str("hunts"));
    ASSERT_NE(loose, 0);
    EXPECT_EQ(to_std(users.get(loose, str("domain"))), "0");
    EXPECT_EQ(aliases_of(loose), (std::vector<std::pair<std::string, std::string>>{{"5550147", "5550147"}}));
}

TEST_F(account_creation, replacing_the_names_of_an_account)
{
    int account = add_existing("extensions", "41");
    add_existing("extensions", "42");
    // The cases run in order on the same account and build on each other. The first leaves it with
    // ann and 41, and the fourth gives it +4930123, which the fifth then keeps from a type 2
    // session.
    struct {
        const char* name;
        int session_type;
        std::list<str> names;
        bool accepted;
    } cases[] = {
        {"keeps one of its names", 2, names_of({"ann", "41"}), true},
        {"a name of another account", 0, names_of({"42"}), false},
        {"a new global number from a user session", 2, names_of({"+4930123"}), false},
        {"a new global number from an administrator", 0, names_of({"+4930123", "41"}), true},
        {"a global number it holds, from a user session", 2, names_of({"+4930123"}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = aliases_of(account);
        http_session s;
        s.type = c.session_type;
        s.vars = session();
        // An id in the session variables makes create_account replace that account's names instead
        // of creating a new account.
        s.vars[str("id")] = str::format("%d", account);
        int result = s.create_account(c.names, str("extensions"));
        EXPECT_EQ(result, c.accepted ? account : 0);
        if (!c.accepted) {
            // A refused replacement leaves every name as it was and sets user_exists, also when
            // the refusal is for a global number.
            EXPECT_EQ(aliases_of(account), before);
            EXPECT_EQ(to_std(s.vars[str("user_exists")]), "true");
            continue;
        }
        auto after = aliases_of(account);
        // The new list replaces the old names entirely, and its first name becomes the primary
        // alias.
        ASSERT_EQ(after.size(), c.names.size());
        EXPECT_EQ(after[0].first, to_std(c.names.front()));
        EXPECT_EQ(to_std(user_alias.get(users.get(account, str("alias")).to_int(), str("name"))),
                  to_std(c.names.front()));
    }
    // Only the two accounts from add_existing exist; replacing names creates none.
    EXPECT_EQ(users.size(), 2);

    // A new account may be given a global number from any session.
    http_session user_session;
    // Session type 2, refused a new global number on an existing account above, may give one to a
    // new account.
    user_session.type = 2;
    user_session.vars = session();
    EXPECT_NE(user_session.create_account(names_of({"+4930999"}), str("hunts")), 0);
}

// Per the cases: a name starting with + takes only digits after it, while a + inside a name is
// allowed. Capitals, blanks, @ and the empty name are refused.
TEST(account_creation_names, account_name_syntax)
{
    struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"41", true}, {"ann.b-c_d", true}, {"+", true}, {"+4930", true}, {"+49a", false}, {"Ann", false},
        {"", false},  {"a b", false},      {"a+b", true}, {"41@x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_account_name(str(c.name)), c.valid);
    }
}
