// schema_columns.cpp: the table-name and column-name constants and the
// column lists of schema_columns.h, as static blocks built at compile time.
// Generated once from the schema's column lists; see schema_columns.h.
#include "schema_columns.h"

namespace kovo {

// Table-name constants, one for each table declared in schema.h except login and unknown_table, in
// the same order as those declarations: 41 constants for 43 table references. They sit at
// namespace scope and so have static storage. That is what lets their addresses appear in constant
// expressions, which the constinit arrays below rely on for their initializers.
PBX_STR_CONSTANT(c_domains, "domains");
PBX_STR_CONSTANT(c_domain_alias, "domain_alias");
PBX_STR_CONSTANT(c_users, "users");
PBX_STR_CONSTANT(c_user_alias, "user_alias");
PBX_STR_CONSTANT(c_extensions, "extensions");
// The macs and cells tables are the only ones whose column lists hold exactly two entries with
// both flagged true. Each also has a column whose text is user, kept in a separate constant per
// table (macs_user, cells_user).
PBX_STR_CONSTANT(c_macs, "macs");
PBX_STR_CONSTANT(c_cells, "cells");
PBX_STR_CONSTANT(c_attendants, "attendants");
PBX_STR_CONSTANT(c_autocallback, "autocallback");
PBX_STR_CONSTANT(c_callingcards, "callingcards");
PBX_STR_CONSTANT(c_hunts, "hunts");
PBX_STR_CONSTANT(c_hoots, "hoots");
// The order of these name constants carries no initialization order. Every object in this file is
// either a PBX_STR_CONSTANT or a constinit array of pointers to them, so all of them are
// constant-initialized before any dynamic initialization runs. Inserting a new table name anywhere
// in this run therefore cannot make a later initializer see an unfilled object.
PBX_STR_CONSTANT(c_srvflags, "srvflags");
PBX_STR_CONSTANT(c_ivrnodes, "ivrnodes");
PBX_STR_CONSTANT(c_acds, "acds");
PBX_STR_CONSTANT(c_conferences, "conferences");
PBX_STR_CONSTANT(c_orbits, "orbits");
PBX_STR_CONSTANT(c_schedules, "schedules");
PBX_STR_CONSTANT(c_wipers, "wipers");
PBX_STR_CONSTANT(c_registrations, "registrations");
PBX_STR_CONSTANT(c_regidx, "regidx");
PBX_STR_CONSTANT(c_dial_plan, "dial_plan");
PBX_STR_CONSTANT(c_dial_plan_entry, "dial_plan_entry");
PBX_STR_CONSTANT(c_cobjs, "cobjs");
// legs is the only table whose column list opens with a run of five true entries (ref, id, cid,
// ext, trunk, indices 0 to 4). Its other 30 entries are all false.
PBX_STR_CONSTANT(c_legs, "legs");
PBX_STR_CONSTANT(c_messages, "messages");
// The adrbook column block comes before the messages block further down, although c_messages comes
// before c_adrbook here. Since every array is constinit, the order of the blocks in this file
// changes neither how nor when any of them is initialized.
PBX_STR_CONSTANT(c_adrbook, "adrbook");
PBX_STR_CONSTANT(c_trunks, "trunks");
// The rates, cdrt, cdre and cdri column blocks are kept together at the end of the file, after
// certificates, rather than in the order of these name constants.
PBX_STR_CONSTANT(c_rates, "rates");
PBX_STR_CONSTANT(c_cdrt, "cdrt");
PBX_STR_CONSTANT(c_cdre, "cdre");
PBX_STR_CONSTANT(c_cdri, "cdri");
PBX_STR_CONSTANT(c_colines, "colines");
PBX_STR_CONSTANT(c_lamps, "lamps");
PBX_STR_CONSTANT(c_mohs, "mohs");
PBX_STR_CONSTANT(c_button_lists, "button_lists");
PBX_STR_CONSTANT(c_buttons, "buttons");
PBX_STR_CONSTANT(c_pnp_parms, "pnp_parms");
PBX_STR_CONSTANT(c_accesslist, "accesslist");
// The webpages list has six columns, with only the first, name, flagged true.
PBX_STR_CONSTANT(c_webpages, "webpages");
PBX_STR_CONSTANT(c_certificates, "certificates");

// domains
PBX_STR_CONSTANT(domains_name, "name");
// The domains block has 120 column constants, name through delete_alias. Each is listed once in
// domains_columns in this same order, so a constant's position in the run is its array index: name
// is 0, display is 1, delete_alias is 119.
PBX_STR_CONSTANT(domains_display, "display");
PBX_STR_CONSTANT(domains_cfn_timeout, "cfn_timeout");
PBX_STR_CONSTANT(domains_mb_timeout, "mb_timeout");
PBX_STR_CONSTANT(domains_mb_size, "mb_size");
PBX_STR_CONSTANT(domains_mb_pinsize, "mb_pinsize");
PBX_STR_CONSTANT(domains_mb_enter_pin, "mb_enter_pin");
PBX_STR_CONSTANT(domains_trust_callerid, "trust_callerid");
PBX_STR_CONSTANT(domains_disa_cid, "disa_cid");
PBX_STR_CONSTANT(domains_mb_prefix, "mb_prefix");
PBX_STR_CONSTANT(domains_max_mb_duration, "max_mb_duration");
// code_park through code_c2 form a run of 45 consecutive constants, indices 11 to 55 in
// domains_columns. Inserting a column anywhere before delete_alias shifts the array index of every
// later entry by one.
PBX_STR_CONSTANT(domains_code_park, "code_park");
PBX_STR_CONSTANT(domains_code_retrieve, "code_retrieve");
PBX_STR_CONSTANT(domains_code_pickup, "code_pickup");
PBX_STR_CONSTANT(domains_code_connect, "code_connect");
PBX_STR_CONSTANT(domains_code_return, "code_return");
PBX_STR_CONSTANT(domains_code_redial, "code_redial");
PBX_STR_CONSTANT(domains_code_cfr, "code_cfr");
PBX_STR_CONSTANT(domains_code_cfaa, "code_cfaa");
PBX_STR_CONSTANT(domains_code_cfae, "code_cfae");
PBX_STR_CONSTANT(domains_code_cfad, "code_cfad");
PBX_STR_CONSTANT(domains_code_cfbe, "code_cfbe");
PBX_STR_CONSTANT(domains_code_cfbd, "code_cfbd");
PBX_STR_CONSTANT(domains_code_cfne, "code_cfne");
PBX_STR_CONSTANT(domains_code_cfnd, "code_cfnd");
PBX_STR_CONSTANT(domains_code_bcide, "code_bcide");
PBX_STR_CONSTANT(domains_code_bcidd, "code_bcidd");
PBX_STR_CONSTANT(domains_code_banoe, "code_banoe");
PBX_STR_CONSTANT(domains_code_banod, "code_banod");
PBX_STR_CONSTANT(domains_code_dnde, "code_dnde");
PBX_STR_CONSTANT(domains_code_dndd, "code_dndd");
PBX_STR_CONSTANT(domains_code_agent_login, "code_agent_login");
PBX_STR_CONSTANT(domains_code_agent_logout, "code_agent_logout");
PBX_STR_CONSTANT(domains_code_clrvm, "code_clrvm");
PBX_STR_CONSTANT(domains_code_intercom, "code_intercom");
PBX_STR_CONSTANT(domains_code_govm, "code_govm");
PBX_STR_CONSTANT(domains_code_rec, "code_rec");
PBX_STR_CONSTANT(domains_code_transfer, "code_transfer");
PBX_STR_CONSTANT(domains_code_conf, "code_conf");
PBX_STR_CONSTANT(domains_code_trace, "code_trace");
PBX_STR_CONSTANT(domains_code_vme, "code_vme");
PBX_STR_CONSTANT(domains_code_vmd, "code_vmd");
PBX_STR_CONSTANT(domains_code_barge, "code_barge");
PBX_STR_CONSTANT(domains_code_listen, "code_listen");
PBX_STR_CONSTANT(domains_code_teach, "code_teach");
PBX_STR_CONSTANT(domains_code_white, "code_white");
PBX_STR_CONSTANT(domains_code_black, "code_black");
PBX_STR_CONSTANT(domains_code_page, "code_page");
PBX_STR_CONSTANT(domains_code_seize, "code_seize");
PBX_STR_CONSTANT(domains_code_unseize, "code_unseize");
PBX_STR_CONSTANT(domains_code_callcell, "code_callcell");
PBX_STR_CONSTANT(domains_code_wakeup, "code_wakeup");
PBX_STR_CONSTANT(domains_code_credit, "code_credit");
PBX_STR_CONSTANT(domains_code_cleanup, "code_cleanup");
PBX_STR_CONSTANT(domains_code_c1, "code_c1");
PBX_STR_CONSTANT(domains_code_c2, "code_c2");
// email_from through email_cdr are indices 56 to 61. email_cdr also names a column of users, held
// there in its own constant users_email_cdr.
PBX_STR_CONSTANT(domains_email_from, "email_from");
PBX_STR_CONSTANT(domains_email_user, "email_user");
PBX_STR_CONSTANT(domains_email_pass, "email_pass");
PBX_STR_CONSTANT(domains_email_smtp, "email_smtp");
PBX_STR_CONSTANT(domains_email_starttls, "email_starttls");
PBX_STR_CONSTANT(domains_email_cdr, "email_cdr");
PBX_STR_CONSTANT(domains_default_dialplan, "default_dialplan");
PBX_STR_CONSTANT(domains_max_accounts, "max_accounts");
PBX_STR_CONSTANT(domains_max_extensions, "max_extensions");
PBX_STR_CONSTANT(domains_max_calls, "max_calls");
PBX_STR_CONSTANT(domains_mailbox_escape, "mailbox_escape");
PBX_STR_CONSTANT(domains_record_annoucement, "record_annoucement");
PBX_STR_CONSTANT(domains_lang_audio, "lang_audio");
PBX_STR_CONSTANT(domains_lang_tones, "lang_tones");
PBX_STR_CONSTANT(domains_moh, "moh");
PBX_STR_CONSTANT(domains_tz, "tz");
PBX_STR_CONSTANT(domains_dp, "dp");
PBX_STR_CONSTANT(domains_country_code, "country_code");
PBX_STR_CONSTANT(domains_area_code, "area_code");
PBX_STR_CONSTANT(domains_lang_web, "lang_web");
PBX_STR_CONSTANT(domains_voicemail, "voicemail");
PBX_STR_CONSTANT(domains_from_style, "from_style");
PBX_STR_CONSTANT(domains_to_style, "to_style");
PBX_STR_CONSTANT(domains_canon, "canon");
PBX_STR_CONSTANT(domains_park_reminder, "park_reminder");
PBX_STR_CONSTANT(domains_e911, "e911");
PBX_STR_CONSTANT(domains_rec_hunt, "rec_hunt");
PBX_STR_CONSTANT(domains_rec_acd, "rec_acd");
PBX_STR_CONSTANT(domains_rec_extension, "rec_extension");
PBX_STR_CONSTANT(domains_rec_internal, "rec_internal");
PBX_STR_CONSTANT(domains_rec_external, "rec_external");
PBX_STR_CONSTANT(domains_rec_911, "rec_911");
PBX_STR_CONSTANT(domains_reset_dnd, "reset_dnd");
PBX_STR_CONSTANT(domains_reset_hot, "reset_hot");
PBX_STR_CONSTANT(domains_reset_block_cid, "reset_block_cid");
PBX_STR_CONSTANT(domains_camp_enabled, "camp_enabled");
PBX_STR_CONSTANT(domains_last_cmc, "last_cmc");
PBX_STR_CONSTANT(domains_mailbox_call, "mailbox_call");
PBX_STR_CONSTANT(domains_record_start, "record_start");
PBX_STR_CONSTANT(domains_record_end, "record_end");
PBX_STR_CONSTANT(domains_park_call, "park_call");
PBX_STR_CONSTANT(domains_end_call, "end_call");
PBX_STR_CONSTANT(domains_prov_user, "prov_user");
PBX_STR_CONSTANT(domains_prov_pass, "prov_pass");
PBX_STR_CONSTANT(domains_prov_pin, "prov_pin");
PBX_STR_CONSTANT(domains_charge_beep, "charge_beep");
PBX_STR_CONSTANT(domains_cdr_adr, "cdr_adr");
// ani and credit (indices 103 and 105) share their text with columns of users. code_credit at
// index 52 is a different column whose text merely contains credit.
PBX_STR_CONSTANT(domains_ani, "ani");
PBX_STR_CONSTANT(domains_max_regs, "max_regs");
PBX_STR_CONSTANT(domains_credit, "credit");
PBX_STR_CONSTANT(domains_seven_digits, "seven_digits");
PBX_STR_CONSTANT(domains_email_dom_black_call, "email_dom_black_call");
PBX_STR_CONSTANT(domains_rb, "rb");
PBX_STR_CONSTANT(domains_cmcmode, "cmcmode");
PBX_STR_CONSTANT(domains_hide_user_alias, "hide_user_alias");
PBX_STR_CONSTANT(domains_acct_list_size, "acct_list_size");
PBX_STR_CONSTANT(domains_display_mac, "display_mac");
PBX_STR_CONSTANT(domains_hyper_link, "hyper_link");
PBX_STR_CONSTANT(domains_display_cell, "display_cell");
PBX_STR_CONSTANT(domains_display_email, "display_email");
PBX_STR_CONSTANT(domains_play_envelope, "play_envelope");
PBX_STR_CONSTANT(domains_midnight_logout, "midnight_logout");
PBX_STR_CONSTANT(domains_welcome_email, "welcome_email");
PBX_STR_CONSTANT(domains_delete_alias, "delete_alias");
// The bracketed count must match the entries. With fewer initializers, C++ value-initializes the
// remaining elements (a null pointer and false); with more, the array fails to compile. Only entry
// 0, name, has true as its second field. constinit turns any initializer that is not a constant
// expression into a compile error instead of a silent dynamic initialization.
constinit const schema_column domains_columns[120] = {
    {&domains_name, true}, {&domains_display, false}, {&domains_cfn_timeout, false},
    {&domains_mb_timeout, false}, {&domains_mb_size, false}, {&domains_mb_pinsize, false},
    {&domains_mb_enter_pin, false}, {&domains_trust_callerid, false}, {&domains_disa_cid, false},
    {&domains_mb_prefix, false}, {&domains_max_mb_duration, false}, {&domains_code_park, false},
    {&domains_code_retrieve, false}, {&domains_code_pickup, false}, {&domains_code_connect, false},
    {&domains_code_return, false}, {&domains_code_redial, false}, {&domains_code_cfr, false},
    {&domains_code_cfaa, false}, {&domains_code_cfae, false}, {&domains_code_cfad, false},
    {&domains_code_cfbe, false}, {&domains_code_cfbd, false}, {&domains_code_cfne, false},
    {&domains_code_cfnd, false}, {&domains_code_bcide, false}, {&domains_code_bcidd, false},
    {&domains_code_banoe, false}, {&domains_code_banod, false}, {&domains_code_dnde, false},
    {&domains_code_dndd, false}, {&domains_code_agent_login, false}, {&domains_code_agent_logout, false},
    {&domains_code_clrvm, false}, {&domains_code_intercom, false}, {&domains_code_govm, false},
    {&domains_code_rec, false}, {&domains_code_transfer, false}, {&domains_code_conf, false},
    {&domains_code_trace, false}, {&domains_code_vme, false}, {&domains_code_vmd, false},
    {&domains_code_barge, false}, {&domains_code_listen, false}, {&domains_code_teach, false},
    {&domains_code_white, false}, {&domains_code_black, false}, {&domains_code_page, false},
    {&domains_code_seize, false}, {&domains_code_unseize, false}, {&domains_code_callcell, false},
    {&domains_code_wakeup, false}, {&domains_code_credit, false}, {&domains_code_cleanup, false},
    {&domains_code_c1, false}, {&domains_code_c2, false}, {&domains_email_from, false},
    {&domains_email_user, false}, {&domains_email_pass, false}, {&domains_email_smtp, false},
    {&domains_email_starttls, false}, {&domains_email_cdr, false}, {&domains_default_dialplan, false},
    {&domains_max_accounts, false}, {&domains_max_extensions, false}, {&domains_max_calls, false},
    {&domains_mailbox_escape, false}, {&domains_record_annoucement, false}, {&domains_lang_audio, false},
    {&domains_lang_tones, false}, {&domains_moh, false}, {&domains_tz, false}, {&domains_dp, false},
    {&domains_country_code, false}, {&domains_area_code, false}, {&domains_lang_web, false},
    {&domains_voicemail, false}, {&domains_from_style, false}, {&domains_to_style, false},
    {&domains_canon, false}, {&domains_park_reminder, false}, {&domains_e911, false},
    {&domains_rec_hunt, false}, {&domains_rec_acd, false}, {&domains_rec_extension, false},
    {&domains_rec_internal, false}, {&domains_rec_external, false}, {&domains_rec_911, false},
    {&domains_reset_dnd, false}, {&domains_reset_hot, false}, {&domains_reset_block_cid, false},
    {&domains_camp_enabled, false}, {&domains_last_cmc, false}, {&domains_mailbox_call, false},
    {&domains_record_start, false}, {&domains_record_end, false}, {&domains_park_call, false},
    {&domains_end_call, false}, {&domains_prov_user, false}, {&domains_prov_pass, false},
    {&domains_prov_pin, false}, {&domains_charge_beep, false}, {&domains_cdr_adr, false}, {&domains_ani, false},
    {&domains_max_regs, false}, {&domains_credit, false}, {&domains_seven_digits, false},
    {&domains_email_dom_black_call, false}, {&domains_rb, false}, {&domains_cmcmode, false},
    {&domains_hide_user_alias, false}, {&domains_acct_list_size, false}, {&domains_display_mac, false},
    {&domains_hyper_link, false}, {&domains_display_cell, false}, {&domains_display_email, false},
    {&domains_play_envelope, false}, {&domains_midnight_logout, false}, {&domains_welcome_email, false},
    {&domains_delete_alias, false},
};

// domain_alias
PBX_STR_CONSTANT(domain_alias_domain, "domain");
// domain_alias has two columns, and its flag sits on domain (index 0), not on name. This is the
// reverse of domains, where name alone is true.
PBX_STR_CONSTANT(domain_alias_name, "name");
constinit const schema_column domain_alias_columns[2] = {
    {&domain_alias_domain, true}, {&domain_alias_name, false},
};

// users
PBX_STR_CONSTANT(users_alias, "alias");
// The users list has 18 entries. domain, type and id (indices 1 to 3) and epid (index 12) are
// true. alias, at index 0 ahead of them, is false, so the first true entry is not the first
// column.
PBX_STR_CONSTANT(users_domain, "domain");
PBX_STR_CONSTANT(users_type, "type");
PBX_STR_CONSTANT(users_id, "id");
PBX_STR_CONSTANT(users_disabled, "disabled");
PBX_STR_CONSTANT(users_dialog_state, "dialog_state");
PBX_STR_CONSTANT(users_dialog_version, "dialog_version");
PBX_STR_CONSTANT(users_dialog_subscribe, "dialog_subscribe");
PBX_STR_CONSTANT(users_dial_plan, "dial_plan");
PBX_STR_CONSTANT(users_param1, "param1");
PBX_STR_CONSTANT(users_param2, "param2");
PBX_STR_CONSTANT(users_param3, "param3");
PBX_STR_CONSTANT(users_epid, "epid");
PBX_STR_CONSTANT(users_ani, "ani");
PBX_STR_CONSTANT(users_email_cdr, "email_cdr");
PBX_STR_CONSTANT(users_credit, "credit");
PBX_STR_CONSTANT(users_rf, "rf");
PBX_STR_CONSTANT(users_cdr_time, "cdr_time");
constinit const schema_column users_columns[18] = {
    {&users_alias, false}, {&users_domain, true}, {&users_type, true}, {&users_id, true},
    {&users_disabled, false}, {&users_dialog_state, false}, {&users_dialog_version, false},
    {&users_dialog_subscribe, false}, {&users_dial_plan, false}, {&users_param1, false}, {&users_param2, false},
    {&users_param3, false}, {&users_epid, true}, {&users_ani, false}, {&users_email_cdr, false},
    {&users_credit, false}, {&users_rf, false}, {&users_cdr_time, false},
};

// user_alias
PBX_STR_CONSTANT(user_alias_user, "user");
// user_alias has four entries: user and domain (indices 0 and 1) are true, while name and display
// are false.
PBX_STR_CONSTANT(user_alias_domain, "domain");
PBX_STR_CONSTANT(user_alias_name, "name");
PBX_STR_CONSTANT(user_alias_display, "display");
constinit const schema_column user_alias_columns[4] = {
    {&user_alias_user, true}, {&user_alias_domain, true}, {&user_alias_name, false},
    {&user_alias_display, false},
};

// extensions
PBX_STR_CONSTANT(extensions_password, "password");
// The extensions block holds 94 column constants, password through no_vpa, listed in
// extensions_columns in the same order. Unlike domains, none of its column names is name or id.
PBX_STR_CONSTANT(extensions_web_pass, "web_pass");
PBX_STR_CONSTANT(extensions_admin, "admin");
PBX_STR_CONSTANT(extensions_dial_plan, "dial_plan");
PBX_STR_CONSTANT(extensions_first_name, "first_name");
PBX_STR_CONSTANT(extensions_display_name, "display_name");
PBX_STR_CONSTANT(extensions_auth_adr, "auth_adr");
PBX_STR_CONSTANT(extensions_mb_enable, "mb_enable");
PBX_STR_CONSTANT(extensions_mb_timeout, "mb_timeout");
PBX_STR_CONSTANT(extensions_mb_pin, "mb_pin");
PBX_STR_CONSTANT(extensions_mb_size, "mb_size");
PBX_STR_CONSTANT(extensions_email_address, "email_address");
PBX_STR_CONSTANT(extensions_email_vmail, "email_vmail");
PBX_STR_CONSTANT(extensions_vmail_option, "vmail_option");
PBX_STR_CONSTANT(extensions_email_missed, "email_missed");
PBX_STR_CONSTANT(extensions_email_mb_full, "email_mb_full");
PBX_STR_CONSTANT(extensions_email_all, "email_all");
PBX_STR_CONSTANT(extensions_email_status, "email_status");
PBX_STR_CONSTANT(extensions_email_black_call, "email_black_call");
PBX_STR_CONSTANT(extensions_block_cid, "block_cid");
PBX_STR_CONSTANT(extensions_anonymous, "anonymous");
// cfr is index 21 and the first true entry in extensions_columns. mac, at index 36, is the only
// other one.
PBX_STR_CONSTANT(extensions_cfr, "cfr");
PBX_STR_CONSTANT(extensions_cfa, "cfa");
PBX_STR_CONSTANT(extensions_cfb, "cfb");
PBX_STR_CONSTANT(extensions_cfn, "cfn");
// cfn_timeout also names a column of domains, as do mb_timeout, mb_size, tz, lang_web, lang_audio,
// mailbox_escape, max_regs and the four rec_ columns. Each table holds its own constant, so
// changing one literal leaves the other table's column as it was.
PBX_STR_CONSTANT(extensions_cfn_timeout, "cfn_timeout");
PBX_STR_CONSTANT(extensions_cfd, "cfd");
PBX_STR_CONSTANT(extensions_dnd, "dnd");
PBX_STR_CONSTANT(extensions_vm_indicator, "vm_indicator");
PBX_STR_CONSTANT(extensions_ua_type, "ua_type");
PBX_STR_CONSTANT(extensions_mwi, "mwi");
PBX_STR_CONSTANT(extensions_name_use, "name_use");
PBX_STR_CONSTANT(extensions_personal, "personal");
PBX_STR_CONSTANT(extensions_personal_greetings, "personal_greetings");
PBX_STR_CONSTANT(extensions_call_return, "call_return");
PBX_STR_CONSTANT(extensions_call_redial, "call_redial");
PBX_STR_CONSTANT(extensions_mac, "mac");
PBX_STR_CONSTANT(extensions_mailbox_access, "mailbox_access");
PBX_STR_CONSTANT(extensions_barge, "barge");
PBX_STR_CONSTANT(extensions_listen, "listen");
PBX_STR_CONSTANT(extensions_teach, "teach");
PBX_STR_CONSTANT(extensions_disturb, "disturb");
PBX_STR_CONSTANT(extensions_picom, "picom");
PBX_STR_CONSTANT(extensions_pcall, "pcall");
PBX_STR_CONSTANT(extensions_pcc, "pcc");
PBX_STR_CONSTANT(extensions_predir, "predir");
PBX_STR_CONSTANT(extensions_cleanup, "cleanup");
PBX_STR_CONSTANT(extensions_log_register, "log_register");
PBX_STR_CONSTANT(extensions_rec_extension, "rec_extension");
PBX_STR_CONSTANT(extensions_rec_internal, "rec_internal");
PBX_STR_CONSTANT(extensions_rec_external, "rec_external");
PBX_STR_CONSTANT(extensions_rec_911, "rec_911");
PBX_STR_CONSTANT(extensions_avail, "avail");
PBX_STR_CONSTANT(extensions_tz, "tz");
PBX_STR_CONSTANT(extensions_lang_web, "lang_web");
PBX_STR_CONSTANT(extensions_lang_audio, "lang_audio");
PBX_STR_CONSTANT(extensions_buddies, "buddies");
PBX_STR_CONSTANT(extensions_presence, "presence");
PBX_STR_CONSTANT(extensions_lines, "lines");
PBX_STR_CONSTANT(extensions_cw, "cw");
PBX_STR_CONSTANT(extensions_cell_dis, "cell_dis");
PBX_STR_CONSTANT(extensions_cell_mwi, "cell_mwi");
PBX_STR_CONSTANT(extensions_cell_time, "cell_time");
PBX_STR_CONSTANT(extensions_cell_night, "cell_night");
PBX_STR_CONSTANT(extensions_cell_hunt, "cell_hunt");
PBX_STR_CONSTANT(extensions_cell_acd, "cell_acd");
PBX_STR_CONSTANT(extensions_cell_conn, "cell_conn");
PBX_STR_CONSTANT(extensions_cell_c2d, "cell_c2d");
// hours_mon through hours_holiday are eight adjacent entries, indices 68 to 75, in the same
// weekday-then-holiday order as mon through holiday in srvflags, where they sit at indices 5 to
// 12.
PBX_STR_CONSTANT(extensions_hours_mon, "hours_mon");
PBX_STR_CONSTANT(extensions_hours_tue, "hours_tue");
PBX_STR_CONSTANT(extensions_hours_wed, "hours_wed");
PBX_STR_CONSTANT(extensions_hours_thu, "hours_thu");
PBX_STR_CONSTANT(extensions_hours_fri, "hours_fri");
PBX_STR_CONSTANT(extensions_hours_sat, "hours_sat");
PBX_STR_CONSTANT(extensions_hours_sun, "hours_sun");
PBX_STR_CONSTANT(extensions_hours_holiday, "hours_holiday");
PBX_STR_CONSTANT(extensions_picture, "picture");
PBX_STR_CONSTANT(extensions_codecs, "codecs");
PBX_STR_CONSTANT(extensions_mailbox_escape, "mailbox_escape");
PBX_STR_CONSTANT(extensions_profile, "profile");
PBX_STR_CONSTANT(extensions_orbits, "orbits");
PBX_STR_CONSTANT(extensions_pickups, "pickups");
PBX_STR_CONSTANT(extensions_active_calls, "active_calls");
PBX_STR_CONSTANT(extensions_edest, "edest");
PBX_STR_CONSTANT(extensions_eani, "eani");
PBX_STR_CONSTANT(extensions_wakeup, "wakeup");
PBX_STR_CONSTANT(extensions_showacd, "showacd");
PBX_STR_CONSTANT(extensions_pacusers, "pacusers");
PBX_STR_CONSTANT(extensions_max_regs, "max_regs");
PBX_STR_CONSTANT(extensions_adrbook_pref, "adrbook_pref");
PBX_STR_CONSTANT(extensions_include_local, "include_local");
PBX_STR_CONSTANT(extensions_position, "position");
PBX_STR_CONSTANT(extensions_show_wac, "show_wac");
PBX_STR_CONSTANT(extensions_no_vpa, "no_vpa");
// 94 entries, counted from password at index 0. Adding or removing a constant here without
// changing the bracketed size either fails to compile or leaves a trailing entry with a null
// pointer and false.
constinit const schema_column extensions_columns[94] = {
    {&extensions_password, false}, {&extensions_web_pass, false}, {&extensions_admin, false},
    {&extensions_dial_plan, false}, {&extensions_first_name, false}, {&extensions_display_name, false},
    {&extensions_auth_adr, false}, {&extensions_mb_enable, false}, {&extensions_mb_timeout, false},
    {&extensions_mb_pin, false}, {&extensions_mb_size, false}, {&extensions_email_address, false},
    {&extensions_email_vmail, false}, {&extensions_vmail_option, false}, {&extensions_email_missed, false},
    {&extensions_email_mb_full, false}, {&extensions_email_all, false}, {&extensions_email_status, false},
    {&extensions_email_black_call, false}, {&extensions_block_cid, false}, {&extensions_anonymous, false},
    {&extensions_cfr, true}, {&extensions_cfa, false}, {&extensions_cfb, false}, {&extensions_cfn, false},
    {&extensions_cfn_timeout, false}, {&extensions_cfd, false}, {&extensions_dnd, false},
    {&extensions_vm_indicator, false}, {&extensions_ua_type, false}, {&extensions_mwi, false},
    {&extensions_name_use, false}, {&extensions_personal, false}, {&extensions_personal_greetings, false},
    {&extensions_call_return, false}, {&extensions_call_redial, false}, {&extensions_mac, true},
    {&extensions_mailbox_access, false}, {&extensions_barge, false}, {&extensions_listen, false},
    {&extensions_teach, false}, {&extensions_disturb, false}, {&extensions_picom, false},
    {&extensions_pcall, false}, {&extensions_pcc, false}, {&extensions_predir, false},
    {&extensions_cleanup, false}, {&extensions_log_register, false}, {&extensions_rec_extension, false},
    {&extensions_rec_internal, false}, {&extensions_rec_external, false}, {&extensions_rec_911, false},
    {&extensions_avail, false}, {&extensions_tz, false}, {&extensions_lang_web, false},
    {&extensions_lang_audio, false}, {&extensions_buddies, false}, {&extensions_presence, false},
    {&extensions_lines, false}, {&extensions_cw, false}, {&extensions_cell_dis, false},
    {&extensions_cell_mwi, false}, {&extensions_cell_time, false}, {&extensions_cell_night, false},
    {&extensions_cell_hunt, false}, {&extensions_cell_acd, false}, {&extensions_cell_conn, false},
    {&extensions_cell_c2d, false}, {&extensions_hours_mon, false}, {&extensions_hours_tue, false},
    {&extensions_hours_wed, false}, {&extensions_hours_thu, false}, {&extensions_hours_fri, false},
    {&extensions_hours_sat, false}, {&extensions_hours_sun, false}, {&extensions_hours_holiday, false},
    {&extensions_picture, false}, {&extensions_codecs, false}, {&extensions_mailbox_escape, false},
    {&extensions_profile, false}, {&extensions_orbits, false}, {&extensions_pickups, false},
    {&extensions_active_calls, false}, {&extensions_edest, false}, {&extensions_eani, false},
    {&extensions_wakeup, false}, {&extensions_showacd, false}, {&extensions_pacusers, false},
    {&extensions_max_regs, false}, {&extensions_adrbook_pref, false}, {&extensions_include_local, false},
    {&extensions_position, false}, {&extensions_show_wac, false}, {&extensions_no_vpa, false},
};

// login
PBX_STR_CONSTANT(login_e, "e");
// login has five one-letter columns. The first two, e and g, are true and the rest are false. This
// file has no table-name constant for login.
PBX_STR_CONSTANT(login_g, "g");
PBX_STR_CONSTANT(login_s, "s");
PBX_STR_CONSTANT(login_n, "n");
PBX_STR_CONSTANT(login_r, "r");
constinit const schema_column login_columns[5] = {
    {&login_e, true}, {&login_g, true}, {&login_s, false}, {&login_n, false}, {&login_r, false},
};

// macs
PBX_STR_CONSTANT(macs_adr, "adr");
// Both macs columns, adr and user, are true.
PBX_STR_CONSTANT(macs_user, "user");
constinit const schema_column macs_columns[2] = {
    {&macs_adr, true}, {&macs_user, true},
};

// cells
PBX_STR_CONSTANT(cells_number, "number");
// Both cells columns, number and user, are true. This list has the same shape as macs, with number
// in place of adr.
PBX_STR_CONSTANT(cells_user, "user");
constinit const schema_column cells_columns[2] = {
    {&cells_number, true}, {&cells_user, true},
};

// attendants
PBX_STR_CONSTANT(attendants_excluded, "excluded");
// The attendants block holds 76 column constants, and attendants_columns flags none of them true.
// It is the longest of the lists with no true entry; autocallback, callingcards, hunts, hoots,
// srvflags, ivrnodes, acds, orbits and mohs are the others.
PBX_STR_CONSTANT(attendants_wavfile, "wavfile");
PBX_STR_CONSTANT(attendants_wf1, "wf1");
PBX_STR_CONSTANT(attendants_wf2, "wf2");
PBX_STR_CONSTANT(attendants_wf3, "wf3");
PBX_STR_CONSTANT(attendants_wf4, "wf4");
PBX_STR_CONSTANT(attendants_wf5, "wf5");
PBX_STR_CONSTANT(attendants_wc1, "wc1");
PBX_STR_CONSTANT(attendants_wc2, "wc2");
PBX_STR_CONSTANT(attendants_wc3, "wc3");
PBX_STR_CONSTANT(attendants_wc4, "wc4");
PBX_STR_CONSTANT(attendants_wc5, "wc5");
PBX_STR_CONSTANT(attendants_flag, "flag");
PBX_STR_CONSTANT(attendants_night, "night");
PBX_STR_CONSTANT(attendants_timeout, "timeout");
PBX_STR_CONSTANT(attendants_operator, "operator");
PBX_STR_CONSTANT(attendants_name_trigger, "name_trigger");
PBX_STR_CONSTANT(attendants_min_digits, "min_digits");
PBX_STR_CONSTANT(attendants_first_lang, "first_lang");
PBX_STR_CONSTANT(attendants_second_lang, "second_lang");
// The per-digit columns are in four runs of ten: for digit n, code_n is index 20+n, input_n is
// 30+n, prompt_n is 40+n and gap_n is 51+n, with def_gap at 50 between prompts and gaps. For digit
// 7 that gives code_7 at 27, input_7 at 37, prompt_7 at 47 and gap_7 at 58.
PBX_STR_CONSTANT(attendants_code_0, "code_0");
PBX_STR_CONSTANT(attendants_code_1, "code_1");
PBX_STR_CONSTANT(attendants_code_2, "code_2");
PBX_STR_CONSTANT(attendants_code_3, "code_3");
PBX_STR_CONSTANT(attendants_code_4, "code_4");
PBX_STR_CONSTANT(attendants_code_5, "code_5");
PBX_STR_CONSTANT(attendants_code_6, "code_6");
PBX_STR_CONSTANT(attendants_code_7, "code_7");
PBX_STR_CONSTANT(attendants_code_8, "code_8");
PBX_STR_CONSTANT(attendants_code_9, "code_9");
PBX_STR_CONSTANT(attendants_input_0, "input_0");
PBX_STR_CONSTANT(attendants_input_1, "input_1");
PBX_STR_CONSTANT(attendants_input_2, "input_2");
PBX_STR_CONSTANT(attendants_input_3, "input_3");
PBX_STR_CONSTANT(attendants_input_4, "input_4");
PBX_STR_CONSTANT(attendants_input_5, "input_5");
PBX_STR_CONSTANT(attendants_input_6, "input_6");
PBX_STR_CONSTANT(attendants_input_7, "input_7");
PBX_STR_CONSTANT(attendants_input_8, "input_8");
PBX_STR_CONSTANT(attendants_input_9, "input_9");
PBX_STR_CONSTANT(attendants_prompt_0, "prompt_0");
PBX_STR_CONSTANT(attendants_prompt_1, "prompt_1");
PBX_STR_CONSTANT(attendants_prompt_2, "prompt_2");
PBX_STR_CONSTANT(attendants_prompt_3, "prompt_3");
PBX_STR_CONSTANT(attendants_prompt_4, "prompt_4");
PBX_STR_CONSTANT(attendants_prompt_5, "prompt_5");
PBX_STR_CONSTANT(attendants_prompt_6, "prompt_6");
PBX_STR_CONSTANT(attendants_prompt_7, "prompt_7");
PBX_STR_CONSTANT(attendants_prompt_8, "prompt_8");
PBX_STR_CONSTANT(attendants_prompt_9, "prompt_9");
PBX_STR_CONSTANT(attendants_def_gap, "def_gap");
PBX_STR_CONSTANT(attendants_gap_0, "gap_0");
PBX_STR_CONSTANT(attendants_gap_1, "gap_1");
PBX_STR_CONSTANT(attendants_gap_2, "gap_2");
PBX_STR_CONSTANT(attendants_gap_3, "gap_3");
PBX_STR_CONSTANT(attendants_gap_4, "gap_4");
PBX_STR_CONSTANT(attendants_gap_5, "gap_5");
PBX_STR_CONSTANT(attendants_gap_6, "gap_6");
PBX_STR_CONSTANT(attendants_gap_7, "gap_7");
PBX_STR_CONSTANT(attendants_gap_8, "gap_8");
PBX_STR_CONSTANT(attendants_gap_9, "gap_9");
PBX_STR_CONSTANT(attendants_completion, "completion");
PBX_STR_CONSTANT(attendants_record_code, "record_code");
PBX_STR_CONSTANT(attendants_record_ext, "record_ext");
PBX_STR_CONSTANT(attendants_verify, "verify");
PBX_STR_CONSTANT(attendants_admin, "admin");
PBX_STR_CONSTANT(attendants_hangup, "hangup");
PBX_STR_CONSTANT(attendants_display, "display");
PBX_STR_CONSTANT(attendants_se, "se");
PBX_STR_CONSTANT(attendants_sd, "sd");
PBX_STR_CONSTANT(attendants_sl, "sl");
PBX_STR_CONSTANT(attendants_answer_wait, "answer_wait");
PBX_STR_CONSTANT(attendants_welcome_loop, "welcome_loop");
PBX_STR_CONSTANT(attendants_special_key, "special_key");
PBX_STR_CONSTANT(attendants_play_def, "play_def");
PBX_STR_CONSTANT(attendants_def_file, "def_file");
// 76 entries, excluded through def_file, all false.
constinit const schema_column attendants_columns[76] = {
    {&attendants_excluded, false}, {&attendants_wavfile, false}, {&attendants_wf1, false},
    {&attendants_wf2, false}, {&attendants_wf3, false}, {&attendants_wf4, false}, {&attendants_wf5, false},
    {&attendants_wc1, false}, {&attendants_wc2, false}, {&attendants_wc3, false}, {&attendants_wc4, false},
    {&attendants_wc5, false}, {&attendants_flag, false}, {&attendants_night, false},
    {&attendants_timeout, false}, {&attendants_operator, false}, {&attendants_name_trigger, false},
    {&attendants_min_digits, false}, {&attendants_first_lang, false}, {&attendants_second_lang, false},
    {&attendants_code_0, false}, {&attendants_code_1, false}, {&attendants_code_2, false},
    {&attendants_code_3, false}, {&attendants_code_4, false}, {&attendants_code_5, false},
    {&attendants_code_6, false}, {&attendants_code_7, false}, {&attendants_code_8, false},
    {&attendants_code_9, false}, {&attendants_input_0, false}, {&attendants_input_1, false},
    {&attendants_input_2, false}, {&attendants_input_3, false}, {&attendants_input_4, false},
    {&attendants_input_5, false}, {&attendants_input_6, false}, {&attendants_input_7, false},
    {&attendants_input_8, false}, {&attendants_input_9, false}, {&attendants_prompt_0, false},
    {&attendants_prompt_1, false}, {&attendants_prompt_2, false}, {&attendants_prompt_3, false},
    {&attendants_prompt_4, false}, {&attendants_prompt_5, false}, {&attendants_prompt_6, false},
    {&attendants_prompt_7, false}, {&attendants_prompt_8, false}, {&attendants_prompt_9, false},
    {&attendants_def_gap, false}, {&attendants_gap_0, false}, {&attendants_gap_1, false},
    {&attendants_gap_2, false}, {&attendants_gap_3, false}, {&attendants_gap_4, false},
    {&attendants_gap_5, false}, {&attendants_gap_6, false}, {&attendants_gap_7, false},
    {&attendants_gap_8, false}, {&attendants_gap_9, false}, {&attendants_completion, false},
    {&attendants_record_code, false}, {&attendants_record_ext, false}, {&attendants_verify, false},
    {&attendants_admin, false}, {&attendants_hangup, false}, {&attendants_display, false},
    {&attendants_se, false}, {&attendants_sd, false}, {&attendants_sl, false}, {&attendants_answer_wait, false},
    {&attendants_welcome_loop, false}, {&attendants_special_key, false}, {&attendants_play_def, false},
    {&attendants_def_file, false},
};

// autocallback
PBX_STR_CONSTANT(autocallback_fuser, "fuser");
// autocallback has five columns, all false.
PBX_STR_CONSTANT(autocallback_tuser, "tuser");
PBX_STR_CONSTANT(autocallback_number, "number");
PBX_STR_CONSTANT(autocallback_ts, "ts");
PBX_STR_CONSTANT(autocallback_active, "active");
constinit const schema_column autocallback_columns[5] = {
    {&autocallback_fuser, false}, {&autocallback_tuser, false}, {&autocallback_number, false},
    {&autocallback_ts, false}, {&autocallback_active, false},
};

// callingcards
PBX_STR_CONSTANT(callingcards_block_cid, "block_cid");
// callingcards has six columns, all false. block_cid shares its text with a column of extensions,
// held there as extensions_block_cid.
PBX_STR_CONSTANT(callingcards_num_id, "num_id");
PBX_STR_CONSTANT(callingcards_intern, "intern");
PBX_STR_CONSTANT(callingcards_callback, "callback");
PBX_STR_CONSTANT(callingcards_balthres, "balthres");
PBX_STR_CONSTANT(callingcards_autodial, "autodial");
constinit const schema_column callingcards_columns[6] = {
    {&callingcards_block_cid, false}, {&callingcards_num_id, false}, {&callingcards_intern, false},
    {&callingcards_callback, false}, {&callingcards_balthres, false}, {&callingcards_autodial, false},
};

// hunts
PBX_STR_CONSTANT(hunts_st1_ext, "st1_ext");
// Stages 1 to 3 each have an _ext and a _dur column, while st4 has only st4_ext. The seven st
// entries take indices 0 to 6, and melody follows at 7. hunts has 14 columns, all false.
PBX_STR_CONSTANT(hunts_st1_dur, "st1_dur");
PBX_STR_CONSTANT(hunts_st2_ext, "st2_ext");
PBX_STR_CONSTANT(hunts_st2_dur, "st2_dur");
PBX_STR_CONSTANT(hunts_st3_ext, "st3_ext");
PBX_STR_CONSTANT(hunts_st3_dur, "st3_dur");
PBX_STR_CONSTANT(hunts_st4_ext, "st4_ext");
PBX_STR_CONSTANT(hunts_melody, "melody");
PBX_STR_CONSTANT(hunts_from_header, "from_header");
PBX_STR_CONSTANT(hunts_display, "display");
PBX_STR_CONSTANT(hunts_flag, "flag");
PBX_STR_CONSTANT(hunts_night, "night");
PBX_STR_CONSTANT(hunts_rec, "rec");
PBX_STR_CONSTANT(hunts_moh, "moh");
constinit const schema_column hunts_columns[14] = {
    {&hunts_st1_ext, false}, {&hunts_st1_dur, false}, {&hunts_st2_ext, false}, {&hunts_st2_dur, false},
    {&hunts_st3_ext, false}, {&hunts_st3_dur, false}, {&hunts_st4_ext, false}, {&hunts_melody, false},
    {&hunts_from_header, false}, {&hunts_display, false}, {&hunts_flag, false}, {&hunts_night, false},
    {&hunts_rec, false}, {&hunts_moh, false},
};

// hoots
PBX_STR_CONSTANT(hoots_ext, "ext");
// hoots has seven columns, all false.
PBX_STR_CONSTANT(hoots_display, "display");
PBX_STR_CONSTANT(hoots_perm, "perm");
PBX_STR_CONSTANT(hoots_mode, "mode");
PBX_STR_CONSTANT(hoots_ip, "ip");
PBX_STR_CONSTANT(hoots_codec, "codec");
PBX_STR_CONSTANT(hoots_record, "record");
constinit const schema_column hoots_columns[7] = {
    {&hoots_ext, false}, {&hoots_display, false}, {&hoots_perm, false}, {&hoots_mode, false},
    {&hoots_ip, false}, {&hoots_codec, false}, {&hoots_record, false},
};

// srvflags
PBX_STR_CONSTANT(srvflags_state, "state");
// srvflags has 14 columns, all false. The weekday run mon to sun plus holiday is indices 5 to 12.
PBX_STR_CONSTANT(srvflags_last, "last");
PBX_STR_CONSTANT(srvflags_display, "display");
PBX_STR_CONSTANT(srvflags_allow_ext, "allow_ext");
PBX_STR_CONSTANT(srvflags_mode, "mode");
PBX_STR_CONSTANT(srvflags_mon, "mon");
PBX_STR_CONSTANT(srvflags_tue, "tue");
PBX_STR_CONSTANT(srvflags_wed, "wed");
PBX_STR_CONSTANT(srvflags_thu, "thu");
PBX_STR_CONSTANT(srvflags_fri, "fri");
PBX_STR_CONSTANT(srvflags_sat, "sat");
PBX_STR_CONSTANT(srvflags_sun, "sun");
PBX_STR_CONSTANT(srvflags_holiday, "holiday");
PBX_STR_CONSTANT(srvflags_sound, "sound");
constinit const schema_column srvflags_columns[14] = {
    {&srvflags_state, false}, {&srvflags_last, false}, {&srvflags_display, false}, {&srvflags_allow_ext, false},
    {&srvflags_mode, false}, {&srvflags_mon, false}, {&srvflags_tue, false}, {&srvflags_wed, false},
    {&srvflags_thu, false}, {&srvflags_fri, false}, {&srvflags_sat, false}, {&srvflags_sun, false},
    {&srvflags_holiday, false}, {&srvflags_sound, false},
};

// ivrnodes
PBX_STR_CONSTANT(ivrnodes_wavfile, "wavfile");
// ivrnodes has nine columns, all false.
PBX_STR_CONSTANT(ivrnodes_match, "match");
PBX_STR_CONSTANT(ivrnodes_match_from, "match_from");
PBX_STR_CONSTANT(ivrnodes_match_to, "match_to");
PBX_STR_CONSTANT(ivrnodes_soap_uri, "soap_uri");
PBX_STR_CONSTANT(ivrnodes_admin, "admin");
PBX_STR_CONSTANT(ivrnodes_display, "display");
PBX_STR_CONSTANT(ivrnodes_timeout, "timeout");
PBX_STR_CONSTANT(ivrnodes_mute, "mute");
constinit const schema_column ivrnodes_columns[9] = {
    {&ivrnodes_wavfile, false}, {&ivrnodes_match, false}, {&ivrnodes_match_from, false},
    {&ivrnodes_match_to, false}, {&ivrnodes_soap_uri, false}, {&ivrnodes_admin, false},
    {&ivrnodes_display, false}, {&ivrnodes_timeout, false}, {&ivrnodes_mute, false},
};

// acds
PBX_STR_CONSTANT(acds_wavfile0, "wavfile0");
// wavfile0 to wavfile9 take indices 0 to 9, and key0 to key9 take indices 23 to 32. Digit n
// therefore maps to index n and index 23+n; for example, key4 is index 27.
PBX_STR_CONSTANT(acds_wavfile1, "wavfile1");
PBX_STR_CONSTANT(acds_wavfile2, "wavfile2");
PBX_STR_CONSTANT(acds_wavfile3, "wavfile3");
PBX_STR_CONSTANT(acds_wavfile4, "wavfile4");
PBX_STR_CONSTANT(acds_wavfile5, "wavfile5");
PBX_STR_CONSTANT(acds_wavfile6, "wavfile6");
PBX_STR_CONSTANT(acds_wavfile7, "wavfile7");
PBX_STR_CONSTANT(acds_wavfile8, "wavfile8");
PBX_STR_CONSTANT(acds_wavfile9, "wavfile9");
PBX_STR_CONSTANT(acds_agents, "agents");
PBX_STR_CONSTANT(acds_all_agents, "all_agents");
PBX_STR_CONSTANT(acds_escagents, "escagents");
PBX_STR_CONSTANT(acds_esctime, "esctime");
PBX_STR_CONSTANT(acds_gap_time, "gap_time");
PBX_STR_CONSTANT(acds_distribution, "distribution");
PBX_STR_CONSTANT(acds_recover_time, "recover_time");
PBX_STR_CONSTANT(acds_melody, "melody");
PBX_STR_CONSTANT(acds_ecf, "ecf");
PBX_STR_CONSTANT(acds_ecc, "ecc");
PBX_STR_CONSTANT(acds_im, "im");
PBX_STR_CONSTANT(acds_timeout, "timeout");
PBX_STR_CONSTANT(acds_redirect, "redirect");
PBX_STR_CONSTANT(acds_key0, "key0");
PBX_STR_CONSTANT(acds_key1, "key1");
PBX_STR_CONSTANT(acds_key2, "key2");
PBX_STR_CONSTANT(acds_key3, "key3");
PBX_STR_CONSTANT(acds_key4, "key4");
PBX_STR_CONSTANT(acds_key5, "key5");
PBX_STR_CONSTANT(acds_key6, "key6");
PBX_STR_CONSTANT(acds_key7, "key7");
PBX_STR_CONSTANT(acds_key8, "key8");
PBX_STR_CONSTANT(acds_key9, "key9");
PBX_STR_CONSTANT(acds_flag, "flag");
PBX_STR_CONSTANT(acds_night, "night");
PBX_STR_CONSTANT(acds_admin, "admin");
PBX_STR_CONSTANT(acds_speed_limit, "speed_limit");
PBX_STR_CONSTANT(acds_last_state, "last_state");
PBX_STR_CONSTANT(acds_from_header, "from_header");
PBX_STR_CONSTANT(acds_display, "display");
PBX_STR_CONSTANT(acds_algorithm, "algorithm");
PBX_STR_CONSTANT(acds_ipos, "ipos");
PBX_STR_CONSTANT(acds_delay, "delay");
PBX_STR_CONSTANT(acds_usage, "usage");
PBX_STR_CONSTANT(acds_jump, "jump");
PBX_STR_CONSTANT(acds_contyp, "contyp");
PBX_STR_CONSTANT(acds_wait_time, "wait_time");
PBX_STR_CONSTANT(acds_wait_dest, "wait_dest");
PBX_STR_CONSTANT(acds_moh, "moh");
PBX_STR_CONSTANT(acds_manager, "manager");
PBX_STR_CONSTANT(acds_ringback, "ringback");
PBX_STR_CONSTANT(acds_add_cmc, "add_cmc");
PBX_STR_CONSTANT(acds_add_adr, "add_adr");
PBX_STR_CONSTANT(acds_minstaff, "minstaff");
PBX_STR_CONSTANT(acds_rec, "rec");
PBX_STR_CONSTANT(acds_policy, "policy");
PBX_STR_CONSTANT(acds_readpos, "readpos");
PBX_STR_CONSTANT(acds_logout, "logout");
PBX_STR_CONSTANT(acds_prio, "prio");
PBX_STR_CONSTANT(acds_maxcall, "maxcall");
PBX_STR_CONSTANT(acds_multicall, "multicall");
PBX_STR_CONSTANT(acds_soap_welcome, "soap_welcome");
PBX_STR_CONSTANT(acds_primary_logged_out, "primary_logged_out");
PBX_STR_CONSTANT(acds_all_logged_out, "all_logged_out");
PBX_STR_CONSTANT(acds_all_unregistered, "all_unregistered");
// 65 entries, all false.
constinit const schema_column acds_columns[65] = {
    {&acds_wavfile0, false}, {&acds_wavfile1, false}, {&acds_wavfile2, false}, {&acds_wavfile3, false},
    {&acds_wavfile4, false}, {&acds_wavfile5, false}, {&acds_wavfile6, false}, {&acds_wavfile7, false},
    {&acds_wavfile8, false}, {&acds_wavfile9, false}, {&acds_agents, false}, {&acds_all_agents, false},
    {&acds_escagents, false}, {&acds_esctime, false}, {&acds_gap_time, false}, {&acds_distribution, false},
    {&acds_recover_time, false}, {&acds_melody, false}, {&acds_ecf, false}, {&acds_ecc, false},
    {&acds_im, false}, {&acds_timeout, false}, {&acds_redirect, false}, {&acds_key0, false},
    {&acds_key1, false}, {&acds_key2, false}, {&acds_key3, false}, {&acds_key4, false}, {&acds_key5, false},
    {&acds_key6, false}, {&acds_key7, false}, {&acds_key8, false}, {&acds_key9, false}, {&acds_flag, false},
    {&acds_night, false}, {&acds_admin, false}, {&acds_speed_limit, false}, {&acds_last_state, false},
    {&acds_from_header, false}, {&acds_display, false}, {&acds_algorithm, false}, {&acds_ipos, false},
    {&acds_delay, false}, {&acds_usage, false}, {&acds_jump, false}, {&acds_contyp, false},
    {&acds_wait_time, false}, {&acds_wait_dest, false}, {&acds_moh, false}, {&acds_manager, false},
    {&acds_ringback, false}, {&acds_add_cmc, false}, {&acds_add_adr, false}, {&acds_minstaff, false},
    {&acds_rec, false}, {&acds_policy, false}, {&acds_readpos, false}, {&acds_logout, false},
    {&acds_prio, false}, {&acds_maxcall, false}, {&acds_multicall, false}, {&acds_soap_welcome, false},
    {&acds_primary_logged_out, false}, {&acds_all_logged_out, false}, {&acds_all_unregistered, false},
};

// conferences
PBX_STR_CONSTANT(conferences_name, "name");
// conferences has seven columns. Only pin and upin (indices 2 and 3) are true; name and type,
// ahead of them, are false.
PBX_STR_CONSTANT(conferences_type, "type");
PBX_STR_CONSTANT(conferences_pin, "pin");
PBX_STR_CONSTANT(conferences_upin, "upin");
PBX_STR_CONSTANT(conferences_length, "length");
PBX_STR_CONSTANT(conferences_intro, "intro");
PBX_STR_CONSTANT(conferences_language, "language");
constinit const schema_column conferences_columns[7] = {
    {&conferences_name, false}, {&conferences_type, false}, {&conferences_pin, true}, {&conferences_upin, true},
    {&conferences_length, false}, {&conferences_intro, false}, {&conferences_language, false},
};

// orbits
PBX_STR_CONSTANT(orbits_name, "name");
// orbits has three columns, all false.
PBX_STR_CONSTANT(orbits_moh, "moh");
PBX_STR_CONSTANT(orbits_reminder, "reminder");
constinit const schema_column orbits_columns[3] = {
    {&orbits_name, false}, {&orbits_moh, false}, {&orbits_reminder, false},
};

// schedules
PBX_STR_CONSTANT(schedules_id, "id");
// schedules has 11 columns. id, upin, mpin and moderator (indices 0, 2, 3 and 6) are true. upin is
// true here as in conferences, but each table holds its own constant.
PBX_STR_CONSTANT(schedules_name, "name");
PBX_STR_CONSTANT(schedules_upin, "upin");
PBX_STR_CONSTANT(schedules_mpin, "mpin");
PBX_STR_CONSTANT(schedules_start, "start");
PBX_STR_CONSTANT(schedules_end, "end");
PBX_STR_CONSTANT(schedules_moderator, "moderator");
PBX_STR_CONSTANT(schedules_emails, "emails");
PBX_STR_CONSTANT(schedules_record, "record");
PBX_STR_CONSTANT(schedules_mod_enter, "mod_enter");
PBX_STR_CONSTANT(schedules_mod_exit, "mod_exit");
constinit const schema_column schedules_columns[11] = {
    {&schedules_id, true}, {&schedules_name, false}, {&schedules_upin, true}, {&schedules_mpin, true},
    {&schedules_start, false}, {&schedules_end, false}, {&schedules_moderator, true},
    {&schedules_emails, false}, {&schedules_record, false}, {&schedules_mod_enter, false},
    {&schedules_mod_exit, false},
};

// wipers
PBX_STR_CONSTANT(wipers_context, "context");
// Both context and name are true in wipers, and info is false.
PBX_STR_CONSTANT(wipers_name, "name");
PBX_STR_CONSTANT(wipers_info, "info");
constinit const schema_column wipers_columns[3] = {
    {&wipers_context, true}, {&wipers_name, true}, {&wipers_info, false},
};

// registrations
PBX_STR_CONSTANT(registrations_domain, "domain");
// registrations has 19 columns. fuser, tuser, instance, callid, event, parameter and vs (indices
// 3, 4, 8, 9, 10, 11 and 18) are true. domain, at index 0, is false here.
PBX_STR_CONSTANT(registrations_from, "from");
PBX_STR_CONSTANT(registrations_to, "to");
PBX_STR_CONSTANT(registrations_fuser, "fuser");
PBX_STR_CONSTANT(registrations_tuser, "tuser");
PBX_STR_CONSTANT(registrations_date, "date");
PBX_STR_CONSTANT(registrations_ad, "ad");
PBX_STR_CONSTANT(registrations_contact, "contact");
PBX_STR_CONSTANT(registrations_instance, "instance");
PBX_STR_CONSTANT(registrations_callid, "callid");
PBX_STR_CONSTANT(registrations_event, "event");
PBX_STR_CONSTANT(registrations_parameter, "parameter");
PBX_STR_CONSTANT(registrations_www, "www");
PBX_STR_CONSTANT(registrations_user_agent, "user_agent");
PBX_STR_CONSTANT(registrations_adr, "adr");
PBX_STR_CONSTANT(registrations_state, "state");
PBX_STR_CONSTANT(registrations_dv, "dv");
PBX_STR_CONSTANT(registrations_buttons, "buttons");
PBX_STR_CONSTANT(registrations_vs, "vs");
constinit const schema_column registrations_columns[19] = {
    {&registrations_domain, false}, {&registrations_from, false}, {&registrations_to, false},
    {&registrations_fuser, true}, {&registrations_tuser, true}, {&registrations_date, false},
    {&registrations_ad, false}, {&registrations_contact, false}, {&registrations_instance, true},
    {&registrations_callid, true}, {&registrations_event, true}, {&registrations_parameter, true},
    {&registrations_www, false}, {&registrations_user_agent, false}, {&registrations_adr, false},
    {&registrations_state, false}, {&registrations_dv, false}, {&registrations_buttons, false},
    {&registrations_vs, true},
};

// regidx
PBX_STR_CONSTANT(regidx_user, "user");
// regidx has three columns: user and reg are true, event is false. event is also a true column of
// registrations, held there in its own constant.
PBX_STR_CONSTANT(regidx_reg, "reg");
PBX_STR_CONSTANT(regidx_event, "event");
constinit const schema_column regidx_columns[3] = {
    {&regidx_user, true}, {&regidx_reg, true}, {&regidx_event, false},
};

// dial_plan
PBX_STR_CONSTANT(dial_plan_name, "name");
// In dial_plan, domain is true while name and global are false. trunks flags its domain and global
// columns the same way, each through its own constants.
PBX_STR_CONSTANT(dial_plan_domain, "domain");
PBX_STR_CONSTANT(dial_plan_global, "global");
constinit const schema_column dial_plan_columns[3] = {
    {&dial_plan_name, false}, {&dial_plan_domain, true}, {&dial_plan_global, false},
};

// dial_plan_entry
PBX_STR_CONSTANT(dial_plan_entry_id, "id");
// dial_plan_entry has six columns, with only id, the first, flagged true.
PBX_STR_CONSTANT(dial_plan_entry_preference, "preference");
PBX_STR_CONSTANT(dial_plan_entry_trunk, "trunk");
PBX_STR_CONSTANT(dial_plan_entry_pattern, "pattern");
PBX_STR_CONSTANT(dial_plan_entry_replacement, "replacement");
PBX_STR_CONSTANT(dial_plan_entry_cmc, "cmc");
constinit const schema_column dial_plan_entry_columns[6] = {
    {&dial_plan_entry_id, true}, {&dial_plan_entry_preference, false}, {&dial_plan_entry_trunk, false},
    {&dial_plan_entry_pattern, false}, {&dial_plan_entry_replacement, false}, {&dial_plan_entry_cmc, false},
};

// cobjs
PBX_STR_CONSTANT(cobjs_id, "id");
// cobjs has 34 columns. id, type, is, iu, ia and domain (indices 0, 13, 14, 23, 24 and 25) are
// true; the rest are false. The run i1 to i7 is indices 16 to 22.
PBX_STR_CONSTANT(cobjs_leg, "leg");
PBX_STR_CONSTANT(cobjs_from, "from");
PBX_STR_CONSTANT(cobjs_to, "to");
PBX_STR_CONSTANT(cobjs_ss, "ss");
PBX_STR_CONSTANT(cobjs_st, "st");
PBX_STR_CONSTANT(cobjs_dw, "dw");
PBX_STR_CONSTANT(cobjs_dr, "dr");
PBX_STR_CONSTANT(cobjs_dt, "dt");
PBX_STR_CONSTANT(cobjs_hs, "hs");
PBX_STR_CONSTANT(cobjs_dh, "dh");
PBX_STR_CONSTANT(cobjs_tr, "tr");
PBX_STR_CONSTANT(cobjs_state, "state");
PBX_STR_CONSTANT(cobjs_type, "type");
PBX_STR_CONSTANT(cobjs_is, "is");
PBX_STR_CONSTANT(cobjs_if, "if");
PBX_STR_CONSTANT(cobjs_i1, "i1");
PBX_STR_CONSTANT(cobjs_i2, "i2");
PBX_STR_CONSTANT(cobjs_i3, "i3");
PBX_STR_CONSTANT(cobjs_i4, "i4");
PBX_STR_CONSTANT(cobjs_i5, "i5");
PBX_STR_CONSTANT(cobjs_i6, "i6");
PBX_STR_CONSTANT(cobjs_i7, "i7");
PBX_STR_CONSTANT(cobjs_iu, "iu");
PBX_STR_CONSTANT(cobjs_ia, "ia");
PBX_STR_CONSTANT(cobjs_domain, "domain");
PBX_STR_CONSTANT(cobjs_clip, "clip");
PBX_STR_CONSTANT(cobjs_lang, "lang");
PBX_STR_CONSTANT(cobjs_history, "history");
PBX_STR_CONSTANT(cobjs_diversion, "diversion");
PBX_STR_CONSTANT(cobjs_loop, "loop");
PBX_STR_CONSTANT(cobjs_cmc, "cmc");
PBX_STR_CONSTANT(cobjs_priority, "priority");
PBX_STR_CONSTANT(cobjs_tp, "tp");
// 34 entries, id through tp.
constinit const schema_column cobjs_columns[34] = {
    {&cobjs_id, true}, {&cobjs_leg, false}, {&cobjs_from, false}, {&cobjs_to, false}, {&cobjs_ss, false},
    {&cobjs_st, false}, {&cobjs_dw, false}, {&cobjs_dr, false}, {&cobjs_dt, false}, {&cobjs_hs, false},
    {&cobjs_dh, false}, {&cobjs_tr, false}, {&cobjs_state, false}, {&cobjs_type, true}, {&cobjs_is, true},
    {&cobjs_if, false}, {&cobjs_i1, false}, {&cobjs_i2, false}, {&cobjs_i3, false}, {&cobjs_i4, false},
    {&cobjs_i5, false}, {&cobjs_i6, false}, {&cobjs_i7, false}, {&cobjs_iu, true}, {&cobjs_ia, true},
    {&cobjs_domain, true}, {&cobjs_clip, false}, {&cobjs_lang, false}, {&cobjs_history, false},
    {&cobjs_diversion, false}, {&cobjs_loop, false}, {&cobjs_cmc, false}, {&cobjs_priority, false},
    {&cobjs_tp, false},
};
// cobjs_priority_emergency is outside cobjs_columns, so it is a string value and not a column
// name. It is the only constant in this block with no entry in the array.
PBX_STR_CONSTANT(cobjs_priority_emergency, "911");

// legs
PBX_STR_CONSTANT(legs_ref, "ref");
// The legs block has 35 column constants, ref through type, listed in legs_columns in the same
// order.
PBX_STR_CONSTANT(legs_id, "id");
PBX_STR_CONSTANT(legs_cid, "cid");
PBX_STR_CONSTANT(legs_ext, "ext");
PBX_STR_CONSTANT(legs_trunk, "trunk");
PBX_STR_CONSTANT(legs_reg, "reg");
PBX_STR_CONSTANT(legs_inbound, "inbound");
PBX_STR_CONSTANT(legs_from, "from");
PBX_STR_CONSTANT(legs_to, "to");
PBX_STR_CONSTANT(legs_state, "state");
PBX_STR_CONSTANT(legs_start, "start");
PBX_STR_CONSTANT(legs_connect, "connect");
PBX_STR_CONSTANT(legs_digits, "digits");
PBX_STR_CONSTANT(legs_stamp, "stamp");
PBX_STR_CONSTANT(legs_symbol, "symbol");
PBX_STR_CONSTANT(legs_party, "party");
PBX_STR_CONSTANT(legs_cu, "cu");
PBX_STR_CONSTANT(legs_cr, "cr");
PBX_STR_CONSTANT(legs_cp, "cp");
PBX_STR_CONSTANT(legs_cd, "cd");
PBX_STR_CONSTANT(legs_cc, "cc");
PBX_STR_CONSTANT(legs_sec, "sec");
PBX_STR_CONSTANT(legs_codec, "codec");
PBX_STR_CONSTANT(legs_tap, "tap");
PBX_STR_CONSTANT(legs_listener, "listener");
PBX_STR_CONSTANT(legs_source, "source");
PBX_STR_CONSTANT(legs_rec, "rec");
PBX_STR_CONSTANT(legs_pic, "pic");
PBX_STR_CONSTANT(legs_prio, "prio");
PBX_STR_CONSTANT(legs_stat, "stat");
PBX_STR_CONSTANT(legs_tapi, "tapi");
PBX_STR_CONSTANT(legs_number, "number");
PBX_STR_CONSTANT(legs_reason, "reason");
PBX_STR_CONSTANT(legs_redirect, "redirect");
PBX_STR_CONSTANT(legs_type, "type");
constinit const schema_column legs_columns[35] = {
    {&legs_ref, true}, {&legs_id, true}, {&legs_cid, true}, {&legs_ext, true}, {&legs_trunk, true},
    {&legs_reg, false}, {&legs_inbound, false}, {&legs_from, false}, {&legs_to, false}, {&legs_state, false},
    {&legs_start, false}, {&legs_connect, false}, {&legs_digits, false}, {&legs_stamp, false},
    {&legs_symbol, false}, {&legs_party, false}, {&legs_cu, false}, {&legs_cr, false}, {&legs_cp, false},
    {&legs_cd, false}, {&legs_cc, false}, {&legs_sec, false}, {&legs_codec, false}, {&legs_tap, false},
    {&legs_listener, false}, {&legs_source, false}, {&legs_rec, false}, {&legs_pic, false}, {&legs_prio, false},
    {&legs_stat, false}, {&legs_tapi, false}, {&legs_number, false}, {&legs_reason, false},
    {&legs_redirect, false}, {&legs_type, false},
};

// adrbook
PBX_STR_CONSTANT(adrbook_domain, "domain");
// adrbook has 12 columns. domain, user, number, speed, cmc and expires (indices 0, 1, 2, 5, 8 and
// 10) are true. first, name, display_number, type, comment and agent are false.
PBX_STR_CONSTANT(adrbook_user, "user");
PBX_STR_CONSTANT(adrbook_number, "number");
PBX_STR_CONSTANT(adrbook_first, "first");
PBX_STR_CONSTANT(adrbook_name, "name");
PBX_STR_CONSTANT(adrbook_speed, "speed");
PBX_STR_CONSTANT(adrbook_display_number, "display_number");
PBX_STR_CONSTANT(adrbook_type, "type");
PBX_STR_CONSTANT(adrbook_cmc, "cmc");
PBX_STR_CONSTANT(adrbook_comment, "comment");
PBX_STR_CONSTANT(adrbook_expires, "expires");
PBX_STR_CONSTANT(adrbook_agent, "agent");
constinit const schema_column adrbook_columns[12] = {
    {&adrbook_domain, true}, {&adrbook_user, true}, {&adrbook_number, true}, {&adrbook_first, false},
    {&adrbook_name, false}, {&adrbook_speed, true}, {&adrbook_display_number, false}, {&adrbook_type, false},
    {&adrbook_cmc, true}, {&adrbook_comment, false}, {&adrbook_expires, true}, {&adrbook_agent, false},
};

// messages
PBX_STR_CONSTANT(messages_user, "user");
// messages has 11 columns. user, start, filename, comment and callid (indices 0, 3, 8, 9 and 10)
// are true. comment is true here but false in adrbook, each through its own constant.
PBX_STR_CONSTANT(messages_from, "from");
PBX_STR_CONSTANT(messages_to, "to");
PBX_STR_CONSTANT(messages_start, "start");
PBX_STR_CONSTANT(messages_duration, "duration");
PBX_STR_CONSTANT(messages_new, "new");
PBX_STR_CONSTANT(messages_urgent, "urgent");
PBX_STR_CONSTANT(messages_type, "type");
PBX_STR_CONSTANT(messages_filename, "filename");
PBX_STR_CONSTANT(messages_comment, "comment");
PBX_STR_CONSTANT(messages_callid, "callid");
constinit const schema_column messages_columns[11] = {
    {&messages_user, true}, {&messages_from, false}, {&messages_to, false}, {&messages_start, true},
    {&messages_duration, false}, {&messages_new, false}, {&messages_urgent, false}, {&messages_type, false},
    {&messages_filename, true}, {&messages_comment, true}, {&messages_callid, true},
};

// trunks
PBX_STR_CONSTANT(trunks_name, "name");
// The trunks block holds 44 column constants, name through dialplan, and only domain, at index 3,
// is true. expires is false here, while the expires columns of adrbook and accesslist are true.
PBX_STR_CONSTANT(trunks_type, "type");
PBX_STR_CONSTANT(trunks_to, "to");
PBX_STR_CONSTANT(trunks_domain, "domain");
PBX_STR_CONSTANT(trunks_uuid, "uuid");
PBX_STR_CONSTANT(trunks_dir, "dir");
PBX_STR_CONSTANT(trunks_dis, "dis");
PBX_STR_CONSTANT(trunks_global, "global");
PBX_STR_CONSTANT(trunks_reg_display, "reg_display");
PBX_STR_CONSTANT(trunks_reg_account, "reg_account");
PBX_STR_CONSTANT(trunks_reg_registrar, "reg_registrar");
PBX_STR_CONSTANT(trunks_reg_keep, "reg_keep");
PBX_STR_CONSTANT(trunks_reg_user, "reg_user");
PBX_STR_CONSTANT(trunks_reg_pass, "reg_pass");
PBX_STR_CONSTANT(trunks_require, "require");
PBX_STR_CONSTANT(trunks_icid, "icid");
PBX_STR_CONSTANT(trunks_outbound_proxy, "outbound_proxy");
PBX_STR_CONSTANT(trunks_remote_party, "remote_party");
PBX_STR_CONSTANT(trunks_dial_extension, "dial_extension");
PBX_STR_CONSTANT(trunks_prefix, "prefix");
PBX_STR_CONSTANT(trunks_status, "status");
PBX_STR_CONSTANT(trunks_minor, "minor");
PBX_STR_CONSTANT(trunks_trusted, "trusted");
PBX_STR_CONSTANT(trunks_redirect, "redirect");
PBX_STR_CONSTANT(trunks_rfcrtp, "rfcrtp");
PBX_STR_CONSTANT(trunks_use_uuid, "use_uuid");
PBX_STR_CONSTANT(trunks_ring180, "ring180");
PBX_STR_CONSTANT(trunks_failover, "failover");
PBX_STR_CONSTANT(trunks_privacy, "privacy");
PBX_STR_CONSTANT(trunks_glob, "glob");
PBX_STR_CONSTANT(trunks_request_timeout, "request_timeout");
PBX_STR_CONSTANT(trunks_codecs, "codecs");
PBX_STR_CONSTANT(trunks_codec_lock, "codec_lock");
PBX_STR_CONSTANT(trunks_expires, "expires");
PBX_STR_CONSTANT(trunks_send_email, "send_email");
PBX_STR_CONSTANT(trunks_from_user, "from_user");
PBX_STR_CONSTANT(trunks_tel, "tel");
PBX_STR_CONSTANT(trunks_analog, "analog");
PBX_STR_CONSTANT(trunks_use_epid, "use_epid");
PBX_STR_CONSTANT(trunks_dtmf, "dtmf");
PBX_STR_CONSTANT(trunks_cur, "cur");
PBX_STR_CONSTANT(trunks_aadr, "aadr");
PBX_STR_CONSTANT(trunks_interoffice, "interoffice");
PBX_STR_CONSTANT(trunks_dialplan, "dialplan");
// 44 entries, matching the 44 constants above.
constinit const schema_column trunks_columns[44] = {
    {&trunks_name, false}, {&trunks_type, false}, {&trunks_to, false}, {&trunks_domain, true},
    {&trunks_uuid, false}, {&trunks_dir, false}, {&trunks_dis, false}, {&trunks_global, false},
    {&trunks_reg_display, false}, {&trunks_reg_account, false}, {&trunks_reg_registrar, false},
    {&trunks_reg_keep, false}, {&trunks_reg_user, false}, {&trunks_reg_pass, false}, {&trunks_require, false},
    {&trunks_icid, false}, {&trunks_outbound_proxy, false}, {&trunks_remote_party, false},
    {&trunks_dial_extension, false}, {&trunks_prefix, false}, {&trunks_status, false}, {&trunks_minor, false},
    {&trunks_trusted, false}, {&trunks_redirect, false}, {&trunks_rfcrtp, false}, {&trunks_use_uuid, false},
    {&trunks_ring180, false}, {&trunks_failover, false}, {&trunks_privacy, false}, {&trunks_glob, false},
    {&trunks_request_timeout, false}, {&trunks_codecs, false}, {&trunks_codec_lock, false},
    {&trunks_expires, false}, {&trunks_send_email, false}, {&trunks_from_user, false}, {&trunks_tel, false},
    {&trunks_analog, false}, {&trunks_use_epid, false}, {&trunks_dtmf, false}, {&trunks_cur, false},
    {&trunks_aadr, false}, {&trunks_interoffice, false}, {&trunks_dialplan, false},
};
// trunks_type_gateway, trunks_type_proxy and trunks_type_register are not in trunks_columns. They
// are string values, not column names.
PBX_STR_CONSTANT(trunks_type_gateway, "gateway");
PBX_STR_CONSTANT(trunks_type_proxy, "proxy");
PBX_STR_CONSTANT(trunks_type_register, "register");

// colines
PBX_STR_CONSTANT(colines_trunk, "trunk");
// colines has five columns. trunk, leg and user (indices 0, 2 and 3) are true; type and ts are
// false.
PBX_STR_CONSTANT(colines_type, "type");
PBX_STR_CONSTANT(colines_leg, "leg");
PBX_STR_CONSTANT(colines_user, "user");
PBX_STR_CONSTANT(colines_ts, "ts");
constinit const schema_column colines_columns[5] = {
    {&colines_trunk, true}, {&colines_type, false}, {&colines_leg, true}, {&colines_user, true},
    {&colines_ts, false},
};

// lamps
PBX_STR_CONSTANT(lamps_user, "user");
// lamps has five columns, with only user, the first, flagged true.
PBX_STR_CONSTANT(lamps_state, "state");
PBX_STR_CONSTANT(lamps_from, "from");
PBX_STR_CONSTANT(lamps_to, "to");
PBX_STR_CONSTANT(lamps_number, "number");
constinit const schema_column lamps_columns[5] = {
    {&lamps_user, true}, {&lamps_state, false}, {&lamps_from, false}, {&lamps_to, false},
    {&lamps_number, false},
};

// mohs
PBX_STR_CONSTANT(mohs_name, "name");
PBX_STR_CONSTANT(mohs_type, "type");
PBX_STR_CONSTANT(mohs_file, "file");
PBX_STR_CONSTANT(mohs_string, "string");
// domain is false here, as it is in registrations and webpages. The domain columns of
// domain_alias, users, user_alias, dial_plan, cobjs, adrbook, trunks and button_lists are true, so
// the flag is set per table and not per column text.
PBX_STR_CONSTANT(mohs_domain, "domain");
constinit const schema_column mohs_columns[5] = {
    {&mohs_name, false}, {&mohs_type, false}, {&mohs_file, false}, {&mohs_string, false}, {&mohs_domain, false},
};

// button_lists
PBX_STR_CONSTANT(button_lists_name, "name");
// In button_lists, domain and user are true and name is false.
PBX_STR_CONSTANT(button_lists_domain, "domain");
PBX_STR_CONSTANT(button_lists_user, "user");
constinit const schema_column button_lists_columns[3] = {
    {&button_lists_name, false}, {&button_lists_domain, true}, {&button_lists_user, true},
};

// buttons
PBX_STR_CONSTANT(buttons_profile, "profile");
// buttons has seven columns. profile, number, user, line and label (indices 0, 1, 4, 5 and 6) are
// true; type and parameter are false.
PBX_STR_CONSTANT(buttons_number, "number");
PBX_STR_CONSTANT(buttons_type, "type");
PBX_STR_CONSTANT(buttons_parameter, "parameter");
PBX_STR_CONSTANT(buttons_user, "user");
PBX_STR_CONSTANT(buttons_line, "line");
PBX_STR_CONSTANT(buttons_label, "label");
constinit const schema_column buttons_columns[7] = {
    {&buttons_profile, true}, {&buttons_number, true}, {&buttons_type, false}, {&buttons_parameter, false},
    {&buttons_user, true}, {&buttons_line, true}, {&buttons_label, true},
};

// pnp_parms
PBX_STR_CONSTANT(pnp_parms_name, "name");
// pnp_parms has five columns, with only name, the first, flagged true.
PBX_STR_CONSTANT(pnp_parms_value, "value");
PBX_STR_CONSTANT(pnp_parms_active, "active");
PBX_STR_CONSTANT(pnp_parms_display, "display");
PBX_STR_CONSTANT(pnp_parms_vendor, "vendor");
constinit const schema_column pnp_parms_columns[5] = {
    {&pnp_parms_name, true}, {&pnp_parms_value, false}, {&pnp_parms_active, false}, {&pnp_parms_display, false},
    {&pnp_parms_vendor, false},
};

// accesslist
PBX_STR_CONSTANT(accesslist_adr, "adr");
// accesslist has five columns, with only expires, the last, flagged true.
PBX_STR_CONSTANT(accesslist_mask, "mask");
PBX_STR_CONSTANT(accesslist_type, "type");
PBX_STR_CONSTANT(accesslist_reason, "reason");
PBX_STR_CONSTANT(accesslist_expires, "expires");
constinit const schema_column accesslist_columns[5] = {
    {&accesslist_adr, false}, {&accesslist_mask, false}, {&accesslist_type, false}, {&accesslist_reason, false},
    {&accesslist_expires, true},
};

// webpages
PBX_STR_CONSTANT(webpages_name, "name");
// webpages has six columns, name through editor.
PBX_STR_CONSTANT(webpages_domain, "domain");
PBX_STR_CONSTANT(webpages_user, "user");
PBX_STR_CONSTANT(webpages_content, "content");
PBX_STR_CONSTANT(webpages_timestamp, "timestamp");
PBX_STR_CONSTANT(webpages_editor, "editor");
constinit const schema_column webpages_columns[6] = {
    {&webpages_name, true}, {&webpages_domain, false}, {&webpages_user, false}, {&webpages_content, false},
    {&webpages_timestamp, false}, {&webpages_editor, false},
};

// certificates
PBX_STR_CONSTANT(certificates_private, "private");
// certificates has four columns, and only subject, at index 2, is true.
PBX_STR_CONSTANT(certificates_public, "public");
PBX_STR_CONSTANT(certificates_subject, "subject");
PBX_STR_CONSTANT(certificates_type, "type");
constinit const schema_column certificates_columns[4] = {
    {&certificates_private, false}, {&certificates_public, false}, {&certificates_subject, true},
    {&certificates_type, false},
};

// rates
PBX_STR_CONSTANT(rates_trunk, "trunk");
// rates has six columns, with trunk and prefix (indices 0 and 2) true. prefix is also a column of
// trunks, false there, through the separate constant trunks_prefix.
PBX_STR_CONSTANT(rates_name, "name");
PBX_STR_CONSTANT(rates_prefix, "prefix");
PBX_STR_CONSTANT(rates_price, "price");
PBX_STR_CONSTANT(rates_period, "period");
PBX_STR_CONSTANT(rates_upfront, "upfront");
constinit const schema_column rates_columns[6] = {
    {&rates_trunk, true}, {&rates_name, false}, {&rates_prefix, true}, {&rates_price, false},
    {&rates_period, false}, {&rates_upfront, false},
};

// cdrt
PBX_STR_CONSTANT(cdrt_cid, "cid");
// cdrt has 18 columns, cid through x. l, i and d (indices 5, 6 and 8) are true.
PBX_STR_CONSTANT(cdrt_f, "f");
PBX_STR_CONSTANT(cdrt_t, "t");
PBX_STR_CONSTANT(cdrt_o, "o");
PBX_STR_CONSTANT(cdrt_r, "r");
PBX_STR_CONSTANT(cdrt_l, "l");
PBX_STR_CONSTANT(cdrt_i, "i");
PBX_STR_CONSTANT(cdrt_u, "u");
PBX_STR_CONSTANT(cdrt_d, "d");
PBX_STR_CONSTANT(cdrt_s, "s");
PBX_STR_CONSTANT(cdrt_c, "c");
PBX_STR_CONSTANT(cdrt_e, "e");
PBX_STR_CONSTANT(cdrt_p, "p");
PBX_STR_CONSTANT(cdrt_vq, "vq");
PBX_STR_CONSTANT(cdrt_cmc, "cmc");
PBX_STR_CONSTANT(cdrt_rec, "rec");
PBX_STR_CONSTANT(cdrt_y, "y");
PBX_STR_CONSTANT(cdrt_x, "x");
constinit const schema_column cdrt_columns[18] = {
    {&cdrt_cid, false}, {&cdrt_f, false}, {&cdrt_t, false}, {&cdrt_o, false}, {&cdrt_r, false}, {&cdrt_l, true},
    {&cdrt_i, true}, {&cdrt_u, false}, {&cdrt_d, true}, {&cdrt_s, false}, {&cdrt_c, false}, {&cdrt_e, false},
    {&cdrt_p, false}, {&cdrt_vq, false}, {&cdrt_cmc, false}, {&cdrt_rec, false}, {&cdrt_y, false},
    {&cdrt_x, false},
};

// cdre
PBX_STR_CONSTANT(cdre_cid, "cid");
// cdre has 17 columns. i and u (indices 1 and 5) are true. Compared with cdrt, it has ct but
// neither l nor x, and i comes right after cid.
PBX_STR_CONSTANT(cdre_i, "i");
PBX_STR_CONSTANT(cdre_f, "f");
PBX_STR_CONSTANT(cdre_t, "t");
PBX_STR_CONSTANT(cdre_o, "o");
PBX_STR_CONSTANT(cdre_u, "u");
PBX_STR_CONSTANT(cdre_r, "r");
PBX_STR_CONSTANT(cdre_d, "d");
PBX_STR_CONSTANT(cdre_s, "s");
PBX_STR_CONSTANT(cdre_c, "c");
PBX_STR_CONSTANT(cdre_e, "e");
PBX_STR_CONSTANT(cdre_p, "p");
PBX_STR_CONSTANT(cdre_vq, "vq");
PBX_STR_CONSTANT(cdre_ct, "ct");
PBX_STR_CONSTANT(cdre_cmc, "cmc");
PBX_STR_CONSTANT(cdre_rec, "rec");
PBX_STR_CONSTANT(cdre_y, "y");
constinit const schema_column cdre_columns[17] = {
    {&cdre_cid, false}, {&cdre_i, true}, {&cdre_f, false}, {&cdre_t, false}, {&cdre_o, false}, {&cdre_u, true},
    {&cdre_r, false}, {&cdre_d, false}, {&cdre_s, false}, {&cdre_c, false}, {&cdre_e, false}, {&cdre_p, false},
    {&cdre_vq, false}, {&cdre_ct, false}, {&cdre_cmc, false}, {&cdre_rec, false}, {&cdre_y, false},
};

// cdri
PBX_STR_CONSTANT(cdri_cid, "cid");
// cdri has 14 columns. u, e and d (indices 2, 3 and 6) are true. Its y is index 1, while cdrt and
// cdre both put y at index 16, so a column text does not fix its position across these three
// lists.
PBX_STR_CONSTANT(cdri_y, "y");
PBX_STR_CONSTANT(cdri_u, "u");
PBX_STR_CONSTANT(cdri_e, "e");
PBX_STR_CONSTANT(cdri_f, "f");
PBX_STR_CONSTANT(cdri_t, "t");
PBX_STR_CONSTANT(cdri_d, "d");
PBX_STR_CONSTANT(cdri_l, "l");
PBX_STR_CONSTANT(cdri_s, "s");
PBX_STR_CONSTANT(cdri_di, "di");
PBX_STR_CONSTANT(cdri_dr, "dr");
PBX_STR_CONSTANT(cdri_dt, "dt");
PBX_STR_CONSTANT(cdri_dh, "dh");
PBX_STR_CONSTANT(cdri_r, "r");
// 14 entries, cid through r. Apart from cid, which is first in all three lists, the texts shared
// by cdrt, cdre and cdri sit at different indices in each.
constinit const schema_column cdri_columns[14] = {
    {&cdri_cid, false}, {&cdri_y, false}, {&cdri_u, true}, {&cdri_e, true}, {&cdri_f, false}, {&cdri_t, false},
    {&cdri_d, true}, {&cdri_l, false}, {&cdri_s, false}, {&cdri_di, false}, {&cdri_dr, false},
    {&cdri_dt, false}, {&cdri_dh, false}, {&cdri_r, false},
};

}  // namespace kovo
