// translate_hook.h: the translation dictionary as the configuration store
// sees it. The dictionary itself belongs to the web templates, which
// register their lookup here at start-up; until then (and in tests) a
// lookup finds nothing. Used by the time-zone list (phone_time_zone.cpp).
//
// Threads: the hook is set once on the main thread before the worker
// threads start and read by any thread afterwards; translate takes no lock
// of its own (the registered lookup may).
#pragma once

#include "str.h"

namespace kovo {

// The dictionary's text for item under the file key in language ("en" when
// language is empty), with the dictionary's fall-backs; empty when there is
// none, after the dictionary logged the miss.
using translate_function = str (*)(const str& file, const str& item, const str& language);

// Registers the dictionary's lookup; null restores the default.
void set_translate_hook(translate_function lookup);

// The registered lookup's answer. Without one: logs "Dictionary: Item %s
// %s %s not found" (web, level 5) with file, item and language, and gives
// the empty text.
str translate(const str& file, const str& item, const str& language);

}  // namespace kovo
