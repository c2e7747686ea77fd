// hash.cpp: MD5 and SHA-1 compression and buffering, HMAC, P_hash and the
// HTTP digest response declared in hash.h. Pure functions over the caller's
// contexts; any thread, no lock, no allocation except the returned str.
#include "hash.h"

#include <climits>
#include <cstring>

namespace kovo {

namespace {

// 0x80 then zeros: the padding of both hashes, of which finalisation feeds
// the first 1 to 64 bytes.
const unsigned char hash_padding[64] = {0x80};

const char hex_digits[] = "0123456789abcdef";

// Shifts left by n and brings the high bits back in at the bottom; n must lie in 1..31, since a
// shift by 32 is undefined in C++. Every call here passes 1 to 30.
inline uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Reads four bytes as one word, least significant byte first. This is the byte order MD5 uses for
// its message words and its digest.
inline uint32_t load_le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline void store_le32(unsigned char* p, uint32_t x)
{
    p[0] = static_cast<unsigned char>(x);
    p[1] = static_cast<unsigned char>(x >> 8);
    p[2] = static_cast<unsigned char>(x >> 16);
    p[3] = static_cast<unsigned char>(x >> 24);
}

// Reads four bytes most significant first, the byte order SHA-1 uses for its message words, its
// length field and its digest.
inline uint32_t load_be32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

inline void store_be32(unsigned char* p, uint32_t x)
{
    p[0] = static_cast<unsigned char>(x >> 24);
    p[1] = static_cast<unsigned char>(x >> 16);
    p[2] = static_cast<unsigned char>(x >> 8);
    p[3] = static_cast<unsigned char>(x);
}

// Writes two lowercase hex characters per byte, high nibble first, with no terminator. For
// example, byte 0x3a becomes "3a", so out must hold 2 * count characters.
void write_hex(const unsigned char* bytes, int count, char* out)
{
    for (int i = 0; i < count; i++) {
        out[2 * i] = hex_digits[bytes[i] >> 4];
        out[2 * i + 1] = hex_digits[bytes[i] & 15];
    }
}

const unsigned char* byte_pointer(const str& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

size_t byte_count(const str& s) { return static_cast<size_t>(s.length()); }

// The buffering shared by both hashes: the bit count grows by count * 8 over
// two words, bytes collect in the pending block, every complete block is
// compressed (straight from the input when the block is empty).
template <typename context, void (*compress)(context&, const unsigned char*)>
void absorb(context& c, const void* bytes, size_t count)
{
    // With nothing to absorb, the bit count and the pending block stay untouched.
    if (count == 0) return;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    // The bytes already pending come from the bit count before this update adds to it. A block is
    // 512 bits, so bits 3..8 of the count give the fill. This is why the count must grow only
    // after this line.
    size_t fill = (c.length_low >> 3) & 63;
    // count << 3 is cut to 32 bits and added to the low word, with a carry into the high word.
    // count >> 29 supplies the bits that the shift lost. For example, count 0x20000000 adds 0 to
    // the low word and 1 to the high word.
    uint32_t bits = static_cast<uint32_t>(count << 3);
    c.length_low += bits;
    if (c.length_low < bits) c.length_high++;
    c.length_high += static_cast<uint32_t>(count >> 29);
    // Example: fill 10 and count 100. Here 54 bytes complete the pending block, which is
    // compressed. The 46 bytes left are under 64, so they are copied to the block start.
    if (fill + count >= 64) {
        size_t room = 64 - fill;
        memcpy(c.block + fill, p, room);
        compress(c, c.block);
        p += room;
        count -= room;
        for (; count >= 64; p += 64, count -= 64) compress(c, p);
        fill = 0;
    }
    if (count > 0) memcpy(c.block + fill, p, count);
}

// Pads to 56 bytes modulo 64 (at least one byte) and appends the 8-byte
// length field, which the caller captured before padding in its own byte
// order.
template <typename context, void (*compress)(context&, const unsigned char*)>
void pad(context& c, const unsigned char* length_field)
{
    // The fill is read before padding, because the padding's own absorb moves it. For example,
    // fill 10 takes 46 padding bytes and fill 56 takes 64, so that the 8-byte length then ends a
    // block exactly.
    size_t fill = (c.length_low >> 3) & 63;
    absorb<context, compress>(c, hash_padding, fill < 56 ? 56 - fill : 120 - fill);
    absorb<context, compress>(c, length_field, 8);
}

// ---- MD5 round steps ----

inline void step_f(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    // The round 1 function chooses, bit by bit, c where b is 1 and d where b is 0, written with
    // one fewer operation than (b & c) | (~b & d).
    a = rotate_left(a + (d ^ (b & (c ^ d))) + x + t, s) + b;
}

inline void step_g(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a = rotate_left(a + (c ^ (d & (b ^ c))) + x + t, s) + b;
}

inline void step_h(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a = rotate_left(a + (b ^ c ^ d) + x + t, s) + b;
}

inline void step_i(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a = rotate_left(a + (c ^ (b | ~d)) + x + t, s) + b;
}

}  // namespace

// ---- MD5 ----

void md5_transform(md5_context& context, const unsigned char* block)
{
    // The 64-byte block becomes sixteen little-endian words. Each step then adds one of them to
    // the register it updates.
    uint32_t x[16];
    for (int i = 0; i < 16; i++) x[i] = load_le32(block + 4 * i);
    uint32_t a = context.a, b = context.b, c = context.c, d = context.d;

    // The four rounds of sixteen steps, unrolled: the additive constants are
    // the integer parts of |sin(i + 1)| * 2^32, with the standard word order
    // and rotation counts of each round.
    step_f(a, b, c, d, x[0], 0xd76aa478, 7);
    // Each step passes the four registers rotated by one place, so the register that gets written
    // cycles a, d, c, b.
    step_f(d, a, b, c, x[1], 0xe8c7b756, 12);
    step_f(c, d, a, b, x[2], 0x242070db, 17);
    step_f(b, c, d, a, x[3], 0xc1bdceee, 22);
    step_f(a, b, c, d, x[4], 0xf57c0faf, 7);
    step_f(d, a, b, c, x[5], 0x4787c62a, 12);
    step_f(c, d, a, b, x[6], 0xa8304613, 17);
    step_f(b, c, d, a, x[7], 0xfd469501, 22);
    step_f(a, b, c, d, x[8], 0x698098d8, 7);
    step_f(d, a, b, c, x[9], 0x8b44f7af, 12);
    step_f(c, d, a, b, x[10], 0xffff5bb1, 17);
    step_f(b, c, d, a, x[11], 0x895cd7be, 22);
    step_f(a, b, c, d, x[12], 0x6b901122, 7);
    step_f(d, a, b, c, x[13], 0xfd987193, 12);
    step_f(c, d, a, b, x[14], 0xa679438e, 17);
    step_f(b, c, d, a, x[15], 0x49b40821, 22);

    // Round 2 takes the message words in the order (1 + 5i) mod 16: 1, 6, 11, 0, 5, ...
    step_g(a, b, c, d, x[1], 0xf61e2562, 5);
    step_g(d, a, b, c, x[6], 0xc040b340, 9);
    step_g(c, d, a, b, x[11], 0x265e5a51, 14);
    step_g(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    step_g(a, b, c, d, x[5], 0xd62f105d, 5);
    step_g(d, a, b, c, x[10], 0x02441453, 9);
    step_g(c, d, a, b, x[15], 0xd8a1e681, 14);
    step_g(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    step_g(a, b, c, d, x[9], 0x21e1cde6, 5);
    step_g(d, a, b, c, x[14], 0xc33707d6, 9);
    step_g(c, d, a, b, x[3], 0xf4d50d87, 14);
    step_g(b, c, d, a, x[8], 0x455a14ed, 20);
    step_g(a, b, c, d, x[13], 0xa9e3e905, 5);
    step_g(d, a, b, c, x[2], 0xfcefa3f8, 9);
    step_g(c, d, a, b, x[7], 0x676f02d9, 14);
    step_g(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round 3 takes them in the order (5 + 3i) mod 16: 5, 8, 11, 14, 1, ...
    step_h(a, b, c, d, x[5], 0xfffa3942, 4);
    step_h(d, a, b, c, x[8], 0x8771f681, 11);
    step_h(c, d, a, b, x[11], 0x6d9d6122, 16);
    step_h(b, c, d, a, x[14], 0xfde5380c, 23);
    step_h(a, b, c, d, x[1], 0xa4beea44, 4);
    step_h(d, a, b, c, x[4], 0x4bdecfa9, 11);
    step_h(c, d, a, b, x[7], 0xf6bb4b60, 16);
    step_h(b, c, d, a, x[10], 0xbebfbc70, 23);
    step_h(a, b, c, d, x[13], 0x289b7ec6, 4);
    step_h(d, a, b, c, x[0], 0xeaa127fa, 11);
    step_h(c, d, a, b, x[3], 0xd4ef3085, 16);
    step_h(b, c, d, a, x[6], 0x04881d05, 23);
    step_h(a, b, c, d, x[9], 0xd9d4d039, 4);
    step_h(d, a, b, c, x[12], 0xe6db99e5, 11);
    step_h(c, d, a, b, x[15], 0x1fa27cf8, 16);
    step_h(b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round 4 takes them in the order 7i mod 16: 0, 7, 14, 5, 12, ...
    step_i(a, b, c, d, x[0], 0xf4292244, 6);
    step_i(d, a, b, c, x[7], 0x432aff97, 10);
    step_i(c, d, a, b, x[14], 0xab9423a7, 15);
    step_i(b, c, d, a, x[5], 0xfc93a039, 21);
    step_i(a, b, c, d, x[12], 0x655b59c3, 6);
    step_i(d, a, b, c, x[3], 0x8f0ccc92, 10);
    step_i(c, d, a, b, x[10], 0xffeff47d, 15);
    step_i(b, c, d, a, x[1], 0x85845dd1, 21);
    step_i(a, b, c, d, x[8], 0x6fa87e4f, 6);
    step_i(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    step_i(c, d, a, b, x[6], 0xa3014314, 15);
    step_i(b, c, d, a, x[13], 0x4e0811a1, 21);
    step_i(a, b, c, d, x[4], 0xf7537e82, 6);
    step_i(d, a, b, c, x[11], 0xbd3af235, 10);
    step_i(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    step_i(b, c, d, a, x[9], 0xeb86d391, 21);

    // The block's result is added, modulo 2^32, to the chaining values it started from. The next
    // block, or the digest, then builds on that sum.
    context.a += a;
    context.b += b;
    context.c += c;
    context.d += d;
}

// The block buffer needs no clearing, because its fill is derived from the bit count, which
// restarts at zero here.
void md5_context::init()
{
    a = 0x67452301;
    b = 0xefcdab89;
    c = 0x98badcfe;
    d = 0x10325476;
    length_low = 0;
    length_high = 0;
}

void md5_context::update(const str& data) { update(byte_pointer(data), byte_count(data)); }

void md5_context::update(const void* bytes, size_t count) { absorb<md5_context, md5_transform>(*this, bytes, count); }

// The bit count is stored as eight little-endian bytes, low word first, before padding changes it.
// Afterwards the context holds a padded state, so hashing again requires init first.
void md5_context::final(unsigned char digest[16])
{
    unsigned char length_field[8];
    store_le32(length_field, length_low);
    store_le32(length_field + 4, length_high);
    pad<md5_context, md5_transform>(*this, length_field);
    store_le32(digest, a);
    store_le32(digest + 4, b);
    store_le32(digest + 8, c);
    store_le32(digest + 12, d);
}

// Returns the 16 raw digest bytes, where final_hex returns them as 32 lowercase hex characters.
str md5_context::final()
{
    unsigned char digest[16];
    final(digest);
    return str(digest, 16);
}

str md5_context::final_hex()
{
    unsigned char digest[16];
    final(digest);
    char text[32];
    write_hex(digest, 16, text);
    return str(text, 32);
}

// count is rounded up to whole words, and every byte of each of those words is written. For
// example, count 6 gives 2 words and an 8-byte result, so words must hold at least that many
// entries.
str pack_le_words(const uint32_t* words, int count)
{
    if (count <= 0) return str();
    int word_count = count / 4 + (count % 4 != 0);
    str out;
    out.writable(word_count * 4);
    unsigned char* p = reinterpret_cast<unsigned char*>(out.writable_data());
    for (int i = 0; i < word_count; i++) store_le32(p + 4 * i, words[i]);
    return out;
}

// Hashes data in one go, returning the 16 raw bytes.
str md5(const str& data)
{
    md5_context context;
    context.init();
    context.update(data);
    return context.final();
}

str md5_hex(const str& data)
{
    md5_context context;
    context.init();
    context.update(data);
    return context.final_hex();
}

// ---- SHA-1 ----

void sha1_transform(sha1_context& context, const unsigned char* block)
{
    // The message schedule is kept as a ring of 16 words, each extended
    // just before its step uses it.
    uint32_t w[16];
    // The first sixteen schedule words are the block's big-endian words. From then on, slot t & 15
    // always holds the word from 16 steps before.
    for (int t = 0; t < 16; t++) w[t] = load_be32(block + 4 * t);
    uint32_t a = context.h[0], b = context.h[1], c = context.h[2], d = context.h[3], e = context.h[4];
    auto word = [&w](int t) {
        if (t < 16) return w[t];
        // The slots (t+13), (t+8), (t+2) and t, each taken modulo 16, hold words t-3, t-8, t-14
        // and t-16. For example, at t = 16 the rule combines slots 13, 8, 2 and 0, and the result
        // overwrites slot 0.
        uint32_t x = rotate_left(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
        w[t & 15] = x;
        return x;
    };
    // One loop per round, so no step tests which round it is in.
    auto step = [&](uint32_t f, uint32_t k, uint32_t x) {
        uint32_t next = rotate_left(a, 5) + f + e + k + x;
        e = d;
        d = c;
        c = rotate_left(b, 30);
        b = a;
        a = next;
    };
    for (int t = 0; t < 20; t++) step(d ^ (b & (c ^ d)), 0x5a827999, word(t));
    for (int t = 20; t < 40; t++) step(b ^ c ^ d, 0x6ed9eba1, word(t));
    // Round 3 uses the majority of b, c and d: each result bit is the value held by at least two
    // of them.
    for (int t = 40; t < 60; t++) step((b & c) | (d & (b | c)), 0x8f1bbcdc, word(t));
    for (int t = 60; t < 80; t++) step(b ^ c ^ d, 0xca62c1d6, word(t));
    context.h[0] += a;
    context.h[1] += b;
    context.h[2] += c;
    context.h[3] += d;
    context.h[4] += e;
}

// The first four chaining words equal MD5's initial ones, and a fifth is added. The counts restart
// at zero, so the block buffer needs no clearing.
void sha1_init(sha1_context& context)
{
    context.length_low = 0;
    context.length_high = 0;
    context.h[0] = 0x67452301;
    context.h[1] = 0xefcdab89;
    context.h[2] = 0x98badcfe;
    context.h[3] = 0x10325476;
    context.h[4] = 0xc3d2e1f0;
}

void sha1_update(sha1_context& context, const void* bytes, size_t count)
{
    absorb<sha1_context, sha1_transform>(context, bytes, count);
}

// Unlike MD5, the length field is stored high word first and each word is big-endian, and so are
// the five digest words.
void sha1_final(sha1_context& context, unsigned char digest[20])
{
    unsigned char length_field[8];
    store_be32(length_field, context.length_high);
    store_be32(length_field + 4, context.length_low);
    pad<sha1_context, sha1_transform>(context, length_field);
    for (int i = 0; i < 5; i++) store_be32(digest + 4 * i, context.h[i]);
}

str sha1(const str& data)
{
    sha1_context context;
    sha1_init(context);
    sha1_update(context, byte_pointer(data), byte_count(data));
    unsigned char digest[20];
    sha1_final(context, digest);
    return str(digest, 20);
}

// ---- HMAC ----

namespace {

// The key as HMAC uses it: 64 bytes, the key itself zero-padded when it
// fits, else its digest zero-padded.
void prepare_hmac_key(const str& key, bool use_sha1, unsigned char out[64])
{
    // The zero fill gives the padding both for a short key and after a 16- or 20-byte digest of a
    // long key. A key of exactly 64 bytes is used as it is.
    memset(out, 0, 64);
    if (key.length() <= 64) {
        // An empty key leaves 64 zero bytes, and the copy is skipped so data() is never read.
        if (!key.is_empty()) memcpy(out, key.data(), byte_count(key));
    } else if (use_sha1) {
        sha1_context context;
        sha1_init(context);
        sha1_update(context, byte_pointer(key), byte_count(key));
        sha1_final(context, out);
    } else {
        md5_context context;
        context.init();
        context.update(key);
        context.final(out);
    }
}

void xor_bytes(const unsigned char* in, unsigned char value, unsigned char* out)
{
    for (int i = 0; i < 64; i++) out[i] = static_cast<unsigned char>(in[i] ^ value);
}

}  // namespace

// The inner hash starts with the key XORed with the inner pad byte 0x36, and the outer with it
// XORed with 0x5c. Each absorbs exactly one block, so both contexts sit at a block boundary with
// an empty buffer.
void hmac_md5_context::init(const str& key)
{
    unsigned char padded[64], block[64];
    prepare_hmac_key(key, false, padded);
    xor_bytes(padded, 0x36, block);
    inner.init();
    inner.update(block, 64);
    xor_bytes(padded, 0x5c, block);
    outer.init();
    outer.update(block, 64);
}

// The message fed to inner through update is finished first. Its 16-byte digest then becomes the
// only input the outer hash gets after its key block.
void hmac_md5_context::final(unsigned char mac[16])
{
    unsigned char inner_digest[16];
    inner.final(inner_digest);
    outer.update(inner_digest, 16);
    outer.final(mac);
}

void hmac_sha1_context::init(const str& key)
{
    unsigned char padded[64], block[64];
    prepare_hmac_key(key, true, padded);
    xor_bytes(padded, 0x36, block);
    sha1_init(inner);
    sha1_update(inner, block, 64);
    xor_bytes(padded, 0x5c, block);
    sha1_init(outer);
    sha1_update(outer, block, 64);
}

void hmac_sha1_context::update(const str& data) { sha1_update(inner, byte_pointer(data), byte_count(data)); }

void hmac_sha1_context::update(const void* bytes, size_t count) { sha1_update(inner, bytes, count); }

// The same two-stage finish as hmac_md5_context::final, but with 20-byte SHA-1 digests.
void hmac_sha1_context::final(unsigned char mac[20])
{
    unsigned char inner_digest[20];
    sha1_final(inner, inner_digest);
    sha1_update(outer, inner_digest, 20);
    sha1_final(outer, mac);
}

// Keys once, feeds the whole message and returns the 16 raw MAC bytes.
str hmac_md5(const str& key, const str& message)
{
    hmac_md5_context context;
    context.init(key);
    context.update(message);
    unsigned char mac[16];
    context.final(mac);
    return str(mac, 16);
}

str hmac_sha1(const str& key, const str& message)
{
    hmac_sha1_context context;
    context.init(key);
    context.update(message);
    unsigned char mac[20];
    context.final(mac);
    return str(mac, 20);
}

// ---- P_hash ----

namespace {

// A(0) = seed, A(i) = HMAC(secret, A(i-1)); the output is
// HMAC(secret, A(1) + seed) + HMAC(secret, A(2) + seed) + ... The secret is
// keyed once and the keyed context copied for every HMAC.
template <typename hmac_context, int hash_length>
str expand_secret(const str& secret, const str& seed, int length)
{
    if (length <= 0) return str();
    // The length is rounded up to whole hashes. For example, length 50 with SHA-1 gives 60 bytes,
    // and length 48 with MD5 gives exactly 48. The returned text has this rounded length.
    long long total = (static_cast<long long>(length) + hash_length - 1) / hash_length * hash_length;
    // A length whose rounding would pass INT_MAX returns an empty text instead of an allocation.
    if (total > INT_MAX) return str();
    hmac_context keyed;
    keyed.init(secret);
    unsigned char a[hash_length];
    // Copying the keyed context skips rehashing the key block; this relies on init leaving all
    // state inside the context. Here a becomes A(1) = HMAC(secret, seed).
    hmac_context h = keyed;
    h.update(seed);
    h.final(a);
    str out;
    out.writable(static_cast<int>(total));
    unsigned char* p = reinterpret_cast<unsigned char*>(out.writable_data());
    // Each pass writes one output hash straight into the result, then advances a to the next A(i).
    for (long long at = 0; at < total; at += hash_length) {
        h = keyed;
        h.update(a, hash_length);
        h.update(seed);
        h.final(p + at);
        // The last pass stops before computing an A(i+1) that no output would use.
        if (at + hash_length == total) break;
        h = keyed;
        h.update(a, hash_length);
        h.final(a);
    }
    return out;
}

}  // namespace

// Expands secret with HMAC-MD5, in 16-byte steps.
str p_md5(const str& secret, const str& seed, int length)
{
    return expand_secret<hmac_md5_context, 16>(secret, seed, length);
}

str p_sha1(const str& secret, const str& seed, int length)
{
    return expand_secret<hmac_sha1_context, 20>(secret, seed, length);
}

// ---- HTTP digest ----

namespace {

// MD5 of the pieces joined by ':' as 32 hex characters; the pieces are fed
// one after another, never joined into one text.
void md5_hex_of_pieces(const str* const* pieces, int count, char out[32])
{
    // For example, pieces user, realm and password are hashed as "user:realm:password". No
    // separator goes before the first piece.
    md5_context context;
    context.init();
    for (int i = 0; i < count; i++) {
        if (i > 0) context.update(":", 1);
        context.update(*pieces[i]);
    }
    unsigned char digest[16];
    context.final(digest);
    write_hex(digest, 16, out);
}

}  // namespace

str digest_response(const str& nonce, const str& user, const str& realm, const str& password,
                    const str& method, const str& uri, const str& qop, const str& nc, const str& cnonce)
{
    // ha1 hashes user:realm:password and ha2 hashes method:uri, each as 32 hex characters with no
    // terminator.
    char ha1[32], ha2[32];
    const str* credentials[] = {&user, &realm, &password};
    md5_hex_of_pieces(credentials, 3, ha1);
    const str* request[] = {&method, &uri};
    md5_hex_of_pieces(request, 2, ha2);

    md5_context context;
    context.init();
    // The response hashes the hex text of ha1 and ha2, not their raw bytes. That is why
    // md5_hex_of_pieces writes lowercase hex.
    context.update(ha1, 32);
    context.update(":", 1);
    context.update(nonce);
    context.update(":", 1);
    // With qop set, nc:cnonce:qop goes between the nonce and ha2. With qop empty the hashed text
    // is ha1:nonce:ha2, and nc and cnonce are ignored.
    if (!qop.is_empty()) {
        context.update(nc);
        context.update(":", 1);
        context.update(cnonce);
        context.update(":", 1);
        context.update(qop);
        context.update(":", 1);
    }
    context.update(ha2, 32);
    // The response is returned as 32 lowercase hex characters.
    return context.final_hex();
}

}  // namespace kovo
