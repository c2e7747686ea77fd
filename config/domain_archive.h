// domain_archive.h: a domain with everything that belongs to it (its
// settings, aliases and shared address book, its accounts with their type
// rows, address books, messages, recorded names and greetings, its trunks,
// dial plans and button lists, and the audio files these name) written to
// one tar archive ("domain.xml" and one numbered entry per audio file) and
// read back into another domain, possibly on another server. Rows refer to
// each other by name in the archive and get new ids and new audio file
// names on import. The web server serves export_domain as "domain.tar";
// the domain form handler calls import_domain with an uploaded archive.
//
// Threads: a control-half thread (the web request thread) holding
// pbx_mutex for the whole call, file reads and writes included.
// ignore_web_answer runs where the HTTP client delivers completions, with
// pbx_mutex held.
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "str.h"

namespace kovo {

// Entry name -> content, in byte order of the names ("1", "10", "2").
using archive_entries = std::map<str, str>;
// Column name -> cell value, as table::get_row fills it.
using row_cells = std::map<str, str>;

// The archive of the domain: "domain.xml", then the audio entries "1",
// "2", ... in name order. Every text in "domain.xml" is escaped. Audio
// files are read only from paths below the working directory; a file that
// is missing, empty or elsewhere is left out (a message always gets an
// entry, empty when its file cannot be read). An account of a type that
// cannot be written logs "Cannot serialize type %s" (general, level 0)
// and is written without its type part. The caller holds pbx_mutex.
str export_domain(int domain);

// Reads an archive of export_domain into the existing domain: its
// settings (the domain keeps its name), shared address book, accounts
// (created through create_account, so the domain's limits and the name
// rules hold; a refused account is skipped whole), trunks, dial plans and
// button lists; then resolves the names back to ids (trunks of dial plan
// entries and CO lines, accounts of buttons, the dial plans of every
// account of the domain and of the domain, its music on hold). Columns
// the export never writes are ignored (of an account: alias, domain, id),
// so an archive cannot move rows into another domain. Audio entries are
// written to new files under "recordings/". Every row added or changed is
// saved with notification. An archive that does not read (unpack_tar) or
// a domain that does not exist changes nothing: false, logged, reason set
// when given. The caller holds pbx_mutex.
bool import_domain(int domain, const str& archive, str* reason = nullptr);

// One account of the archive (the content of a users element) into the
// domain; the ids of new CO line rows are added to new_colines.
void import_account(int domain, const str& content, const archive_entries& entries, std::set<int>& new_colines);

// The non-empty cells as elements named after their columns, values
// escaped, in map order; wrapped in <element>...</element> unless element
// is empty.
str row_to_xml(const row_cells& cells, const str& element);

// A child element name whose raw contents row_from_xml collects in a list
// instead of making it a cell.
struct xml_child_list {
    const str& name;
    std::vector<str>& contents;
};

// Empties cells, then for every child element of text: a child named in
// set_aside has its raw content appended to that list, any other sets
// cells[name] to its decoded value (a later one wins).
void row_from_xml(const str& text, row_cells& cells, std::initializer_list<xml_child_list> set_aside = {});

// Archives the audio file named file for column: when the file is a path
// below the working directory and not empty, its content becomes entry
// number counter (which then advances) and the cell that number; otherwise
// the column is removed from cells.
void archive_file(const str& file, const str& column, row_cells& cells, archive_entries& entries, int& counter);

// When the cell of column names an entry with content, writes that
// content to new_name and sets the cell to new_name: true. False (cell
// unchanged) when the cell is empty, names no entry, the entry is empty,
// or the write failed (logged by write_file).
bool restore_archived_file(const str& column, row_cells& cells, const archive_entries& entries,
                           const str& new_name);

// A completion for HTTP client requests whose answer is not used (the
// mailbox upload, NOTIFY over HTTP): it checks that pbx_mutex is held and
// does nothing else.
void ignore_web_answer(const str& tag, const str& host_port, const str& path, int status, const str& body,
                       const str& content_type);

}  // namespace kovo
