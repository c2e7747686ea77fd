// Digests: the published MD5, SHA-1 and HMAC vectors, inputs at the 55, 56
// and 64-byte padding edges, buffering across every split of the input,
// reuse of a keyed HMAC context, P_MD5 and P_SHA1 (and the TLS 1.0 PRF made
// of them) against openssl's TLS1-PRF, and the HTTP digest response.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "encoding.h"
#include "hash.h"

using namespace kovo;

namespace {

std::string to_std(const str& s) { return std::string(s.data(), static_cast<size_t>(s.length())); }
str S(const std::string& s) { return str(s.data(), static_cast<int>(s.size())); }
std::string hex_of(const str& bytes) { return bytes.is_empty() ? "" : to_std(to_hex(bytes, false)); }
str bytes_of(const char* hex) { return hex_to_bytes(str(hex)); }

std::string bytes_to_hex(const unsigned char* p, int n) { return hex_of(str(p, n)); }

// P_hash rows: the expected values are whole outputs (a multiple of the hash
// length). They came from, and are checked again by,
//   openssl kdf -keylen <whole length> -kdfopt digest:MD5|SHA1
//       -kdfopt hexsecret:<secret> -kdfopt hexseed:<seed> TLS1-PRF
// which with a single digest is P_<digest>(secret, seed).
struct p_hash_case {
    const char* secret;
    const char* seed;
    int length;
    const char* md5;
    const char* sha1;
};

const p_hash_case p_hash_cases[] = {
    // A 48-byte master secret expanded to an RC4-SHA key block (72 bytes).
    {"abababababababababababababababababababababababababababababababababababababababababababababababab",
     "6b657920657870616e73696f6e0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627"
     "28292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f40",
     72,
     "177a8bbae2f262ddef4a864146193dc2f7096aa280dd027fe68c71588a7796308f6dea68c1d1939b4fc325e7a57f6b3b7ed40322"
     "072fe8c74af02024365523648856df51e6269f121fc02447e35ce057",
     "0237111114d17452a7f97818b5f889fca13e533018bf5d3440f7df3a8099df6cd577f28e1fce41fc83b01a038e99630681ca9956"
     "1b21733f6094b3961745de629e392ef1acc569a322d252f27bf1334d"},
    // 48 bytes: P_MD5 gives exactly 48, P_SHA1 rounds up to 60.
    {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b",
     "6d617374657220736563726574cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd"
     "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd",
     48,
     "ad289028cc0a402fcfb08f80ab163b4eaefd6cc54577d05be28dc755f29d6d6d7632d1107894d5a9863aaf298c56bcee",
     "75fd12c1bcaa0051ac58ff2b32a5db40507149776ed37afbb4f168c3403d877ac62feb761ebef1050f95bb4aecca075760954ab3"
     "4357800f996141b5"},
    // Empty secret.
    {"", "73656564", 20, "67b65c7b3c658f312d04bc832894f9c0568b32a13628cd8f0e0005e58b483e17",
     "43ef5c31efbdcd50fae914f16c98c4b1063482c3"},
    // A 65-byte secret is hashed before use as the HMAC key; one byte asked
    // still gives one whole block.
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaa",
     "6c6f6e6720736563726574", 1, "e219b4087a5a33d0932386479befcb51", "60dfc9bafc55f5a58b51b679d877393708db3b94"},
    {"0102", "0304", 0, "", ""},
    {"0102", "0304", -5, "", ""},
};

// The TLS 1.0 PRF: P_MD5 over the first half of the secret XOR P_SHA1 over
// the second half (the halves share the middle byte when the length is
// odd), both cut to the length asked. Expected values from
//   openssl kdf -keylen <length> -kdfopt digest:MD5-SHA1
//       -kdfopt hexsecret:<secret> -kdfopt hexseed:<seed> TLS1-PRF
struct prf_case {
    const char* secret;
    const char* seed;
    int length;
    const char* expected;
};

const prf_case prf_cases[] = {
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f",
     "6d617374657220736563726574aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb"
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
     48,
     "8d8cc03cc5c5d69df9769f8caa89c68536b1590c618f587956d976225eb737591d15dd978bec6b31697115060cdb31b8"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e",
     "6b657920657870616e73696f6ebbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     104,
     "137d0e82cfddc8232d467718edd3c7d1f0fdf33e3ba1e0881c1abcc86f598fe50d20bdeb8193adf5afafa5888817682c7975b174"
     "f76fa0e157b627ddca06a5960a07d08be004ac66fa4bb40a1e7fd177ef314308586076aa299f8d966cae467da430766555a92984"},
};

