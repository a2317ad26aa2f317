/*
 * Exercises the Ed25519 verifier, the SHA-256 digest and the hex helpers declared in
 * updates/ed25519_verify.h. The published vectors are checked twice: against OpenSSL signing
 * through TestSigner, and against verify_ed25519. Further cases flip single bits, push the scalar
 * half to or past the group order, feed non-canonical point encodings and pass wrong lengths. Each
 * of these must produce a plain false without a throw. Hex literals are turned into raw bytes
 * through hex(), so verify_ed25519 always receives byte strings, never hex text.
 */
#include "updates/ed25519_verify.h"

#include <gtest/gtest.h>

#include "test_signer.h"

namespace vf {
namespace {

using test::TestSigner;

// Unwraps decode_hex's result with value(); the empty message of the first vector decodes to an
// empty byte string, which that case relies on.
std::string hex(const std::string& digits) {
    return decode_hex(digits).value();
}

// One vector as hex text: a 32-byte secret, a 32-byte public key, a message that may be empty, and
// a 64-byte signature laid out as R followed by S.
struct Rfc8032Vector {
    const char* secret;
    const char* public_key;
    const char* message;
    const char* signature;
};

// RFC 8032, section 7.1, tests 1 to 3.
const Rfc8032Vector VECTORS[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b"
     "46b"
     "d25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11"
     "d8c"
     "387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc"
     "659"
     "4a7c15e9716ed28dc027beceea1ec40a"},
};

// Adds the group order to the scalar half: the same signature spelled with S >= L.
std::string with_scalar_plus_order(std::string signature) {
    // Little-endian bytes of the group order, in the same byte order as the scalar S held in
    // signature bytes 32..63.
    static const std::string ORDER =
        hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    // Byte-wise addition with carry, least significant byte first: a byte 0xf0 plus 0x20 gives sum
    // 0x110, stores 0x10 and carries 1. The final carry is dropped, but a valid S is below the
    // order, so S plus the order still fits in 32 bytes.
    int carry = 0;
    for (int i = 0; i < 32; ++i) {
        const int sum = static_cast<unsigned char>(signature[32 + i]) +
                        static_cast<unsigned char>(ORDER[i]) + carry;
        signature[32 + i] = static_cast<char>(sum & 0xff);
        carry = sum >> 8;
    }
    return signature;
}

// For each vector, the public key is derived from the secret, and OpenSSL's deterministic
// signature must equal the listed one. That signature must then verify, and must fail once the
// message changes. SCOPED_TRACE labels any failure with the vector's public key.
TEST(Ed25519, Rfc8032VectorsVerifyAndMatchOpenSslSigning) {
    for (const Rfc8032Vector& v : VECTORS) {
        SCOPED_TRACE(v.public_key);
        const TestSigner signer(hex(v.secret));
        EXPECT_EQ(signer.public_hex(), v.public_key);
        EXPECT_EQ(encode_hex(signer.sign(hex(v.message))), v.signature);
        EXPECT_TRUE(verify_ed25519(hex(v.public_key), hex(v.message), hex(v.signature)));
        // Appending one byte gives a different message, so the same signature must now be refused.
        EXPECT_FALSE(verify_ed25519(hex(v.public_key), hex(v.message) + "x", hex(v.signature)));
    }
}

// Flips every bit in turn of the signature, the key and the message. The ASSERT first confirms
// that the untouched triple verifies, so each later refusal is caused by its flip.
TEST(Ed25519, EveryFlippedBitOfSignatureKeyOrMessageFails) {
    const TestSigner signer;
    const std::string message = "Velnor Fenzo\n1.3.0\nmac";
    const std::string signature = signer.sign(message);
    const std::string key = signer.public_key();
    ASSERT_TRUE(verify_ed25519(key, message, signature));
    for (size_t bit = 0; bit < signature.size() * 8; ++bit) {
        std::string s = signature;
        // bit / 8 picks the byte and bit % 8 the bit within it; for example, bit 13 toggles mask
        // 0x20 in byte 1.
        s[bit / 8] = static_cast<char>(s[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_FALSE(verify_ed25519(key, message, s)) << "signature bit " << bit;
    }
    for (size_t bit = 0; bit < key.size() * 8; ++bit) {
        std::string k = key;
        k[bit / 8] = static_cast<char>(k[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_FALSE(verify_ed25519(k, message, signature)) << "key bit " << bit;
    }
    for (size_t bit = 0; bit < message.size() * 8; ++bit) {
        std::string m = message;
        m[bit / 8] = static_cast<char>(m[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_FALSE(verify_ed25519(key, m, signature)) << "message bit " << bit;
    }
}

// Tries two scalars per vector with R unchanged. The first is S plus the order, which is congruent
// to the valid S, so a verifier that reduced S modulo the order would accept it. The second is
// exactly the order.
TEST(Ed25519, ScalarAtOrAboveTheGroupOrderFails) {
    for (const Rfc8032Vector& v : VECTORS) {
        const std::string sig = hex(v.signature);
        EXPECT_FALSE(
            verify_ed25519(hex(v.public_key), hex(v.message), with_scalar_plus_order(sig)));
        // Keeps R, the first 32 bytes, and replaces the scalar half with the order itself.
        std::string order_itself =
            sig.substr(0, 32) +
            hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
        EXPECT_FALSE(verify_ed25519(hex(v.public_key), hex(v.message), order_itself));
    }
}

// The identity point (y = 1) has the canonical encoding 01 00 .. 00. With it as key and
// as R, and S = 0, the group equation holds for every message, so these cases show
// whether an encoding is refused for itself and not for a failed equation.
const std::string IDENTITY =
    hex("0100000000000000000000000000000000000000000000000000000000000000");
// y = p + 1, a second spelling of the identity.
const std::string IDENTITY_PLUS_P =
    hex("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
// y = 1 with the sign bit set: "minus zero" for x.
const std::string IDENTITY_NEGATIVE_ZERO =
    hex("0100000000000000000000000000000000000000000000000000000000000080");
// S = 0 as 32 zero bytes, appended to R to form the 64-byte signature.
const std::string ZERO_SCALAR(32, '\0');

// Each case swaps one non-canonical encoding into either the key or R, keeping the other
// canonical. The last two keys carry y values at or above the field prime p.
TEST(Ed25519, NonCanonicalPointEncodingsFail) {
    const std::string message = "any statement";
    // The canonical form passes, so the refusals below come from the encodings.
    EXPECT_TRUE(verify_ed25519(IDENTITY, message, IDENTITY + ZERO_SCALAR));
    // what labels each case in the failure output.
    struct Case {
        const char* what;
        std::string key;
        std::string r;
    };
    const Case cases[] = {
        {"key y = p + 1", IDENTITY_PLUS_P, IDENTITY},
        {"key x = -0", IDENTITY_NEGATIVE_ZERO, IDENTITY},
        {"R y = p + 1", IDENTITY, IDENTITY_PLUS_P},
        {"R x = -0", IDENTITY, IDENTITY_NEGATIVE_ZERO},
        {"key y = p", hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
         IDENTITY},
        {"key y = 2^255 - 1",
         hex("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"), IDENTITY},
    };
    for (const Case& c : cases) {
        // The signature is the case's R followed by the zero scalar.
        EXPECT_FALSE(verify_ed25519(c.key, message, c.r + ZERO_SCALAR)) << c.what;
    }
}

// Keys of 31 and 33 bytes, signatures of 63 and 65 bytes, and fully empty input must all give
// false; a throw would fail the test.
TEST(Ed25519, WrongLengthsFailWithoutThrowing) {
    const TestSigner signer;
    const std::string sig = signer.sign("m");
    EXPECT_FALSE(verify_ed25519(signer.public_key().substr(0, 31), "m", sig));
    EXPECT_FALSE(verify_ed25519(signer.public_key() + "x", "m", sig));
    EXPECT_FALSE(verify_ed25519(signer.public_key(), "m", sig.substr(0, 63)));
    EXPECT_FALSE(verify_ed25519(signer.public_key(), "m", sig + "x"));
    EXPECT_FALSE(verify_ed25519("", "m", ""));
}

// Known digests of "" and "abc". The second splits "abc" over two update() calls, so the state
// must carry between calls.
TEST(Sha256, StreamedDigestMatchesKnownValues) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Sha256 parts;
    parts.update("a");
    parts.update("bc");
    EXPECT_EQ(parts.hex_digest(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Mixed-case digits decode; odd length and non-hex characters are refused. encode_hex emits
// lowercase and keeps a NUL byte.
TEST(Hex, DecodesEitherCaseAndRefusesJunk) {
    EXPECT_EQ(decode_hex("0aFf"), std::string("\x0a\xff", 2));
    EXPECT_FALSE(decode_hex("abc"));
    EXPECT_FALSE(decode_hex("zz"));
    EXPECT_EQ(encode_hex(std::string("\x00\xab", 2)), "00ab");
}

}  // namespace
}  // namespace vf
