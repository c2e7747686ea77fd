// constants.cpp: definitions of the global string constants declared in
// constants.h, each a static block with a trailing NUL filled in at compile
// time, so no value waits for a constructor and no block is ever freed. Read
// by every thread without a lock.
#include "constants.h"

namespace kovo {

// Transport and scheme words, URI fragments and socket keys.
PBX_STR_CONSTANT(c_udp, "udp");
// The three transport words are lowercase. SIP compares transport tokens without regard to case,
// so a received "TCP" matches this text only where the comparison ignores case.
PBX_STR_CONSTANT(c_tcp, "tcp");
PBX_STR_CONSTANT(c_tls, "tls");
// c_sip and c_sips are bare scheme names with no colon. The colon form lives in c_sipc below.
PBX_STR_CONSTANT(c_sip, "sip");
PBX_STR_CONSTANT(c_sips, "sips");
PBX_STR_CONSTANT(c_http, "http");
PBX_STR_CONSTANT(c_https, "https");
PBX_STR_CONSTANT(c_soap, "soap");
PBX_STR_CONSTANT(c_soaps, "soaps");
// c_sipc includes the colon and is 4 bytes long. Skipping 4 bytes of "sip:100@host" leaves
// "100@host", while skipping the 3 bytes of c_sip would leave ":100@host".
PBX_STR_CONSTANT(c_sipc, "sip:");
PBX_STR_CONSTANT(c_http_css, "http://");
PBX_STR_CONSTANT(c_https_css, "https://");
PBX_STR_CONSTANT(c_transport, "transport");
// c_transport is the bare parameter name, for lookups. This value carries the leading semicolon
// and trailing equals sign so it can be appended to a URI and then given a value: "sip:100@host" +
// ";transport=" + "tcp" gives "sip:100@host;transport=tcp".
PBX_STR_CONSTANT(c_transporte, ";transport=");
// "+" is the same text as c_plus further down. The two are separate constants with equal content.
PBX_STR_CONSTANT(c_telc, "+");
PBX_STR_CONSTANT(c_localhost, "localhost");
// "lo" is a two-letter word distinct from c_localhost. Neither holds a scheme or a port.
PBX_STR_CONSTANT(c_trunk_loopback, "lo");
// The trailing colon makes "t:" a two-byte prefix, so the rest of a key that starts with it begins
// at offset 2.
PBX_STR_CONSTANT(c_socket_tunnel, "t:");

// HTTP request method words, and the REGISTER method word.
PBX_STR_CONSTANT(c_register, "REGISTER");
// These words and REGISTER above are uppercase because method names in both SIP and HTTP are
// case-sensitive. Their exact case is part of their meaning.
PBX_STR_CONSTANT(c_post, "POST");
PBX_STR_CONSTANT(c_get, "GET");
PBX_STR_CONSTANT(c_put, "PUT");

// Header names that the SIP message model parses itself: long forms, then
// the compact forms of From, To, Call-ID, Contact, Content-Length,
// Content-Type and Via.
PBX_STR_CONSTANT(c_from, "From");
PBX_STR_CONSTANT(c_to, "To");
// "Call-Id" uses a lowercase d, unlike the "Call-ID" spelling seen in c_related_call. SIP header
// names match regardless of case, so this still names the Call-ID header, but a byte-exact
// comparison against "Call-ID" fails.
PBX_STR_CONSTANT(c_call_id, "Call-Id");
PBX_STR_CONSTANT(c_cseq, "CSeq");
PBX_STR_CONSTANT(c_contact, "Contact");
// This is the header name with a capital E. The lowercase parameter name used inside Contact and
// Subscription-State values is the separate constant c_lexpires.
PBX_STR_CONSTANT(c_expires, "Expires");
PBX_STR_CONSTANT(c_route, "Route");
PBX_STR_CONSTANT(c_record_route, "Record-Route");
PBX_STR_CONSTANT(c_via, "Via");
PBX_STR_CONSTANT(c_max_forwards, "Max-Forwards");
PBX_STR_CONSTANT(c_content_type, "Content-Type");
PBX_STR_CONSTANT(c_content_length, "Content-Length");
// The compact letters map as follows: f is From, t is To, i is Call-ID, c is Content-Type (not
// Contact), l is Content-Length, m is Contact and v is Via.
PBX_STR_CONSTANT(c_f, "f");
PBX_STR_CONSTANT(c_t, "t");
PBX_STR_CONSTANT(c_i, "i");
PBX_STR_CONSTANT(c_c, "c");
PBX_STR_CONSTANT(c_l, "l");
PBX_STR_CONSTANT(c_m, "m");
PBX_STR_CONSTANT(c_v, "v");

// Further SIP header names read and written by the registrar, the trunks and
// the call legs.
PBX_STR_CONSTANT(c_user_agent, "User-Agent");
PBX_STR_CONSTANT(c_alert_info, "Alert-Info");
PBX_STR_CONSTANT(c_call_info, "Call-Info");
PBX_STR_CONSTANT(c_answer_mode, "Answer-Mode");
PBX_STR_CONSTANT(c_subscription_state, "Subscription-State");
PBX_STR_CONSTANT(c_remote_party_id, "Remote-Party-ID");
// c_hprivacy is the header name "Privacy" with a capital P. c_privacy below is the lowercase
// parameter word "privacy", so the two differ only in the case of their first letter.
PBX_STR_CONSTANT(c_hprivacy, "Privacy");
PBX_STR_CONSTANT(c_reason, "Reason");
PBX_STR_CONSTANT(c_preferred_identity, "P-Preferred-Identity");
PBX_STR_CONSTANT(c_asserted_identity, "P-Asserted-Identity");
PBX_STR_CONSTANT(c_charging_vector, "P-Charging-Vector");
PBX_STR_CONSTANT(c_sip_etag, "SIP-ETag");
// Each challenge header has a matching answer header: WWW-Authenticate pairs with Authorization,
// and Proxy-Authenticate with Proxy-Authorization. Authentication-Info carries the server's reply
// after a successful answer, and c_nextnonce below is one of its parameters.
PBX_STR_CONSTANT(c_www_authenticate, "WWW-Authenticate");
PBX_STR_CONSTANT(c_authorization, "Authorization");
PBX_STR_CONSTANT(c_proxy_authenticate, "Proxy-Authenticate");
PBX_STR_CONSTANT(c_proxy_authorization, "Proxy-Authorization");
PBX_STR_CONSTANT(c_authentication_info, "Authentication-Info");
PBX_STR_CONSTANT(c_refer_to, "Refer-To");
PBX_STR_CONSTANT(c_proxy_require, "Proxy-Require");
PBX_STR_CONSTANT(c_warning, "Warning");
PBX_STR_CONSTANT(c_event, "Event");
PBX_STR_CONSTANT(c_supported, "Supported");
PBX_STR_CONSTANT(c_require, "Require");
// RAck and RSeq keep their inner capitals. They belong to reliable provisional responses, the
// extension named by the 100rel option tag in c_supported_list and c_100rel.
PBX_STR_CONSTANT(c_rack, "RAck");
PBX_STR_CONSTANT(c_rseq, "RSeq");
PBX_STR_CONSTANT(c_allow_events, "Allow-Events");
PBX_STR_CONSTANT(c_retry_after, "Retry-After");
PBX_STR_CONSTANT(c_diversion, "Diversion");
// The value is "Related-Call-ID" with a capital D, spelled differently from c_call_id's "Call-Id".
PBX_STR_CONSTANT(c_related_call, "Related-Call-ID");
PBX_STR_CONSTANT(c_allow, "Allow");
PBX_STR_CONSTANT(c_accept, "Accept");
// This is the header name with a capital R. The lowercase option tag "replaces" appears only
// inside c_supported_list and has no constant of its own.
PBX_STR_CONSTANT(c_replaces, "Replaces");

// Header values, URI and header parameter names, and option tags.
PBX_STR_CONSTANT(c_subscription_state_active, "active;expires=");
// c_subscription_state_active above ends in "expires=", so it is a prefix rather than a full
// value: appending a seconds count such as 3600 gives "active;expires=3600". This terminated
// value, by contrast, is complete and needs nothing appended.
PBX_STR_CONSTANT(c_subscription_state_terminated, "terminated;reason=noresource");
// party, screen and privacy are Remote-Party-ID parameter names, and called, calling, yes and full
// are values they take, as in ";party=calling;screen=yes;privacy=full".
PBX_STR_CONSTANT(c_party, "party");
PBX_STR_CONSTANT(c_party_called, "called");
PBX_STR_CONSTANT(c_party_calling, "calling");
PBX_STR_CONSTANT(c_screen, "screen");
PBX_STR_CONSTANT(c_screen_yes, "yes");
PBX_STR_CONSTANT(c_privacy, "privacy");
PBX_STR_CONSTANT(c_privacy_full, "full");
// c_rpi and c_rfc3325 are plain lowercase words, not header names. The identity headers themselves
// are c_remote_party_id and the P- headers above.
PBX_STR_CONSTANT(c_rpi, "rpi");
PBX_STR_CONSTANT(c_rfc3325, "rfc3325");
PBX_STR_CONSTANT(c_nohide, "nohide");
PBX_STR_CONSTANT(c_kovo, "kovo");
PBX_STR_CONSTANT(c_reg_id, "reg-id");
// received, maddr, rport and branch are Via parameter names. rport may be sent with no value at
// all, so an empty value is a normal case for it.
PBX_STR_CONSTANT(c_received, "received");
PBX_STR_CONSTANT(c_maddr, "maddr");
PBX_STR_CONSTANT(c_rport, "rport");
PBX_STR_CONSTANT(c_branch, "branch");
PBX_STR_CONSTANT(c_lexpires, "expires");
// lr is a flag parameter of Route and Record-Route URIs. It has no value, and its presence alone
// marks loose routing.
PBX_STR_CONSTANT(c_lr, "lr");
PBX_STR_CONSTANT(c_path, "path");
PBX_STR_CONSTANT(c_outbound, "outbound");
// The tags are separated by a comma and a blank, so splitting this list needs the blanks trimmed.
// c_100rel holds the first token on its own.
PBX_STR_CONSTANT(c_supported_list, "100rel, replaces, norefersub");
PBX_STR_CONSTANT(c_100rel, "100rel");
// Holds a single event package name, "refer", with no separator.
PBX_STR_CONSTANT(c_allow_events_list, "refer");
PBX_STR_CONSTANT(c_eventlist, "eventlist");
// Eight method names, separated by a comma and a blank, all uppercase because method names are
// case-sensitive.
PBX_STR_CONSTANT(c_allow_list, "INVITE, ACK, CANCEL, BYE, REFER, PRACK, INFO, UPDATE");
PBX_STR_CONSTANT(c_com_nortelnetworks_firewall, "com.nortelnetworks.firewall");
PBX_STR_CONSTANT(c_x_pbx_config, "x-pbx-config");

// Words of digest authentication.
PBX_STR_CONSTANT(c_digest, "Digest");
// "Digest" above is the capitalised scheme word that opens a WWW-Authenticate or Authorization
// value. The words from here on are its lowercase parameter names.
PBX_STR_CONSTANT(c_response, "response");
PBX_STR_CONSTANT(c_nonce, "nonce");
PBX_STR_CONSTANT(c_username, "username");
PBX_STR_CONSTANT(c_realm, "realm");
PBX_STR_CONSTANT(c_uri, "uri");
PBX_STR_CONSTANT(c_qop, "qop");
PBX_STR_CONSTANT(c_opaque, "opaque");
PBX_STR_CONSTANT(c_nextnonce, "nextnonce");
// "auth" is a value of the qop parameter, not a parameter name like the words before it.
PBX_STR_CONSTANT(c_auth, "auth");

// Reason phrases of SIP responses and of the dialog states sent to the SIP half.
PBX_STR_CONSTANT(c_trying, "Trying");
// Reason phrases in SIP are free text; the status code carries the meaning. The number in
// c_180_ringing's name is not part of its text.
PBX_STR_CONSTANT(c_180_ringing, "Ringing");
PBX_STR_CONSTANT(c_session_progress, "Session Progress");
PBX_STR_CONSTANT(c_ok, "Ok");
PBX_STR_CONSTANT(c_accepted, "Accepted");
PBX_STR_CONSTANT(c_request_terminated, "Request Terminated");
PBX_STR_CONSTANT(c_busy, "Busy Here");
PBX_STR_CONSTANT(c_permission_denied, "Permission Denied");
PBX_STR_CONSTANT(c_authentication_required, "Authentication Required");
PBX_STR_CONSTANT(c_not_found, "Not Found");
PBX_STR_CONSTANT(c_not_available, "Not Available");
PBX_STR_CONSTANT(c_too_many_registrations, "Too Many Registrations");
PBX_STR_CONSTANT(c_bad_event, "Bad Event");
PBX_STR_CONSTANT(c_not_possible, "Registration Not Possible");
PBX_STR_CONSTANT(c_line_unavailable, "Line Unavailable");
PBX_STR_CONSTANT(c_service_unavailable, "Service Unavailable");
PBX_STR_CONSTANT(c_forbidden, "Forbidden");
PBX_STR_CONSTANT(c_temporarily_unavailable, "Temporarily Unavailable");
PBX_STR_CONSTANT(c_request_timeout, "Request Timeout");
PBX_STR_CONSTANT(c_not_supported, "Not Implemented");
// The slash is part of the phrase: it is one string, "Call/Transaction Does Not Exist".
PBX_STR_CONSTANT(c_does_not_exist, "Call/Transaction Does Not Exist");
PBX_STR_CONSTANT(c_loop_detected, "Loop Detected");
PBX_STR_CONSTANT(c_unsupported_media, "Unsupported Media Type");
PBX_STR_CONSTANT(c_already_exists, "Already Exists");
PBX_STR_CONSTANT(c_black_listed, "Black listed Number");

// Event packages of SUBSCRIBE and NOTIFY.
PBX_STR_CONSTANT(c_event_mwi, "message-summary");
// c_event_mwi above holds the package name "message-summary", which differs from its body type
// "application/simple-message-summary" in c_type_mwi. An Event header takes the first and a
// Content-Type header the second.
PBX_STR_CONSTANT(c_event_dialog, "dialog");
PBX_STR_CONSTANT(c_event_x_tapi, "x-tapi");
PBX_STR_CONSTANT(c_event_presence, "presence");
// "presence.winfo" is a template package: a dot joins the presence package to the winfo template.
PBX_STR_CONSTANT(c_event_presence_winfo, "presence.winfo");
PBX_STR_CONSTANT(c_event_as_feature_event, "as-feature-event");

// Content types of SIP bodies, web answers and e-mail parts, and e-mail
// transfer encodings.
PBX_STR_CONSTANT(c_type_dialog, "application/dialog-info+xml");
// Body types pair with the event packages above: c_type_dialog with c_event_dialog, c_type_mwi
// with c_event_mwi, and c_type_x_tapi with c_event_x_tapi.
PBX_STR_CONSTANT(c_type_mwi, "application/simple-message-summary");
PBX_STR_CONSTANT(c_type_x_tapi, "application/x-tapi");
// This is the body type of HTML form posts, sent with the POST method word c_post.
PBX_STR_CONSTANT(c_type_x_www_form_urlencoded, "application/x-www-form-urlencoded");
PBX_STR_CONSTANT(c_application_sdp, "application/sdp");
PBX_STR_CONSTANT(c_application_buttons, "application/x-buttons");
PBX_STR_CONSTANT(c_application_dtmf_relay, "application/dtmf-relay");
PBX_STR_CONSTANT(c_message_sipfrag, "message/sipfrag");
// c_multipart is the top-level type alone, with no slash, so every multipart subtype starts with
// it. c_multipart_mixed names one subtype only.
PBX_STR_CONSTANT(c_multipart, "multipart");
PBX_STR_CONSTANT(c_multipart_mixed, "multipart/mixed");
// The value is "text/xml", not an application/ type, whatever the name suggests.
PBX_STR_CONSTANT(c_application_xml, "text/xml");
PBX_STR_CONSTANT(c_text_plain, "text/plain");
PBX_STR_CONSTANT(c_image_bmp, "image/bmp");
PBX_STR_CONSTANT(c_image_png, "image/png");
// base64 and 8bit are Content-Transfer-Encoding values of e-mail parts, not MIME types.
PBX_STR_CONSTANT(c_base64, "base64");
PBX_STR_CONSTANT(c_8bit, "8bit");

// Session description words: directions, the attribute prefix, attribute
// names, the DTMF event and the SRTP crypto suites.
PBX_STR_CONSTANT(c_sendrecv, "sendrecv");
// Each direction word, joined to c_aprefix, forms a whole SDP line: "a=" + "recvonly" gives
// "a=recvonly".
PBX_STR_CONSTANT(c_recvonly, "recvonly");
PBX_STR_CONSTANT(c_sendonly, "sendonly");
PBX_STR_CONSTANT(c_inactive, "inactive");
// The prefix is two bytes, so the attribute name starts at offset 2. rtpmap, ptime and rtcp are
// followed by a colon and a value, as in "a=ptime:20".
PBX_STR_CONSTANT(c_aprefix, "a=");
PBX_STR_CONSTANT(c_rtpmap, "rtpmap");
PBX_STR_CONSTANT(c_ptime, "ptime");
PBX_STR_CONSTANT(c_rtcp, "rtcp");
// "rtcp" is a prefix of "rtcp-xr", so a prefix test against c_rtcp also accepts an rtcp-xr line
// unless the character after the name is checked.
PBX_STR_CONSTANT(c_rtcp_xr, "rtcp-xr");
// telephone-event is the payload name of DTMF events in an rtpmap line, as in "a=rtpmap:101
// telephone-event/8000".
PBX_STR_CONSTANT(c_telephone_event, "telephone-event");
// The three suite names differ only in their final number (0, 32 or 80). The text must match the
// suite named in an SDP crypto attribute exactly.
PBX_STR_CONSTANT(c_crypto_suite_aes0, "AES_CM_128_HMAC_SHA1_0");
PBX_STR_CONSTANT(c_crypto_suite_aes32, "AES_CM_128_HMAC_SHA1_32");
PBX_STR_CONSTANT(c_crypto_suite_aes80, "AES_CM_128_HMAC_SHA1_80");

// State words of calls and legs, call-monitoring modes, two reason words and
// two switch words.
PBX_STR_CONSTANT(c_idle, "idle");
PBX_STR_CONSTANT(c_ringback, "ringback");
PBX_STR_CONSTANT(c_alerting, "alerting");
PBX_STR_CONSTANT(c_connected, "connected");
PBX_STR_CONSTANT(c_terminated, "terminated");
PBX_STR_CONSTANT(c_onhold, "onhold");
PBX_STR_CONSTANT(c_holding, "holding");
PBX_STR_CONSTANT(c_seized, "seized");
PBX_STR_CONSTANT(c_barge, "barge");
PBX_STR_CONSTANT(c_teach, "teach");
PBX_STR_CONSTANT(c_listen, "listen");
// c_reason_redirect holds the past form "redirected". The bare word "redirect" is the separate
// constant c_redirect further down.
PBX_STR_CONSTANT(c_reason_redirect, "redirected");
PBX_STR_CONSTANT(c_reason_normal, "normal");
// "on" is a prefix of "onhold", so a prefix comparison against c_on also accepts c_onhold's text.
PBX_STR_CONSTANT(c_on, "on");
PBX_STR_CONSTANT(c_off, "off");

// Account types, which are also the handler types of calls.
PBX_STR_CONSTANT(c_type_mailbox, "mailbox");
PBX_STR_CONSTANT(c_type_attendant, "attendant");
PBX_STR_CONSTANT(c_type_caller, "caller");
PBX_STR_CONSTANT(c_type_extcall, "extcall");
PBX_STR_CONSTANT(c_type_hunt, "hunt");
PBX_STR_CONSTANT(c_type_acd, "acd");
PBX_STR_CONSTANT(c_type_hoot, "hoot");
// "orbit" is the same text as c_orbit further down. The two are distinct constants with equal
// content.
PBX_STR_CONSTANT(c_type_orbit, "orbit");
PBX_STR_CONSTANT(c_type_conference, "conference");
PBX_STR_CONSTANT(c_type_starcode, "starcode");
PBX_STR_CONSTANT(c_type_srvflag, "srvflag");
PBX_STR_CONSTANT(c_type_ivrnode, "ivrnode");

// Reasons with which a call leg ends, as the SIP half reports them.
PBX_STR_CONSTANT(hangup_reason_cancel, "cancel");
PBX_STR_CONSTANT(hangup_reason_bye, "bye");
// "reject" is the same text as c_reject further down.
PBX_STR_CONSTANT(hangup_reason_reject, "reject");
// The values are shorter than their names: busydetected holds "busy" and callduration holds
// "duration". A reported reason is matched against these values.
PBX_STR_CONSTANT(hangup_reason_busydetected, "busy");
PBX_STR_CONSTANT(hangup_reason_oneway, "oneway");
PBX_STR_CONSTANT(hangup_reason_nomedia, "nomedia");
PBX_STR_CONSTANT(hangup_reason_callduration, "duration");
PBX_STR_CONSTANT(hangup_reason_timeout, "timeout");

// Short result, action and direction codes.
PBX_STR_CONSTANT(service_access_result_success, "RG");
// Two-letter uppercase codes. This one and "RG" above are the only service access results defined
// here.
PBX_STR_CONSTANT(service_access_result_noringing, "NR");
// These action words overlap other constants: "login" equals c_login and "dnd" equals c_dnd
// further down.
PBX_STR_CONSTANT(login_action_login, "login");
PBX_STR_CONSTANT(login_action_logout, "logout");
PBX_STR_CONSTANT(login_action_dnd, "dnd");
// One letter each. c_input has the same text as the compact Call-ID name c_i, so only the place
// the text is read from tells them apart.
PBX_STR_CONSTANT(c_input, "i");
PBX_STR_CONSTANT(c_output, "o");

// Language codes, and the dictionary's marker of an empty translation.
PBX_STR_CONSTANT(lang_en, "en");
PBX_STR_CONSTANT(lang_de, "de");
// The marker "{}" is two characters long and is not the empty string, so a test for zero length
// does not detect it.
PBX_STR_CONSTANT(lang_empty_str, "{}");

// Single characters of dial strings, numbers and paths.
PBX_STR_CONSTANT(c_star, "*");
PBX_STR_CONSTANT(c_pound, "#");
// "+" is the same text as c_telc at the top of the list.
PBX_STR_CONSTANT(c_plus, "+");
PBX_STR_CONSTANT(c_minus, "-");
PBX_STR_CONSTANT(c_fslash, "/");

// File, directory and web page names.
PBX_STR_CONSTANT(c_message_wav, "message.wav");
// message.wav, playback.wav and moh.wav are bare file names with no directory, unlike the prompt
// names below, which start with a "$" directory marker.
PBX_STR_CONSTANT(c_playback_wav, "playback.wav");
PBX_STR_CONSTANT(c_certificate_cert, "certificate.cert");
// .wav and .bmp include the dot, so appending one to a stem gives a complete name: "greeting" +
// ".wav" gives "greeting.wav".
PBX_STR_CONSTANT(c_wav, ".wav");
PBX_STR_CONSTANT(c_bmp, ".bmp");
PBX_STR_CONSTANT(c_recordings, "recordings");
PBX_STR_CONSTANT(c_images, "images");
PBX_STR_CONSTANT(c_xcgi, "x.cgi");
PBX_STR_CONSTANT(c_performance_image, "performance");
PBX_STR_CONSTANT(c_wavein, "wavein");
// "tftp/" ends in a slash so that it joins a path directly. c_tftp further down is the same word
// without the slash.
PBX_STR_CONSTANT(c_tftps, "tftp/");
PBX_STR_CONSTANT(c_click_to_dial, "remote_call.htm");
PBX_STR_CONSTANT(c_pac_click_to_dial, "pac_remote_call.htm");
PBX_STR_CONSTANT(c_file_moh, "moh.wav");

// Prompt files and play-list pauses. "$a/" is the prompt directory of the
// call's language, "$t/" that of its tone language, "$m/" the music
// directory; "space" followed by a number is a pause.
PBX_STR_CONSTANT(c_file_ringback, "$t/ringback.wav");
// c_file_ringback above is the only prompt under the tone language directory "$t/". Every other
// prompt here sits under "$a/" or "$m/".
PBX_STR_CONSTANT(c_file_redirecting, "$a/pb_hold_redirect.wav");
PBX_STR_CONSTANT(c_file_noise, "$m/noise.wav");
PBX_STR_CONSTANT(c_file_dingdong, "$m/dingdong.wav");
PBX_STR_CONSTANT(c_file_dongding, "$m/dongding.wav");
// The beep, charge and ding-dong sounds live in the music directory "$m/", not in a language
// directory, so they do not change with the call's language.
PBX_STR_CONSTANT(mb_beep, "$m/mb_beep.wav");
PBX_STR_CONSTANT(bi_charge1, "$m/bi_charge1.wav");
PBX_STR_CONSTANT(bi_charge3, "$m/bi_charge3.wav");
PBX_STR_CONSTANT(bi_from, "$a/bi_from.wav");
// c_press0 to c_press9 follow one pattern, bi_press_N.wav with N the digit. c_press_star uses the
// word "star" in place of the "*" character.
PBX_STR_CONSTANT(c_press0, "$a/bi_press_0.wav");
PBX_STR_CONSTANT(c_press1, "$a/bi_press_1.wav");
PBX_STR_CONSTANT(c_press2, "$a/bi_press_2.wav");
PBX_STR_CONSTANT(c_press3, "$a/bi_press_3.wav");
PBX_STR_CONSTANT(c_press4, "$a/bi_press_4.wav");
PBX_STR_CONSTANT(c_press5, "$a/bi_press_5.wav");
PBX_STR_CONSTANT(c_press6, "$a/bi_press_6.wav");
PBX_STR_CONSTANT(c_press7, "$a/bi_press_7.wav");
PBX_STR_CONSTANT(c_press8, "$a/bi_press_8.wav");
PBX_STR_CONSTANT(c_press9, "$a/bi_press_9.wav");
PBX_STR_CONSTANT(c_press_star, "$a/bi_press_star.wav");
PBX_STR_CONSTANT(bi_minus, "$a/bi_minus.wav");
PBX_STR_CONSTANT(ex_your_credit, "$a/ex_your_credit.wav");
// Go by the values: bi_space is space10, bi_space2 is space20, bi_space5 is space50 and bi_spaceh
// is space5. The suffix of a name is not the number in its value.
PBX_STR_CONSTANT(bi_space, "space10");
PBX_STR_CONSTANT(bi_space2, "space20");
PBX_STR_CONSTANT(bi_space5, "space50");
PBX_STR_CONSTANT(bi_spaceh, "space5");

// Words of table cells, web form fields, session variables, template
// commands and features.
PBX_STR_CONSTANT(c_trunk, "trunk");
PBX_STR_CONSTANT(c_dialplan, "dialplan");
PBX_STR_CONSTANT(c_button, "button");
PBX_STR_CONSTANT(c_black, "black");
PBX_STR_CONSTANT(c_white, "white");
PBX_STR_CONSTANT(c_domain, "domain");
PBX_STR_CONSTANT(c_search, "search");
PBX_STR_CONSTANT(c_maxlen, "maxlen");
PBX_STR_CONSTANT(c_user, "user");
PBX_STR_CONSTANT(c_console, "console");
PBX_STR_CONSTANT(c_login_name, "login_name");
PBX_STR_CONSTANT(c_phone, "phone");
PBX_STR_CONSTANT(c_lang, "lang");
PBX_STR_CONSTANT(c_date, "date");
PBX_STR_CONSTANT(c_delalias, "delalias");
PBX_STR_CONSTANT(c_id, "id");
PBX_STR_CONSTANT(c_queue, "queue");
PBX_STR_CONSTANT(c_orbit, "orbit");
PBX_STR_CONSTANT(c_filename, "filename");
PBX_STR_CONSTANT(c_host, "host");
PBX_STR_CONSTANT(c_scheme, "scheme");
PBX_STR_CONSTANT(c_ext, "ext");
PBX_STR_CONSTANT(c_name, "name");
PBX_STR_CONSTANT(c_all, "all");
PBX_STR_CONSTANT(c_ask, "ask");
PBX_STR_CONSTANT(c_reject, "reject");
PBX_STR_CONSTANT(c_display, "display");
PBX_STR_CONSTANT(c_cmc1, "cmc1");
PBX_STR_CONSTANT(c_alias_hint, "alias_hint");
PBX_STR_CONSTANT(c_check_hint, "check_hint");
PBX_STR_CONSTANT(c_wav_hint, "wav_hint");
PBX_STR_CONSTANT(c_image_hint, "image_hint");
PBX_STR_CONSTANT(c_update_hint, "update_hint");
PBX_STR_CONSTANT(c_anonymous, "anonymous");
PBX_STR_CONSTANT(c_skip, "skip");
PBX_STR_CONSTANT(c_max_accounts, "max_accounts");
PBX_STR_CONSTANT(c_max_extensions, "max_extensions");
PBX_STR_CONSTANT(c_max_calls, "max_calls");
PBX_STR_CONSTANT(c_max_regs, "max_regs");
PBX_STR_CONSTANT(c_tcp_socket, "tcp_socket");
PBX_STR_CONSTANT(c_registered, "registered");
PBX_STR_CONSTANT(c_coline, "coline");
PBX_STR_CONSTANT(c_view_type, "view_type");
// "check-sync" uses a hyphen, whereas the other multi-word values in this group, such as
// login_name and max_regs, use an underscore.
PBX_STR_CONSTANT(c_check_sync, "check-sync");
PBX_STR_CONSTANT(c_personal, "personal");
// The value is the shorter "acc_action", not the identifier's spelling.
PBX_STR_CONSTANT(c_account_action, "acc_action");
PBX_STR_CONSTANT(c_calls, "calls");
PBX_STR_CONSTANT(c_ip, "ip");
PBX_STR_CONSTANT(c_rtp, "rtp");
PBX_STR_CONSTANT(c_multicast, "multicast");
PBX_STR_CONSTANT(c_msg, "msg");
// The six c_vmail_ values are plain lowercase words. None of them carries the vmail_ prefix in its
// text.
PBX_STR_CONSTANT(c_vmail_attach, "attach");
PBX_STR_CONSTANT(c_vmail_plain, "plain");
PBX_STR_CONSTANT(c_vmail_none, "none");
PBX_STR_CONSTANT(c_vmail_read, "read");
PBX_STR_CONSTANT(c_vmail_delete, "delete");
PBX_STR_CONSTANT(c_vmail_keep, "keep");
PBX_STR_CONSTANT(c_file, "file");
PBX_STR_CONSTANT(c_dest, "dest");
// c_source holds the short "src", while c_dest holds "dest".
PBX_STR_CONSTANT(c_source, "src");
// Two constants cover one term: the full word "provisioning" and the short form "prov".
PBX_STR_CONSTANT(c_provisioning1, "provisioning");
PBX_STR_CONSTANT(c_provisioning2, "prov");
// "in" and "out" are whole words, whereas c_input and c_output above are the single letters "i"
// and "o".
PBX_STR_CONSTANT(c_dir_in, "in");
PBX_STR_CONSTANT(c_dir_out, "out");
PBX_STR_CONSTANT(c_tftp, "tftp");
PBX_STR_CONSTANT(c_specify, "specify");
PBX_STR_CONSTANT(c_dnd, "dnd");
PBX_STR_CONSTANT(c_login, "login");
PBX_STR_CONSTANT(c_cell, "cell");
PBX_STR_CONSTANT(c_record, "record");
PBX_STR_CONSTANT(c_page, "page");
PBX_STR_CONSTANT(c_redirect, "redirect");
PBX_STR_CONSTANT(c_purpose_wakeup, "wakeup");
PBX_STR_CONSTANT(c_purpose_callback, "callback");

// Raw network addresses (4 or 16 bytes, network order). c_public_ip_adr is a
// routable public address: only the choice of the local address towards it
// matters (the address announced by the auto attendant and the host of the
// web base address); nothing is ever sent to it.
PBX_STR_CONSTANT_LEN(c_0_0_0_0, c_0_0_0_0_block, "\x00\x00\x00\x00", 4);
// The length is given explicitly because these blocks contain zero bytes. A length found by
// scanning for the first NUL would stop early: for \x7f\x00\x00\x01 it would give 1 instead of 4.
PBX_STR_CONSTANT_LEN(c_127_0_0_1, c_127_0_0_1_block, "\x7f\x00\x00\x01", 4);
// The 16 bytes are written as two adjacent 8-byte literals, which the compiler joins into one. The
// length 16 excludes the NUL that the literal adds at its end.
PBX_STR_CONSTANT_LEN(c_0000000000000000, c_0000000000000000_block,
                     "\x00\x00\x00\x00\x00\x00\x00\x00"
                     "\x00\x00\x00\x00\x00\x00\x00\x00", 16);
// Same layout as the 16-byte value above, differing only in its last byte.
PBX_STR_CONSTANT_LEN(c_0000000000000001, c_0000000000000001_block,
                     "\x00\x00\x00\x00\x00\x00\x00\x00"
                     "\x00\x00\x00\x00\x00\x00\x00\x01", 16);
// Four bytes, like the other IPv4 values, and given the explicit length 4 for the same reason.
PBX_STR_CONSTANT_LEN(c_public_ip_adr, c_public_ip_adr_block, "\x08\x08\x08\x08", 4);

// Values holding double quotes or a leading blank, and the password that a
// new domain is given (the web server compares domain passwords with it).
PBX_STR_CONSTANT(c_anonymous_invalid, "\"Anonymous\" <sip:anonymous@anonymous.invalid>");
// The charset value is in quotes inside the literal. This one declares us-ascii, while the html
// value beside it declares utf-8.
PBX_STR_CONSTANT(c_text_plain_utf8, "text/plain;charset=\"us-ascii\"");
PBX_STR_CONSTANT(c_text_html_utf8, "text/html;charset=\"utf-8\"");
// The leading blank lets it follow a tag name directly: "<option" + c_selected + ">" gives <option
// selected="selected">.
PBX_STR_CONSTANT(c_selected, " selected=\"selected\"");
PBX_STR_CONSTANT(default_domain_password, "tiqrabel");

// Each entry pairs the text of a constant's identifier with that constant's address, in the order
// of the definitions above. constinit makes the compiler reject the table unless it is built at
// compile time. That works here because literals and the addresses of namespace-scope objects are
// constant expressions. A new constant appears here only once an entry is added by hand, and the
// name string is never checked against the identifier, so a misspelled name still compiles.
constinit const named_constant named_constants[] = {
    {"c_udp", &c_udp}, {"c_tcp", &c_tcp}, {"c_tls", &c_tls}, {"c_sip", &c_sip}, {"c_sips", &c_sips},
    {"c_http", &c_http}, {"c_https", &c_https}, {"c_soap", &c_soap}, {"c_soaps", &c_soaps},
    {"c_sipc", &c_sipc}, {"c_http_css", &c_http_css}, {"c_https_css", &c_https_css},
    {"c_transport", &c_transport}, {"c_transporte", &c_transporte}, {"c_telc", &c_telc},
    {"c_localhost", &c_localhost}, {"c_trunk_loopback", &c_trunk_loopback},
    {"c_socket_tunnel", &c_socket_tunnel}, {"c_register", &c_register}, {"c_post", &c_post},
    {"c_get", &c_get}, {"c_put", &c_put}, {"c_from", &c_from}, {"c_to", &c_to}, {"c_call_id", &c_call_id},
    {"c_cseq", &c_cseq}, {"c_contact", &c_contact}, {"c_expires", &c_expires}, {"c_route", &c_route},
    {"c_record_route", &c_record_route}, {"c_via", &c_via}, {"c_max_forwards", &c_max_forwards},
    {"c_content_type", &c_content_type}, {"c_content_length", &c_content_length}, {"c_f", &c_f},
    {"c_t", &c_t}, {"c_i", &c_i}, {"c_c", &c_c}, {"c_l", &c_l}, {"c_m", &c_m}, {"c_v", &c_v},
    {"c_user_agent", &c_user_agent}, {"c_alert_info", &c_alert_info}, {"c_call_info", &c_call_info},
    {"c_answer_mode", &c_answer_mode}, {"c_subscription_state", &c_subscription_state},
    {"c_remote_party_id", &c_remote_party_id}, {"c_hprivacy", &c_hprivacy}, {"c_reason", &c_reason},
    {"c_preferred_identity", &c_preferred_identity}, {"c_asserted_identity", &c_asserted_identity},
    {"c_charging_vector", &c_charging_vector}, {"c_sip_etag", &c_sip_etag},
    {"c_www_authenticate", &c_www_authenticate}, {"c_authorization", &c_authorization},
    {"c_proxy_authenticate", &c_proxy_authenticate}, {"c_proxy_authorization", &c_proxy_authorization},
    {"c_authentication_info", &c_authentication_info}, {"c_refer_to", &c_refer_to},
    {"c_proxy_require", &c_proxy_require}, {"c_warning", &c_warning}, {"c_event", &c_event},
    {"c_supported", &c_supported}, {"c_require", &c_require}, {"c_rack", &c_rack}, {"c_rseq", &c_rseq},
    {"c_allow_events", &c_allow_events}, {"c_retry_after", &c_retry_after}, {"c_diversion", &c_diversion},
    {"c_related_call", &c_related_call}, {"c_allow", &c_allow}, {"c_accept", &c_accept},
    {"c_replaces", &c_replaces}, {"c_subscription_state_active", &c_subscription_state_active},
    {"c_subscription_state_terminated", &c_subscription_state_terminated}, {"c_party", &c_party},
    {"c_party_called", &c_party_called}, {"c_party_calling", &c_party_calling}, {"c_screen", &c_screen},
    {"c_screen_yes", &c_screen_yes}, {"c_privacy", &c_privacy}, {"c_privacy_full", &c_privacy_full},
    {"c_rpi", &c_rpi}, {"c_rfc3325", &c_rfc3325}, {"c_nohide", &c_nohide}, {"c_kovo", &c_kovo},
    {"c_reg_id", &c_reg_id}, {"c_received", &c_received}, {"c_maddr", &c_maddr}, {"c_rport", &c_rport},
    {"c_branch", &c_branch}, {"c_lexpires", &c_lexpires}, {"c_lr", &c_lr}, {"c_path", &c_path},
    {"c_outbound", &c_outbound}, {"c_supported_list", &c_supported_list}, {"c_100rel", &c_100rel},
    {"c_allow_events_list", &c_allow_events_list}, {"c_eventlist", &c_eventlist},
    {"c_allow_list", &c_allow_list}, {"c_com_nortelnetworks_firewall", &c_com_nortelnetworks_firewall},
    {"c_x_pbx_config", &c_x_pbx_config}, {"c_digest", &c_digest}, {"c_response", &c_response},
    {"c_nonce", &c_nonce}, {"c_username", &c_username}, {"c_realm", &c_realm}, {"c_uri", &c_uri},
    {"c_qop", &c_qop}, {"c_opaque", &c_opaque}, {"c_nextnonce", &c_nextnonce}, {"c_auth", &c_auth},
    {"c_trying", &c_trying}, {"c_180_ringing", &c_180_ringing}, {"c_session_progress", &c_session_progress},
    {"c_ok", &c_ok}, {"c_accepted", &c_accepted}, {"c_request_terminated", &c_request_terminated},
    {"c_busy", &c_busy}, {"c_permission_denied", &c_permission_denied},
    {"c_authentication_required", &c_authentication_required}, {"c_not_found", &c_not_found},
    {"c_not_available", &c_not_available}, {"c_too_many_registrations", &c_too_many_registrations},
    {"c_bad_event", &c_bad_event}, {"c_not_possible", &c_not_possible},
    {"c_line_unavailable", &c_line_unavailable}, {"c_service_unavailable", &c_service_unavailable},
    {"c_forbidden", &c_forbidden}, {"c_temporarily_unavailable", &c_temporarily_unavailable},
    {"c_request_timeout", &c_request_timeout}, {"c_not_supported", &c_not_supported},
    {"c_does_not_exist", &c_does_not_exist}, {"c_loop_detected", &c_loop_detected},
    {"c_unsupported_media", &c_unsupported_media}, {"c_already_exists", &c_already_exists},
    {"c_black_listed", &c_black_listed}, {"c_event_mwi", &c_event_mwi}, {"c_event_dialog", &c_event_dialog},
    {"c_event_x_tapi", &c_event_x_tapi}, {"c_event_presence", &c_event_presence},
    {"c_event_presence_winfo", &c_event_presence_winfo},
    {"c_event_as_feature_event", &c_event_as_feature_event}, {"c_type_dialog", &c_type_dialog},
    {"c_type_mwi", &c_type_mwi}, {"c_type_x_tapi", &c_type_x_tapi},
    {"c_type_x_www_form_urlencoded", &c_type_x_www_form_urlencoded},
    {"c_application_sdp", &c_application_sdp}, {"c_application_buttons", &c_application_buttons},
    {"c_application_dtmf_relay", &c_application_dtmf_relay}, {"c_message_sipfrag", &c_message_sipfrag},
    {"c_multipart", &c_multipart}, {"c_multipart_mixed", &c_multipart_mixed},
    {"c_application_xml", &c_application_xml}, {"c_text_plain", &c_text_plain}, {"c_image_bmp", &c_image_bmp},
    {"c_image_png", &c_image_png}, {"c_base64", &c_base64}, {"c_8bit", &c_8bit}, {"c_sendrecv", &c_sendrecv},
    {"c_recvonly", &c_recvonly}, {"c_sendonly", &c_sendonly}, {"c_inactive", &c_inactive},
    {"c_aprefix", &c_aprefix}, {"c_rtpmap", &c_rtpmap}, {"c_ptime", &c_ptime}, {"c_rtcp", &c_rtcp},
    {"c_rtcp_xr", &c_rtcp_xr}, {"c_telephone_event", &c_telephone_event},
    {"c_crypto_suite_aes0", &c_crypto_suite_aes0}, {"c_crypto_suite_aes32", &c_crypto_suite_aes32},
    {"c_crypto_suite_aes80", &c_crypto_suite_aes80}, {"c_idle", &c_idle}, {"c_ringback", &c_ringback},
    {"c_alerting", &c_alerting}, {"c_connected", &c_connected}, {"c_terminated", &c_terminated},
    {"c_onhold", &c_onhold}, {"c_holding", &c_holding}, {"c_seized", &c_seized}, {"c_barge", &c_barge},
    {"c_teach", &c_teach}, {"c_listen", &c_listen}, {"c_reason_redirect", &c_reason_redirect},
    {"c_reason_normal", &c_reason_normal}, {"c_on", &c_on}, {"c_off", &c_off},
    {"c_type_mailbox", &c_type_mailbox}, {"c_type_attendant", &c_type_attendant},
    {"c_type_caller", &c_type_caller}, {"c_type_extcall", &c_type_extcall}, {"c_type_hunt", &c_type_hunt},
    {"c_type_acd", &c_type_acd}, {"c_type_hoot", &c_type_hoot}, {"c_type_orbit", &c_type_orbit},
    {"c_type_conference", &c_type_conference}, {"c_type_starcode", &c_type_starcode},
    {"c_type_srvflag", &c_type_srvflag}, {"c_type_ivrnode", &c_type_ivrnode},
    {"hangup_reason_cancel", &hangup_reason_cancel}, {"hangup_reason_bye", &hangup_reason_bye},
    {"hangup_reason_reject", &hangup_reason_reject},
    {"hangup_reason_busydetected", &hangup_reason_busydetected},
    {"hangup_reason_oneway", &hangup_reason_oneway}, {"hangup_reason_nomedia", &hangup_reason_nomedia},
    {"hangup_reason_callduration", &hangup_reason_callduration},
    {"hangup_reason_timeout", &hangup_reason_timeout},
    {"service_access_result_success", &service_access_result_success},
    {"service_access_result_noringing", &service_access_result_noringing},
    {"login_action_login", &login_action_login}, {"login_action_logout", &login_action_logout},
    {"login_action_dnd", &login_action_dnd}, {"c_input", &c_input}, {"c_output", &c_output},
    {"lang_en", &lang_en}, {"lang_de", &lang_de}, {"lang_empty_str", &lang_empty_str}, {"c_star", &c_star},
    {"c_pound", &c_pound}, {"c_plus", &c_plus}, {"c_minus", &c_minus}, {"c_fslash", &c_fslash},
    {"c_message_wav", &c_message_wav}, {"c_playback_wav", &c_playback_wav},
    {"c_certificate_cert", &c_certificate_cert}, {"c_wav", &c_wav}, {"c_bmp", &c_bmp},
    {"c_recordings", &c_recordings}, {"c_images", &c_images}, {"c_xcgi", &c_xcgi},
    {"c_performance_image", &c_performance_image}, {"c_wavein", &c_wavein}, {"c_tftps", &c_tftps},
    {"c_click_to_dial", &c_click_to_dial}, {"c_pac_click_to_dial", &c_pac_click_to_dial},
    {"c_file_moh", &c_file_moh}, {"c_file_ringback", &c_file_ringback},
    {"c_file_redirecting", &c_file_redirecting}, {"c_file_noise", &c_file_noise},
    {"c_file_dingdong", &c_file_dingdong}, {"c_file_dongding", &c_file_dongding}, {"mb_beep", &mb_beep},
    {"bi_charge1", &bi_charge1}, {"bi_charge3", &bi_charge3}, {"bi_from", &bi_from}, {"c_press0", &c_press0},
    {"c_press1", &c_press1}, {"c_press2", &c_press2}, {"c_press3", &c_press3}, {"c_press4", &c_press4},
    {"c_press5", &c_press5}, {"c_press6", &c_press6}, {"c_press7", &c_press7}, {"c_press8", &c_press8},
    {"c_press9", &c_press9}, {"c_press_star", &c_press_star}, {"bi_minus", &bi_minus},
    {"ex_your_credit", &ex_your_credit}, {"bi_space", &bi_space}, {"bi_space2", &bi_space2},
    {"bi_space5", &bi_space5}, {"bi_spaceh", &bi_spaceh}, {"c_trunk", &c_trunk}, {"c_dialplan", &c_dialplan},
    {"c_button", &c_button}, {"c_black", &c_black}, {"c_white", &c_white}, {"c_domain", &c_domain},
    {"c_search", &c_search}, {"c_maxlen", &c_maxlen}, {"c_user", &c_user}, {"c_console", &c_console},
    {"c_login_name", &c_login_name}, {"c_phone", &c_phone}, {"c_lang", &c_lang}, {"c_date", &c_date},
    {"c_delalias", &c_delalias}, {"c_id", &c_id}, {"c_queue", &c_queue}, {"c_orbit", &c_orbit},
    {"c_filename", &c_filename}, {"c_host", &c_host}, {"c_scheme", &c_scheme}, {"c_ext", &c_ext},
    {"c_name", &c_name}, {"c_all", &c_all}, {"c_ask", &c_ask}, {"c_reject", &c_reject},
    {"c_display", &c_display}, {"c_cmc1", &c_cmc1}, {"c_alias_hint", &c_alias_hint},
    {"c_check_hint", &c_check_hint}, {"c_wav_hint", &c_wav_hint}, {"c_image_hint", &c_image_hint},
    {"c_update_hint", &c_update_hint}, {"c_anonymous", &c_anonymous}, {"c_skip", &c_skip},
    {"c_max_accounts", &c_max_accounts}, {"c_max_extensions", &c_max_extensions},
    {"c_max_calls", &c_max_calls}, {"c_max_regs", &c_max_regs}, {"c_tcp_socket", &c_tcp_socket},
    {"c_registered", &c_registered}, {"c_coline", &c_coline}, {"c_view_type", &c_view_type},
    {"c_check_sync", &c_check_sync}, {"c_personal", &c_personal}, {"c_account_action", &c_account_action},
    {"c_calls", &c_calls}, {"c_ip", &c_ip}, {"c_rtp", &c_rtp}, {"c_multicast", &c_multicast},
    {"c_msg", &c_msg}, {"c_vmail_attach", &c_vmail_attach}, {"c_vmail_plain", &c_vmail_plain},
    {"c_vmail_none", &c_vmail_none}, {"c_vmail_read", &c_vmail_read}, {"c_vmail_delete", &c_vmail_delete},
    {"c_vmail_keep", &c_vmail_keep}, {"c_file", &c_file}, {"c_dest", &c_dest}, {"c_source", &c_source},
    {"c_provisioning1", &c_provisioning1}, {"c_provisioning2", &c_provisioning2}, {"c_dir_in", &c_dir_in},
    {"c_dir_out", &c_dir_out}, {"c_tftp", &c_tftp}, {"c_specify", &c_specify}, {"c_dnd", &c_dnd},
    {"c_login", &c_login}, {"c_cell", &c_cell}, {"c_record", &c_record}, {"c_page", &c_page},
    {"c_redirect", &c_redirect}, {"c_purpose_wakeup", &c_purpose_wakeup},
    {"c_purpose_callback", &c_purpose_callback}, {"c_0_0_0_0", &c_0_0_0_0}, {"c_127_0_0_1", &c_127_0_0_1},
    {"c_0000000000000000", &c_0000000000000000}, {"c_0000000000000001", &c_0000000000000001},
    {"c_public_ip_adr", &c_public_ip_adr}, {"c_anonymous_invalid", &c_anonymous_invalid},
    {"c_text_plain_utf8", &c_text_plain_utf8}, {"c_text_html_utf8", &c_text_html_utf8},
    {"c_selected", &c_selected}, {"default_domain_password", &default_domain_password},
};
// The count is the array's byte size divided by one entry's byte size, so it tracks the table as
// entries are added or removed: with 3 entries of 16 bytes each it would be 48 / 16 = 3. It is
// fixed at compile time, so any thread can use it as the bound of a loop over named_constants.
constinit const int named_constant_count = sizeof(named_constants) / sizeof(named_constants[0]);

}  // namespace kovo
