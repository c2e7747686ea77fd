// settings.cpp: the store of the global settings, the effects of a change,
// the normalised codec preference, the settings file and its load, and the
// reader of the host's network files (see settings.h). settings_mutex guards
// the values; settings_file_lock serialises writers of the settings file.
#include "settings.h"

#include <array>
#include <utility>

#include "file.h"
#include "host.h"
#include "immortal.h"
#include "log.h"
#include "message_framing.h"
#include "network_discovery.h"
#include "process.h"
#include "prompt_index.h"
#include "xml.h"

namespace kovo {

namespace {

struct settings_store {
    mutex lock;                  // settings_mutex
    mutex file_lock;             // taken before lock by save_settings
    str values[setting_count];   // guarded by lock
    str config_file_name;        // set before the threads run
    str default_archive_name;
    str legacy_record_start;     // written by load_settings under pbx_mutex
    str legacy_record_end;
    str legacy_mailbox_call;
};

constinit immortal<settings_store> store;

PBX_STR_CONSTANT(c_pbx_config, "pbx-config");
PBX_STR_CONSTANT(c_record_start, "record_start");
PBX_STR_CONSTANT(c_record_end, "record_end");
PBX_STR_CONSTANT(c_mailbox_call, "mailbox_call");
PBX_STR_CONSTANT(c_false, "false");
PBX_STR_CONSTANT(c_blank_tab, " \t");

// Log category switched by each of the settings 11 to 25.
constexpr int first_log_setting = setting_log_event_general;   // 11
constexpr int last_log_setting = setting_log_event_tls;        // 25
constexpr int log_category_of_setting[last_log_setting - first_log_setting + 1] = {
    0, 1, 2, 3, 4, 5, 6, 7, 14, 8, 9, 10, 11, 12, 13,
};
constexpr int log_category_web = 5;
constexpr int log_category_http_client = 11;
constexpr int setting_http_client_log = 23;   // no key; switches category 11

bool is_setting_index(int index) { return index >= 0 && index < setting_count; }

// The switch of a log setting: only the exact text "false" means off.
bool is_on(const str& value) { return !(value == c_false); }

void apply_setting_change(int index, const str& value)
{
    if (index >= first_log_setting && index <= last_log_setting) {
        set_log_category(log_category_of_setting[index - first_log_setting], is_on(value));
        if (index == setting_log_event_web) set_log_category(log_category_http_client, is_on(value));
        return;
    }
    switch (index) {
    case setting_log_level: set_log_level(value.to_int()); break;
    case setting_log_filename: set_log_filename(get_setting(setting_log_filename)); break;
    case setting_log_length: set_log_length(value.to_int()); break;
    case setting_codec_preference:
        if (codec_preference_hook) {
            srv_run_mutex.lock();
            codec_preference_hook();
            srv_run_mutex.unlock();
        }
        break;
    case setting_syslog_server_ip:
        if (syslog_server_hook) syslog_server_hook(get_setting(setting_syslog_server_ip));
        break;
    case setting_max_tcp_length: set_message_length_limit(value.to_int()); break;
    default: break;
    }
}

// RTP payload number of a codec word: a number as it is, else a name.
int codec_code(const str& word)
{
    if (word.is_number()) return word.to_int();
    static const struct {
        const char* name;
        int code;
    } names[] = {{"ulaw", 0}, {"alaw", 8}, {"gsm", 3}, {"g729", 18}, {"g726", 2}, {"g722", 9}};
    for (const auto& n : names)
        if (word.equals_nocase(n.name)) return n.code;
    return -1;
}

bool is_offered_codec(int code)
{
    return code == 0 || code == 2 || code == 3 || code == 8 || code == 9 || code == 18;
}

// Appends word to a blank-separated list.
void append_word(str& list, const str& word)
{
    if (!list.is_empty()) list += ' ';
    list += word;
}

// Reads the settings file over next. Each index the file names is marked
// in assigned; the legacy keys go to the three legacy texts.
void read_settings_file(std::array<str, setting_count>& next, std::array<bool, setting_count>& assigned,
                        bool& record_seen, str& record_start, str& record_end, str& mailbox_call)
{
    xml_element root(read_file(store.value.config_file_name, true), true);
    if (!root.name().equals(c_pbx_config)) return;
    str rest = root.content();
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        str key = child.name();
        // Comments, stray text and anything else without a name: skipped
        // (the empty key would otherwise reach index 23).
        if (key.is_empty()) continue;
        int index = setting_index(key);
        if (index != setting_unknown) {
            next[index] = child.value();
            next[index].compact();
            assigned[index] = true;
        } else if (key == c_record_start) {
            record_seen = true;
            record_start = child.value();
        } else if (key == c_record_end) {
            record_seen = true;
            record_end = child.value();
        } else if (key == c_mailbox_call) {
            mailbox_call = child.value();
        }
    }
}

// The language directories "audio_<code>" of the working directory, in
// listing order: codes with a non-empty ringback.wav into tones, codes
// with a non-empty bi_1.wav into prompts (and their optional prompts into
// the prompt index). "audio_moh" holds music on hold, not a language.
void scan_audio_languages(str& tones, str& prompts)
{
    str listing = list_directory(str("."), true);
    while (!listing.is_empty()) {
        str line = listing.pop_line();
        str name = line.word(0, ' ');
        if (!line.word(1, ' ').equals(str::c_dir) || name.left(6) != "audio_") continue;
        str code = name.mid(6);
        if (code.is_empty() || code == "moh") continue;
        if (file_size(str::format("audio_%s/ringback.wav", &code)) > 0) append_word(tones, code);
        if (file_size(str::format("audio_%s/bi_1.wav", &code)) > 0) {
            append_word(prompts, code);
            index_language_prompts(code);
        }
    }
}

}  // namespace

