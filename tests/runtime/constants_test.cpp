// The global string constants: values whose names do not spell them, binary
// addresses, the values held by two constants, counts per name family, and
// that a constant is ready before main and shared without a ring.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "constants.h"
#include "support/test_support.h"

using namespace kovo;
using kovo_test::to_std;

namespace {

const named_constant* find_named(const char* name)
{
    for (int i = 0; i < named_constant_count; i++)
        if (strcmp(named_constants[i].name, name) == 0) return &named_constants[i];
    return nullptr;
}

// Read by this file's dynamic initialisation, which runs before main and,
// with the runtime linked after this file, before any dynamic initialiser of
// the runtime: the values must already be in place.
const std::string early_call_id = to_std(c_call_id);
const std::string early_ipv6_loopback = to_std(c_0000000000000001);

// Destroyed at exit after the runtime's statics (this file is initialised
// first): when armed, leaves with status 3 if a constant has lost its value,
// as a detached thread still running at exit would then see it.
bool check_at_exit = false;
struct exit_check {
    ~exit_check()
    {
        if (check_at_exit && (to_std(c_call_id) != "Call-Id" || c_127_0_0_1.length() != 4)) _exit(3);
    }
} exit_checker;

bool is_binary(const str* s)
{
    return s == &c_0_0_0_0 || s == &c_127_0_0_1 || s == &c_0000000000000000 || s == &c_0000000000000001 ||
           s == &c_public_ip_adr;
}

}  // namespace

TEST(constants, values)
{
    struct {
        const char* name;
        const str* value;
        std::string expected;
    } cases[] = {
        // names that do not spell their values
        {"c_application_xml", &c_application_xml, "text/xml"},
        {"c_not_supported", &c_not_supported, "Not Implemented"},
        {"c_http_css", &c_http_css, "http://"},
        {"c_source", &c_source, "src"},
        {"c_text_plain_utf8", &c_text_plain_utf8, "text/plain;charset=\"us-ascii\""},
        {"c_account_action", &c_account_action, "acc_action"},
        {"c_reason_redirect", &c_reason_redirect, "redirected"},
        {"c_trunk_loopback", &c_trunk_loopback, "lo"},
        {"c_provisioning2", &c_provisioning2, "prov"},
        {"hangup_reason_busydetected", &hangup_reason_busydetected, "busy"},
        {"hangup_reason_callduration", &hangup_reason_callduration, "duration"},
        {"service_access_result_noringing", &service_access_result_noringing, "NR"},
        {"lang_empty_str", &lang_empty_str, "{}"},
        // case and spelling that are easy to get wrong
        {"c_call_id", &c_call_id, "Call-Id"},
        {"c_related_call", &c_related_call, "Related-Call-ID"},
        {"c_ok", &c_ok, "Ok"},
        {"c_busy", &c_busy, "Busy Here"},
        {"c_rack", &c_rack, "RAck"},
        {"c_sip_etag", &c_sip_etag, "SIP-ETag"},
        {"c_remote_party_id", &c_remote_party_id, "Remote-Party-ID"},
        {"c_does_not_exist", &c_does_not_exist, "Call/Transaction Does Not Exist"},
        {"c_black_listed", &c_black_listed, "Black listed Number"},
        {"c_check_sync", &c_check_sync, "check-sync"},
        {"c_crypto_suite_aes80", &c_crypto_suite_aes80, "AES_CM_128_HMAC_SHA1_80"},
        // pauses: the short name is the short pause
        {"bi_spaceh", &bi_spaceh, "space5"},
        {"bi_space5", &bi_space5, "space50"},
        {"bi_space", &bi_space, "space10"},
        {"bi_space2", &bi_space2, "space20"},
        // prompt files: placeholders, except music on hold
        {"c_file_moh", &c_file_moh, "moh.wav"},
        {"c_file_ringback", &c_file_ringback, "$t/ringback.wav"},
        {"mb_beep", &mb_beep, "$m/mb_beep.wav"},
        {"c_press_star", &c_press_star, "$a/bi_press_star.wav"},
        {"ex_your_credit", &ex_your_credit, "$a/ex_your_credit.wav"},
        // lists, fragments, leading blanks and double quotes
        {"c_allow_list", &c_allow_list, "INVITE, ACK, CANCEL, BYE, REFER, PRACK, INFO, UPDATE"},
        {"c_supported_list", &c_supported_list, "100rel, replaces, norefersub"},
        {"c_subscription_state_active", &c_subscription_state_active, "active;expires="},
        {"c_subscription_state_terminated", &c_subscription_state_terminated, "terminated;reason=noresource"},
        {"c_transporte", &c_transporte, ";transport="},
        {"c_sipc", &c_sipc, "sip:"},
        {"c_selected", &c_selected, " selected=\"selected\""},
        {"c_text_html_utf8", &c_text_html_utf8, "text/html;charset=\"utf-8\""},
        {"c_anonymous_invalid", &c_anonymous_invalid, "\"Anonymous\" <sip:anonymous@anonymous.invalid>"},
        {"default_domain_password", &default_domain_password, "tiqrabel"},
        // raw addresses
        {"c_0_0_0_0", &c_0_0_0_0, std::string(4, '\0')},
        {"c_127_0_0_1", &c_127_0_0_1, std::string("\x7f\0\0\x01", 4)},
        {"c_0000000000000000", &c_0000000000000000, std::string(16, '\0')},
        {"c_0000000000000001", &c_0000000000000001, std::string(15, '\0') + '\x01'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_std(*c.value), c.expected);
        const named_constant* entry = find_named(c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value, c.value);
    }
}

TEST(constants, ready_before_main)
{
    EXPECT_EQ(early_call_id, "Call-Id");
    EXPECT_EQ(early_ipv6_loopback, std::string(15, '\0') + '\x01');
}

