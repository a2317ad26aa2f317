/*
 * Holds an OpenSSL Ed25519 private key for tests, either generated fresh or loaded from a 32-byte
 * raw secret. It returns the raw 32-byte public key and 64-byte signatures over whole messages.
 * The key is owned by a unique_ptr that frees it with EVP_PKEY_free.
 */
#pragma once
// A fresh Ed25519 key pair made at test time; its private half lives only in memory.
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "updates/ed25519_verify.h"

namespace vf::test {

class TestSigner {
public:
    TestSigner() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* raw = nullptr;
        // ctx is freed on the failure path too; EVP_PKEY_CTX_free accepts null.
        if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &raw) != 1) {
            EVP_PKEY_CTX_free(ctx);
            throw std::runtime_error("Ed25519 key generation failed");
        }
        EVP_PKEY_CTX_free(ctx);
        key_.reset(raw);
    }
    // From a known 32-byte secret (RFC 8032 vectors).
    explicit TestSigner(const std::string& secret) {
        key_.reset(EVP_PKEY_new_raw_private_key(
            EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(secret.data()),
            secret.size()));
        // Null when OpenSSL refuses the secret, for example when it is not 32 bytes.
        if (!key_) throw std::runtime_error("bad Ed25519 secret");
    }

    std::string public_key() const {
        std::string out(32, '\0');
        size_t length = out.size();
        // The return value is not checked; if the call fails, out stays 32 zero bytes.
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(out.data()),
                                    &length);
        return out;
    }
    std::string public_hex() const { return encode_hex(public_key()); }

    std::string sign(const std::string& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        std::string out(64, '\0');
        size_t length = out.size();
        // Ed25519 is one-shot, so the digest argument is null and EVP_DigestSign signs the whole
        // message in a single call.
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                           reinterpret_cast<const unsigned char*>(message.data()),
                           message.size()) != 1) {
            throw std::runtime_error("Ed25519 signing failed");
        }
        return out;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

}  // namespace vf::test
