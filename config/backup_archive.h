// backup_archive.h: tar archives of the configuration. The tar writer (also
// used by the domain archive) and the reader; the backup "pbx.tar" with the
// settings file, the row files of 29 tables and the recordings; the restore
// of such an archive, which checks the whole archive before it changes
// anything and puts the old files back when a write fails; the default
// restore at start-up or on request. The web server serves
// make_backup_tar, the web administration calls load_configuration_tar and
// restore_default_configuration, start-up calls the latter when no domain
// exists.
//
// Threads: the writer and reader use only their own data (any thread). The
// backup reads files and setting 145 and takes no lock of its own. The
// restores run on a control-half thread holding pbx_mutex exactly once
// (web request thread, application timer thread, or the main thread at
// start); they let go of it only to reload the late tables at the end.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "str.h"

namespace kovo {

// An archive being built in memory, in the pre-POSIX tar form: 512-byte
// headers (mode 0100644 or 0040755, uid 500, gid 100, octal sizes and
// times, checksum), contents padded to 512 bytes, and 1024 zero bytes at
// the end (added by finish). Member names are 1 to 99 bytes from 0x21 to
// 0x7e, the names the reader accepts; other names are refused.
class tar_writer {
public:
    str data;                  // the members so far, without the end blocks
    int64_t mtime;             // seconds since 1970 at construction; every member's time
    int max_size;              // bytes the finished archive may take; 0 or less: no limit
    int refusal_log_level;     // level (category web) of the line for a refused member; 5
    std::vector<str> refused;  // names of the members left out, in order

    tar_writer();

    void set_max_size(int bytes) { max_size = bytes; }
    // Appends a file member. Refused (false, logged, name noted in refused)
    // when the name is not a readable tar name, or when with max_size the
    // member plus the end blocks would not fit ("tar: Cannot add file
    // because it would exceed the total size", with the name as extra
    // text). The limit counts the padding and the end blocks, so an
    // archive whose members were added always finishes within max_size.
    bool add_file(const str& name, const str& content);
    // Appends a directory member "name/"; refused as add_file.
    bool add_directory(const str& name);
    // Adds the file at path under the name path. A missing or empty file is
    // left out and counts as done; one that exists but cannot be read
    // (read_file logs why) is refused.
    bool add_file_from_disk(const str& path);
    // Adds the directory member (also for a missing directory), then every
    // entry below it in listing order, subdirectories as trees. True when
    // nothing below it was refused.
    bool add_tree(const str& directory);
    // The archive: data and 1024 zero bytes; empty when that exceeds
    // max_size (which add_file never lets happen). data is not changed.
    str finish() const;
};

// The value of a tar octal field: blanks count as the digit 0, '0' to '7'
// are digits, anything else (a zero byte too) gives -1. 64-bit, so every
// 11-digit size is exact.
int64_t parse_tar_octal(const str& field);

// The name in a tar header: the bytes before the first zero byte among the
// first 100; empty when a byte before it is 0x20 or below or 0x7f or
// above, when byte 0 is zero, or when none of the 100 is zero.
str tar_entry_name(const str& header);

// One member as read from an archive.
struct tar_member {
    str name;           // as stored; a directory's without its final '/'
    bool is_directory;
    str content;        // a slice of the archive; empty for a directory
};

// Reads every member of archive, checking each header before anything is
// used: a readable name, the header checksum, an octal size whose content
// lies wholly inside the archive, the type (a file: '0' or a zero byte;
// with allow_directories also a directory: '5' or a name ending in '/',
// size 0), no ustar name prefix, and after the last member a block of
// zeros (an archive cut at a member boundary lacks it). Blocks of zeros
// are skipped anywhere. Empty files are members like others. On the first
// defect returns false with reason set to the line to log ("Configuration:
// This is not a tar file ...", "Configuration: Invalid length ...",
// "Configuration: Can not read tar file ..."); logs nothing itself.
bool read_tar_members(const str& archive, bool allow_directories, std::vector<tar_member>& members,
                      str& reason);

// The file members of archive by name (a later member of a name replaces
// an earlier one). All or nothing: an archive with any defect, or with a
// directory member, leaves files empty, logs why (general, level 0), sets
// reason when given, and gives false.
bool unpack_tar(const str& archive, std::map<str, str>& files, str* reason = nullptr);

// The backup: the settings file (under config_file_name when that is a
// path below the working directory, else under its last component), the
// trees of domain_alias, domains, trunks, user_alias, users, acds, adrbook,
// attendants, callingcards, colines, conferences, orbits, dial_plan,
// dial_plan_entry, extensions, hoots, hunts, ivrnodes, lamps, messages,
// mohs, regidx, registrations, schedules, srvflags, button_lists, buttons,
// pnp_parms, accesslist, then "recordings", within setting max_tar bytes.
// Recordings that do not fit are left out (each logged, web, level 1).
// When the settings file, a row file, an "index.txt" or a table directory
// member cannot be added, no backup is made: the result is empty, reason
// (when given) says why, and that is logged (general, level 0).
str make_backup_tar(str* reason = nullptr);

// Restores a backup archive. Nothing changes unless the whole archive
// reads (read_tar_members), every member name is a path below the working
// directory (confined_relative_path) and the archive holds the settings
// file or something of a table directory; otherwise the reason is logged
// (general, level 0), put in reason, and the result is false. Then: the
// configuration files (delete_configuration_files of "."), the files
// below every directory member and every file a member replaces are
// renamed aside, the tables are emptied (clear_all_tables), the members are
// written in order (a directory member removes what the restore wrote
// below it so far). When a write fails, the written files are removed,
// the old ones renamed back, the configuration reloaded, and the result
// is false. On success: "Configuration: Successfully loaded
// configuration", the set-aside files removed; when the archive held the
// settings file, load_settings with settings 229 to 240 kept as they were
// and saved; an archive without it keeps the current settings file. Then
// system_restart_hook (define_tables when none is set) and read_cdr_tables
// (pbx_mutex let go meanwhile). The caller holds pbx_mutex.
bool load_configuration_tar(const str& archive, str* reason = nullptr);

// Removes every file below directory whose name ends in ".xml" or ".wav"
// or is "index.txt", walking every subdirectory except those whose names
// begin with "audio_" (prompts and music on hold). File operations only.
void delete_configuration_files(const str& directory);

// Removes every file below directory, walking every subdirectory;
// directories stay. File operations only.
void empty_directory(const str& directory);

// Restores default_archive_name: from disk, else from the web files
// (web_pages::get_text_file: a stored page, the web directory, the
// built-in files). A text beginning with "<?xml" is applied as a
// configuration document (web_callback with status 200), anything else
// with load_configuration_tar; then the settings file is written. Logs
// "Cannot restore default configuration because there is no filename for
// this.", "Cannot restore default configuration because the default
// configuration cannot be found." or "Restoring default configuration"
// (general, level 0). The caller holds pbx_mutex.
void restore_default_configuration();

// The server's system_restart (ends every call, reloads the settings and
// the tables, reopens the ports, sends the restart notice), set at
// start-up; called at the end of a restore with pbx_mutex held. Null: the
// restore reloads the tables itself with define_tables.
extern void (*system_restart_hook)();

}  // namespace kovo