mutex& settings_mutex = store.value.lock;
str& config_file_name = store.value.config_file_name;
str& default_archive_name = store.value.default_archive_name;
bool legacy_record_seen = false;
str& legacy_record_start = store.value.legacy_record_start;
str& legacy_record_end = store.value.legacy_record_end;
str& legacy_mailbox_call = store.value.legacy_mailbox_call;
void (*codec_preference_hook)() = nullptr;
void (*syslog_server_hook)(const str& server) = nullptr;

namespace {
// The two file names take their defaults before main; the --config and
// --default options replace them later.
struct default_names {
    default_names()
    {
        config_file_name = str("pbx.xml");
        default_archive_name = str("default.tar");
    }
} default_names_setter;
}  // namespace

str get_setting(int index)
{
    if (index == setting_codec_preference) return get_codec_preference(str::null, str::null);
    if (!is_setting_index(index)) return str();
    settings_mutex.lock();
    str value = store.value.values[index];
    settings_mutex.unlock();
    return value;
}

void set_setting(int index, const str& value, bool save)
{
    if (!is_setting_index(index)) return;
    str stored = value;
    stored.compact();
    settings_mutex.lock();
    bool changed = !store.value.values[index].equals(value);
    if (changed) store.value.values[index] = stored;
    settings_mutex.unlock();
    if (changed) apply_setting_change(index, value);
    if (save) save_settings();
}

void set_setting_raw(int index, const str& value)
{
    if (!is_setting_index(index)) return;
    str stored = value;
    stored.compact();
    settings_mutex.lock();
    store.value.values[index] = stored;
    settings_mutex.unlock();
}

str setting_name(int index)
{
    if (!is_setting_index(index) || !setting_definitions[index].key) return str();
    return str(setting_definitions[index].key);
}

int setting_index(const str& key)
{
    for (int i = 0; i < setting_count; i++) {
        const char* name = setting_definitions[i].key;
        if (name ? key.equals_nocase(name) : key.is_empty()) return i;
    }
    return setting_unknown;
}

str get_codec_preference(const str& preferred, const str& list)
{
    int first = preferred.is_empty() ? -1 : preferred.to_int();
    str source = list;
    if (source.is_empty()) {
        settings_mutex.lock();
        source = store.value.values[setting_codec_preference];
        settings_mutex.unlock();
    }
    str front;
    str back;
    for (int n = 0;; n++) {
        str word = source.word(n, ' ');
        if (word.is_empty()) break;
        int code = codec_code(word);
        if (!is_offered_codec(code)) continue;
        if (code == first) {
            str moved = str::format("%d", code);
            if (!front.is_empty()) append_word(moved, front);
            front = moved;
        } else {
            append_word(back, str::format("%d", code));
        }
    }
    if (front.is_empty()) return back;
    if (!back.is_empty()) append_word(front, back);
    return front;
}

void copy_settings_to_vars(std::map<str, str>& vars)
{
    settings_mutex.lock();
    for (int i = 0; i < setting_count; i++) vars[setting_name(i)] = store.value.values[i];
    settings_mutex.unlock();
}

