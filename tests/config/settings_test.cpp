// The global settings: defaults without a settings file, the file written by
// save_settings and read back (keys in any case, legacy keys, nameless items
// skipped, foreign files ignored), the effects of set_setting on logging and
// on the codec and syslog hooks, the codec preference, the host's network
// files, readers during a reload, and a settings file that survives the
// writer being killed at any moment.
#include <signal.h>
#include <sys/wait.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "host_fake.h"
#include "network_discovery.h"
#include "message_framing.h"
#include "settings.h"
#include "start_threads.h"
#include "support/test_support.h"
#include "xml.h"

using namespace kovo;
using namespace kovo_test;

namespace {

const std::string data_dir = PBX_TEST_DATA_DIR "/settings/";
const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

class settings : public in_fresh_directory {
protected:
    void SetUp() override
    {
        in_fresh_directory::SetUp();
        // The temporary directory has no etc/, so the host's own network
        // files are never read into the settings.
        kovo_test::set_fake_host_root(from_std(dir));
        config_file_name = str("pbx.xml");
    }
};

std::string setting(int index) { return to_std(get_setting(index)); }

// The names of the children of the settings file's root, in order, and
// their decoded values.
std::vector<std::pair<std::string, std::string>> file_elements(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    xml_element root(from_std(text), true);
    if (!root.name().equals("pbx-config")) return out;
    str rest = root.content();
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        if (!child.name().is_empty()) out.push_back({to_std(child.name()), to_std(child.value())});
    }
    return out;
}

int hook_calls = 0;
std::string hook_server;
void count_codec_rebuild() { hook_calls++; }
void remember_syslog_server(const str& server)
{
    hook_calls++;
    hook_server = to_std(server);
}

}  // namespace

