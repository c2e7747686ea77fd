// web_stand_ins.h: what start-up needs of the web server, templates and
// administration actions before they are built: registering the built-in
// web files, the translation dictionary, the alias indexes, the default
// domain and handing the trunks to the SIP half. Each stand-in logs what
// the real one will do (general, level 5). Main thread, before the threads
// start (setup_all_trunks just after, taking pbx_mutex itself).
#pragma once

#include "str.h"

namespace kovo {

namespace web_pages {
// Registers the built-in web files and splits the built-in plug-and-play
// and ring-tone descriptions.
void register_all();
}  // namespace web_pages

// Loads the translation dictionary "dict.txt".
void load_dictionary();
// Rebuilds the alias index and button targets of every domain.
void rebuild_all_alias_indexes();
// Creates a domain with its default values, as an administrator would.
// The stand-in adds the domains row with the name only.
void create_domain(const str& primary_name, const str& aliases);
// Empties every trunk's status and sends each trunk to the SIP half.
void setup_all_trunks();

}  // namespace kovo
