// Domain and account lookups over the tables: domains by name and alias
// with the "localhost" fall-back, accounts by name in a domain (disabled
// ones hidden), an account's domain from its alias with the write-back
// that reaches the row file, primary names, extension values only for
// extensions, and the "t:" dial patterns through the registered lookup.
#include "dial_pattern.h"
#include "directory_lookup.h"
#include "schema.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::disk_content;
using kovo_test::to_std;

namespace {

class directory_lookup : public kovo_test::in_fresh_directory {
protected:
    int example = 0, other = 0, fallback = 0;

    void SetUp() override
    {
        kovo_test::in_fresh_directory::SetUp();
        define_tables();
        example = add_domain({"pbx.example.com", "example.com"});
        other = add_domain({"other.example.com"});
        fallback = add_domain({"localhost"});
    }

    int add_domain(std::initializer_list<const char*> aliases)
    {
        int domain = domains.add_row(true);
        domains.set(domain, domains_name, str(*aliases.begin()), true, true);
        for (const char* name : aliases) {
            int alias = domain_alias.add_row(true);
            domain_alias.set(alias, domain_alias_name, str(name), true, true);
            domain_alias.set(alias, domain_alias_domain, str::format("%d", domain), true, true);
        }
        return domain;
    }

    // An account with one alias; the account's own domain cell is left
    // empty when keep_domain is false.
    int add_account(const char* type, int domain, const char* name, bool keep_domain, int type_row)
    {
        int account = users.add_row(true);
        int alias = user_alias.add_row(true);
        user_alias.set(alias, user_alias_name, str(name), true, true);
        user_alias.set(alias, user_alias_domain, str::format("%d", domain), true, true);
        user_alias.set(alias, user_alias_user, str::format("%d", account), true, true);
        users.set(account, users_type, str(type), true, true);
        users.set(account, users_alias, str::format("%d", alias), true, true);
        users.set(account, users_id, str::format("%d", type_row), true, true);
        if (keep_domain) users.set(account, users_domain, str::format("%d", domain), true, true);
        return account;
    }
};

}  // namespace

TEST_F(directory_lookup, domains_by_name_and_alias)
{
    struct {
        const char* name;
        int expected;
    } cases[] = {
        {"pbx.example.com", example}, {"PBX.Example.COM", example}, {"example.com", example},
        {"other.example.com", other}, {"unknown.example.net", fallback}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_domain(str(c.name)), c.expected);
    }
    // Without the "localhost" alias an unknown name finds nothing.
    domain_alias.delete_where(domain_alias_name, str("localhost"));
    EXPECT_EQ(find_domain(str("unknown.example.net")), 0);
}

TEST_F(directory_lookup, accounts)
{
    int ext = extensions.add_row(true);
    extensions.set(ext, extensions_tz, str("Europe/Berlin"), true, true);
    int hunt_row = hunts.add_row(true);
    int alice = add_account("extensions", example, "alice", true, ext);
    int bob = add_account("extensions", example, "bob", false, ext + 100);
    int group = add_account("hunts", other, "sales", true, ext);   // its id happens to name an extensions row
    int carol = add_account("extensions", example, "carol", true, ext);
    users.set(carol, users_disabled, str::t, true, true);
    (void)hunt_row;

    struct {
        int domain;
        const char* name;
        int expected;
    } finds[] = {
        {example, "alice", alice}, {example, "bob", bob},   {other, "sales", group}, {other, "alice", 0},
        {example, "carol", 0},     {example, "Alice", 0},   {example, "", 0},
    };
    for (const auto& c : finds) {
        SCOPED_TRACE(testing::Message() << c.domain << " " << c.name);
        EXPECT_EQ(find_account(c.domain, str(c.name)), c.expected);
    }

    EXPECT_EQ(get_account_domain(alice), example);
    EXPECT_EQ(get_account_domain(0), 0);
    EXPECT_EQ(get_account_domain(999), 0);
    EXPECT_FALSE(users.has_row(999)) << "a missing account is not created";
    // bob's domain comes from his alias and is written back to his row file.
    EXPECT_TRUE(users.get(bob, users_domain).is_empty());
    EXPECT_EQ(get_account_domain(bob), example);
    EXPECT_EQ(to_std(users.get(bob, users_domain)), std::to_string(example));
    EXPECT_NE(disk_content("users/" + std::to_string(bob) + ".xml").find("<domain>" + std::to_string(example)),
              std::string::npos);

    EXPECT_EQ(to_std(get_account_name(alice)), "alice");
    EXPECT_EQ(to_std(get_account_name(group)), "sales");
    EXPECT_EQ(to_std(get_account_name(0)), "");
    EXPECT_EQ(to_std(get_account_name(999)), "");

    struct {
        int account;
        const char* column;
        const char* expected;
    } values[] = {
        {alice, "tz", "Europe/Berlin"},
        {alice, "no_such_column", ""},
        {bob, "tz", ""},     // his extensions row does not exist
        {group, "tz", ""},   // not an extension: never another table's row
        {0, "tz", ""},
        {999, "tz", ""},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(testing::Message() << c.account << " " << c.column);
        EXPECT_EQ(to_std(get_extension_value(c.account, str(c.column))), c.expected);
    }
}

TEST_F(directory_lookup, domain_patterns_use_the_registered_lookup)
{
    register_directory_lookups();
    struct {
        const char* address;
        int domain;
        bool match;
    } cases[] = {
        {"sip:187@pbx.example.com", example, true},
        {"sip:187@example.com", example, true},
        {"sip:187@other.example.com", example, false},
        {"sip:187@unknown.example.net", fallback, true},   // the "localhost" fall-back of find_domain
        {"sip:287@pbx.example.com", example, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(match_domain_pattern(url(str(c.address)), str("t:1*"), c.domain), c.match);
    }
    set_domain_lookup(nullptr);
}
