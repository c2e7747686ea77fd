// hash.h: the server's message digests: MD5 and SHA-1, HMAC with either
// hash, the TLS 1.0 expansion function P_hash with either hash, and the HTTP
// digest response of SIP authentication. Used by TLS (handshake hashes,
// record MACs, key derivation), certificate checks, the branch of outgoing
// SIP requests, SRTP authentication, SIP digest authentication and every
// password comparison made through md5_hex.
//
// Threads: every function is reentrant and keeps its state in the caller's
// context or on the stack; any thread may call them without a lock. Nothing
// here fails or logs: empty inputs give the standard digests of the empty
// message, an empty key is 64 zero bytes.
//
// Raw digests are 16 bytes (MD5) or 20 bytes (SHA-1); hexadecimal digests
// are lower case. The contexts are plain values: copying one forks the
// computation, which is how a running handshake hash is finalised midway
// and how a keyed HMAC context is reused for every packet of a session.
#pragma once

#include <cstddef>
#include <cstdint>

#include "str.h"

namespace kovo {

// ---- MD5 ----

struct md5_context {
    uint32_t a, b, c, d;          // chaining words
    uint32_t length_low;          // message length in bits, low word
    uint32_t length_high;         // and high word
    unsigned char block[64];      // pending bytes of the current block; fill = (length_low / 8) % 64

    void init();
    void update(const str& data);
    void update(const void* bytes, size_t count);
    // Pad in place and write the digest; the context is then spent (init
    // it again to start over).
    void final(unsigned char digest[16]);
    str final();        // 16 raw bytes
    str final_hex();    // 32 lower-case hex characters
};

// One compression of a 64-byte block into the chaining words.
void md5_transform(md5_context& context, const unsigned char* block);

// count bytes (rounded up to a multiple of 4) of 32-bit words, each written
// little-endian.
str pack_le_words(const uint32_t* words, int count);

str md5(const str& data);
str md5_hex(const str& data);

// ---- SHA-1 ----

struct sha1_context {
    uint32_t length_low;          // message length in bits, low word
    uint32_t length_high;         // and high word
    uint32_t h[5];                // chaining words H0 to H4
    unsigned char block[64];      // pending bytes of the current block; fill = (length_low / 8) % 64
};

void sha1_init(sha1_context& context);
void sha1_update(sha1_context& context, const void* bytes, size_t count);
// Pads in place and writes the 20-byte digest; the context is then spent.
void sha1_final(sha1_context& context, unsigned char digest[20]);
void sha1_transform(sha1_context& context, const unsigned char* block);

str sha1(const str& data);

// ---- HMAC (block length 64 for both hashes) ----

// A keyed HMAC computation. init hashes the padded key once; a copy of the
// initialised context then MACs one message without hashing the key again
// and without allocating (SRTP keeps one per session, TLS one per
// direction).
struct hmac_md5_context {
    md5_context inner;            // after init: has absorbed key ^ 0x36
    md5_context outer;            // after init: has absorbed key ^ 0x5c

    void init(const str& key);
    void update(const str& data) { inner.update(data); }
    void update(const void* bytes, size_t count) { inner.update(bytes, count); }
    void final(unsigned char mac[16]);
};

struct hmac_sha1_context {
    sha1_context inner;
    sha1_context outer;

    void init(const str& key);
    void update(const str& data);
    void update(const void* bytes, size_t count);
    void final(unsigned char mac[20]);
};

// A key longer than 64 bytes is replaced by its digest first.
str hmac_md5(const str& key, const str& message);
str hmac_sha1(const str& key, const str& message);

// ---- TLS 1.0 expansion ----

// P_MD5 / P_SHA1 of secret and seed, returned whole: the smallest multiple
// of the hash length (16 or 20) not below length, so the caller cuts it to
// what it needs. Empty when length is 0 or less, or when the whole output
// would not fit a str.
str p_md5(const str& secret, const str& seed, int length);
str p_sha1(const str& secret, const str& seed, int length);

// ---- HTTP digest (algorithm MD5) ----

// The request-digest, 32 lower-case hex characters. HA1 is
// MD5(user:realm:password), HA2 is MD5(method:uri); the response is
// MD5(HA1:nonce:HA2) when qop is empty, else
// MD5(HA1:nonce:nc:cnonce:qop:HA2) with qop hashed as given (no auth-int
// body hash, no MD5-sess). nc and cnonce are used as the caller wrote them.
str digest_response(const str& nonce, const str& user, const str& realm, const str& password,
                    const str& method, const str& uri, const str& qop, const str& nc, const str& cnonce);

}  // namespace kovo
