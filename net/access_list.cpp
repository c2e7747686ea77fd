// access_list.cpp: the IP access list (see access_list.h): one map per
// listed prefix length from the masked network to its allowed flag, the
// failure records with their time-ordered list, and the automatic block.
// Any thread; everything here is guarded by bw_mutex, a leaf lock.
#include "access_list.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "setting_indexes.h"
#include "settings.h"
#include "ip_address.h"

namespace kovo {

mutex bw_mutex;

namespace {

// The prefix lengths of each family, longest first: the order in which a
// decision tries them.
constexpr int ipv4_lengths[] = {32, 30, 29, 28, 27, 26, 25, 24, 16, 8, 0};
constexpr int ipv6_lengths[] = {128, 64, 0};
constexpr int ipv4_length_count = sizeof ipv4_lengths / sizeof ipv4_lengths[0];
constexpr int ipv6_length_count = sizeof ipv6_lengths / sizeof ipv6_lengths[0];

// The first prefix_length bits of an address, the rest zero, as one
// 128-bit number (an IPv4 address in the low 32 bits). Comparing these is
// the same as comparing the networks' bit texts of one length, without
// building a text per lookup.
struct network_key {
    uint64_t high = 0;
    uint64_t low = 0;
    friend auto operator<=>(const network_key&, const network_key&) = default;
};

network_key make_key(const str& address, int prefix_length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(address.bytes());
    network_key key;
    if (address.length() == 4) {
        uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        key.low = prefix_length == 0 ? 0 : v & (0xFFFFFFFFu << (32 - prefix_length));
        return key;
    }
    for (int i = 0; i < 8; i++) key.high = (key.high << 8) | p[i];
    for (int i = 8; i < 16; i++) key.low = (key.low << 8) | p[i];
    auto top_bits = [](uint64_t v, int bits) { return bits == 0 ? 0 : bits >= 64 ? v : v & (~uint64_t(0) << (64 - bits)); };
    key.high = top_bits(key.high, prefix_length);
    key.low = top_bits(key.low, prefix_length - 64 < 0 ? 0 : prefix_length - 64);
    return key;
}

struct failure_record {
    rtimestamp first_failure;   // monotonic time of the failure that created the record
    int count;                  // failures since then, from 1
};

struct access_list_state {
    std::map<network_key, bool> ipv4[ipv4_length_count];   // by index into ipv4_lengths
    std::map<network_key, bool> ipv6[ipv6_length_count];
    std::map<str, failure_record> failure_records;          // by raw address
    std::set<std::pair<rtimestamp, str>> failure_list;      // one pair per failure, oldest first
};

// Never destroyed: threads that still report attempts while the process
// exits find it intact. Guarded by bw_mutex.
access_list_state& lists = *new access_list_state;

std::atomic<int> failure_record_count{0};
std::atomic<int> failure_list_count{0};
std::atomic<black_list_adr_sender> black_list_sender{nullptr};

// The map of address's family at prefix_length; null when that length is
// not listed or the address is neither IPv4 nor IPv6. Caller holds bw_mutex.
std::map<network_key, bool>* find_map_nolock(const str& address, int prefix_length)
{
    if (address.length() == 4) {
        for (int i = 0; i < ipv4_length_count; i++)
            if (ipv4_lengths[i] == prefix_length) return &lists.ipv4[i];
    } else if (address.length() == 16) {
        for (int i = 0; i < ipv6_length_count; i++)
            if (ipv6_lengths[i] == prefix_length) return &lists.ipv6[i];
    }
    return nullptr;
}

// True when an allow entry of any listed length holds the address, even
// below a longer deny entry. Caller holds bw_mutex.
bool is_explicitly_allowed_nolock(const str& address)
{
    bool v4 = address.length() == 4;
    const int* lengths = v4 ? ipv4_lengths : ipv6_lengths;
    int count = v4 ? ipv4_length_count : ipv6_length_count;
    std::map<network_key, bool>* maps = v4 ? lists.ipv4 : lists.ipv6;
    for (int i = 0; i < count; i++) {
        auto it = maps[i].find(make_key(address, lengths[i]));
        if (it != maps[i].end() && it->second) return true;
    }
    return false;
}

int setting_number(int index, int fallback)
{
    str value = get_setting(index);
    return value.is_number() ? value.to_int() : fallback;
}

// Drops the failures older than period, oldest first, up to the first
// young one, or the first whose address has a record younger than period.
// Caller holds bw_mutex.
void clean_up_failures_nolock(rtimestamp now, rtimestamp period)
{
    auto it = lists.failure_list.begin();
    while (it != lists.failure_list.end()) {
        if (now - it->first < period) break;
        auto record = lists.failure_records.find(it->second);
        if (record != lists.failure_records.end()) {
            if (now - record->second.first_failure < period) break;
            lists.failure_records.erase(record);
        }
        it = lists.failure_list.erase(it);
    }
}

void update_counts_nolock()
{
    failure_record_count.store(static_cast<int>(lists.failure_records.size()), std::memory_order_relaxed);
    failure_list_count.store(static_cast<int>(lists.failure_list.size()), std::memory_order_relaxed);
}

}  // namespace

bool bw_is_allowed(const str& address)
{
    bool v4 = address.length() == 4;
    if (!v4 && address.length() != 16) return false;
    const int* lengths = v4 ? ipv4_lengths : ipv6_lengths;
    int count = v4 ? ipv4_length_count : ipv6_length_count;
    bw_mutex.lock();
    std::map<network_key, bool>* maps = v4 ? lists.ipv4 : lists.ipv6;
    bool allowed = true;
    for (int i = 0; i < count; i++) {
        if (maps[i].empty()) continue;
        auto it = maps[i].find(make_key(address, lengths[i]));
        if (it != maps[i].end()) {
            allowed = it->second;
            break;
        }
    }
    bw_mutex.unlock();
    return allowed;
}

void bw_set(const str& address, int prefix_length, bool allowed)
{
    bw_mutex.lock();
    if (std::map<network_key, bool>* map = find_map_nolock(address, prefix_length))
        (*map)[make_key(address, prefix_length)] = allowed;
    bw_mutex.unlock();
}

void bw_remove(const str& address, int prefix_length)
{
    bw_mutex.lock();
    if (std::map<network_key, bool>* map = find_map_nolock(address, prefix_length))
        map->erase(make_key(address, prefix_length));
    bw_mutex.unlock();
}

void bw_report_attempt(rtimestamp now, const str& address, bool success, const str& reason)
{
    int length = address.length();
    if (length != 4 && length != 16) return;   // not an address: nothing to count or block
    // A new record never blocks, so the earliest block is the second failure.
    int limit = setting_number(setting_blacklist_attempts, 4);
    if (limit < 2) limit = 2;
    rtimestamp period = rtimestamp::from_ms(setting_number(setting_blacklist_period, 1000));

    bool block = false;
    bool cleared = false;
    bw_mutex.lock();
    if (is_explicitly_allowed_nolock(address)) {
        bw_mutex.unlock();
        return;
    }
    auto record = lists.failure_records.find(address);
    if (success) {
        if (record != lists.failure_records.end()) {
            lists.failure_records.erase(record);
            cleared = true;
        }
    } else {
        // Own copies: the caller's address may be a slice of a packet buffer.
        str key(address.bytes(), length);
        if (record != lists.failure_records.end())
            block = ++record->second.count == limit;
        else
            lists.failure_records.emplace(key, failure_record{now, 1});
        lists.failure_list.emplace(now, key);
    }
    clean_up_failures_nolock(now, period);
    update_counts_nolock();
    bw_mutex.unlock();

    if (block) bw_set(address, 8 * length, false);
    if (block || cleared) {
        if (black_list_adr_sender sender = black_list_sender.load(std::memory_order_acquire))
            sender(format_ip_address(address, true), block, reason);
    }
}

int bw_failure_record_count() { return failure_record_count.load(std::memory_order_relaxed); }

int bw_failure_list_count() { return failure_list_count.load(std::memory_order_relaxed); }

void bw_clear()
{
    bw_mutex.lock();
    for (auto& map : lists.ipv4) map.clear();
    for (auto& map : lists.ipv6) map.clear();
    lists.failure_records.clear();
    lists.failure_list.clear();
    update_counts_nolock();
    bw_mutex.unlock();
}

void set_black_list_adr_sender(black_list_adr_sender sender)
{
    black_list_sender.store(sender, std::memory_order_release);
}

}  // namespace kovo
