// config_document.h: the configuration document, one XML text that carries
// every global setting and the rows of the 19 administered tables as a list
// of commands (DeleteTable, SetSetting, DeleteDirectory, SetEntry with
// Column). The writer serves the administrator's "xml-config" page; the
// reader applies a document that arrived as the body of an HTTP answer (the
// HTTP client's completion web_callback), or that is the default archive
// (backup_archive.h). Also here: the path rule that keeps documents and
// archives inside the working directory, and the directory walk that the
// deleters of this file and of backup_archive.cpp share.
//
// Threads: a control-half thread holding pbx_mutex (the tables need it):
// the web request thread for the export, the application timer thread for
// HTTP completions, the main thread or a web thread for the default
// restore. set_setting takes settings_mutex itself (and srv_run_mutex for
// the codec list), so the caller must not hold those.
#pragma once

#include <functional>

#include "str.h"

namespace kovo {

// The document: the declaration line, "<Config>", one SetSetting per
// setting index 0 to 257 (the reserved indexes left out, index 23 under
// the empty name), the fragments of domains, domain_alias, users,
// user_alias, extensions, attendants, callingcards, hunts, hoots,
// srvflags, ivrnodes, acds, conferences, dial_plan, dial_plan_entry,
// adrbook, trunks, colines and mohs (each a DeleteTable and its rows),
// "</Config>". Every value is escaped. The caller holds pbx_mutex.
str export_configuration_xml();

// Completion of an HTTP client request (tag, host and port, path, status,
// body, content type; only status and body are used). A status outside
// 200 to 299 logs "Loading Configuration: Server returned %d" (web, level
// 2) and changes nothing; any other answer's body is applied with
// apply_configuration_document. The caller holds pbx_mutex.
void web_callback(const str& tag, const str& host_port, const str& path, int status, const str& body,
                  const str& content_type);

// Applies every top-level element of body whose local name is "Config"
// (any case), in order, with import_configuration. The whole body is
// checked first: when an item, or a command inside a Config, does not end
// (a truncated or unbalanced text), nothing is applied, "Loading
// Configuration: the document does not end (truncated?); nothing was
// applied" is logged (web, level 1) and the result is false. A body
// without Config applies nothing and gives true. The caller holds
// pbx_mutex.
bool apply_configuration_document(const str& body);

// Applies the raw content of one Config element, child by child, in order:
// DeleteTable empties a table (table::clear); SetSetting sets a setting by
// its key (any case); DeleteDirectory removes the files below a directory
// of the working directory (delete_directory_files); SetEntry writes the
// Column cells of one row (in name order, then one save with notification)
// or, without Column, deletes the row. Table names must pass
// is_known_table; row ids must be decimal numbers from 1 to 2147483646;
// anything else, and every unknown element, is skipped. Changed settings
// are written to the settings file once, after the last child. Returns
// false (nothing applied, logged) when a child element does not end.
// The caller holds pbx_mutex.
bool import_configuration(const str& content);

// The local name of an element name: the second colon-separated piece (a
// run of colons is one separator, leading colons skipped; the piece ends
// at a colon, CR or LF), or the whole name when there is no such piece:
// "sns:RRU" gives "RRU", "a:b:c" gives "b", "Config" and "sns:" stay.
// Pure; any thread.
str strip_ns_prefix(const str& name);

// Removes every file below directory: entries that are not directories
// are removed (quietly), subdirectories whose names do not begin with '.'
// are walked the same way; no directory is removed. A directory that
// cannot be listed does nothing. The directory must pass
// confined_relative_path; the caller has checked it. Needs no lock of its
// own (file operations only).
void delete_directory_files(const str& directory);

// A path from outside (an archive member, a document) as a path relative
// to the working directory, or str::null when it is refused: empty, not
// relative (leading '/'), holding a ".." or an empty component, or a byte
// below 0x20 or 0x7f. Backslashes count as '/' (as for the file
// operations); "." components are dropped, and a path of nothing but
// them gives ".". Pure; any thread.
str confined_relative_path(const str& path);

// Calls visit (path, name, is_directory) for every entry of the listing of
// directory, in listing order; path is directory + "/" + name, or name
// alone when directory is ".". Names may hold blanks. Nothing when the
// directory cannot be listed. File operations only; no lock.
void walk_directory(const str& directory,
                    const std::function<void(const str& path, const str& name, bool is_directory)>& visit);

}  // namespace kovo