str tls10_prf(const str& secret, const str& seed, int length)
{
    int half = (secret.length() + 1) / 2;
    str md5_part = p_md5(secret.left(half), seed, length).left(length);
    str sha1_part = p_sha1(secret.right(half), seed, length).left(length);
    return md5_part ^ sha1_part;
}

// Runs openssl's TLS1-PRF; "" when openssl is missing or fails.
std::string openssl_tls1_prf(const char* digest, const char* secret, const char* seed, int length)
{
    std::string command = std::string("openssl kdf -keylen ") + std::to_string(length) + " -kdfopt digest:" + digest +
                          " -kdfopt hexsecret:" + secret + " -kdfopt hexseed:" + seed + " TLS1-PRF 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string hex;
    for (int c; (c = fgetc(pipe)) != EOF;) {
        if (isxdigit(c)) hex += static_cast<char>(tolower(c));
    }
    return pclose(pipe) == 0 ? hex : "";
}

bool has_openssl_kdf() { return openssl_tls1_prf("SHA1", "01", "02", 20).size() == 40; }

}  // namespace

TEST(md5, rfc1321_test_suite)
{
    struct { const char* text; const char* digest; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_std(md5_hex(str(c.text))), c.digest);
        EXPECT_EQ(hex_of(md5(str(c.text))), c.digest);
    }
}

