// service_stand_ins.h: the server's own services that the start-up and the
// main loop call before they are built: the certificate table, the data
// upgrade, the SNTP ports, the HTTP connection threads, the SNMP agent, the
// usage statistics and the housekeeping thread. Each stand-in logs what the
// real one will do (general; level 5 once, level 8 when it repeats), so the
// order of start-up shows in the log. Main thread during start-up; the
// SNTP ports and the handlers with pbx_mutex held; run_housekeeping is the
// body of its own thread.
#pragma once

#include "clock.h"
#include "ip_address.h"
#include "service_port.h"
#include "str.h"
#include "udp.h"

namespace kovo {

// ---- configuration load and data upgrade ----
void upgrade_data();
void prepare_runtime_tables();
void load_certificate_table();

// ---- SNTP ports ----
// Guarded by pbx_mutex; the main loop polls them.
extern UDP& ntp_port4;
extern UDP& ntp_port6;
void open_ntp_ports();

// ---- handlers of the main loop ----
// Number of HTTP connection threads alive; guarded by pbx_mutex.
extern int http_thread_number;
// Starts the thread of one connection waiting on the entry's listener. The
// stand-in accepts the connection and closes it at once.
void start_http_connection(listen_port& entry);
void handle_snmp_packet(UDP& sock, const str& data, const transport_address& source);
void answer_sntp_request(UDP& sock, const str& data, const transport_address& source);

// ---- usage statistics ----
void record_trunk_usage(const str& trunk, timestamp now, int calls, int legs);
void record_system_usage(timestamp now, int registrations, int unsubscribed_registrations);
void start_cpu_sampler();

// ---- housekeeping ----
// Body of the housekeeping thread; never returns.
void run_housekeeping();

}  // namespace kovo
