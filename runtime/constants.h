// constants.h: the global string constants of the whole system: transport
// and scheme words, SIP header names and values, reason phrases, event
// packages, content types, session description words, call and leg states,
// end reasons of legs, language codes, prompt and file names, and the words
// of tables, web forms and features. Defined in constants.cpp as
// constant-initialised static blocks (PBX_STR_CONSTANT): usable before main
// and until the process is gone, from every thread without a lock; copying
// one shares its block without joining a ring. Nothing writes them.
//
// A name does not always spell its value (c_application_xml is "text/xml",
// c_not_supported is "Not Implemented"): the value is what counts.
// The SIP method names (m_) and c_UDP, c_TCP, c_TLS live with the SIP
// message model; the str:: statics with str itself.
#pragma once

#include "str.h"

namespace kovo {

// Transport and scheme words, URI fragments and socket keys.
extern const str c_udp;
extern const str c_tcp;
extern const str c_tls;
extern const str c_sip;
extern const str c_sips;
extern const str c_http;
extern const str c_https;
extern const str c_soap;
extern const str c_soaps;
extern const str c_sipc;
extern const str c_http_css;
extern const str c_https_css;
extern const str c_transport;
extern const str c_transporte;
extern const str c_telc;
extern const str c_localhost;
extern const str c_trunk_loopback;
extern const str c_socket_tunnel;

// HTTP request method words, and the REGISTER method word.
extern const str c_register;
extern const str c_post;
extern const str c_get;
extern const str c_put;

// Header names that the SIP message model parses itself: long forms, then
// the compact forms of From, To, Call-ID, Contact, Content-Length,
// Content-Type and Via.
extern const str c_from;
extern const str c_to;
extern const str c_call_id;
extern const str c_cseq;
extern const str c_contact;
extern const str c_expires;
extern const str c_route;
extern const str c_record_route;
extern const str c_via;
extern const str c_max_forwards;
extern const str c_content_type;
extern const str c_content_length;
extern const str c_f;
extern const str c_t;
extern const str c_i;
extern const str c_c;
extern const str c_l;
extern const str c_m;
extern const str c_v;

// Further SIP header names read and written by the registrar, the trunks and
// the call legs.
extern const str c_user_agent;
extern const str c_alert_info;
extern const str c_call_info;
extern const str c_answer_mode;
extern const str c_subscription_state;
extern const str c_remote_party_id;
extern const str c_hprivacy;
extern const str c_reason;
extern const str c_preferred_identity;
extern const str c_asserted_identity;
extern const str c_charging_vector;
extern const str c_sip_etag;
extern const str c_www_authenticate;
extern const str c_authorization;
extern const str c_proxy_authenticate;
extern const str c_proxy_authorization;
extern const str c_authentication_info;
extern const str c_refer_to;
extern const str c_proxy_require;
extern const str c_warning;
extern const str c_event;
extern const str c_supported;
extern const str c_require;
extern const str c_rack;
extern const str c_rseq;
extern const str c_allow_events;
extern const str c_retry_after;
extern const str c_diversion;
extern const str c_related_call;
extern const str c_allow;
extern const str c_accept;
extern const str c_replaces;

// Header values, URI and header parameter names, and option tags.
extern const str c_subscription_state_active;
extern const str c_subscription_state_terminated;
extern const str c_party;
extern const str c_party_called;
extern const str c_party_calling;
extern const str c_screen;
extern const str c_screen_yes;
extern const str c_privacy;
extern const str c_privacy_full;
extern const str c_rpi;
extern const str c_rfc3325;
extern const str c_nohide;
extern const str c_kovo;
extern const str c_reg_id;
extern const str c_received;
extern const str c_maddr;
extern const str c_rport;
extern const str c_branch;
extern const str c_lexpires;
extern const str c_lr;
extern const str c_path;
extern const str c_outbound;
extern const str c_supported_list;
extern const str c_100rel;
extern const str c_allow_events_list;
extern const str c_eventlist;
extern const str c_allow_list;
extern const str c_com_nortelnetworks_firewall;
extern const str c_x_pbx_config;

// Words of digest authentication.
extern const str c_digest;
extern const str c_response;
extern const str c_nonce;
extern const str c_username;
extern const str c_realm;
extern const str c_uri;
extern const str c_qop;
extern const str c_opaque;
extern const str c_nextnonce;
extern const str c_auth;

// Reason phrases of SIP responses and of the dialog states sent to the SIP half.
extern const str c_trying;
extern const str c_180_ringing;
extern const str c_session_progress;
extern const str c_ok;
extern const str c_accepted;
extern const str c_request_terminated;
extern const str c_busy;
extern const str c_permission_denied;
extern const str c_authentication_required;
extern const str c_not_found;
extern const str c_not_available;
extern const str c_too_many_registrations;
extern const str c_bad_event;
extern const str c_not_possible;
extern const str c_line_unavailable;
extern const str c_service_unavailable;
extern const str c_forbidden;
extern const str c_temporarily_unavailable;
extern const str c_request_timeout;
extern const str c_not_supported;
extern const str c_does_not_exist;
extern const str c_loop_detected;
extern const str c_unsupported_media;
extern const str c_already_exists;
extern const str c_black_listed;

// Event packages of SUBSCRIBE and NOTIFY.
extern const str c_event_mwi;
extern const str c_event_dialog;
extern const str c_event_x_tapi;
extern const str c_event_presence;
extern const str c_event_presence_winfo;
extern const str c_event_as_feature_event;

// Content types of SIP bodies, web answers and e-mail parts, and e-mail
// transfer encodings.
extern const str c_type_dialog;
extern const str c_type_mwi;
extern const str c_type_x_tapi;
extern const str c_type_x_www_form_urlencoded;
extern const str c_application_sdp;
extern const str c_application_buttons;
extern const str c_application_dtmf_relay;
extern const str c_message_sipfrag;
extern const str c_multipart;
extern const str c_multipart_mixed;
extern const str c_application_xml;
extern const str c_text_plain;
extern const str c_image_bmp;
extern const str c_image_png;
extern const str c_base64;
extern const str c_8bit;

// Session description words: directions, the attribute prefix, attribute
// names, the DTMF event and the SRTP crypto suites.
extern const str c_sendrecv;
extern const str c_recvonly;
extern const str c_sendonly;
extern const str c_inactive;
extern const str c_aprefix;
extern const str c_rtpmap;
extern const str c_ptime;
extern const str c_rtcp;
extern const str c_rtcp_xr;
extern const str c_telephone_event;
extern const str c_crypto_suite_aes0;
extern const str c_crypto_suite_aes32;
extern const str c_crypto_suite_aes80;

// State words of calls and legs, call-monitoring modes, two reason words and
// two switch words.
extern const str c_idle;
extern const str c_ringback;
extern const str c_alerting;
extern const str c_connected;
extern const str c_terminated;
extern const str c_onhold;
extern const str c_holding;
extern const str c_seized;
extern const str c_barge;
extern const str c_teach;
extern const str c_listen;
extern const str c_reason_redirect;
extern const str c_reason_normal;
extern const str c_on;
extern const str c_off;

// Account types, which are also the handler types of calls.
extern const str c_type_mailbox;
extern const str c_type_attendant;
extern const str c_type_caller;
extern const str c_type_extcall;
extern const str c_type_hunt;
extern const str c_type_acd;
extern const str c_type_hoot;
extern const str c_type_orbit;
extern const str c_type_conference;
extern const str c_type_starcode;
extern const str c_type_srvflag;
extern const str c_type_ivrnode;

// Reasons with which a call leg ends, as the SIP half reports them.
extern const str hangup_reason_cancel;
extern const str hangup_reason_bye;
extern const str hangup_reason_reject;
extern const str hangup_reason_busydetected;
extern const str hangup_reason_oneway;
extern const str hangup_reason_nomedia;
extern const str hangup_reason_callduration;
extern const str hangup_reason_timeout;

// Short result, action and direction codes.
extern const str service_access_result_success;
extern const str service_access_result_noringing;
extern const str login_action_login;
extern const str login_action_logout;
extern const str login_action_dnd;
extern const str c_input;
extern const str c_output;

// Language codes, and the dictionary's marker of an empty translation.
extern const str lang_en;
extern const str lang_de;
extern const str lang_empty_str;

// Single characters of dial strings, numbers and paths.
extern const str c_star;
extern const str c_pound;
extern const str c_plus;
extern const str c_minus;
extern const str c_fslash;

// File, directory and web page names.
extern const str c_message_wav;
extern const str c_playback_wav;
extern const str c_certificate_cert;
extern const str c_wav;
extern const str c_bmp;
extern const str c_recordings;
extern const str c_images;
extern const str c_xcgi;
extern const str c_performance_image;
extern const str c_wavein;
extern const str c_tftps;
extern const str c_click_to_dial;
extern const str c_pac_click_to_dial;
extern const str c_file_moh;

// Prompt files and play-list pauses. "$a/" is the prompt directory of the
// call's language, "$t/" that of its tone language, "$m/" the music
// directory; "space" followed by a number is a pause.
extern const str c_file_ringback;
extern const str c_file_redirecting;
extern const str c_file_noise;
extern const str c_file_dingdong;
extern const str c_file_dongding;
extern const str mb_beep;
extern const str bi_charge1;
extern const str bi_charge3;
extern const str bi_from;
extern const str c_press0;
extern const str c_press1;
extern const str c_press2;
extern const str c_press3;
extern const str c_press4;
extern const str c_press5;
extern const str c_press6;
extern const str c_press7;
extern const str c_press8;
extern const str c_press9;
extern const str c_press_star;
extern const str bi_minus;
extern const str ex_your_credit;
extern const str bi_space;
extern const str bi_space2;
extern const str bi_space5;
extern const str bi_spaceh;

// Words of table cells, web form fields, session variables, template
// commands and features.
extern const str c_trunk;
extern const str c_dialplan;
extern const str c_button;
extern const str c_black;
extern const str c_white;
extern const str c_domain;
extern const str c_search;
extern const str c_maxlen;
extern const str c_user;
extern const str c_console;
extern const str c_login_name;
extern const str c_phone;
extern const str c_lang;
extern const str c_date;
extern const str c_delalias;
extern const str c_id;
extern const str c_queue;
extern const str c_orbit;
extern const str c_filename;
extern const str c_host;
extern const str c_scheme;
extern const str c_ext;
extern const str c_name;
extern const str c_all;
extern const str c_ask;
extern const str c_reject;
extern const str c_display;
extern const str c_cmc1;
extern const str c_alias_hint;
extern const str c_check_hint;
extern const str c_wav_hint;
extern const str c_image_hint;
extern const str c_update_hint;
extern const str c_anonymous;
extern const str c_skip;
extern const str c_max_accounts;
extern const str c_max_extensions;
extern const str c_max_calls;
extern const str c_max_regs;
extern const str c_tcp_socket;
extern const str c_registered;
extern const str c_coline;
extern const str c_view_type;
extern const str c_check_sync;
extern const str c_personal;
extern const str c_account_action;
extern const str c_calls;
extern const str c_ip;
extern const str c_rtp;
extern const str c_multicast;
extern const str c_msg;
extern const str c_vmail_attach;
extern const str c_vmail_plain;
extern const str c_vmail_none;
extern const str c_vmail_read;
extern const str c_vmail_delete;
extern const str c_vmail_keep;
extern const str c_file;
extern const str c_dest;
extern const str c_source;
extern const str c_provisioning1;
extern const str c_provisioning2;
extern const str c_dir_in;
extern const str c_dir_out;
extern const str c_tftp;
extern const str c_specify;
extern const str c_dnd;
extern const str c_login;
extern const str c_cell;
extern const str c_record;
extern const str c_page;
extern const str c_redirect;
extern const str c_purpose_wakeup;
extern const str c_purpose_callback;

// Raw network addresses (4 or 16 bytes, network order). c_public_ip_adr is a
// routable public address: only the choice of the local address towards it
// matters (the address announced by the auto attendant and the host of the
// web base address); nothing is ever sent to it.
extern const str c_0_0_0_0;
extern const str c_127_0_0_1;
extern const str c_0000000000000000;
extern const str c_0000000000000001;
extern const str c_public_ip_adr;

// Values holding double quotes or a leading blank, and the password that a
// new domain is given (the web server compares domain passwords with it).
extern const str c_anonymous_invalid;
extern const str c_text_plain_utf8;
extern const str c_text_html_utf8;
extern const str c_selected;
extern const str default_domain_password;

// Every constant above by its name, in the order of this header, for
// consistency checks and diagnostics.
struct named_constant {
    const char* name;
    const str* value;
};
extern const named_constant named_constants[];
extern const int named_constant_count;  // 346 constants

}  // namespace kovo