TEST(sha1, fips180_examples)
{
    struct { str text; const char* name; const char* digest; } cases[] = {
        {str(""), "empty", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {str("abc"), "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {str("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), "448 bits",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {str('a', 1000000), "a million a", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex_of(sha1(c.text)), c.digest);
    }
}

// Lengths around the point where the 8-byte length field no longer fits the
// last block (55/56) and around whole blocks. Values from
//   head -c N /dev/zero | tr '\0' a | openssl dgst -md5 (and -sha1)
TEST(hash, padding_edges)
{
    struct { int length; const char* md5; const char* sha1; } cases[] = {
        {1, "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {55, "ef1772b6dff9a122358552954ad0df65", "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {56, "3b0c8ac703f828b04c6c197006d17218", "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {57, "652b906d60af96844ebd21b674f35e93", "f08f24908d682555111be7ff6f004e78283d989a"},
        {63, "b06521f39153d618550606be297466d5", "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {64, "014842d480b571495a4a0363793f7367", "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {65, "c743a45e0d2e6a95cb859adae0248435", "11655326c708d70319be2610e8a57d9a5b959d3b"},
        {119, "8a7bd0732ed6a28ce75f6dabc90e1613", "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
        {120, "5f61c0ccad4cac44c75ff505e1f1e537", "f34c1488385346a55709ba056ddd08280dd4c6d6"},
        {128, "e510683b3f5ffe4093d021808bc6ff70", "ad5b3fdbcb526778c2839d2f151ea753995e26a0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        str text('a', c.length);
        EXPECT_EQ(to_std(md5_hex(text)), c.md5);
        EXPECT_EQ(hex_of(sha1(text)), c.sha1);
    }
}

// Feeding a message in three pieces, split at every pair of points, gives
// the one-shot digest: pieces that end inside, at and past the pending
// block, and empty pieces.
TEST(hash, every_split_gives_the_one_shot_digest)
{
    std::string message;
    for (int i = 0; i < 150; i++) message += static_cast<char>(i * 7 + 3);
    const std::string md5_expected = hex_of(md5(S(message)));
    const std::string sha1_expected = hex_of(sha1(S(message)));
    const auto* p = reinterpret_cast<const unsigned char*>(message.data());
    const size_t n = message.size();
    for (size_t i = 0; i <= n; i++) {
        for (size_t j = i; j <= n; j++) {
            md5_context m;
            m.init();
            m.update(p, i);
            m.update(p + i, j - i);
            m.update(p + j, n - j);
            unsigned char md5_digest[16];
            m.final(md5_digest);

            sha1_context s;
            sha1_init(s);
            sha1_update(s, p, i);
            sha1_update(s, p + i, j - i);
            sha1_update(s, p + j, n - j);
            unsigned char sha1_digest[20];
            sha1_final(s, sha1_digest);

            if (bytes_to_hex(md5_digest, 16) != md5_expected || bytes_to_hex(sha1_digest, 20) != sha1_expected) {
                ADD_FAILURE() << "split at " << i << " and " << j;
                return;
            }
        }
    }
}

// The bit count is two words; inputs past 512 MB carry into the high word,
// whose value the length field then carries. Checked on the counters, with
// the low word started near its end (fill 0, so no bytes are pending).
TEST(hash, bit_count_carries_into_high_word)
{
    struct { uint32_t low; uint32_t high; size_t count; uint32_t expected_low; uint32_t expected_high; } cases[] = {
        {0xfffffe00u, 0, 64, 0x00000000u, 1},
        {0xfffffe00u, 0, 128, 0x00000200u, 1},
        {0xfffffc00u, 7, 64, 0xfffffe00u, 7},
        {0x00000000u, 0, 64, 0x00000200u, 0},
    };
    const std::string block(128, 'b');
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " + " + std::to_string(c.count) + " bytes");
        md5_context m;
        m.init();
        m.length_low = c.low;
        m.length_high = c.high;
        m.update(block.data(), c.count);
        EXPECT_EQ(m.length_low, c.expected_low);
        EXPECT_EQ(m.length_high, c.expected_high);

        sha1_context s;
        sha1_init(s);
        s.length_low = c.low;
        s.length_high = c.high;
        sha1_update(s, block.data(), c.count);
        EXPECT_EQ(s.length_low, c.expected_low);
        EXPECT_EQ(s.length_high, c.expected_high);
    }
}

TEST(hmac, rfc2202_and_key_lengths)
{
    const std::string key_25(
        "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19");
    const std::string large_key_data = "Test Using Larger Than Block-Size Key - Hash Key First";
    const std::string large_both_data = "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
    struct { const char* name; bool use_sha1; std::string key; std::string data; const char* mac; } cases[] = {
        {"md5 1", false, std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"md5 2", false, "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {"md5 3", false, std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {"md5 4", false, key_25, std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
        {"md5 5", false, std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {"md5 6", false, std::string(80, '\xaa'), large_key_data, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {"md5 7", false, std::string(80, '\xaa'), large_both_data, "6f630fad67cda0ee1fb1f562db3aa53e"},
        {"sha1 1", true, std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"sha1 2", true, "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"sha1 3", true, std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"sha1 4", true, key_25, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {"sha1 5", true, std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {"sha1 6", true, std::string(80, '\xaa'), large_key_data, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"sha1 7", true, std::string(80, '\xaa'), large_both_data, "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
        // A 64-byte key is used as it is, a 65-byte key is hashed first; an
        // empty key is 64 zero bytes. From openssl mac -macopt hexkey:...
        {"md5 key 64", false, std::string(64, 'a'), "message", "b76e5d20420243c70b2bb473a466ec1b"},
        {"md5 key 65", false, std::string(65, 'a'), "message", "5a0a772468333214ee0cf2ecb5f73a82"},
        {"md5 empty key", false, "", "message", "b32797ea4b4b90a5d6fe744b33b97632"},
        {"md5 all empty", false, "", "", "74e6f7298a9c2d168935f58c001bad88"},
        {"sha1 key 64", true, std::string(64, 'a'), "message", "09929c9b2831f1af465702fadb87fe76ad3b8e10"},
        {"sha1 key 65", true, std::string(65, 'a'), "message", "5ae2dc4620027f5e95d11200a2be553d9d31c4ba"},
        {"sha1 empty key", true, "", "message", "d5d1ed05121417247616cfc8378f360a39da7cfa"},
        {"sha1 all empty", true, "", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        str mac = c.use_sha1 ? hmac_sha1(S(c.key), S(c.data)) : hmac_md5(S(c.key), S(c.data));
        EXPECT_EQ(hex_of(mac), c.mac);
    }
}

// A keyed context is initialised once and copied for every message, as SRTP
// and the TLS record layer use it; each copy must give the one-shot MAC, and
// a message fed in pieces the same MAC as whole.
TEST(hmac, keyed_context_copies_give_one_shot_macs)
{
    const str key("session authentication key");
    hmac_md5_context keyed_md5;
    keyed_md5.init(key);
    hmac_sha1_context keyed_sha1;
    keyed_sha1.init(key);
    const char* messages[] = {"", "first packet", "a second, longer packet that spans more than one 64-byte block"};
    for (const char* text : messages) {
        SCOPED_TRACE(text);
        const str message(text);
        const int half = message.length() / 2;

        hmac_md5_context m = keyed_md5;
        m.update(message.left(half));
        m.update(message.mid(half));
        unsigned char md5_mac[16];
        m.final(md5_mac);
        EXPECT_EQ(bytes_to_hex(md5_mac, 16), hex_of(hmac_md5(key, message)));

        hmac_sha1_context s = keyed_sha1;
        s.update(message.left(half));
        s.update(message.mid(half));
        unsigned char sha1_mac[20];
        s.final(sha1_mac);
        EXPECT_EQ(bytes_to_hex(sha1_mac, 20), hex_of(hmac_sha1(key, message)));
    }
}

TEST(p_hash, whole_blocks_of_output)
{
    for (const auto& c : p_hash_cases) {
        SCOPED_TRACE(std::string(c.seed) + " length " + std::to_string(c.length));
        str secret = bytes_of(c.secret), seed = bytes_of(c.seed);
        EXPECT_EQ(hex_of(p_md5(secret, seed, c.length)), c.md5);
        EXPECT_EQ(hex_of(p_sha1(secret, seed, c.length)), c.sha1);
    }
}

TEST(p_hash, tls10_prf_from_both_halves)
{
    for (const auto& c : prf_cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(hex_of(tls10_prf(bytes_of(c.secret), bytes_of(c.seed), c.length)), c.expected);
    }
}

// The stored P_hash and PRF values, computed again by openssl now.
TEST(p_hash, agrees_with_openssl)
{
    if (!has_openssl_kdf()) GTEST_SKIP() << "openssl with kdf TLS1-PRF not found";
    for (const auto& c : p_hash_cases) {
        if (c.length <= 0) continue;
        SCOPED_TRACE(std::string(c.seed) + " length " + std::to_string(c.length));
        str secret = bytes_of(c.secret), seed = bytes_of(c.seed);
        str ours_md5 = p_md5(secret, seed, c.length), ours_sha1 = p_sha1(secret, seed, c.length);
        EXPECT_EQ(hex_of(ours_md5), openssl_tls1_prf("MD5", c.secret, c.seed, ours_md5.length()));
        EXPECT_EQ(hex_of(ours_sha1), openssl_tls1_prf("SHA1", c.secret, c.seed, ours_sha1.length()));
    }
    for (const auto& c : prf_cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(hex_of(tls10_prf(bytes_of(c.secret), bytes_of(c.seed), c.length)),
                  openssl_tls1_prf("MD5-SHA1", c.secret, c.seed, c.length));
    }
}

TEST(digest_response, http_digest_examples)
{
    const char* nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    struct {
        const char* name;
        const char* password;
        const char* qop;
        const char* nc;
        const char* cnonce;
        const char* response;
    } cases[] = {
        // The worked examples with and without qop of the HTTP digest RFCs.
        {"qop auth", "Circle Of Life", "auth", "00000001", "0a4f113b", "6629fae49393a05397450978507c4ef1"},
        {"no qop", "CircleOfLife", "", "", "", "1949323746fe6a43ef61f9606e7febea"},
        // Without qop, nc and cnonce are not hashed at all.
        {"no qop, nc and cnonce given", "CircleOfLife", "", "00000001", "0a4f113b", "1949323746fe6a43ef61f9606e7febea"},
        // Any other qop text is hashed as it stands, with no body hash.
        {"qop auth-int", "Circle Of Life", "auth-int", "00000001", "0a4f113b", "540d3fa09c3b00a60b56729a4a588b49"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_std(digest_response(str(nonce), str("Mufasa"), str("testrealm@host.com"), str(c.password),
                                         str("GET"), str("/dir/index.html"), str(c.qop), str(c.nc), str(c.cnonce))),
                  c.response);
    }
    str empty;
    EXPECT_EQ(to_std(digest_response(empty, empty, empty, empty, empty, empty, empty, empty, empty)),
              "4a3d55f6612f2a6fac981540f5a0a7c2");
}

TEST(pack_le_words, rounds_up_to_whole_words)
{
    const uint32_t words[] = {0x04030201, 0x08070605, 0x0c0b0a09};
    struct { int count; const char* bytes; } cases[] = {
        {8, "0102030405060708"}, {5, "0102030405060708"}, {12, "0102030405060708090a0b0c"}, {0, ""}, {-4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(hex_of(pack_le_words(words, c.count)), c.bytes);
    }
}