TEST_F(settings, defaults_without_a_file)
{
    load_settings();
    struct {
        int index;
        const char* key;
        const char* value;
    } cases[] = {
        {0, "log_level", "5"},
        {1, "log_filename", "log-$.txt"},
        {3, "log_keep", "3"},
        {8, "log_sip_watchlist", ""},
        {23, "", ""},
        {36, "", ""},
        {58, "", ""},
        {62, "code_version", "*#5102935#"},
        {83, "port_begin", "49152"},
        {84, "port_end", "64512"},
        {87, "ip_manual_ip1", ""},
        {96, "pw_trusted", "127.0.0.1 [::1]"},
        {141, "codec_preference", "0 8 9 18 2 3"},
        {145, "max_tar", "2097152"},
        {171, "cdr_file_name", "$c/$m/$d.csv"},
        {172, "cdr_field_seperator", ","},
        {176, "record_location", "$r/$o/$a/$d-$t-$i-$n.wav"},
        {183, "app_login_text", "kovo"},
        {187, "app_user_agent", "kovo-PBX"},
        {188, "app_product", "kovo PBX"},
        {229, "eth0_dhcp", "dhcp"},
        {244, "dhcp_range_start", "0.0.0.0"},
        {256, "syslog_server_ip", ""},
        {257, "thread_stack_size", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(to_std(setting_name(c.index)), c.key);
        EXPECT_EQ(setting(c.index), c.value);
    }
    EXPECT_EQ(setting(setting_log_keep), "3");
    EXPECT_EQ(setting(-1), "");
    EXPECT_EQ(setting(258), "");
    EXPECT_EQ(to_std(setting_name(258)), "");
    EXPECT_FALSE(exists("pbx.xml"));   // loading writes nothing when the host has no network files

    int named = 0;
    for (int i = 0; i < setting_count; i++) named += setting_name(i).is_empty() ? 0 : 1;
    EXPECT_EQ(named, 251);
    for (int i = 184; i <= 186; i++) EXPECT_FALSE(get_setting(i).is_empty()) << i;
}

TEST_F(settings, setting_index_matches_keys_ignoring_case)
{
    struct {
        const char* key;
        int index;
    } cases[] = {
        {"log_level", 0}, {"LOG_LEVEL", 0}, {"Thread_Stack_Size", 257}, {"codec_PREFERENCE", 141},
        {"no_such_key", 258}, {"record_start", 258}, {"log_level ", 258}, {"", 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(setting_index(str(c.key)), c.index);
    }
    // Every key leads back to its own index: no key is listed twice, not
    // even in another case.
    for (int i = 0; i < setting_count; i++) {
        str key = setting_name(i);
        if (key.is_empty()) continue;
        EXPECT_EQ(setting_index(key.to_upper()), i) << to_std(key);
    }
}

TEST_F(settings, saved_file_reads_back_the_same_values)
{
    load_settings();
    const std::string awkward[] = {"a<b", "x & \"y\" 'z' >", "line1\r\nline2", "\xC3\xA9t\xC3\xA9", " padded "};
    int slot = 0;
    for (int index : {63, 65, 94, 95, 205}) set_setting(index, from_std(awkward[slot++]), false);
    save_settings();

    std::string text = disk_content("pbx.xml");
    ASSERT_EQ(text.compare(0, declaration.size(), declaration), 0);
    std::string body = text.substr(declaration.size());
    // One line (the only line break is inside a value), no final line break.
    EXPECT_EQ(body.find('\n'), body.find("line1\r\nline2") + 6);
    EXPECT_EQ(body.rfind("<pbx-config><log_level>5</log_level><log_filename>", 0), 0u);
    EXPECT_NE(body.find("<sys_name>a&lt;b</sys_name>"), std::string::npos);
    EXPECT_NE(body.find("<log_sip_watchlist/>"), std::string::npos);
    EXPECT_EQ(body.substr(body.size() - 13), "</pbx-config>");

    // Every named key once, in index order.
    auto elements = file_elements(text);
    std::vector<std::string> keys;
    for (int i = 0; i < setting_count; i++)
        if (!setting_name(i).is_empty()) keys.push_back(to_std(setting_name(i)));
    std::vector<std::string> written;
    for (const auto& e : elements) written.push_back(e.first);
    EXPECT_EQ(written, keys);

    std::vector<std::string> before;
    for (int i = 0; i < setting_count; i++) before.push_back(setting(i));
    for (int i = 0; i < setting_count; i++)
        if (!setting_name(i).is_empty()) set_setting_raw(i, str("changed"));
    load_settings();
    for (int i = 0; i < setting_count; i++) EXPECT_EQ(setting(i), before[i]) << i;
}

TEST_F(settings, file_keys_legacy_keys_and_nameless_items)
{
    put_file("pbx.xml", disk_content(data_dir + "pbx_mixed.xml"));
    set_setting_raw(23, str("kept"));
    set_setting_raw(88, str("kept too"));
    set_log_level(2);
    load_settings();
    struct {
        int index;
        const char* value;
    } cases[] = {
        {0, "7"},                       // <LOG_LEVEL>
        {3, "9"},                       // <Log_Keep>
        {94, ""},                       // <pw_user/> replaces "admin"
        {63, "a<b & \"c\""},            // entities decoded
        {145, "200"},                   // the later element wins
        {87, "192.0.2.99"},             // no default, but read from the file
        {88, "kept too"},               // no default, not in the file
        {23, "kept"},                   // comments and nameless items do not reach it
        {1, "log-$.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(setting(c.index), c.value);
    }
    EXPECT_TRUE(legacy_record_seen);
    EXPECT_EQ(to_std(legacy_record_start), "08:00");
    EXPECT_EQ(to_std(legacy_record_end), "17:00");
    EXPECT_EQ(to_std(legacy_mailbox_call), "*97");
    EXPECT_EQ(get_log_level(), 2);   // the configuration load applies it, not load_settings

    // The legacy keys are not written back.
    save_settings();
    EXPECT_EQ(disk_content("pbx.xml").find("record_start"), std::string::npos);
}

TEST_F(settings, foreign_or_broken_files_leave_the_defaults)
{
    const char* files[] = {
        "",
        "<config><log_level>7</log_level></config>",
        "<PBX-CONFIG><log_level>7</log_level></PBX-CONFIG>",
        "not xml at all <<<< >>>",
        "<pbx-config",
        "\xEF\xBB\xBF\x00\x01\x02",
    };
    for (const char* content : files) {
        SCOPED_TRACE(content);
        set_setting_raw(0, str("1"));
        put_file("pbx.xml", content);
        load_settings();
        EXPECT_EQ(setting(0), "5");
        EXPECT_FALSE(legacy_record_seen);
    }
}

TEST_F(settings, changed_values_switch_logging_at_once)
{
    set_log_up(true);
    set_log_level(9);
    struct {
        int index;
        const char* value;
        std::vector<int> categories;
        bool on;
    } cases[] = {
        {12, "false", {1}, false},
        {12, "FALSE", {1}, true},    // only the exact word switches off
        {12, "", {1}, true},
        {11, "false", {0}, false},
        {16, "false", {5, 11}, false},
        {16, "true", {5, 11}, true},
        {19, "false", {14}, false},  // LDAP is category 14
        {20, "false", {8}, false},
        {23, "false", {11}, false},
        {25, "false", {13}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.value);
        set_setting_raw(c.index, str("something else"));
        for (int category : c.categories) set_log_category(category, !c.on);
        set_setting(c.index, str(c.value), false);
        for (int category : c.categories) EXPECT_EQ(log_enabled(category, 0), c.on) << category;
    }

    set_setting(setting_log_level, str("3"), false);
    EXPECT_EQ(get_log_level(), 3);
    set_log_level(9);
    set_setting(setting_log_level, str("3"), false);   // unchanged: no effect
    EXPECT_EQ(get_log_level(), 9);

    set_setting(setting_log_filename, str("pbx-$.log"), false);
    log_mutex.lock();
    EXPECT_EQ(to_std(log_file_template), "pbx-$.log");
    log_mutex.unlock();
    EXPECT_FALSE(exists("pbx.xml"));
}

TEST_F(settings, load_applies_http_client_logging_from_index_23)
{
    set_log_up(true);
    load_settings();
    set_setting_raw(setting_log_event_web, str("false"));
    set_setting_raw(setting_log_level, str("8"));
    apply_log_settings();
    EXPECT_FALSE(log_enabled(5, 0));
    EXPECT_TRUE(log_enabled(11, 0));   // index 23 is empty after a load
    EXPECT_EQ(get_log_level(), 8);

    set_setting(setting_log_event_web, str("true"), false);
    set_setting(setting_log_event_web, str("false"), false);
    EXPECT_FALSE(log_enabled(11, 0));   // at run time the web switch takes it along
}

TEST_F(settings, saving_follows_the_save_flag_not_the_change)
{
    load_settings();
    struct {
        int index;
        const char* value;
        bool save;
        bool written;
    } cases[] = {
        {5, "false", true, true},     // unchanged, still written
        {63, "x", false, false},
        {300, "x", true, false},      // no such setting: nothing at all
        {-1, "x", true, false},
        {63, "a<b", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.value);
        std::filesystem::remove("pbx.xml");
        set_setting(c.index, str(c.value), c.save);
        EXPECT_EQ(exists("pbx.xml"), c.written);
    }
    EXPECT_NE(disk_content("pbx.xml").find("<sys_name>a&lt;b</sys_name>"), std::string::npos);
    EXPECT_EQ(setting(300), "");
}

TEST_F(settings, codec_preference_is_normalised)
{
    struct {
        const char* preferred;
        const char* list;
        const char* result;
    } cases[] = {
        {"", "alaw G729 gsm 96 foo 0", "8 18 3 0"},
        {"3", "0 8 3", "3 0 8"},
        {"", "0 0", "0 0"},
        {"8", "0 8 9 8", "8 8 0 9"},
        {"", "   9   ULAW  g726 ", "9 0 2"},
        {"", "-1 18 1 101", "18"},
        {"", "foo", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(to_std(get_codec_preference(str(c.preferred), str(c.list))), c.result);
    }

    load_settings();
    codec_preference_hook = count_codec_rebuild;
    hook_calls = 0;
    set_setting(setting_codec_preference, str("alaw ulaw 96"), false);
    EXPECT_EQ(setting(setting_codec_preference), "8 0");
    EXPECT_EQ(to_std(get_codec_preference(str::null, str::null)), "8 0");
    set_setting(setting_codec_preference, str("alaw ulaw 96"), false);
    EXPECT_EQ(hook_calls, 1);   // rebuilt once, for the change only

    // The stored text is what the administrator wrote; only readers see it
    // normalised.
    std::map<str, str> vars;
    copy_settings_to_vars(vars);
    EXPECT_EQ(to_std(vars[str("codec_preference")]), "alaw ulaw 96");
    EXPECT_EQ(to_std(vars[str("log_level")]), "5");
    EXPECT_EQ(vars.size(), 252u);   // 251 keys and the empty one
}

TEST_F(settings, syslog_server_reaches_its_hook)
{
    load_settings();
    syslog_server_hook = remember_syslog_server;
    hook_calls = 0;
    set_setting(setting_syslog_server_ip, str("192.0.2.7"), false);
    set_setting(setting_syslog_server_ip, str("192.0.2.7"), false);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(hook_server, "192.0.2.7");
    set_setting(setting_syslog_server_ip, str::null, false);
    EXPECT_EQ(hook_calls, 2);
    EXPECT_EQ(hook_server, "");
    set_setting_raw(setting_syslog_server_ip, str("192.0.2.8"));
    apply_log_settings();
    EXPECT_EQ(hook_server, "192.0.2.8");
}

// The framing of TCP streams follows max_tcp_length from the load on and
// at once when it changes.
TEST_F(settings, message_length_limit_follows_max_tcp_length)
{
    put_file("pbx.xml", "<?xml version=\"1.0\"?>\n<pbx-config><max_tcp_length>100</max_tcp_length></pbx-config>");
    load_settings();
    auto outcome_for = [](int length) {
        framing outcome;
        std::string text = "OPTIONS sip:a SIP/2.0\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
        extract_message(from_std(text), true, outcome);
        return outcome;
    };
    EXPECT_EQ(outcome_for(100), framing::need_more);
    EXPECT_EQ(outcome_for(101), framing::error);
    set_setting(setting_max_tcp_length, str("1000"), false);
    EXPECT_EQ(outcome_for(1000), framing::need_more);
    EXPECT_EQ(outcome_for(1001), framing::error);
}

TEST_F(settings, host_network_files_override_the_file)
{
    put_file("pbx.xml", disk_content(data_dir + "pbx_network.xml"));
    kovo_test::set_fake_host_root(from_std(data_dir + "host"));
    load_settings();
    struct {
        int index;
        const char* value;
    } cases[] = {
        {229, "static"}, {230, "192.0.2.10"}, {231, "255.255.255.0"}, {232, "192.0.2.1"},
        {233, ""},          // emptied by the eth0 stanza
        {235, "dhcp"},
        {236, ""},          // emptied by the eth1 stanza; eth1.7's address does not reach it
        {241, "192.0.2.53"},
        {242, "2001:db8::53"},   // the second nameserver line, not the third
        {247, ""},          // a gateway line empties the DHCP gateway
        {63, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(setting(c.index), c.value);
    }
    // What was found is in the settings file as well.
    auto elements = file_elements(disk_content("pbx.xml"));
    auto found = std::find(elements.begin(), elements.end(),
                           std::pair<std::string, std::string>("eth0_address", "192.0.2.10"));
    EXPECT_NE(found, elements.end());
}

// Readers during reloads and changes see whole values, and never the
// defaults that a reload starts from: the password read from the file is
// there throughout.
TEST_F(settings, readers_never_see_a_half_loaded_store)
{
    put_file("pbx.xml", declaration + "<pbx-config><pw_pass>secret</pw_pass></pbx-config>");
    load_settings();
    leave_single_threaded_phase();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; r++)
        readers.emplace_back([&] {
            while (!done.load()) {
                if (!get_setting(setting_pw_pass).equals("secret")) wrong++;
                str text = get_setting(setting_sys_name);
                if (!text.is_empty() && !text.equals("first value") && !text.equals("second value")) wrong++;
            }
        });
    std::thread changer([&] {
        for (int i = 0; i < 2000 && !done.load(); i++)
            set_setting(setting_sys_name, str(i % 2 ? "first value" : "second value"), false);
    });
    for (int i = 0; i < 50; i++) load_settings();
    done = true;
    changer.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A process killed while it writes the settings file leaves the previous
// or the new file, never an empty or partial one.
TEST_F(settings, killed_writer_never_leaves_a_partial_file)
{
    load_settings();
    for (int round = 0; round < 50; round++) {
        SCOPED_TRACE(round);
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipe_fds[0]);
            // Large values make the write long enough to be cut into.
            for (int i = 0;; i++) {
                set_setting_raw(setting_sys_name, str(static_cast<char>('a' + i % 26), 40000));
                save_settings();
                if (write(pipe_fds[1], "s", 1) != 1) _exit(1);
            }
        }
        close(pipe_fds[1]);
        // Let the child finish a varying number of saves, then kill it in
        // the middle of the next one.
        int saves = 0;
        while (saves < 1 + round % 4) {
            pollfd p = {pipe_fds[0], POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) break;
            char byte;
            if (read(pipe_fds[0], &byte, 1) != 1) break;
            saves++;
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(pipe_fds[0]);
        ASSERT_GT(saves, 0);

        std::string text = disk_content("pbx.xml");
        auto elements = file_elements(text);
        ASSERT_EQ(elements.size(), 251u);
        EXPECT_EQ(text.substr(text.size() - 13), "</pbx-config>");
        const std::string& name = elements[56].second;   // sys_name
        ASSERT_EQ(elements[56].first, "sys_name");
        EXPECT_EQ(name.size(), 40000u);
        EXPECT_EQ(std::count(name.begin(), name.end(), name[0]), 40000);
    }
}
