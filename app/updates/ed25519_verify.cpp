#include "updates/ed25519_verify.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace vf {

namespace {

constexpr size_t KEY_BYTES = 32;
constexpr size_t SIGNATURE_BYTES = 64;

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::array<unsigned char, 32> GROUP_ORDER = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

const unsigned char* bytes_of(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The scalar half of a signature must be below the group order; a larger S names the
// same signature in a second spelling, which RFC 8032 refuses.
bool scalar_is_canonical(std::string_view s) {
    const unsigned char* b = bytes_of(s);
    for (int i = 31; i >= 0; --i) {
        if (b[i] != GROUP_ORDER[i]) return b[i] < GROUP_ORDER[i];
    }
    return false;  // equal to the order
}

// A point is written as y (255 bits, little-endian) and the sign of x in the top bit.
// The encoding is refused when y is not below p = 2^255 - 19, and when x would be zero
// (y = 1 or y = p - 1) yet the sign bit is set: both give a second spelling of a point.
bool point_encoding_is_canonical(std::string_view enc) {
    const unsigned char* b = bytes_of(enc);
    const bool sign = (b[31] & 0x80) != 0;
    const unsigned char top = b[31] & 0x7f;
    bool middle_all_ff = true;
    bool middle_all_zero = true;
    for (int i = 1; i < 31; ++i) {
        middle_all_ff = middle_all_ff && b[i] == 0xff;
        middle_all_zero = middle_all_zero && b[i] == 0x00;
    }
    const bool near_p = top == 0x7f && middle_all_ff;
    if (near_p && b[0] >= 0xed) return false;  // y >= p
    const bool y_is_one = top == 0 && middle_all_zero && b[0] == 0x01;
    const bool y_is_p_minus_one = near_p && b[0] == 0xec;
    return !(sign && (y_is_one || y_is_p_minus_one));
}

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

bool openssl_verify(std::string_view key, std::string_view message, std::string_view signature) {
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes_of(key), key.size()));
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx) return false;
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), bytes_of(signature), signature.size(), bytes_of(message),
                            message.size()) == 1;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool verify_ed25519(std::string_view public_key, std::string_view message,
                    std::string_view signature) {
    if (public_key.size() != KEY_BYTES || signature.size() != SIGNATURE_BYTES) return false;
    // OpenSSL reduces some non-canonical encodings instead of refusing them, so the
    // encodings are checked here first.
    if (!point_encoding_is_canonical(public_key)) return false;
    if (!point_encoding_is_canonical(signature.substr(0, 32))) return false;
    if (!scalar_is_canonical(signature.substr(32))) return false;
    return openssl_verify(public_key, message, signature);
}

std::optional<std::string> decode_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = hex_value(text[i]);
        const int lo = hex_value(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string encode_hex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(DIGITS[c >> 4]);
        out.push_back(DIGITS[c & 0x0f]);
    }
    return out;
}

// The deleter is OpenSSL's own function: a member whose type is file-local would tie this
// class, which the header declares, to this one file.
struct Sha256::Impl {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256::Sha256() : impl_(new Impl) {
    if (!impl_->ctx || EVP_DigestInit_ex(impl_->ctx.get(), EVP_sha256(), nullptr) != 1) {
        delete impl_;
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::~Sha256() {
    delete impl_;
}

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(impl_->ctx.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("SHA-256 update failed");
    }
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(impl_->ctx.get(), digest, &length) != 1) {
        throw std::runtime_error("SHA-256 final failed");
    }
    return encode_hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.hex_digest();
}

}  // namespace vf
