#pragma once
// Ed25519 signature verification (RFC 8032, pure variant) and SHA-256, both through
// OpenSSL. Only verification lives in the program; signing is the maker's business.
#include <optional>
#include <string>
#include <string_view>

namespace vf {

// True only when the signature over the message verifies with the public key. Never
// throws: wrong lengths, non-canonical encodings and out-of-range scalars answer false.
bool verify_ed25519(std::string_view public_key, std::string_view message,
                    std::string_view signature);

// Bytes from hexadecimal digits (either case); nothing when the text is not hex.
std::optional<std::string> decode_hex(std::string_view text);
std::string encode_hex(std::string_view bytes);

// Incremental SHA-256, fed chunk by chunk while a download streams in.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    // Lower-case hexadecimal digest; the object is spent afterwards.
    std::string hex_digest();

private:
    struct Impl;
    Impl* impl_;
};

std::string sha256_hex(std::string_view bytes);

}  // namespace vf
