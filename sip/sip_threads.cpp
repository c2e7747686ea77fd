// sip_threads.cpp: the SIP thread's listener loop, the SIP timer thread and
// the connection threads (see sip_threads.h). Each runs on its own thread
// and holds srv_run_mutex except around its waits.
#include "sip_threads.h"

#include <errno.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>

#include "constants.h"
#include "encoding.h"
#include "log.h"
#include "message_framing.h"
#include "process.h"
#include "settings.h"
#include "sip_connection.h"
#include "sip_dispatch_stand_ins.h"
#include "sip_receive.h"
#include "stun_message.h"
#include "timer.h"

namespace kovo {

// dns_send_query sends through these two sockets, and run_sip_loop_pass reads their answers.
UDP& dns_port4 = *new UDP;   // never destroyed: the SIP threads outlive main
UDP& dns_port6 = *new UDP;
// Maps each connection thread's number to its connection key, and its size is the live thread
// count checked against max_sip_threads. accept_sip_connection adds an entry. The thread removes
// its own entry when it ends, and create_sip_thread removes it when no thread could be started.
std::map<int, str>& sip_thread_keys = *new std::map<int, str>;
// Only grows, so each accepted connection gets a new number.
int sip_thread_number = 0;
// Read from the settings in start_sip_loop and is 0 until then, so no connection is accepted
// before that.
int max_sip_threads = 0;

namespace {

// The first bytes of an "Illegal pdu" datagram that are logged.
constexpr int illegal_pdu_dump_bytes = 100;
// The port of DNS servers.
constexpr int dns_port = 53;

// After poll: the fds sorted by descriptor, so each socket finds its own
// result whatever happened to the maps during the wait.
bool is_ready(const std::vector<pollfd>& sorted, int fd)
{
    // A closed socket's negative descriptor is never ready.
    if (fd < 0) return false;
    auto found = std::lower_bound(sorted.begin(), sorted.end(), fd,
                                  [](const pollfd& p, int value) { return p.fd < value; });
    if (found == sorted.end() || found->fd != fd) return false;
    // POLLERR and POLLHUP count as ready so that the following read meets the error.
    return (found->revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

void add_fd(std::vector<pollfd>& fds, int fd)
{
    // Negative descriptors are never handed to poll.
    if (fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
}

// A STUN message on a SIP UDP port: responses go to the trunks, Binding
// Requests are answered with the source's address from the same port.
void handle_udp_stun(UDP& sock, const str& datagram, const transport_address& source)
{
    stun_message message(datagram);
    if (message.type == stun_binding_response) {
        deliver_stun_response_to_trunks(datagram);
        return;
    }
    if (message.type != stun_binding_request) return;
    stun_message response(stun_binding_response, message.transaction_id);
    // The address family is 2 for a 16-byte (IPv6) source and 1 otherwise, as STUN encodes it.
    response.attribute[stun_mapped_address] =
        stun_address_value(source.ip.length() == 16 ? 2 : 1, source.ip, source.port);
    // The reply leaves from the same port it came in on, aimed at the sender.
    sock.set(source);
    sock.send(response.encode());
}

// One datagram of a SIP UDP port.
void receive_sip_datagram(const str& key, UDP& sock, sip_loop_state& state)
{
    str data;
    transport_address source;
    // The receive buffer kept in state is reused for every datagram.
    int n = sock.receive_into(data, source, state.receive_buffer, udp_receive_size);
    if (n < 0) {
        // A read error names the destination of a refused send (ICMP);
        // without a name there is nothing to tell. An empty datagram is
        // never taken for a refusal: anyone can send one.
        if (!source.is_unset()) on_connection_refused(c_udp, source);
        return;
    }
    if (n == 0) return;
    // A STUN message begins with a 0x00 or 0x01 byte. SIP text begins with a letter, so the two
    // kinds never mix.
    if (data.length() >= 8 && data.at(0) <= 1) {
        handle_udp_stun(sock, data, source);
        return;
    }
    framing outcome;
    // An empty result means no complete SIP message was found in the datagram.
    str message = extract_message(data, true, outcome);
    if (!message.is_empty()) {
        receive_sip_packet(key, message, source, c_udp);
        return;
    }
    // Up to 4 bytes are keep-alive line ends of NAT bindings: silence.
    if (data.length() > 4 && log_enabled(1, 8)) {
        str address = format_address_port(source);
        str dump = to_hex(data.left(illegal_pdu_dump_bytes), false);
        log(1, 8, str::format("Illegal pdu(%s=%d): %s", &address, data.length(), &dump), str::null);
    }
}

void count_timeout(sip_loop_state& state)
{
    // A post-increment, so before is the count prior to this timeout. A log line is written when
    // before is 60, 120 and so on, and 60 logs "30 sec".
    unsigned before = state.consecutive_timeouts++;
    if (before != 0 && before % 60 == 0 && log_enabled(0, 4))
        log(0, 4, str::format("SIP client waited for %d sec!", static_cast<int>((before + 1) / 2)), str::null);
}

void* connection_thread_entry(void* argument)
{
    // The thread number travels through the void* argument as an intptr_t.
    sip_connection_thread(static_cast<int>(reinterpret_cast<intptr_t>(argument)));
    return nullptr;
}

int stack_megabytes()
{
    str text = get_setting(setting_thread_stack_size);
    int mb = text.to_int();
    // The setting must be a number from 1 to 10, otherwise 4 MB is used; "12" or "abc" both give
    // 4.
    return text.is_number() && mb >= 1 && mb <= 10 ? mb : 4;
}

}  // namespace

// At the thread limit this returns the whole period, so poll keeps timing out and the loop looks
// again. With no rate, or no accept yet, it returns 0 and listening starts at once. Otherwise it
// returns what is left: period 100 with the last accept 30 ms ago gives 70. Once the period has
// passed the result is negative.
int sip_accept_wait_ms(int thread_count, int max_threads, int period_ms, const rtimestamp& last_accept,
                       const rtimestamp& now)
{
    if (thread_count >= max_threads) return period_ms;
    if (period_ms <= 0 || last_accept.is_zero()) return 0;
    return period_ms - rtimestamp::ms_diff(now, last_accept);
}

void start_sip_loop(sip_loop_state& state)
{
    mutex::assert_held(srv_run_mutex, "start_sip_loop");
    open_sip_ports();
    install_sip_port_sources();
    state.last_accept.clear();
    int rate = get_setting(setting_sip_rate).to_int();
    // A rate of 20 gives 50 ms between accepts. A rate of 0 or below gives 0, meaning no
    // throttling, and so does a rate above 1000 through integer division.
    state.accept_period_ms = rate > 0 ? 1000 / rate : 0;
    max_sip_threads = get_setting(setting_sip_threads).to_int();
}

sip_loop_pass run_sip_loop_pass(sip_loop_state& state)
{
    mutex::assert_held(srv_run_mutex, "run_sip_loop_pass");
    std::vector<pollfd>& fds = state.fds;
    fds.clear();
    // The wakeup descriptor lets other threads end a blocking poll; a connection thread that ends
    // uses it so the listeners can be polled again.
    int wakeup = sip_thread_wakeup_fd();
    add_fd(fds, wakeup);
    for (auto& entry : sip_udp_ports) add_fd(fds, entry.second.fd());
    int threads = static_cast<int>(sip_thread_keys.size());
    int wait = sip_accept_wait_ms(threads, max_sip_threads, state.accept_period_ms, state.last_accept,
                                  rtimestamp::now());
    // The thread limit holds whatever the rate: at the limit the listeners
    // stay out and pending connections wait in the kernel.
    bool listening = wait <= 0 && threads < max_sip_threads;
    if (listening)
        for (auto& entry : sip_tcp_ports) add_fd(fds, entry.second.listener.fd());
    add_fd(fds, dns_port4.fd());
    add_fd(fds, dns_port6.fd());

    srv_run_mutex.unlock();
    // A positive wait becomes the timeout; otherwise poll blocks until a socket or the wakeup
    // descriptor is ready.
    int ready = poll(fds.data(), fds.size(), wait > 0 ? wait : -1);
    // errno is saved before locking, because taking the lock may change it.
    int error = errno;
    srv_run_mutex.lock();

    if (ready < 0) {
        // EBADF: a socket closed by a reopening during the wait.
        if (error != EINTR && error != EBADF && log_enabled(0, 4))
            log(0, 4, str::format("select returns error %d (sip)", error), str::null);
        return sip_loop_pass::failed;
    }
    if (ready == 0) {
        count_timeout(state);
        return sip_loop_pass::timed_out;
    }
    state.consecutive_timeouts = 0;
    // Sorted for the binary search in is_ready.
    std::sort(fds.begin(), fds.end(), [](const pollfd& a, const pollfd& b) { return a.fd < b.fd; });
    // Drained so that the next poll does not return at once for the same wakeup.
    if (is_ready(fds, wakeup)) clear_sip_thread_wakeup();

    // Handles of the ready ports first: dispatching a message may run code
    // that changes the map.
    state.ready_ports.clear();
    for (auto& entry : sip_udp_ports)
        if (is_ready(fds, entry.second.fd())) state.ready_ports.emplace_back(entry.first, entry.second);
    for (auto& entry : state.ready_ports) receive_sip_datagram(entry.first, entry.second, state);
    state.ready_ports.clear();

    if (listening) {
        // Accepting releases the lock while the thread is created, so the
        // ready listeners are copied first.
        state.ready_listeners.clear();
        for (auto& entry : sip_tcp_ports)
            if (is_ready(fds, entry.second.listener.fd())) state.ready_listeners.push_back(entry.second);
        for (const sip_tcp_port& port : state.ready_listeners) {
            // The limit holds within a pass too, with several listeners ready.
            if (static_cast<int>(sip_thread_keys.size()) >= max_sip_threads) break;
            accept_sip_connection(port);
            // Set after each accept call, even one that found nothing pending or refused a
            // duplicate.
            state.last_accept = rtimestamp::now();
        }
        state.ready_listeners.clear();
    }

    for (UDP* sock : {&dns_port4, &dns_port6}) {
        if (!is_ready(fds, sock->fd())) continue;
        str data;
        transport_address source;
        sock->receive(data, source);
        if (!data.is_empty()) receive_dns_response(data, source);
    }
    return sip_loop_pass::served;
}

void run_zedovu_sip()
{
    srv_run_mutex.lock();
    sip_loop_state state;
    start_sip_loop(state);
    // Never returns; the outcome of each pass is not looked at.
    for (;;) run_sip_loop_pass(state);
}

// The timer thread runs sip_thread_queue under the same mutex.
void run_sip_timers() { run_queue_thread(sip_thread_queue, srv_run_mutex); }

void accept_sip_connection(const sip_tcp_port& port)
{
    mutex::assert_held(srv_run_mutex, "accept_sip_connection");
    TCP sock = TCP::accept(port.listener);
    // Nothing pending, or a peer the access list refused (logged there).
    if (sock.fd() < 0) return;
    // The key is the remote address and port. A second connection from the same address and port
    // is refused and is never tracked.
    str key = format_address_port(sock.remote_address());
    if (find_sip_connection(key)) {
        if (log_enabled(1, 3))
            log(1, 3, str::format("SIP connection from %s already exists, refusing the new one", &key), str::null);
        return;
    }
    // The number and key are registered before the thread exists, because the thread finds its
    // connection through them.
    int number = ++sip_thread_number;
    sip_thread_keys[number] = key;
    if (log_enabled(1, 8)) log(1, 8, str::format("Received SIP connection %d from %s", number, &key), str::null);
    int count = static_cast<int>(sip_thread_keys.size());
    // Logged when this accept reaches the limit; from the next pass the listeners are left out of
    // poll.
    if (count >= max_sip_threads && log_enabled(1, 3))
        log(1, 3,
            str::format("Current number of SIP threads %d has reached maximum %d, further connections will not "
                        "be accepted",
                        count, max_sip_threads),
            str::null);
    sip_connection connection(sock, 1);
    connection.use_tls = port.tls;
    connection.peer = key;
    sip_connections.emplace(key, connection);
    create_sip_thread(number);
}

bool create_sip_thread(int number)
{
    mutex::assert_held(srv_run_mutex, "create_sip_thread");
    // The stack size is read while the lock is held. The lock is then released during creation,
    // because the new thread starts by taking it.
    size_t stack = static_cast<size_t>(stack_megabytes()) * 1024 * 1024;
    srv_run_mutex.unlock();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Detached: no thread joins it, and it removes its own entries when it ends.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, stack);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, connection_thread_entry,
                                reinterpret_cast<void*>(static_cast<intptr_t>(number)));
    pthread_attr_destroy(&attributes);
    srv_run_mutex.lock();
    if (result == 0) return true;
    if (log_enabled(0, 0))
        log(0, 0,
            str::format("PBX failed to create thread, error %d, current threads %d", result,
                        static_cast<int>(sip_thread_keys.size())),
            str::null);
    // Without a thread the entries would count against the limit for ever.
    auto found = sip_thread_keys.find(number);
    if (found != sip_thread_keys.end()) {
        sip_connections.erase(found->second);
        sip_thread_keys.erase(found);
    }
    return false;
}

void sip_connection_thread(int number)
{
    // Blocks until the creating thread has relocked and later released srv_run_mutex.
    srv_run_mutex.lock();
    auto found = sip_thread_keys.find(number);
    if (found == sip_thread_keys.end()) {
        if (log_enabled(1, 2)) log(1, 2, str::format("SIP thread %d not found", number), str::null);
        srv_run_mutex.unlock();
        return;
    }
    str key = found->second;
    if (sip_connection* connection = find_sip_connection(key)) {
        connection->socket.set_tos(get_setting(setting_tos_sip));
        connection->socket.set_linger();
        connection->peer = key;
        serve_sip_connection(key);
    }
    // Whatever ended the service, the connection's registrations and its entry are removed here.
    if (sip_connection* connection = find_sip_connection(key)) {
        remove_connection_registrations(connection->registrations);
        sip_connections.erase(key);
    }
    if (log_enabled(1, 8)) log(1, 8, str::format("Release SIP thread %d", number), str::null);
    sip_thread_keys.erase(number);
    srv_run_mutex.unlock();
    // Called after unlocking, so the SIP thread recomputes listening with one thread fewer.
    wake_sip_thread();
}

void serve_sip_connection(const str& key)
{
    mutex::assert_held(srv_run_mutex, "serve_sip_connection");
    sip_connection* connection = find_sip_connection(key);
    if (!connection) return;
    connection->last_activity = rtimestamp::now();
    // A TLS connection is closed straight away.
    if (connection->use_tls) {
        if (log_enabled(1, 4))
            log(1, 4, str::format("SIP TLS connection from %s closed: TLS is not available", &key), str::null);
        return;
    }
    for (;;) {
        connection = find_sip_connection(key);
        if (!connection) return;
        int fd = connection->socket.fd();
        if (fd < 0) return;
        // POLLOUT is requested only while data is pending, so an idle writable socket does not
        // wake poll again and again.
        pollfd p{fd, static_cast<short>(POLLIN | (connection->socket.has_pending() ? POLLOUT : 0)), 0};
        int idle_timeout = connection->idle_timeout;
        srv_run_mutex.unlock();
        // idle_timeout is in seconds; 30 becomes a 30000 ms wait.
        int ready = poll(&p, 1, idle_timeout * 1000);
        int error = errno;
        srv_run_mutex.lock();
        // EINTR is retried below after the connection is looked up again; any other error ends the
        // service.
        if (ready < 0 && error != EINTR) return;
        connection = find_sip_connection(key);
        if (!connection) return;
        if (ready < 0) continue;
        str peer_text = format_address_port(connection->socket.remote_address());
        if (ready == 0) {
            // The registrar may have raised the limit during the wait.
            if (idle_timeout < connection->idle_timeout) continue;
            if (log_enabled(1, 6))
                log(1, 6, str::format("SIP TCP/TLS timeout on %s, closing connection", &peer_text), str::null);
            return;
        }
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
            str bytes = connection->socket.receive();
            // An empty read ends the connection. If unsent data is still pending, the peer is also
            // reported as refusing.
            if (bytes.is_empty()) {
                remove_connection_registrations(connection->registrations);
                connection = find_sip_connection(key);
                if (connection && connection->socket.has_pending()) {
                    if (log_enabled(1, 5))
                        log(1, 5, str::format("Connection refused on %s", &peer_text), str::null);
                    on_connection_refused(connection->use_tls ? c_tls : c_tcp, connection->socket.remote_address());
                }
                return;
            }
            // on_input may remove or change the connection, so it is looked up again.
            connection->on_input(bytes);
            connection = find_sip_connection(key);
            if (!connection || connection->framing_failed) return;
            if (connection->in_buffer.length() > sip_connection_input_limit) {
                if (log_enabled(1, 4)) log(1, 4, str("Received too long packet"), str::null);
                return;
            }
            // Compares the seconds since last_activity with idle_timeout.
            if (rtimestamp::seconds_diff(rtimestamp::now(), connection->last_activity) > connection->idle_timeout) {
                if (log_enabled(1, 4)) log(1, 4, str("SIP transport layer timeout"), str::null);
                return;
            }
            continue;
        }
        // Reached only when the socket is writable but not readable.
        if (p.revents & POLLOUT) connection->socket.send(str());
    }
}

void remove_connection_registrations(const std::set<str, sip_port_key_order>& registrations)
{
    mutex::assert_held(srv_run_mutex, "remove_connection_registrations");
    std::set<str, sip_port_key_order> keys = registrations;   // remove_registration edits the original
    for (const str& key : keys) {
        if (log_enabled(6, 5))
            log(6, 5, str::format("Registration %s closed connection, removing it", &key), str::null);
        remove_registration(key);
    }
}

// Takes srv_run_mutex itself, unlike the functions above that assert it is already held.
int count_sip_threads()
{
    srv_run_mutex.lock();
    int count = static_cast<int>(sip_thread_keys.size());
    srv_run_mutex.unlock();
    return count;
}

void dns_send_query(const str& server, const str& packet)
{
    mutex::assert_held(srv_run_mutex, "dns_send_query");
    // A 16-byte server address uses the IPv6 socket and any other the IPv4 one; queries always go
    // to port 53.
    UDP& sock = server.length() == 16 ? dns_port6 : dns_port4;
    sock.set(transport_address(server, dns_port));
    sock.send(packet);
}

}  // namespace kovo
