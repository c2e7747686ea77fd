// startup.cpp: main and the start-up order (see startup.h). Main thread,
// before the worker threads exist; every mutex is still a no-op.
#include "startup.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>

#include "access_list.h"
#include "address_placeholder.h"
#include "app_timers.h"
#include "configuration_load.h"
#include "control_stand_ins.h"
#include "directory_lookup.h"
#include "log.h"
#include "log_writer.h"
#include "main_loop.h"
#include "media_stand_ins.h"
#include "net_stand_ins.h"
#include "network_discovery.h"
#include "pbx_stand_ins.h"
#include "process.h"
#include "provisioning_stand_ins.h"
#include "service_port.h"
#include "service_stand_ins.h"
#include "settings.h"
#include "sip_message.h"
#include "syslog_client.h"
#include "time_zone.h"
#include "udp.h"
#include "web_file_store.h"
#include "web_stand_ins.h"

namespace kovo {

namespace {

// Writes all of text to a descriptor, without the stdio buffers.
void write_all(int fd, const str& text)
{
    const char* p = text.data();
    int left = text.length();
    while (left > 0) {
        ssize_t n = write(fd, p, static_cast<size_t>(left));
        if (n <= 0) return;
        p += n;
        left -= static_cast<int>(n);
    }
}

}  // namespace

void seed_random_generator()
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    unsigned seed = 0;
    for (int i = 0; i < 4; i++) {
        unsigned char byte = 0;
        if (read(fd, &byte, 1) != 1) byte = 0;
        seed = seed * 256 + byte;
    }
    close(fd);
    srand(seed);
}

void start_daemon(const str& pid_file, bool has_pid_file)
{
    fflush(stdout);
    fflush(stderr);
    // Descriptors 0 to 2 stay taken (by /dev/null), so a later file or
    // socket never becomes "standard error" and receives stray writes.
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        for (int fd = 0; fd <= 2; fd++)
            if (null_fd != fd) dup2(null_fd, fd);
        if (null_fd > 2) close(null_fd);
    } else {
        for (int fd = 0; fd <= 2; fd++) close(fd);
    }
    pid_t child = fork();
    if (child < 0) {
        set_log_up(false);
        exit(2);
    }
    if (child == 0) return;
    if (has_pid_file) {
        int fd = open(pid_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            write_all(fd, str::format("%d", static_cast<int>(child)));
            close(fd);
        }
    }
    set_log_up(false);
    _exit(0);
}

long raise_descriptor_limit()
{
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : static_cast<long>(limit.rlim_cur);
}

void run_startup_steps(const command_line_overrides& overrides)
{
    aes_init_tables();
    load_ca_directory();
    load_configuration();
    if (overrides.log_level >= 0) set_log_level(overrides.log_level);
    // In memory only: the file gets them only when the settings are saved
    // later for another reason.
    if (overrides.http_port != 0) set_setting_raw(setting_ip_http_port, str::format("%d", overrides.http_port));
    if (overrides.https_port != 0) set_setting_raw(setting_ip_https_port, str::format("%d", overrides.https_port));
    if (log_enabled(0, 1)) log(0, 1, str::format("Starting up version %S", release_identifier), str::null);
    web_pages::register_all();
    register_directory_lookups();
    discover_network(get_setting(setting_ip_routing_list), system_ipv4, system_ipv6);
    ensure_default_domain();
    init_codecs();
    load_pnp_description(web_pages::get_text_file(get_setting(setting_pnp_description)));
    load_ringtones(web_pages::get_text_file(get_setting(setting_ring_description)));
    load_time_zones();
    load_dialplans();
    schedule_wakeup_calls();
    load_default_certificate();
    load_certificate_table();
    log_scheduler_precision();
    char directory[1024];
    if (!getcwd(directory, sizeof directory)) directory[0] = 0;
    if (log_enabled(0, 1)) log(0, 1, str::format("Working Directory is %S", directory), str::null);
    load_dictionary();
    start_time = rtimestamp::now();
    open_multicast_sockets();
}

int run_pbx(int argc, char** argv)
{
    command_line_overrides overrides;
    str message;
    int status = parse_command_line(argc, argv, overrides, message);
    if (status != command_line_continue) {
        write_all(2, message);
        set_log_up(false);
        exit(status);
    }
    if (!daemon_mode) write_all(2, str("Starting up\n"));
    open_system_log();
    syslog_notice(str("Starting up"));
    seed_random_generator();
    if (daemon_mode) start_daemon(overrides.pid_file, overrides.has_pid_file);

    rtimestamp::init_clock();
    system_ipv4 = option_ipv4;
    system_ipv6 = option_ipv6;
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    raise_descriptor_limit();
    if (system_ipv6) {
        UDP probe;
        system_ipv6 = probe.open(0, str('\0', 16), false);
    }
    set_log_up(true);

    // Hooks of the lower layers into the higher ones, before anything can
    // call them.
    syslog_server_hook = set_syslog_server;
    set_short_header_source([] { return get_setting(setting_short_header).equals("true"); });
    set_ip_replacement_list_source([] { return get_setting(setting_ip_replacement_list); });
    set_ctrl_drain(vantrel_soap);
    set_black_list_adr_sender(send_ctrl_black_list_adr);
    // A port that cannot be opened ends the process from whatever thread
    // opened it; what is still queued for the log is written first.
    before_port_exit = [] { write_pending_log_entries(); };

    run_startup_steps(overrides);
    main_loop();
    return 0;
}

}  // namespace kovo
