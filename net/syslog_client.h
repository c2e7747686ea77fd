// syslog_client.h: the two system logs. sl_client sends every entry that the
// log writer handles, when a server is configured (setting
// syslog_server_ip), as one UDP datagram in the BSD syslog layout
// "<PRI>Mmm dd hh:mm:ss host text extra" (facility local0); syslog_notice
// writes the few events an operator of the host must see (start-up,
// administrator log-ins, configuration restores and downloads) to the local
// system log.
//
// Threads: send runs on the log writer thread, set_server on the thread that
// loads or changes the settings; the client's own lock keeps them apart and
// is never held while logging, so the writer may call send with log_mutex
// held. syslog_notice from any thread.
#pragma once

#include <ctime>

#include "mutex.h"
#include "str.h"
#include "udp.h"

namespace kovo {

constexpr int syslog_port = 514;
// The largest datagram sent; longer messages are cut to this many bytes.
constexpr int syslog_message_limit = 1024;

class syslog_client {
public:
    bool enabled = false;   // guarded by guard
    UDP sock;               // guarded by guard
    str host;               // name in every message; guarded by guard
    // Where messages go, and the local port tried first; a busy or forbidden
    // local port falls back to any free one. Tests set other ports.
    int server_port = syslog_port;
    int local_port = syslog_port;

    // Empty text: sending stops ("syslog is disabled on the PBX", application,
    // level 7). Otherwise the host name is read again (gethostname, else
    // "unknown-pbx"), the text is read as an IP address (a host name is
    // refused with a log line, since names are not resolved), a new socket
    // replaces the old one and "syslog messages will be sent to %s" is logged
    // (application, level 1). Takes guard; logs outside it.
    void set_server(const str& text);

    // Sends level, text and extra stamped with local_time when enabled;
    // false when disabled or the datagram did not go out (never logged, so
    // the log writer cannot feed back into itself). Takes guard briefly.
    bool send(int level, const str& text, const str& extra, const tm& local_time);

    str host_name();

    // The datagram for an entry: priority 128 + severity of level (0-4 as
    // they are, 5 and 6 notice, 7 informational, 8 and up debug) as "<%03d>",
    // the time "Mmm dd hh:mm:ss", host, text and extra separated by blanks
    // (the last blank written even when extra is empty), cut at 1024 bytes.
    static str format_message(int level, const tm& local_time, const str& host, const str& text, const str& extra);

private:
    mutex guard;
};

// The process's client, built before main and never destroyed.
extern syslog_client& sl_client;

// sl_client.set_server(text): called by the configuration load and by every
// change of setting syslog_server_ip.
void set_syslog_server(const str& text);

// openlog("PBX", LOG_PID, LOG_DAEMON); once, on the main thread, after the
// command line is read.
void open_system_log();

// syslog(LOG_NOTICE, "PBX: %s", text), or the hook's call when one is set.
void syslog_notice(const str& text);

}  // namespace kovo