void save_settings()
{
    settings_store& s = store.value;
    // The file lock keeps writers in order: whoever takes it last copies
    // the newest values, so an older text never replaces a newer one. The
    // disk write happens outside settings_mutex, which every reader of a
    // setting takes.
    s.file_lock.lock();
    std::array<str, setting_count> values;
    settings_mutex.lock();
    for (int i = 0; i < setting_count; i++) values[i] = s.values[i];
    str path = s.config_file_name;
    settings_mutex.unlock();

    xml_element root(false);
    root.set_name(c_pbx_config);
    for (int i = 0; i < setting_count; i++)
        if (setting_definitions[i].key) root.add_child(xml_element(str(setting_definitions[i].key), values[i]));
    write_file(root.to_text(true), path);
    s.file_lock.unlock();
}

void load_settings()
{
    settings_store& s = store.value;
    std::array<str, setting_count> next;
    std::array<bool, setting_count> assigned{};
    for (int i = 0; i < setting_count; i++) {
        const setting_definition& d = setting_definitions[i];
        switch (d.kind) {
        case setting_kind::value: next[i] = str(d.default_value); break;
        case setting_kind::branding: next[i] = default_branding_value(i); break;
        case setting_kind::reserved: break;
        case setting_kind::keeps_value: continue;
        }
        assigned[i] = true;
    }

    bool record_seen = false;
    str record_start, record_end, mailbox_call;
    read_settings_file(next, assigned, record_seen, record_start, record_end, mailbox_call);

    str tones, prompts;
    scan_audio_languages(tones, prompts);
    if (!tones.is_empty()) next[setting_languages_tones] = tones;
    if (!prompts.is_empty()) next[setting_languages_audio] = prompts;

    // One publication under the lock: a reader during a restore sees the
    // old store or the new one, never a mix (an administrator password
    // already reset to its default but not yet read from the file).
    settings_mutex.lock();
    for (int i = 0; i < setting_count; i++)
        if (assigned[i]) s.values[i] = std::move(next[i]);
    settings_mutex.unlock();

    legacy_record_seen = record_seen;
    record_start.compact();
    record_end.compact();
    mailbox_call.compact();
    s.legacy_record_start = record_start;
    s.legacy_record_end = record_end;
    s.legacy_mailbox_call = mailbox_call;

    set_message_length_limit(get_setting(setting_max_tcp_length).to_int());
    read_network_config();
}

void apply_log_settings()
{
    set_log_level(get_setting(setting_log_level).to_int());
    set_log_filename(get_setting(setting_log_filename));
    set_log_length(get_setting(setting_log_length).to_int());
    for (int index = first_log_setting; index <= last_log_setting; index++)
        set_log_category(log_category_of_setting[index - first_log_setting], is_on(get_setting(index)));
    if (syslog_server_hook) syslog_server_hook(get_setting(setting_syslog_server_ip));
}

void read_network_config()
{
    int stored = 0;
    auto store_setting = [&stored](int index, const str& value) {
        set_setting(index, value, false);
        stored++;
    };

    // Interfaces: an "iface" line of eth0 or eth1 makes that interface
    // current and empties its address settings; the following address,
    // netmask and gateway lines fill them. Any other interface (the
    // loopback, a VLAN) makes no interface current.
    str text = read_file(host_path(host_network_interfaces), true);
    int base = -1;   // mode setting of the current interface; -1 = none
    while (!text.is_empty()) {
        str line = text.pop_line();
        str first = line.token(0, c_blank_tab);
        if (first == "iface") {
            str name = line.token(1, c_blank_tab);
            base = name == "eth0" ? setting_eth0_dhcp : name == "eth1" ? setting_eth1_dhcp : -1;
            if (base < 0) continue;
            for (int i = 1; i <= 5; i++) store_setting(base + i, str::null);   // address .. vlan priority
            store_setting(base, str(line.token(3, c_blank_tab) == "dhcp" ? "dhcp" : "static"));
        } else if (base < 0) {
            continue;
        } else if (first == "address") {
            store_setting(base + 1, line.token(1, c_blank_tab));
        } else if (first == "netmask") {
            store_setting(base + 2, line.token(1, c_blank_tab));
        } else if (first == "gateway") {
            store_setting(base + 3, line.token(1, c_blank_tab));
            store_setting(setting_dhcp_gateway, str::null);
        }
    }

    // Resolver: the first two nameserver lines.
    text = read_file(host_path(host_resolv_conf), true);
    int servers = 0;
    while (!text.is_empty() && servers < 2) {
        str line = text.pop_line();
        if (line.token(0, c_blank_tab) != "nameserver") continue;
        store_setting(servers == 0 ? setting_dns_server1 : setting_dns_server2, line.token(1, c_blank_tab));
        servers++;
    }

    // One write for all the values found rather than one per value: the
    // file ends the same, with a single fsync at start-up.
    if (stored > 0) save_settings();
}

}  // namespace kovo
