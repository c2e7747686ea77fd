// phone_time_zone.h: what telephones and web pages ask of one time zone.
// The plug-and-play templates name a zone variable by a key (offsets, the
// daylight-saving rule in several vendors' notations, the exchange's own
// time server, further values of the zone file); the web pages ask for the
// clock style ("ampm") and show every zone as an HTML selection list.
//
// Threads: any thread. time_zones_mutex is held only while a zone is found
// and copied (get_tz_template_value) or while the list is built
// (time_zone_select, which calls the translation hook under it).
#pragma once

#include "str.h"

namespace kovo {

// Weekday 1 (Sunday) to 7 as Monday = 1 ... Sunday = 7.
int iso_weekday(int weekday);
// The week of the month, at most 5 ("last", stored as 9, becomes 5).
int clamp_week(int week);

// The value of a template key for the zone of exactly that name (no
// fall-back to "GMT"); the empty text for an unknown zone, whatever the
// key. The key is compared in lower case: first whole ("ntp-adr",
// "gmt-offset", "gmt-hourminute", "gmt-string", "dst-fixed", "dst-offset",
// the ten "dst-start-" and ten "dst-stop-" keys, "dst-kovo", "dst-spa"),
// then by its first word ("dst-enable", "gmt-hour", "gmt-hour-w1",
// "enum"), else the zone's further value of that (lower-case) name.
// phone_address is the telephone's raw IP address (4 or 16 bytes) or
// empty; "ntp-adr" answers the exchange's address as seen from it.
str get_tz_template_value(const str& zone, const str& key, const str& phone_address);

// The zone list as an HTML select element named field, with an empty
// option first when empty_label is not empty (its text the translation of
// empty_label), then one option per zone in zone-file order ("GMT" last
// unless the file defines it), the zone equal to current byte for byte
// selected, each option's text the zone name's translation in language
// from the dictionary file of the zone file. Names and translations are
// escaped for HTML. current is the field's value, which the web layer
// reads first: the global setting of that key, else the session's table
// value of the field spec.
str time_zone_select(const str& field, const str& current, const str& empty_label, const str& language);

}  // namespace kovo
