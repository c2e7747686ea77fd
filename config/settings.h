// settings.h: the 258 global settings of the exchange: one text value per
// index 0 to 257, each (except index 23 and the reserved ones) under a
// configuration key. Readers call get_setting with a fixed index at every
// use (nothing keeps a copy), so a change is seen at once. set_setting
// stores a value, applies the immediate effects (log level, file, length and
// categories, the codec list, the syslog server) and optionally rewrites the
// settings file "pbx.xml"; load_settings reads that file at start-up and
// after a restore, and scans the audio language directories.
//
// Threads: any thread. settings_mutex guards every value and is a leaf lock:
// it is held only while values are copied or stored, and no other lock is
// taken under it. set_setting applies its effects after releasing it; for
// the codec preference it takes srv_run_mutex, so its caller must not hold
// srv_run_mutex. save_settings serialises writers of the file with a lock
// of its own (taken before settings_mutex) and writes outside
// settings_mutex, so a slow disk never blocks a reader. load_settings runs
// on the main thread at start and on the restoring control thread (holding
// pbx_mutex) after a restore; it publishes the whole new store at once.
#pragma once

#include <map>

#include "mutex.h"
#include "setting_indexes.h"
#include "str.h"

namespace kovo {

constexpr int setting_count = 258;
// What setting_index gives for a key that names no setting.
constexpr int setting_unknown = setting_count;

// How load_settings treats an index.
enum class setting_kind : unsigned char {
    value,         // set to its default text
    keeps_value,   // no default: keeps what it holds (23, 87, 88)
    branding,      // set to default_branding_value (183 to 188)
    reserved,      // no key, no default, no behaviour: emptied
};

struct setting_definition {
    const char* key;            // null: no key (23 and the reserved indexes)
    const char* default_value;  // null unless kind is value
    setting_kind kind;
};

// By index; settings_table.cpp.
extern const setting_definition setting_definitions[setting_count];

extern mutex& settings_mutex;

// Path of the settings file, relative to the working directory unless
// absolute; "pbx.xml". The --config option replaces it before the
// configuration is loaded; read-only once the threads run.
extern str& config_file_name;
// Name of the default configuration archive, "default.tar"; replaced by
// --default before the threads run, read by the default restore.
extern str& default_archive_name;

// Values of keys that were once settings and are now columns of table
// domains, as found by the last load_settings; the data upgrade of the
// configuration load copies them into every domain. Written by
// load_settings, read by the upgrade; both run under pbx_mutex (or before
// the threads start).
extern bool legacy_record_seen;   // "record_start" or "record_end" was present
extern str& legacy_record_start;
extern str& legacy_record_end;
extern str& legacy_mailbox_call;

// The value of index. Index 141 (codec_preference) is returned normalised
// (get_codec_preference); an index outside 0 to 257 gives the empty text.
// Takes settings_mutex.
str get_setting(int index);

// Stores value at index and, when it differs from the stored one (byte
// for byte), applies its effect: 0 log level, 1 log file name, 2 log
// length, 11 to 25 log categories (16 switches categories 5 and 11, 23
// category 11; a category is off exactly when the value is "false"), 141
// the codec preference hook under srv_run_mutex, 256 the syslog server
// hook. With save, rewrites the settings file, also when nothing changed.
// An index outside 0 to 257 does nothing at all. The caller must not hold
// settings_mutex or srv_run_mutex.
void set_setting(int index, const str& value, bool save);

// Stores value at index with no comparison, no effect and no saving (the
// --http-port and --https-port overrides). Index outside 0 to 257: nothing.
void set_setting_raw(int index, const str& value);

// The key of index; empty outside 0 to 257 and for indexes without a key.
str setting_name(int index);

// The first index whose key equals key ignoring ASCII case; setting_unknown
// (258) when none. The empty key gives 23, the first index without a key.
int setting_index(const str& key);

// The blank-separated payload numbers the system can offer, from list (or,
// when list is empty, from the stored codec_preference): each word a
// number or one of ulaw, alaw, gsm, g729, g726, g722 (any case); only 0, 2,
// 3, 8, 9 and 18 are kept, duplicates included; a code equal to preferred
// goes to the front. Takes settings_mutex when it reads the stored list.
str get_codec_preference(const str& preferred, const str& list);

// Sets vars[key] = value for every index in order (an index without a key
// writes the empty key). For the administrator's template pages. Takes
// settings_mutex while it copies.
void copy_settings_to_vars(std::map<str, str>& vars);

// Writes the settings file: the XML declaration line and, on one line,
// "pbx-config" with one element per key in index order (values escaped, an
// empty value as a self-closing element). The file is replaced atomically
// (runtime/file.h write_file), so a crash leaves the old or the new file,
// never an empty or partial one. A failed write is logged by write_file;
// the values in memory stay.
void save_settings();

// Sets every index to its default (23, 87 and 88 keep theirs), reads the
// settings file over them (keys ignoring case, a later element winning;
// unknown keys ignored, nameless items skipped; record_start, record_end
// and mailbox_call go to the legacy values), scans the audio language
// directories "audio_<code>" of the working directory into
// languages_tones and languages_audio and the prompt index, publishes the
// new store at once under settings_mutex, and last reads the host's
// network files (read_network_config). A missing, empty or foreign file
// leaves the defaults, without a message.
void load_settings();

// Applies the log settings once, as the configuration load does after
// load_settings: level, file name, length, the categories (here 16
// switches category 5 alone and category 11 follows index 23, which is
// empty after a load, so the HTTP client's messages are on) and the
// syslog server hook with setting 256.
void apply_log_settings();

// Reads "/etc/network/interfaces" (iface eth0/eth1 with dhcp or static,
// address, netmask, gateway) and "/etc/resolv.conf" (the first two
// nameserver lines) through the host-file path layer (network_discovery.h)
// into settings 229 to 242 and 247, then rewrites the settings file once
// when it found anything. A missing file changes nothing.
void read_network_config();

// ---- hooks of higher layers ----
// The media layer's load_codec_preference, which rebuilds its codec list
// from get_setting(141); set at start-up before the threads run; called by
// set_setting(141) with srv_run_mutex held. Null (the default): nothing to
// rebuild.
extern void (*codec_preference_hook)();
// Points the remote syslog client at a server (empty: off); set by the
// server's start-up to set_syslog_server; called by set_setting(256) and
// apply_log_settings. Null: no syslog client.
extern void (*syslog_server_hook)(const str& server);

}  // namespace kovo