TEST(constants, intact_after_static_destruction)
{
    EXPECT_EXIT(
        {
            check_at_exit = true;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(constants, public_address_is_routable)
{
    ASSERT_EQ(c_public_ip_adr.length(), 4);
    int a = c_public_ip_adr.at(0), b = c_public_ip_adr.at(1);
    SCOPED_TRACE(a);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, 10);
    EXPECT_NE(a, 127);
    EXPECT_LT(a, 224);  // not multicast or reserved
    EXPECT_FALSE(a == 169 && b == 254);
    EXPECT_FALSE(a == 172 && b >= 16 && b < 32);
    EXPECT_FALSE(a == 192 && b == 168);
    EXPECT_FALSE(a == 100 && b >= 64 && b < 128);  // carrier-grade NAT
}

// Exactly six values are held by two constants; a value shared by any other
// pair is a typing or generation error.
TEST(constants, values_held_twice)
{
    struct {
        const str* a;
        const str* b;
        const char* value;
    } pairs[] = {
        {&c_orbit, &c_type_orbit, "orbit"}, {&c_reject, &hangup_reason_reject, "reject"},
        {&c_plus, &c_telc, "+"},            {&c_i, &c_input, "i"},
        {&c_dnd, &login_action_dnd, "dnd"}, {&c_login, &login_action_login, "login"},
    };
    std::set<std::string> expected;
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.value);
        EXPECT_NE(p.a, p.b);
        EXPECT_EQ(to_std(*p.a), p.value);
        EXPECT_EQ(to_std(*p.b), p.value);
        expected.insert(p.value);
    }

    std::map<std::string, int> holders;
    for (int i = 0; i < named_constant_count; i++) holders[to_std(*named_constants[i].value)]++;
    std::set<std::string> shared;
    for (const auto& [value, count] : holders) {
        SCOPED_TRACE(value);
        EXPECT_LE(count, 2);
        if (count > 1) shared.insert(value);
    }
    EXPECT_EQ(shared, expected);
}

TEST(constants, counts_per_family)
{
    // Longer prefixes first, so that each name falls in one family.
    struct {
        const char* prefix;
        int count;
    } families[] = {
        {"service_access_result_", 2}, {"login_action_", 3}, {"hangup_reason_", 8}, {"default_domain_password", 1},
        {"lang_", 3},                  {"bi_", 8},           {"mb_", 1},            {"ex_", 1},
        {"c_", 319},
    };
    std::map<std::string, int> counted;
    for (int i = 0; i < named_constant_count; i++) {
        const char* name = named_constants[i].name;
        const char* family = "(none)";
        for (const auto& f : families)
            if (strncmp(name, f.prefix, strlen(f.prefix)) == 0) {
                family = f.prefix;
                break;
            }
        counted[family]++;
    }
    int total = 0;
    for (const auto& f : families) {
        SCOPED_TRACE(f.prefix);
        EXPECT_EQ(counted[f.prefix], f.count);
        total += f.count;
    }
    EXPECT_EQ(counted["(none)"], 0);
    EXPECT_EQ(named_constant_count, total);
}

// Names and objects are unique; every text value is non-empty printable
// ASCII held in its own block with the NUL right behind it.
TEST(constants, every_constant_is_well_formed)
{
    std::set<std::string> names;
    std::set<const str*> objects;
    int binary = 0;
    for (int i = 0; i < named_constant_count; i++) {
        const named_constant& entry = named_constants[i];
        SCOPED_TRACE(entry.name);
        const str& value = *entry.value;
        EXPECT_TRUE(names.insert(entry.name).second);
        EXPECT_TRUE(objects.insert(entry.value).second);
        ASSERT_GT(value.length(), 0);
        ASSERT_NE(value.buffer, nullptr);
        EXPECT_EQ(value.start, 0);
        EXPECT_EQ(value.length(), value.capacity());
        EXPECT_EQ(value.buffer->data()[value.end], 0);
        if (is_binary(entry.value)) {
            binary++;
            continue;
        }
        for (int k = 0; k < value.length(); k++) {
            int ch = value.at(k);
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "byte " << k;
        }
    }
    EXPECT_EQ(binary, 5);
}

// A copy shares the static block and joins no ring, c_str() hands out the
// constant's own bytes, and writing a copy leaves the constant untouched.
TEST(constants, copies_share_the_block_without_a_ring)
{
    struct {
        const char* name;
        const str* value;
    } cases[] = {{"c_call_id", &c_call_id},
                 {"c_selected", &c_selected},
                 {"c_127_0_0_1", &c_127_0_0_1},
                 {"c_0000000000000001", &c_0000000000000001},
                 {"lang_empty_str", &lang_empty_str}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const str* c = entry.value;
        const std::string before = to_std(*c);
        {
            str copy(*c);
            str assigned;
            assigned = *c;
            EXPECT_EQ(copy.buffer, c->buffer);
            EXPECT_EQ(assigned.buffer, c->buffer);
            EXPECT_EQ(c->ring_size(), 1);
            EXPECT_EQ(c->next, c);
            EXPECT_EQ(c->prev, c);
            EXPECT_EQ(copy.next, &copy);
            EXPECT_TRUE(copy == *c);

            const char* raw = c->c_str();
            EXPECT_EQ(raw, c->buffer->data());
            EXPECT_EQ(raw[c->length()], 0);
            EXPECT_EQ(copy.c_str(), raw);

            copy += "x";
            EXPECT_NE(copy.buffer, c->buffer);
            assigned.set_at(0, '!');
            EXPECT_NE(assigned.buffer, c->buffer);
        }
        EXPECT_EQ(to_std(*c), before);
        EXPECT_EQ(c->buffer->data()[c->end], 0);
    }
}
