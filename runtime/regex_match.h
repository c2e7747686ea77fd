// regex_match.h: the system's own small regular-expression matcher and the ENUM
// domain builder. Dial plans, trunk selection, number rewriting, attendant
// and IVR input, provisioning vendor matching, NAPTR rewrite rules from DNS
// and several SIP match tests call it. The functions keep no state between
// calls and take no lock, so any thread may call them; the only shared
// value is the atomic regex_limit_stop_count.
//
// Semantics in short (they are relied on by stored dial plans):
// - A rule is "<d>pattern<d>replacement<d>flags", d being its first byte;
//   the delimiter cannot be escaped. Without a replacement the whole rule is
//   the pattern. The flag "i" makes classes ignore ASCII letter case; literal
//   bytes and escapes always compare exactly.
// - Quantifiers are lazy: a quantified atom stops at the fewest repetitions
//   after which the rest of its own sequence matches, except at the end of a
//   sequence (or of a group's text), where it takes as many as it can. There
//   is no backtracking into an atom once its repetitions are settled.
// - A match contains at least one subject byte; "^" and "$" are atoms that
//   consume the start and end of the subject, elsewhere they are literals.
// - Groups are numbered as they are entered (also while the rest of a
//   sequence is tried ahead and on every repetition); a failing group gives
//   its number back. Only \1 to \9 can be referred to.
// - Class ranges compare bytes as signed 8-bit values. {n} and {,n} mean
//   exactly n, {n,} n or more, {n,m} n to m ({n,m} with m < 1 exactly n);
//   {0} skips its atom. A trailing lone backslash in a pattern, a class or
//   a replacement stands for a literal backslash.
// - Nothing reports an error: a malformed pattern ("[" without "]", "("
//   without ")") or an empty one just does not match.
//
// Every call is bounded: a search may take c_regex_step_budget steps plus
// c_regex_steps_per_subject_byte per subject byte, and may nest
// c_regex_max_depth levels; past either it stops with "no match", writes
// one log line (category 0, level 2) and counts regex_limit_stop_count.
// Patterns arrive from DNS answers, and the lazy matcher's work otherwise
// grows with the product of the repetitions of successive quantified atoms.
#pragma once

#include <atomic>
#include <map>

#include "str.h"

namespace kovo {

// Values a replacement can insert with a backslash and a one-byte key
// ("\n" inserts the value under 'n'; the digits 1 to 9 always name groups).
using regex_vars = std::map<char, str>;

// A step is one atom delimited in the pattern, one atom tried against the
// subject, or one entry into a list of alternatives; scanning the pattern
// for a group's end or for "|" costs one more step per 32 bytes. Everyday
// dial plans and NAPTR rules take a few hundred steps on a phone number;
// 100,000 steps are a few milliseconds of one thread. The per-byte
// allowance keeps a simple pattern searchable over a long subject.
constexpr int c_regex_step_budget = 100000;
constexpr int c_regex_steps_per_subject_byte = 16;
// Nesting of groups and of quantified atoms whose rest is tried ahead. A
// NAPTR rule (at most 255 bytes) stays far below it. A level takes about
// 300 bytes of stack (g++ -fstack-usage on regex_match.cpp), so the cap
// needs some 150 KB.
constexpr int c_regex_max_depth = 500;

// How many searches have stopped at the step budget or the depth cap since
// the start; for the statistics and for tests.
extern std::atomic<unsigned> regex_limit_stop_count;

// Applies the substitution rule to subject: the replacement with its group
// references (\1 to \9) and variables filled in, the matched text when the
// rule has no replacement, or str::null when nothing matches (also when a
// search was stopped by its limits, which is logged). A rule whose pattern
// begins with a literal run (letters, digits, "_", "-", "/") followed by
// more pattern does not match a subject that lacks that run.
str regex_substitute_vars(const str& subject, const str& rule, const regex_vars& vars);
str regex_substitute(const str& subject, const str& rule);

// Searches the plain pattern (no rule splitting, no quick rejection) in
// subject; returns the matched text as a slice of subject, or str::null.
// fold makes classes ignore ASCII letter case.
str regex_find(const str& subject, const str& pattern, bool fold);

// The ENUM domain of a telephone number: its digits in reverse order, each
// followed by ".", then suffix ('+49 (30) 7', "e164.arpa" gives
// "7.0.3.9.4.e164.arpa"). Blanks, dashes, parentheses and "+" are skipped;
// a number with an ASCII letter gives str::null, one without digits the
// suffix alone.
str enum_domain(const str& number, const str& suffix);

}  // namespace kovo
