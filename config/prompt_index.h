// prompt_index.h: small services that live with the global settings: the
// index of the optional audio prompts of every installed prompt language
// (filled by load_settings, asked by the voicemail menus and the attendant
// page before they play or list a prompt, so those never touch the disk),
// the text of a music-on-hold source and the source of a domain, and the
// default texts of the branding settings.
//
// Threads: the prompt index has a leaf lock of its own, so any thread may
// ask it; load_settings fills it. get_domain_moh_source reads tables and
// needs pbx_mutex. The other functions are pure.
#pragma once

#include "str.h"

namespace kovo {

// Adds "audio_<language>/<name>.wav" to the prompt index when that file can
// be read and is not empty (no message when it cannot). Entries are never
// removed while the process runs.
void index_prompt(const str& name, const str& language);

// index_prompt for each of the 96 optional prompts (the attendant's
// department and menu announcements and five voicemail menu prompts).
void index_language_prompts(const str& language);

// Whether the optional prompt was indexed for the language. prompt is a
// bare name ("aa_sales") or a play-list path whose second '/' part is the
// file ("$a/aa_sales.wav"; its name is the part before the first '.').
bool has_audio_prompt(const str& prompt, const str& language);

// The number of entries in the prompt index.
int prompt_index_size();

// "type" alone when type is "wavein" or value is empty, else
// "type:value" with value trimmed of blanks, tabs, CR and LF.
str make_moh_source(const str& type, const str& value);

// The music-on-hold source of a domain: the string of the mohs row its moh
// column names when that row belongs to no domain or to this one; else
// that of the first mohs row without a domain; else "moh.wav". Never
// fails. The caller holds pbx_mutex.
str get_domain_moh_source(int domain);

// The default of a branding setting, 183 (app_login_text) to 188
// (app_product); the empty text for any other index.
str default_branding_value(int index);

}  // namespace kovo
