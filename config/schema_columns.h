// schema_columns.h: the names of the tables of the configuration store and
// of every column of each table, as constants, and the column lists that
// declare them (cell index = position in the list). A name that several
// tables use is a separate constant per table: code that reads or writes a
// cell passes the constant of that very table and column. Generated once
// from the schema's column lists and kept as ordinary source; the counts
// are checked by tests/config/schema_test.cpp.
//
// Every constant is constant-initialised and never destroyed, so any thread
// may read them at any time without a lock (the tables they name need
// pbx_mutex; see table.h). Used by schema.cpp and by every caller of a table.
#pragma once

#include "constants.h"
#include "str.h"

namespace kovo {

// One column of a table's declaration list.
struct schema_column {
    // Points at one of the column-name constants declared below rather than holding a copy of the
    // name. Those constants are namespace-scope objects with static storage duration, so the
    // pointer stays valid for the whole run. Two tables' columns with the same spelling, such as
    // domains_name and trunks_name, still point at different objects.
    const str* name;
    // The section comments below name, for each table, the columns that carry this flag, from none
    // up to seven per table. The column-name constants themselves hold no such flag, so it lives
    // only in the list entries.
    bool indexed;
};

// The table names; "login" is c_login of constants.h.
extern const str c_domains;
// These 41 names run from c_domains above to c_certificates. Together with c_login from
// constants.h they match the 42 column sections below, but not in the same order: login follows
// extensions, adrbook precedes messages, and rates, cdrt, cdre and cdri come after certificates.
// Find a table's columns by its name, not by its place in this run.
extern const str c_domain_alias;
extern const str c_users;
extern const str c_user_alias;
extern const str c_extensions;
extern const str c_macs;
extern const str c_cells;
extern const str c_attendants;
extern const str c_autocallback;
extern const str c_callingcards;
extern const str c_hunts;
extern const str c_hoots;
extern const str c_srvflags;
extern const str c_ivrnodes;
extern const str c_acds;
extern const str c_conferences;
extern const str c_orbits;
extern const str c_schedules;
extern const str c_wipers;
extern const str c_registrations;
extern const str c_regidx;
extern const str c_dial_plan;
extern const str c_dial_plan_entry;
extern const str c_cobjs;
extern const str c_legs;
extern const str c_messages;
extern const str c_adrbook;
extern const str c_trunks;
extern const str c_rates;
extern const str c_cdrt;
extern const str c_cdre;
extern const str c_cdri;
extern const str c_colines;
extern const str c_lamps;
extern const str c_mohs;
extern const str c_button_lists;
extern const str c_buttons;
extern const str c_pnp_parms;
extern const str c_accesslist;
extern const str c_webpages;
extern const str c_certificates;

// The columns of each table in declaration order, then the list itself.

// domains: 120 columns; indexed: name.
extern const str domains_name;
// In declaration order, domains_name is position 0 and the only indexed domains column, and
// domains_display is position 1. The code_ run, from domains_code_park to domains_code_c2, takes
// positions 11 through 55, 45 columns in all.
extern const str domains_display;
extern const str domains_cfn_timeout;
extern const str domains_mb_timeout;
extern const str domains_mb_size;
extern const str domains_mb_pinsize;
extern const str domains_mb_enter_pin;
extern const str domains_trust_callerid;
extern const str domains_disa_cid;
extern const str domains_mb_prefix;
extern const str domains_max_mb_duration;
extern const str domains_code_park;
extern const str domains_code_retrieve;
extern const str domains_code_pickup;
extern const str domains_code_connect;
extern const str domains_code_return;
extern const str domains_code_redial;
extern const str domains_code_cfr;
extern const str domains_code_cfaa;
extern const str domains_code_cfae;
extern const str domains_code_cfad;
extern const str domains_code_cfbe;
extern const str domains_code_cfbd;
extern const str domains_code_cfne;
extern const str domains_code_cfnd;
extern const str domains_code_bcide;
extern const str domains_code_bcidd;
extern const str domains_code_banoe;
extern const str domains_code_banod;
extern const str domains_code_dnde;
extern const str domains_code_dndd;
extern const str domains_code_agent_login;
extern const str domains_code_agent_logout;
extern const str domains_code_clrvm;
extern const str domains_code_intercom;
extern const str domains_code_govm;
extern const str domains_code_rec;
extern const str domains_code_transfer;
extern const str domains_code_conf;
extern const str domains_code_trace;
extern const str domains_code_vme;
extern const str domains_code_vmd;
extern const str domains_code_barge;
extern const str domains_code_listen;
extern const str domains_code_teach;
extern const str domains_code_white;
extern const str domains_code_black;
extern const str domains_code_page;
extern const str domains_code_seize;
extern const str domains_code_unseize;
extern const str domains_code_callcell;
extern const str domains_code_wakeup;
extern const str domains_code_credit;
extern const str domains_code_cleanup;
extern const str domains_code_c1;
extern const str domains_code_c2;
// The email_ group takes positions 56 to 61, from domains_email_from to domains_email_cdr. The one
// exception is domains_email_dom_black_call at position 107, which sits far from the rest of the
// group.
extern const str domains_email_from;
extern const str domains_email_user;
extern const str domains_email_pass;
extern const str domains_email_smtp;
extern const str domains_email_starttls;
extern const str domains_email_cdr;
extern const str domains_default_dialplan;
extern const str domains_max_accounts;
extern const str domains_max_extensions;
extern const str domains_max_calls;
extern const str domains_mailbox_escape;
extern const str domains_record_annoucement;
extern const str domains_lang_audio;
extern const str domains_lang_tones;
extern const str domains_moh;
extern const str domains_tz;
extern const str domains_dp;
extern const str domains_country_code;
extern const str domains_area_code;
extern const str domains_lang_web;
extern const str domains_voicemail;
extern const str domains_from_style;
extern const str domains_to_style;
extern const str domains_canon;
extern const str domains_park_reminder;
extern const str domains_e911;
// The six rec_ columns take positions 82 to 87. Extensions reuses the last four spellings,
// rec_extension to rec_911, as its own separate constants, and those must not be swapped for these
// when addressing an extensions cell.
extern const str domains_rec_hunt;
extern const str domains_rec_acd;
extern const str domains_rec_extension;
extern const str domains_rec_internal;
extern const str domains_rec_external;
extern const str domains_rec_911;
extern const str domains_reset_dnd;
extern const str domains_reset_hot;
extern const str domains_reset_block_cid;
extern const str domains_camp_enabled;
extern const str domains_last_cmc;
extern const str domains_mailbox_call;
extern const str domains_record_start;
extern const str domains_record_end;
extern const str domains_park_call;
extern const str domains_end_call;
extern const str domains_prov_user;
extern const str domains_prov_pass;
extern const str domains_prov_pin;
extern const str domains_charge_beep;
extern const str domains_cdr_adr;
extern const str domains_ani;
extern const str domains_max_regs;
extern const str domains_credit;
extern const str domains_seven_digits;
extern const str domains_email_dom_black_call;
extern const str domains_rb;
extern const str domains_cmcmode;
extern const str domains_hide_user_alias;
extern const str domains_acct_list_size;
extern const str domains_display_mac;
extern const str domains_hyper_link;
extern const str domains_display_cell;
extern const str domains_display_email;
extern const str domains_play_envelope;
extern const str domains_midnight_logout;
extern const str domains_welcome_email;
extern const str domains_delete_alias;
// The bound of 120 equals the count of domains_ constants above, positions 0 (domains_name) to 119
// (domains_delete_alias). Adding a column means a new constant and a larger bound together. If a
// definition keeps the bound but lists fewer entries, C++ value-initialises the remaining entries,
// giving them a null name pointer and a false indexed flag.
extern const schema_column domains_columns[120];

// domain_alias: 2 columns; indexed: domain.
extern const str domain_alias_domain;
extern const str domain_alias_name;
// Two entries: domain_alias_domain at position 0, which is the indexed one, and domain_alias_name
// at position 1.
extern const schema_column domain_alias_columns[2];

// users: 18 columns; indexed: domain, type, id, epid.
extern const str users_alias;
// users_alias holds position 0 and is not indexed. The four indexed columns are users_domain,
// users_type and users_id at positions 1 to 3, plus users_epid at 12. users_cdr_time closes the
// list at position 17.
extern const str users_domain;
extern const str users_type;
extern const str users_id;
extern const str users_disabled;
extern const str users_dialog_state;
extern const str users_dialog_version;
extern const str users_dialog_subscribe;
// users_dial_plan, extensions_dial_plan, domains_default_dialplan and trunks_dialplan are four
// separate constants with differing spellings. None of them is the dial_plan table's own
// dial_plan_name.
extern const str users_dial_plan;
extern const str users_param1;
extern const str users_param2;
extern const str users_param3;
extern const str users_epid;
extern const str users_ani;
extern const str users_email_cdr;
extern const str users_credit;
extern const str users_rf;
extern const str users_cdr_time;
extern const schema_column users_columns[18];

// user_alias: 4 columns; indexed: user, domain.
extern const str user_alias_user;
// Like users, user_alias indexes domain, but here the indexed user and domain take positions 0 and
// 1. user_alias_name and user_alias_display, at positions 2 and 3, are not indexed.
extern const str user_alias_domain;
extern const str user_alias_name;
extern const str user_alias_display;
extern const schema_column user_alias_columns[4];

// extensions: 94 columns; indexed: cfr, mac.
extern const str extensions_password;
// extensions declares no name or id column of its own. Counting from extensions_password at
// position 0, its only indexed columns are extensions_cfr at position 21 and extensions_mac at
// position 36.
extern const str extensions_web_pass;
extern const str extensions_admin;
extern const str extensions_dial_plan;
extern const str extensions_first_name;
extern const str extensions_display_name;
extern const str extensions_auth_adr;
extern const str extensions_mb_enable;
extern const str extensions_mb_timeout;
extern const str extensions_mb_pin;
extern const str extensions_mb_size;
extern const str extensions_email_address;
extern const str extensions_email_vmail;
extern const str extensions_vmail_option;
extern const str extensions_email_missed;
extern const str extensions_email_mb_full;
extern const str extensions_email_all;
extern const str extensions_email_status;
extern const str extensions_email_black_call;
extern const str extensions_block_cid;
extern const str extensions_anonymous;
extern const str extensions_cfr;
extern const str extensions_cfa;
extern const str extensions_cfb;
extern const str extensions_cfn;
extern const str extensions_cfn_timeout;
extern const str extensions_cfd;
extern const str extensions_dnd;
extern const str extensions_vm_indicator;
extern const str extensions_ua_type;
extern const str extensions_mwi;
extern const str extensions_name_use;
extern const str extensions_personal;
extern const str extensions_personal_greetings;
extern const str extensions_call_return;
extern const str extensions_call_redial;
extern const str extensions_mac;
extern const str extensions_mailbox_access;
extern const str extensions_barge;
extern const str extensions_listen;
extern const str extensions_teach;
extern const str extensions_disturb;
extern const str extensions_picom;
extern const str extensions_pcall;
extern const str extensions_pcc;
extern const str extensions_predir;
extern const str extensions_cleanup;
extern const str extensions_log_register;
extern const str extensions_rec_extension;
extern const str extensions_rec_internal;
extern const str extensions_rec_external;
extern const str extensions_rec_911;
extern const str extensions_avail;
extern const str extensions_tz;
extern const str extensions_lang_web;
extern const str extensions_lang_audio;
extern const str extensions_buddies;
extern const str extensions_presence;
extern const str extensions_lines;
extern const str extensions_cw;
extern const str extensions_cell_dis;
extern const str extensions_cell_mwi;
extern const str extensions_cell_time;
extern const str extensions_cell_night;
extern const str extensions_cell_hunt;
extern const str extensions_cell_acd;
extern const str extensions_cell_conn;
extern const str extensions_cell_c2d;
// The eight hours_ columns, mon through holiday, take positions 68 to 75. srvflags declares the
// same eight day suffixes, without the hours_ prefix, as its own constants.
extern const str extensions_hours_mon;
extern const str extensions_hours_tue;
extern const str extensions_hours_wed;
extern const str extensions_hours_thu;
extern const str extensions_hours_fri;
extern const str extensions_hours_sat;
extern const str extensions_hours_sun;
extern const str extensions_hours_holiday;
extern const str extensions_picture;
extern const str extensions_codecs;
extern const str extensions_mailbox_escape;
extern const str extensions_profile;
extern const str extensions_orbits;
extern const str extensions_pickups;
extern const str extensions_active_calls;
extern const str extensions_edest;
extern const str extensions_eani;
extern const str extensions_wakeup;
extern const str extensions_showacd;
extern const str extensions_pacusers;
extern const str extensions_max_regs;
extern const str extensions_adrbook_pref;
extern const str extensions_include_local;
extern const str extensions_position;
extern const str extensions_show_wac;
extern const str extensions_no_vpa;
// The bound of 94 covers extensions_password at position 0 through extensions_no_vpa at position
// 93.
extern const schema_column extensions_columns[94];

// login: 5 columns; indexed: e, g.
extern const str login_e;
// login is the one table whose name constant is not declared in this header. Its columns are
// declared here like every other table's, so addressing a login cell takes constants.h, which is
// included above, together with this header.
extern const str login_g;
extern const str login_s;
extern const str login_n;
extern const str login_r;
// Five entries, one per login_ constant above, in the order e, g, s, n, r.
extern const schema_column login_columns[5];

// macs: 2 columns; indexed: adr, user.
extern const str macs_adr;
// Both macs columns are indexed: macs_adr at position 0 and macs_user at position 1.
// extensions_mac is indexed in extensions as well, and the two are separate constants, one per
// table.
extern const str macs_user;
extern const schema_column macs_columns[2];

// cells: 2 columns; indexed: number, user.
extern const str cells_number;
// Like macs, cells has two columns and both are indexed: cells_number at position 0 and cells_user
// at position 1.
extern const str cells_user;
extern const schema_column cells_columns[2];

// attendants: 76 columns; indexed: none.
extern const str attendants_excluded;
// attendants has 76 columns and none is indexed. attendants_excluded is position 0 and wavfile is
// 1. Then come five wf1 to wf5 at positions 2 to 6 and five wc1 to wc5 at positions 7 to 11.
extern const str attendants_wavfile;
extern const str attendants_wf1;
extern const str attendants_wf2;
extern const str attendants_wf3;
extern const str attendants_wf4;
extern const str attendants_wf5;
extern const str attendants_wc1;
extern const str attendants_wc2;
extern const str attendants_wc3;
extern const str attendants_wc4;
extern const str attendants_wc5;
extern const str attendants_flag;
extern const str attendants_night;
extern const str attendants_timeout;
extern const str attendants_operator;
extern const str attendants_name_trigger;
extern const str attendants_min_digits;
extern const str attendants_first_lang;
extern const str attendants_second_lang;
// The four numbered runs share one layout. For suffix n from 0 to 9, code_n sits at 20+n, input_n
// at 30+n, prompt_n at 40+n and gap_n at 51+n. The gap run starts one higher because
// attendants_def_gap takes position 50. For n=7 that gives positions 27, 37, 47 and 58.
extern const str attendants_code_0;
extern const str attendants_code_1;
extern const str attendants_code_2;
extern const str attendants_code_3;
extern const str attendants_code_4;
extern const str attendants_code_5;
extern const str attendants_code_6;
extern const str attendants_code_7;
extern const str attendants_code_8;
extern const str attendants_code_9;
extern const str attendants_input_0;
extern const str attendants_input_1;
extern const str attendants_input_2;
extern const str attendants_input_3;
extern const str attendants_input_4;
extern const str attendants_input_5;
extern const str attendants_input_6;
extern const str attendants_input_7;
extern const str attendants_input_8;
extern const str attendants_input_9;
extern const str attendants_prompt_0;
extern const str attendants_prompt_1;
extern const str attendants_prompt_2;
extern const str attendants_prompt_3;
extern const str attendants_prompt_4;
extern const str attendants_prompt_5;
extern const str attendants_prompt_6;
extern const str attendants_prompt_7;
extern const str attendants_prompt_8;
extern const str attendants_prompt_9;
extern const str attendants_def_gap;
extern const str attendants_gap_0;
extern const str attendants_gap_1;
extern const str attendants_gap_2;
extern const str attendants_gap_3;
extern const str attendants_gap_4;
extern const str attendants_gap_5;
extern const str attendants_gap_6;
extern const str attendants_gap_7;
extern const str attendants_gap_8;
extern const str attendants_gap_9;
extern const str attendants_completion;
extern const str attendants_record_code;
extern const str attendants_record_ext;
extern const str attendants_verify;
extern const str attendants_admin;
extern const str attendants_hangup;
extern const str attendants_display;
extern const str attendants_se;
extern const str attendants_sd;
extern const str attendants_sl;
extern const str attendants_answer_wait;
extern const str attendants_welcome_loop;
extern const str attendants_special_key;
extern const str attendants_play_def;
extern const str attendants_def_file;
// The bound of 76 ends at attendants_def_file, position 75.
extern const schema_column attendants_columns[76];

// autocallback: 5 columns; indexed: none.
extern const str autocallback_fuser;
// autocallback has five columns and none is indexed. autocallback_fuser and autocallback_tuser, at
// positions 0 and 1, are separate constants from the indexed registrations_fuser and
// registrations_tuser.
extern const str autocallback_tuser;
extern const str autocallback_number;
extern const str autocallback_ts;
extern const str autocallback_active;
extern const schema_column autocallback_columns[5];

// callingcards: 6 columns; indexed: none.
extern const str callingcards_block_cid;
// Six columns, none indexed. This list declares no name or id column for callingcards.
extern const str callingcards_num_id;
extern const str callingcards_intern;
extern const str callingcards_callback;
extern const str callingcards_balthres;
extern const str callingcards_autodial;
extern const schema_column callingcards_columns[6];

// hunts: 14 columns; indexed: none.
extern const str hunts_st1_ext;
// Positions 0 to 5 are the st1 to st3 pairs, each _ext before its _dur. st4 has only hunts_st4_ext
// at position 6, and no hunts_st4_dur is declared. The remaining seven columns run from melody at
// position 7 to moh at position 13.
extern const str hunts_st1_dur;
extern const str hunts_st2_ext;
extern const str hunts_st2_dur;
extern const str hunts_st3_ext;
extern const str hunts_st3_dur;
extern const str hunts_st4_ext;
extern const str hunts_melody;
extern const str hunts_from_header;
extern const str hunts_display;
extern const str hunts_flag;
extern const str hunts_night;
extern const str hunts_rec;
extern const str hunts_moh;
extern const schema_column hunts_columns[14];

// hoots: 7 columns; indexed: none.
extern const str hoots_ext;
// hoots has seven columns and none is indexed. They run from hoots_ext at position 0 to
// hoots_record at position 6.
extern const str hoots_display;
extern const str hoots_perm;
extern const str hoots_mode;
extern const str hoots_ip;
extern const str hoots_codec;
extern const str hoots_record;
extern const schema_column hoots_columns[7];

// srvflags: 14 columns; indexed: none.
extern const str srvflags_state;
// state, last, display, allow_ext and mode take positions 0 to 4. The day columns srvflags_mon to
// srvflags_holiday follow at positions 5 to 12, and srvflags_sound closes the list at 13.
extern const str srvflags_last;
extern const str srvflags_display;
extern const str srvflags_allow_ext;
extern const str srvflags_mode;
extern const str srvflags_mon;
extern const str srvflags_tue;
extern const str srvflags_wed;
extern const str srvflags_thu;
extern const str srvflags_fri;
extern const str srvflags_sat;
extern const str srvflags_sun;
extern const str srvflags_holiday;
extern const str srvflags_sound;
extern const schema_column srvflags_columns[14];

// ivrnodes: 9 columns; indexed: none.
extern const str ivrnodes_wavfile;
// ivrnodes has nine columns and none is indexed. ivrnodes_wavfile is position 0, and the three
// match columns, match, match_from and match_to, take positions 1 to 3.
extern const str ivrnodes_match;
extern const str ivrnodes_match_from;
extern const str ivrnodes_match_to;
extern const str ivrnodes_soap_uri;
extern const str ivrnodes_admin;
extern const str ivrnodes_display;
extern const str ivrnodes_timeout;
extern const str ivrnodes_mute;
extern const schema_column ivrnodes_columns[9];

// acds: 65 columns; indexed: none.
extern const str acds_wavfile0;
// acds has 65 columns and none is indexed. Its numbered runs are wavfile0 to wavfile9 at positions
// 0 to 9 and key0 to key9 at positions 23 to 32. So for suffix n, wavfile sits at n and key at
// 23+n; for n=4 that is positions 4 and 27.
extern const str acds_wavfile1;
extern const str acds_wavfile2;
extern const str acds_wavfile3;
extern const str acds_wavfile4;
extern const str acds_wavfile5;
extern const str acds_wavfile6;
extern const str acds_wavfile7;
extern const str acds_wavfile8;
extern const str acds_wavfile9;
extern const str acds_agents;
extern const str acds_all_agents;
extern const str acds_escagents;
extern const str acds_esctime;
extern const str acds_gap_time;
extern const str acds_distribution;
extern const str acds_recover_time;
extern const str acds_melody;
extern const str acds_ecf;
extern const str acds_ecc;
extern const str acds_im;
extern const str acds_timeout;
extern const str acds_redirect;
extern const str acds_key0;
extern const str acds_key1;
extern const str acds_key2;
extern const str acds_key3;
extern const str acds_key4;
extern const str acds_key5;
extern const str acds_key6;
extern const str acds_key7;
extern const str acds_key8;
extern const str acds_key9;
extern const str acds_flag;
extern const str acds_night;
extern const str acds_admin;
extern const str acds_speed_limit;
extern const str acds_last_state;
extern const str acds_from_header;
extern const str acds_display;
extern const str acds_algorithm;
extern const str acds_ipos;
extern const str acds_delay;
extern const str acds_usage;
extern const str acds_jump;
extern const str acds_contyp;
extern const str acds_wait_time;
extern const str acds_wait_dest;
extern const str acds_moh;
extern const str acds_manager;
extern const str acds_ringback;
extern const str acds_add_cmc;
extern const str acds_add_adr;
extern const str acds_minstaff;
extern const str acds_rec;
extern const str acds_policy;
extern const str acds_readpos;
extern const str acds_logout;
extern const str acds_prio;
extern const str acds_maxcall;
extern const str acds_multicall;
extern const str acds_soap_welcome;
extern const str acds_primary_logged_out;
extern const str acds_all_logged_out;
extern const str acds_all_unregistered;
// The bound of 65 ends at acds_all_unregistered, position 64.
extern const schema_column acds_columns[65];

// conferences: 7 columns; indexed: pin, upin.
extern const str conferences_name;
// conferences_pin and conferences_upin, at positions 2 and 3, are the indexed pair. schedules has
// its own separate upin constant, also indexed, beside an mpin.
extern const str conferences_type;
extern const str conferences_pin;
extern const str conferences_upin;
extern const str conferences_length;
extern const str conferences_intro;
extern const str conferences_language;
extern const schema_column conferences_columns[7];

// orbits: 3 columns; indexed: none.
extern const str orbits_name;
extern const str orbits_moh;
extern const str orbits_reminder;
extern const schema_column orbits_columns[3];

// schedules: 11 columns; indexed: id, upin, mpin, moderator.
extern const str schedules_id;
// Four of the eleven schedules columns are indexed: schedules_id at position 0, schedules_upin at
// 2, schedules_mpin at 3 and schedules_moderator at 6.
extern const str schedules_name;
extern const str schedules_upin;
extern const str schedules_mpin;
extern const str schedules_start;
extern const str schedules_end;
extern const str schedules_moderator;
extern const str schedules_emails;
extern const str schedules_record;
extern const str schedules_mod_enter;
extern const str schedules_mod_exit;
extern const schema_column schedules_columns[11];

// wipers: 3 columns; indexed: context, name.
extern const str wipers_context;
// wipers_context and wipers_name, at positions 0 and 1, are both indexed. wipers_info at position
// 2 is not.
extern const str wipers_name;
extern const str wipers_info;
extern const schema_column wipers_columns[3];

// registrations: 19 columns; indexed: fuser, tuser, instance, callid, event, parameter, vs.
extern const str registrations_domain;
// Going by these section comments, registrations indexes seven of its 19 columns, the most of any
// table. They are fuser at 3, tuser at 4, instance at 8, callid at 9, event at 10, parameter at 11
// and vs at 18. registrations_domain, at position 0, is not among them.
extern const str registrations_from;
extern const str registrations_to;
extern const str registrations_fuser;
extern const str registrations_tuser;
extern const str registrations_date;
extern const str registrations_ad;
extern const str registrations_contact;
extern const str registrations_instance;
extern const str registrations_callid;
extern const str registrations_event;
extern const str registrations_parameter;
extern const str registrations_www;
extern const str registrations_user_agent;
extern const str registrations_adr;
extern const str registrations_state;
extern const str registrations_dv;
extern const str registrations_buttons;
extern const str registrations_vs;
extern const schema_column registrations_columns[19];

// regidx: 3 columns; indexed: user, reg.
extern const str regidx_user;
// regidx_user and regidx_reg, at positions 0 and 1, are indexed. regidx_event at position 2 is
// not.
extern const str regidx_reg;
extern const str regidx_event;
extern const schema_column regidx_columns[3];

// dial_plan: 3 columns; indexed: domain.
extern const str dial_plan_name;
// dial_plan_domain, at position 1, is the indexed column. The dial_plan_entry table is declared
// separately below, with dial_plan_entry_id indexed at its position 0.
extern const str dial_plan_domain;
extern const str dial_plan_global;
extern const schema_column dial_plan_columns[3];

// dial_plan_entry: 6 columns; indexed: id.
extern const str dial_plan_entry_id;
extern const str dial_plan_entry_preference;
extern const str dial_plan_entry_trunk;
extern const str dial_plan_entry_pattern;
extern const str dial_plan_entry_replacement;
extern const str dial_plan_entry_cmc;
extern const schema_column dial_plan_entry_columns[6];

// cobjs: 34 columns; indexed: id, type, is, iu, ia, domain.
extern const str cobjs_id;
// cobjs_id at position 0, cobjs_type at 13 and cobjs_domain at 25 are among the six indexed cobjs
// columns, counting in declaration order from cobjs_id.
extern const str cobjs_leg;
extern const str cobjs_from;
extern const str cobjs_to;
extern const str cobjs_ss;
extern const str cobjs_st;
extern const str cobjs_dw;
extern const str cobjs_dr;
extern const str cobjs_dt;
extern const str cobjs_hs;
extern const str cobjs_dh;
extern const str cobjs_tr;
extern const str cobjs_state;
extern const str cobjs_type;
extern const str cobjs_is;
extern const str cobjs_if;
extern const str cobjs_i1;
extern const str cobjs_i2;
extern const str cobjs_i3;
extern const str cobjs_i4;
extern const str cobjs_i5;
extern const str cobjs_i6;
extern const str cobjs_i7;
extern const str cobjs_iu;
extern const str cobjs_ia;
extern const str cobjs_domain;
extern const str cobjs_clip;
extern const str cobjs_lang;
extern const str cobjs_history;
extern const str cobjs_diversion;
extern const str cobjs_loop;
extern const str cobjs_cmc;
extern const str cobjs_priority;
extern const str cobjs_tp;
// The bound of 34 ends at cobjs_tp, position 33, and cobjs_priority sits at 32.
// cobjs_priority_emergency, declared after the list, is a value constant rather than a column, so
// it does not count toward the bound.
extern const schema_column cobjs_columns[34];
// The priority of an emergency call: "911".
extern const str cobjs_priority_emergency;

// legs: 35 columns; indexed: ref, id, cid, ext, trunk.
extern const str legs_ref;
// The five indexed legs columns are exactly positions 0 to 4, from legs_ref to legs_trunk. The
// other 30 columns run on to legs_type at position 34.
extern const str legs_id;
extern const str legs_cid;
extern const str legs_ext;
extern const str legs_trunk;
extern const str legs_reg;
extern const str legs_inbound;
extern const str legs_from;
extern const str legs_to;
extern const str legs_state;
extern const str legs_start;
extern const str legs_connect;
extern const str legs_digits;
extern const str legs_stamp;
extern const str legs_symbol;
extern const str legs_party;
extern const str legs_cu;
extern const str legs_cr;
extern const str legs_cp;
extern const str legs_cd;
extern const str legs_cc;
extern const str legs_sec;
extern const str legs_codec;
extern const str legs_tap;
extern const str legs_listener;
extern const str legs_source;
extern const str legs_rec;
extern const str legs_pic;
extern const str legs_prio;
extern const str legs_stat;
extern const str legs_tapi;
extern const str legs_number;
extern const str legs_reason;
extern const str legs_redirect;
extern const str legs_type;
extern const schema_column legs_columns[35];

// adrbook: 12 columns; indexed: domain, user, number, speed, cmc, expires.
extern const str adrbook_domain;
// adrbook indexes half of its 12 columns: domain at 0, user at 1, number at 2, speed at 5, cmc at
// 8 and expires at 10.
extern const str adrbook_user;
extern const str adrbook_number;
extern const str adrbook_first;
extern const str adrbook_name;
extern const str adrbook_speed;
extern const str adrbook_display_number;
extern const str adrbook_type;
extern const str adrbook_cmc;
extern const str adrbook_comment;
extern const str adrbook_expires;
extern const str adrbook_agent;
extern const schema_column adrbook_columns[12];

// messages: 11 columns; indexed: user, start, filename, comment, callid.
extern const str messages_user;
// Five of the eleven messages columns are indexed: user at position 0, start at 3, filename at 8,
// comment at 9 and callid at 10.
extern const str messages_from;
extern const str messages_to;
extern const str messages_start;
extern const str messages_duration;
extern const str messages_new;
extern const str messages_urgent;
extern const str messages_type;
extern const str messages_filename;
extern const str messages_comment;
extern const str messages_callid;
extern const schema_column messages_columns[11];

// trunks: 44 columns; indexed: domain.
extern const str trunks_name;
// trunks_domain, at position 3, is the only indexed trunks column. trunks_type sits at position 1,
// and the three type value constants declared after the list belong with it.
extern const str trunks_type;
extern const str trunks_to;
extern const str trunks_domain;
extern const str trunks_uuid;
extern const str trunks_dir;
extern const str trunks_dis;
extern const str trunks_global;
extern const str trunks_reg_display;
extern const str trunks_reg_account;
extern const str trunks_reg_registrar;
extern const str trunks_reg_keep;
extern const str trunks_reg_user;
extern const str trunks_reg_pass;
extern const str trunks_require;
extern const str trunks_icid;
extern const str trunks_outbound_proxy;
extern const str trunks_remote_party;
extern const str trunks_dial_extension;
extern const str trunks_prefix;
extern const str trunks_status;
extern const str trunks_minor;
extern const str trunks_trusted;
extern const str trunks_redirect;
extern const str trunks_rfcrtp;
extern const str trunks_use_uuid;
extern const str trunks_ring180;
extern const str trunks_failover;
extern const str trunks_privacy;
extern const str trunks_glob;
extern const str trunks_request_timeout;
extern const str trunks_codecs;
extern const str trunks_codec_lock;
extern const str trunks_expires;
extern const str trunks_send_email;
extern const str trunks_from_user;
extern const str trunks_tel;
extern const str trunks_analog;
extern const str trunks_use_epid;
extern const str trunks_dtmf;
extern const str trunks_cur;
extern const str trunks_aadr;
extern const str trunks_interoffice;
extern const str trunks_dialplan;
// The bound of 44 ends at trunks_dialplan, position 43. The three type constants that follow are
// values, not columns, and do not count toward the bound.
extern const schema_column trunks_columns[44];
// The values of a trunk's type: "gateway", "proxy", "register".
extern const str trunks_type_gateway;
extern const str trunks_type_proxy;
extern const str trunks_type_register;

// colines: 5 columns; indexed: trunk, leg, user.
extern const str colines_trunk;
// Three of the five colines columns are indexed: trunk at position 0, leg at 2 and user at 3.
// colines_type and colines_ts are not.
extern const str colines_type;
extern const str colines_leg;
extern const str colines_user;
extern const str colines_ts;
extern const schema_column colines_columns[5];

// lamps: 5 columns; indexed: user.
extern const str lamps_user;
// lamps_user, at position 0, is the only indexed column of the five.
extern const str lamps_state;
extern const str lamps_from;
extern const str lamps_to;
extern const str lamps_number;
extern const schema_column lamps_columns[5];

// mohs: 5 columns; indexed: none.
extern const str mohs_name;
// mohs indexes nothing, mohs_domain at position 4 included. By contrast, the domain columns of
// domain_alias, users, user_alias, dial_plan, cobjs, adrbook, trunks and button_lists are indexed.
// webpages_domain and registrations_domain are not.
extern const str mohs_type;
extern const str mohs_file;
extern const str mohs_string;
extern const str mohs_domain;
extern const schema_column mohs_columns[5];

// button_lists: 3 columns; indexed: domain, user.
extern const str button_lists_name;
// button_lists_domain and button_lists_user, at positions 1 and 2, are indexed. button_lists_name
// at position 0 is not.
extern const str button_lists_domain;
extern const str button_lists_user;
extern const schema_column button_lists_columns[3];

// buttons: 7 columns; indexed: profile, number, user, line, label.
extern const str buttons_profile;
// Five of the seven buttons columns are indexed: profile at 0, number at 1, user at 4, line at 5
// and label at 6. buttons_type and buttons_parameter, at positions 2 and 3, are not.
extern const str buttons_number;
extern const str buttons_type;
extern const str buttons_parameter;
extern const str buttons_user;
extern const str buttons_line;
extern const str buttons_label;
extern const schema_column buttons_columns[7];

// pnp_parms: 5 columns; indexed: name.
extern const str pnp_parms_name;
// Only pnp_parms_name, at position 0, is indexed.
extern const str pnp_parms_value;
extern const str pnp_parms_active;
extern const str pnp_parms_display;
extern const str pnp_parms_vendor;
extern const schema_column pnp_parms_columns[5];

// accesslist: 5 columns; indexed: expires.
extern const str accesslist_adr;
// accesslist_expires, at position 4, is the single indexed column. adrbook_expires is indexed in
// its own table too, while trunks_expires is not.
extern const str accesslist_mask;
extern const str accesslist_type;
extern const str accesslist_reason;
extern const str accesslist_expires;
extern const schema_column accesslist_columns[5];

// webpages: 6 columns; indexed: name.
extern const str webpages_name;
// webpages_name, at position 0, is the indexed column. webpages_domain and webpages_user, at
// positions 1 and 2, are not.
extern const str webpages_domain;
extern const str webpages_user;
extern const str webpages_content;
extern const str webpages_timestamp;
extern const str webpages_editor;
extern const schema_column webpages_columns[6];

// certificates: 4 columns; indexed: subject.
extern const str certificates_private;
// certificates_subject, at position 2, is the one indexed column of the four.
extern const str certificates_public;
extern const str certificates_subject;
extern const str certificates_type;
extern const schema_column certificates_columns[4];

// rates: 6 columns; indexed: trunk, prefix.
extern const str rates_trunk;
// rates_trunk at position 0 and rates_prefix at position 2 are indexed. rates_name at position 1,
// between them, is not.
extern const str rates_name;
extern const str rates_prefix;
extern const str rates_price;
extern const str rates_period;
extern const str rates_upfront;
extern const schema_column rates_columns[6];

// cdrt: 18 columns; indexed: l, i, d.
extern const str cdrt_cid;
// cdrt, cdre and cdri each open with a _cid column at position 0. Yet the same suffix sits at a
// different position in each list: for example cdrt_f is at 1, cdre_f at 2 and cdri_f at 4. So a
// position taken from one of the three lists never carries over to another.
extern const str cdrt_f;
extern const str cdrt_t;
extern const str cdrt_o;
extern const str cdrt_r;
extern const str cdrt_l;
extern const str cdrt_i;
extern const str cdrt_u;
extern const str cdrt_d;
extern const str cdrt_s;
extern const str cdrt_c;
extern const str cdrt_e;
extern const str cdrt_p;
extern const str cdrt_vq;
extern const str cdrt_cmc;
extern const str cdrt_rec;
extern const str cdrt_y;
extern const str cdrt_x;
// The bound of 18 ends at cdrt_x, position 17.
extern const schema_column cdrt_columns[18];

// cdre: 17 columns; indexed: i, u.
extern const str cdre_cid;
extern const str cdre_i;
extern const str cdre_f;
extern const str cdre_t;
extern const str cdre_o;
extern const str cdre_u;
extern const str cdre_r;
extern const str cdre_d;
extern const str cdre_s;
extern const str cdre_c;
extern const str cdre_e;
extern const str cdre_p;
extern const str cdre_vq;
extern const str cdre_ct;
extern const str cdre_cmc;
extern const str cdre_rec;
extern const str cdre_y;
// The bound of 17 ends at cdre_y, position 16.
extern const schema_column cdre_columns[17];

// cdri: 14 columns; indexed: u, e, d.
extern const str cdri_cid;
extern const str cdri_y;
extern const str cdri_u;
extern const str cdri_e;
extern const str cdri_f;
extern const str cdri_t;
extern const str cdri_d;
extern const str cdri_l;
extern const str cdri_s;
extern const str cdri_di;
extern const str cdri_dr;
extern const str cdri_dt;
extern const str cdri_dh;
extern const str cdri_r;
// The bound of 14 ends at cdri_r, position 13.
extern const schema_column cdri_columns[14];

}  // namespace kovo
