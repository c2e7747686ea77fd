// access_list.h: the IP access list: IPv4 and IPv6 networks marked allowed
// or denied, decided by the longest listed prefix, and the automatic block
// of an address that makes too many failed attempts within a period, which
// adds a deny entry and tells the control half with "BlackListAdr".
// Consulted for every accepted TCP connection (tcp.cpp) and every received
// SIP message; edited by the web administration, the control half's
// "BlackListAdr" handler and the start-up check of the configuration, which
// refills it from table accesslist (the list itself is not saved).
//
// Threads: any thread of either half. bw_mutex guards everything here and
// is a leaf lock: it is never held while another lock is taken, and it is
// released before a block is entered and before "BlackListAdr" is sent.
#pragma once

#include "clock.h"
#include "mutex.h"
#include "str.h"

namespace kovo {

extern mutex bw_mutex;

// The access decision for a raw address (4 or 16 bytes; any other length
// is refused). Without a matching entry an address is allowed; otherwise
// the entry of the longest listed prefix length that holds the address
// decides. Prefix lengths: IPv4 32, 30, 29, 28, 27, 26, 25, 24, 16, 8, 0;
// IPv6 128, 64, 0. Takes bw_mutex.
bool bw_is_allowed(const str& address);

// Adds or overwrites (bw_set) or removes (bw_remove) the entry of the
// address's network at prefix_length; bits beyond the prefix do not
// matter. A length that is not listed for the family, or an address that
// is neither 4 nor 16 bytes long, changes nothing. Takes bw_mutex.
void bw_set(const str& address, int prefix_length, bool allowed);
void bw_remove(const str& address, int prefix_length);

// Counts an attempt of address. An address with an allow entry at any
// listed length is never counted. A success removes the address's failure
// record and, when there was one, reports it as not blocked. A failure
// counts: the first creates a record (with time now), and the failure that
// brings the count to setting blacklist_attempts (default 4; values below 2
// act as 2, since a new record never blocks) within setting
// blacklist_period milliseconds (default 1000) of the record's first
// failure blocks the address: a deny entry for exactly the address, and
// "BlackListAdr" with State true and reason. Records whose first failure is
// older than the period are dropped. Callers pass now for failures and a
// zero time for successes. Takes bw_mutex; sends after releasing it.
void bw_report_attempt(rtimestamp now, const str& address, bool success, const str& reason);

// The sizes of the two failure stores, for the statistics dump
// ("authentication_failures", "authentication_list"); read without a lock.
int bw_failure_record_count();
int bw_failure_list_count();

// Empties the entries and the failure stores (before the configuration
// check refills the list, and between test cases). Takes bw_mutex.
void bw_clear();

// The control bridge's send_ctrl_black_list_adr: queues "BlackListAdr" with
// Adr (the address text, IPv6 in brackets), State (blocked) and Reason
// (left out when empty). Registered at start-up; called without any lock
// held. Null (the default): the event goes nowhere.
using black_list_adr_sender = void (*)(const str& address_text, bool blocked, const str& reason);
void set_black_list_adr_sender(black_list_adr_sender sender);

}  // namespace kovo
