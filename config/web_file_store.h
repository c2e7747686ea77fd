// web_file_store.h: where a web file, template or data file read by its
// plain name comes from: a row of table webpages (per account, per domain
// or for all), else the file in the web directory (option --http-dir,
// "html/"), else the built-in copy registered at start-up. Readers are the
// time-zone loader, the default restore and start-up's description files,
// and later the web server, templates, e-mail and provisioning.
//
// Threads: the built-in registry and the web directory are filled on the
// main thread before the worker threads start and only read afterwards;
// get_file and get_text_file read table webpages and need pbx_mutex.
#pragma once

#include "str.h"

namespace kovo {

namespace web_pages {

// Registers a built-in file under name (replacing an earlier one of that
// name). The bytes are not copied: they must live as long as the process
// (the program image). Start-up only.
void register_file(const str& name, const char* bytes, int length);

// Whether a built-in file of that name is registered.
bool has_builtin_file(const str& name);

// The web directory, always ending in a separator: "/" is appended to a
// directory that ends in neither "/" nor a backslash (a backslash when the
// text holds one). Start-up only; "html/" until set.
void set_web_directory(const str& directory);
str web_directory();

// The content of a web file and, in last_modified, its modification text
// (the row's timestamp, or the build time for a directory or built-in
// file). Looked up as: the webpages row of that name for the user (domain
// and user both given), for the domain (domain given), for all domains
// (empty domain); then the web directory when is_safe_file_name allows the
// name (an empty file there does not count); then the built-in files. A
// row wins even when its content is empty. Not found: logs "Web Server:
// File %s not found" (web, level 5) and gives empty texts. The caller
// holds pbx_mutex.
str get_file(const str& name, str& last_modified, int domain, int user);

// get_file without a leading UTF-8 byte-order mark (EF BB BF, once).
str get_text_file(const str& name, str& last_modified, int domain, int user);
// The same for no domain and no user, without the modification text.
str get_text_file(const str& name);

}  // namespace web_pages

// Whether a name taken from a request may be used as a relative file name:
// after trimming blanks, tabs, CR and LF it is not empty, has no second
// part at ':' (so "c:x" is refused, "x:" and ":x" pass), does not begin
// with '/', '\' or '.', and holds no "..". Pure; any thread.
bool is_safe_file_name(const str& name);

}  // namespace kovo
