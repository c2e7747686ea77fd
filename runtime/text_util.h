// text_util.h: small text helpers shared by every subsystem: a tag's content
// in markup, word lists, splitting into and joining from lists and sets,
// line wrapping for e-mail text and folding for calendar attachments, the
// decimal counter at the end of a text, dotted numbers, and two path helpers.
// Pure functions of their arguments (wrap_text may log): any thread, no lock.
#pragma once

#include <list>
#include <set>

#include "str.h"

namespace kovo {

// In a lower-case copy of text: what follows the first '>' after the first
// "<tag", up to the first "</tag>" (to the end when that close tag stands
// before the open tag). Lower case; str::null when a search fails. Callers
// pass the tag in lower case.
str find_tag_content(const str& text, const str& tag);

// True when list is empty (everything allowed) or one of its words at ' '
// equals word.
bool word_in_list(const str& word, const str& list);

// The non-empty pieces of text between occurrences of ch; the list in text
// order with repetitions, the set each distinct piece once in str order.
std::list<str> split_to_list(const str& text, char ch);
std::set<str> split_to_set(const str& text, char ch);

// The items in container order, with one blank before an item whenever the
// text so far is not empty.
str join_list(const std::list<str>& items);
str join_set(const std::set<str>& items);

// Wraps each line of text at blanks to at most width bytes per output line,
// each ended by CR LF. A line keeps its indentation of leading blanks; the
// continuation lines of a line starting "- " or "o " are indented two more.
// A word longer than the room stands whole on its own line, logged as
// "Warning: Line break for %s was not possible" (general, level 9).
str wrap_text(const str& text, int width);

// Folds text into lines of at most width bytes (at least 3) joined by
// CR LF, breaking at the last blank from index width - 1 down to 2, or
// hard at width; each continuation starts with two blanks.
str fold_text(const str& text, int width);

// Adds one to the decimal number at the end of text: "129" gives "130",
// "99" gives "100", "" gives "1"; a non-digit reached before the carry ends
// returns text unchanged ("12a", "a9").
str increment_decimal(const str& text);

// Milliseconds in decimal text to seconds: (value + 500) / 1000, truncated
// toward zero, so "1499" is 1 and "1500" is 2.
int ms_text_to_seconds(const str& text);

// "a.b.c.d" in decimal (a minus sign for negative values).
str format_dotted_quad(int a, int b, int c, int d);
// True when words 0 to 3 at '.' are non-empty and all digits (no range
// check; a fifth word is not looked at).
bool is_dotted_quad(const str& text);

// True when the path names a file of more than 0 bytes.
bool file_exists(const str& path);
// The path without one final '/' or '\'.
str strip_trailing_slash(const str& path);

}  // namespace kovo
