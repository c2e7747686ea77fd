// backup_archive.cpp: the tar writer and reader, the backup, the restore
// with its set-aside journal, and the default restore (see
// backup_archive.h). The restores run with pbx_mutex held.
#include "backup_archive.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>

#include "clock.h"
#include "config_document.h"
#include "constants.h"
#include "file.h"
#include "log.h"
#include "process.h"
#include "row_file.h"
#include "schema.h"
#include "settings.h"
#include "web_file_store.h"

namespace kovo {

void (*system_restart_hook)() = nullptr;

namespace {

constexpr int block = 512;
constexpr int end_blocks = 1024;
constexpr int max_name_length = 99;   // the reader needs the zero byte within the name field
constexpr int max_walk_depth = 32;

PBX_STR_CONSTANT(set_aside_suffix, ".restore-old");
PBX_STR_CONSTANT(c_index_txt, "index.txt");
PBX_STR_CONSTANT(c_xml_suffix, ".xml");
PBX_STR_CONSTANT(c_wav_suffix, ".wav");
PBX_STR_CONSTANT(c_audio_prefix, "audio_");
PBX_STR_CONSTANT(c_xml_start, "<?xml");
PBX_STR_CONSTANT(c_dot, ".");

// The table directories of the backup, in archive order.
const str* const backup_tables[] = {
    &c_domain_alias, &c_domains,   &c_trunks,   &c_user_alias,   &c_users,           &c_acds,
    &c_adrbook,      &c_attendants, &c_callingcards, &c_colines, &c_conferences,     &c_orbits,
    &c_dial_plan,    &c_dial_plan_entry, &c_extensions, &c_hoots, &c_hunts,          &c_ivrnodes,
    &c_lamps,        &c_messages,  &c_mohs,     &c_regidx,       &c_registrations,   &c_schedules,
    &c_srvflags,     &c_button_lists, &c_buttons, &c_pnp_parms,  &c_accesslist,
};

bool ends_with(const str& text, const str& suffix)
{
    return text.length() >= suffix.length() && text.right(suffix.length()).equals(suffix);
}

bool begins_with(const str& text, const str& prefix)
{
    return text.length() >= prefix.length() && text.left(prefix.length()).equals(prefix);
}

int64_t padded(int64_t length) { return (length + block - 1) / block * block; }

// ---- writing ----

// Digits octal digits of value (modulo 8^digits), zero-padded, then a zero
// byte.
void put_octal(char* field, int64_t value, int digits)
{
    uint64_t v = static_cast<uint64_t>(value);
    for (int i = digits - 1; i >= 0; i--) {
        field[i] = static_cast<char>('0' + (v & 7));
        v >>= 3;
    }
    field[digits] = 0;
}

unsigned header_sum(const unsigned char* h, bool as_signed)
{
    unsigned sum = 0;
    for (int i = 0; i < block; i++) {
        int byte = (i >= 148 && i < 156) ? ' ' : (as_signed ? static_cast<signed char>(h[i]) : h[i]);
        sum += static_cast<unsigned>(byte);
    }
    return sum;
}

void fill_header(char* h, const str& name, const char* mode, int64_t size, int64_t mtime, char type)
{
    memset(h, 0, block);
    memcpy(h, name.bytes(), static_cast<size_t>(name.length()));
    memcpy(h + 100, mode, 8);
    memcpy(h + 108, "0000764", 8);   // uid 500
    memcpy(h + 116, "0000144", 8);   // gid 100
    put_octal(h + 124, size, 11);
    put_octal(h + 136, mtime, 11);
    memset(h + 148, ' ', 8);
    h[156] = type;
    unsigned sum = header_sum(reinterpret_cast<const unsigned char*>(h), false);
    put_octal(h + 148, sum, 6);   // byte 155 keeps its blank
}

bool is_writable_name(const str& name)
{
    int n = name.length();
    if (n < 1 || n > max_name_length) return false;
    for (int i = 0; i < n; i++) {
        int c = name.at(i);
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    return true;
}

// ---- reading ----

bool is_zero_block(const unsigned char* p, int64_t n)
{
    for (int64_t i = 0; i < n; i++)
        if (p[i] != 0) return false;
    return true;
}

// The checksum field: optional leading blanks, octal digits, then only
// zero bytes or blanks. -1 when it holds anything else.
int64_t parse_checksum_field(const unsigned char* f)
{
    int i = 0;
    while (i < 8 && f[i] == ' ') i++;
    int first = i;
    int64_t value = 0;
    while (i < 8 && f[i] >= '0' && f[i] <= '7') value = value * 8 + (f[i++] - '0');
    if (i == first) return -1;
    for (; i < 8; i++)
        if (f[i] != 0 && f[i] != ' ') return -1;
    return value;
}

// ---- the restore's paths ----

// The name under which the backup stores the settings file and by which
// the restore recognises it: config_file_name when it is a path below the
// working directory, else its last component (the file's place comes from
// the command line, never from the archive).
str settings_member_name()
{
    str confined = confined_relative_path(config_file_name);
    if (!confined.is_empty()) return confined;
    str path = normalize_slashes(config_file_name);
    int slash = path.length() - 1;
    while (slash >= 0 && path.at(slash) != '/') slash--;
    return path.mid(slash + 1);
}

// True when path is a backup table directory or lies below one.
bool is_table_path(const str& path)
{
    for (const str* dir : backup_tables) {
        if (path.equals(*dir)) return true;
        if (path.length() > dir->length() && begins_with(path, *dir) && path.at(dir->length()) == '/') return true;
    }
    return false;
}

// A member of the backup that must not be left out: the settings file, a
// table directory, a row file or an "index.txt" of one.
bool is_required_member(const str& name, const str& settings_name)
{
    if (name.equals(settings_name)) return true;
    str path = ends_with(name, str("/")) ? name.left(name.length() - 1) : name;
    for (const str* dir : backup_tables) {
        if (path.equals(*dir)) return true;
        if (path.length() <= dir->length() + 1 || !begins_with(path, *dir) || path.at(dir->length()) != '/')
            continue;
        str file = path.mid(dir->length() + 1);
        int id = 0;
        return file.equals(c_index_txt) || is_row_file_name(file, id);
    }
    return false;
}

void collect_configuration_files(const str& directory, int depth, std::set<str>& out)
{
    if (depth > max_walk_depth) return;
    walk_directory(directory, [&](const str& path, const str& name, bool is_directory) {
        if (is_directory) {
            if (!begins_with(name, c_audio_prefix)) collect_configuration_files(path, depth + 1, out);
        } else if (ends_with(name, c_xml_suffix) || ends_with(name, c_wav_suffix) || name.equals(c_index_txt)) {
            out.insert(path);
        }
    });
}

// Every file below directory, except what a restore set aside.
void collect_all_files(const str& directory, int depth, std::set<str>& out)
{
    if (depth > max_walk_depth) return;
    walk_directory(directory, [&](const str& path, const str& name, bool is_directory) {
        if (is_directory) collect_all_files(path, depth + 1, out);
        else if (!ends_with(name, set_aside_suffix)) out.insert(path);
    });
}

bool is_directory_path(const str& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The files a restore replaces or removes, renamed to "<path>.restore-old"
// in their own directory (a rename within one directory needs no space
// and never crosses a file system), and the files it wrote, so that a
// failed restore can put everything back.
struct restore_journal {
    std::vector<str> set_aside;   // original paths, now at path + set_aside_suffix
    std::set<str> set_aside_paths;
    std::vector<str> written;     // paths the restore wrote, in order
    std::set<str> present_before; // the configuration files before the restore

    // Renames path aside; a path that does not exist is fine. Directories
    // are never moved (a member that would replace one fails to write).
    bool set_aside_file(const str& path, str& reason)
    {
        if (set_aside_paths.count(path) || is_directory_path(path)) return true;
        str target = path + set_aside_suffix;
        if (::rename(path.c_str(), target.c_str()) != 0) {
            // Nothing there (or a file where a directory of the path
            // should be, which the write will then report).
            if (errno == ENOENT || errno == ENOTDIR) return true;
            reason = str::format("Configuration: Could not set %s aside (%S); the configuration stays as it was",
                                 &path, strerror(errno));
            return false;
        }
        set_aside.push_back(path);
        set_aside_paths.insert(path);
        return true;
    }

    // Removes what the restore wrote (the members, and the "index.txt"
    // files the emptied tables wrote) and renames the old files back.
    void put_back()
    {
        for (const str& path : written)
            if (!set_aside_paths.count(path)) remove_file(path, true);
        std::set<str> now;
        collect_configuration_files(c_dot, 0, now);
        for (const str& path : now)
            if (!present_before.count(path)) remove_file(path, true);
        for (const str& path : set_aside) {
            str from = path + set_aside_suffix;
            if (::rename(from.c_str(), path.c_str()) != 0 && log_enabled(0, 0))  // general
                log(0, 0, str::format("Configuration: Could not put %s back from %s (%S)", &path, &from,
                                      strerror(errno)),
                    str::null);
        }
    }

    void discard()
    {
        for (const str& path : set_aside) remove_file(path + set_aside_suffix, true);
    }
};

// A directory member during the restore: removes what the restore wrote
// below it so far. The old files are already set aside; kept (the current
// settings file, when the archive brings none) stays.
void empty_written_below(const str& directory, const str& kept)
{
    std::set<str> present;
    collect_all_files(directory, 0, present);
    for (const str& path : present)
        if (!path.equals(kept)) remove_file(path, true);
}

// The reload after a restore, successful or put back: the server's
// restart (or the tables alone), then the tables that start-up loads late
// (call records, rates, address book), whose next ids would otherwise
// stay 1 and overwrite restored rows.
void reload_configuration()
{
    if (system_restart_hook) system_restart_hook();
    else define_tables();
    // read_cdr_tables takes pbx_mutex itself and pauses with it released.
    pbx_mutex.unlock();
    read_cdr_tables();
    pbx_mutex.lock();
}

bool refuse_restore(const str& text, str* reason)
{
    if (log_enabled(0, 0)) log(0, 0, text, str::null);  // general
    if (reason) *reason = text;
    return false;
}

}  // namespace

// ---- tar_writer ----

tar_writer::tar_writer() : mtime(now_seconds()), max_size(0), refusal_log_level(5) {}

bool tar_writer::add_file(const str& name, const str& content)
{
    if (!is_writable_name(name)) {
        refused.push_back(name);
        if (log_enabled(5, refusal_log_level))  // web
            log(5, refusal_log_level,
                str::format("tar: Cannot add file %s: a name must be 1 to 99 bytes without blanks or control bytes",
                            &name),
                str::null);
        return false;
    }
    int64_t after = static_cast<int64_t>(data.length()) + block + padded(content.length()) + end_blocks;
    if ((max_size > 0 && after > max_size) || after > INT_MAX) {
        refused.push_back(name);
        if (log_enabled(5, refusal_log_level))  // web
            log(5, refusal_log_level, str("tar: Cannot add file because it would exceed the total size"), name);
        return false;
    }
    char header[block];
    fill_header(header, name, "0100644", content.length(), mtime, '0');
    data.append(header, block);
    data += content;
    int padding = static_cast<int>(padded(content.length()) - content.length());
    if (padding > 0) data += str('\0', padding);
    return true;
}

bool tar_writer::add_directory(const str& name)
{
    str member = name + "/";
    if (!is_writable_name(member)) {
        refused.push_back(member);
        if (log_enabled(5, refusal_log_level))  // web
            log(5, refusal_log_level,
                str::format("tar: Cannot add directory %s: a name must be 1 to 99 bytes without blanks or control "
                            "bytes",
                            &member),
                str::null);
        return false;
    }
    int64_t after = static_cast<int64_t>(data.length()) + block + end_blocks;
    if ((max_size > 0 && after > max_size) || after > INT_MAX) {
        refused.push_back(member);
        if (log_enabled(5, refusal_log_level))  // web
            log(5, refusal_log_level, str("tar: Cannot add file because it would exceed the total size"), member);
        return false;
    }
    char header[block];
    fill_header(header, member, "0040755", 0, mtime, '5');
    data.append(header, block);
    return true;
}

bool tar_writer::add_file_from_disk(const str& path)
{
    str content = read_file(path);
    if (!content.is_empty()) return add_file(path, content);
    // read_file gives nothing for a missing, an empty and an unreadable
    // file alike; only the last is a loss (read_file has said why).
    if (file_size(path) == 0) return true;
    refused.push_back(path);
    return false;
}

bool tar_writer::add_tree(const str& directory)
{
    size_t refused_before = refused.size();
    add_directory(directory);
    walk_directory(directory, [this](const str& path, const str& name, bool is_directory) {
        if (is_directory) add_tree(path);
        else if (!ends_with(name, set_aside_suffix)) add_file_from_disk(path);
    });
    return refused.size() == refused_before;
}

str tar_writer::finish() const
{
    if (max_size > 0 && static_cast<int64_t>(data.length()) + end_blocks > max_size) return str();
    str out = data;
    out += str('\0', end_blocks);
    return out;
}

// ---- reading ----

int64_t parse_tar_octal(const str& field)
{
    int n = field.length() < 11 ? field.length() : 11;
    int64_t value = 0;
    for (int i = 0; i < n; i++) {
        int c = field.at(i);
        if (c == ' ') value *= 8;
        else if (c >= '0' && c <= '7') value = value * 8 + (c - '0');
        else return -1;
    }
    return value;
}

str tar_entry_name(const str& header)
{
    int n = header.length() < 100 ? header.length() : 100;
    for (int i = 0; i < n; i++) {
        int c = header.at(i);
        if (c == 0) return header.left(i);
        // DEL counts as a control byte too, so the reader accepts exactly
        // the names the writer writes.
        if (c <= 0x20 || c >= 0x7f) return str();
    }
    return str();
}

bool read_tar_members(const str& archive, bool allow_directories, std::vector<tar_member>& members, str& reason)
{
    members.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(archive.bytes());
    const int64_t n = archive.length();
    const char* unreadable = allow_directories ? "This is not a tar file" : "Can not read tar file";
    int64_t at = 0;
    bool end_seen = false;   // a zero block followed the last member
    while (at < n) {
        int64_t left = n - at;
        if (left < block) {
            if (is_zero_block(p + at, left)) break;
            reason = str::format("Configuration: This is not a tar file (it ends inside a header at offset %d)", at);
            return false;
        }
        if (is_zero_block(p + at, block)) {
            at += block;
            end_seen = true;
            continue;
        }
        str header = archive.mid(static_cast<int>(at), block);
        str name = tar_entry_name(header);
        if (name.is_empty()) {
            reason = str::format("Configuration: This is not a tar file (no member name at offset %d)", at);
            return false;
        }
        int64_t stored_sum = parse_checksum_field(p + at + 148);
        if (stored_sum < 0 || (stored_sum != header_sum(p + at, false) && stored_sum != header_sum(p + at, true))) {
            reason = str::format("Configuration: This is not a tar file (wrong header checksum of %s)", &name);
            return false;
        }
        int64_t size = parse_tar_octal(header.mid(124, 11));
        if (size < 0) {
            str field = header.mid(124, 11);
            reason = allow_directories ? str::format("Configuration: Invalid length %s", &field)
                                       : str::format("Configuration: Can not read tar file (length of %s)", &name);
            return false;
        }
        // A ustar name prefix would put the member elsewhere than its name
        // says; this archive form never has one.
        if (memcmp(p + at + 257, "ustar", 5) == 0 && p[at + 345] != 0) {
            reason = str::format("Configuration: %S (member %s has a name prefix)", unreadable, &name);
            return false;
        }
        char type = static_cast<char>(p[at + 156]);
        bool is_directory = name.at(name.length() - 1) == '/' && size == 0 && (type == '5' || type == '0' || type == 0);
        if (is_directory && !allow_directories) {
            reason = str::format("Configuration: Can not read tar file (directory member %s)", &name);
            return false;
        }
        if (!is_directory && type != '0' && type != 0) {
            reason = str::format("Configuration: %S (member %s of type %c)", unreadable, &name, type);
            return false;
        }
        if (size > left - block) {
            reason = str::format("Configuration: This is not a tar file (member %s is cut off: %d of %d bytes)",
                                 &name, left - block, size);
            return false;
        }
        tar_member m;
        m.is_directory = is_directory;
        m.name = is_directory ? name.left(name.length() - 1) : name;
        if (!is_directory) m.content = archive.mid(static_cast<int>(at + block), static_cast<int>(size));
        members.push_back(m);
        at += block + padded(size);
        end_seen = false;
    }
    if (!members.empty() && !end_seen) {
        str last = members.back().name;
        reason = str::format("Configuration: This is not a tar file (it is cut off after %s)", &last);
        return false;
    }
    return true;
}

bool unpack_tar(const str& archive, std::map<str, str>& files, str* reason)
{
    files.clear();
    std::vector<tar_member> members;
    str why;
    if (!read_tar_members(archive, false, members, why)) {
        if (log_enabled(0, 0)) log(0, 0, why, str::null);  // general
        if (reason) *reason = why;
        return false;
    }
    for (const tar_member& m : members) files[m.name] = m.content;
    return true;
}

// ---- backup ----

str make_backup_tar(str* reason)
{
    tar_writer writer;
    int limit = get_setting(setting_max_tar).to_int();
    writer.set_max_size(limit);
    // Every member left out is worth a line the administrator sees.
    writer.refusal_log_level = 1;

    str settings_name = settings_member_name();
    str settings = read_file(config_file_name);
    if (!settings.is_empty()) writer.add_file(settings_name, settings);
    else if (file_size(config_file_name) > 0) writer.refused.push_back(settings_name);
    for (const str* dir : backup_tables) writer.add_tree(*dir);
    writer.add_tree(c_recordings);

    int missing = 0;
    str first_missing;
    for (const str& name : writer.refused) {
        if (!is_required_member(name, settings_name)) continue;
        if (missing++ == 0) first_missing = name;
    }
    if (missing > 0) {
        str text = str::format("Backup: %d files of the configuration (the first %s) do not fit into the archive "
                               "or cannot be read (max_tar %d bytes); no backup was made",
                               missing, &first_missing, limit);
        if (log_enabled(0, 0)) log(0, 0, text, str::null);  // general
        if (reason) *reason = text;
        return str();
    }
    return writer.finish();
}

// ---- restore ----

void delete_configuration_files(const str& directory)
{
    std::set<str> doomed;
    collect_configuration_files(directory, 0, doomed);
    for (const str& path : doomed) remove_file(path, true);
}

void empty_directory(const str& directory)
{
    std::set<str> doomed;
    collect_all_files(directory, 0, doomed);
    for (const str& path : doomed) remove_file(path, false);
}

bool load_configuration_tar(const str& archive, str* reason)
{
    mutex::assert_held(pbx_mutex, "load_configuration_tar");
    if (archive.is_empty()) return refuse_restore(str("Configuration: No tar file specified"), reason);

    // Check everything before anything changes.
    std::vector<tar_member> members;
    str why;
    if (!read_tar_members(archive, true, members, why))
        return refuse_restore(why + "; the configuration stays as it was", reason);
    str settings_name = settings_member_name();
    std::vector<str> targets;   // per member: the path it writes or empties
    bool has_settings = false;
    bool has_configuration = false;
    for (const tar_member& m : members) {
        str path = confined_relative_path(m.name);
        if (path.is_empty() || (!m.is_directory && path.equals(c_dot))) {
            return refuse_restore(str::format("Configuration: Member %s is not a path below the working directory; "
                                              "the configuration stays as it was",
                                              &m.name),
                                  reason);
        }
        if (!m.is_directory && path.equals(settings_name)) {
            has_settings = true;
            has_configuration = true;
            path = config_file_name;
        }
        if (is_table_path(path)) has_configuration = true;
        targets.push_back(path);
    }
    if (!has_configuration) {
        return refuse_restore(str("Configuration: The archive holds neither the settings file nor a table; the "
                                  "configuration stays as it was"),
                              reason);
    }

    str kept[setting_eth1_vlan_priority - setting_eth0_dhcp + 1];
    for (int i = setting_eth0_dhcp; i <= setting_eth1_vlan_priority; i++) kept[i - setting_eth0_dhcp] = get_setting(i);

    // Set aside what the restore removes or replaces. Without a settings
    // file in the archive the current one stays where it is.
    restore_journal journal;
    collect_configuration_files(c_dot, 0, journal.present_before);
    std::set<str> doomed = journal.present_before;
    for (size_t i = 0; i < members.size(); i++) {
        if (members[i].is_directory) {
            if (!targets[i].equals(c_dot)) collect_all_files(targets[i], 0, doomed);
        } else {
            doomed.insert(targets[i]);
        }
    }
    str kept_settings = has_settings ? str() : confined_relative_path(config_file_name);
    if (!kept_settings.is_empty()) doomed.erase(kept_settings);
    for (const str& path : doomed) {
        if (!journal.set_aside_file(path, why)) {
            journal.put_back();
            return refuse_restore(why, reason);
        }
    }

    clear_all_tables();
    str failed;
    for (size_t i = 0; i < members.size() && failed.is_empty(); i++) {
        if (members[i].is_directory) {
            if (!targets[i].equals(c_dot)) empty_written_below(targets[i], kept_settings);
        } else if (write_file(members[i].content, targets[i])) {
            journal.written.push_back(targets[i]);
        } else {
            failed = targets[i];   // write_file has logged why
        }
    }
    if (!failed.is_empty()) {
        journal.put_back();
        reload_configuration();
        return refuse_restore(
            str::format("Configuration: Could not write %s; the previous configuration was put back", &failed),
            reason);
    }

    journal.discard();
    if (log_enabled(0, 0)) log(0, 0, str("Configuration: Successfully loaded configuration"), str::null);
    if (has_settings) {
        load_settings();
        for (int i = setting_eth0_dhcp; i <= setting_eth1_vlan_priority; i++)
            set_setting(i, kept[i - setting_eth0_dhcp], false);
        save_settings();
    }
    reload_configuration();
    return true;
}

void restore_default_configuration()
{
    mutex::assert_held(pbx_mutex, "restore_default_configuration");
    if (default_archive_name.is_empty()) {
        if (log_enabled(0, 0))  // general
            log(0, 0, str("Cannot restore default configuration because there is no filename for this."), str::null);
        return;
    }
    str content = read_file(default_archive_name);
    if (content.is_empty()) content = web_pages::get_text_file(default_archive_name);
    if (content.is_empty()) {
        if (log_enabled(0, 0))  // general
            log(0, 0, str("Cannot restore default configuration because the default configuration cannot be found."),
                str::null);
        return;
    }
    if (log_enabled(0, 0)) log(0, 0, str("Restoring default configuration"), str::null);  // general
    if (begins_with(content, c_xml_start)) web_callback(str::null, str::null, str::null, 200, content, str::null);
    else load_configuration_tar(content);
    save_settings();
}

}  // namespace kovo
