// Argon2id verifiers through libsodium, and the older pass-phrase form through the engine's crypto.
#include "app/save/credential.hpp"

#include <sodium.h>

#include "engine/store/crypto.hpp"

namespace qv {
namespace {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string keyedHash(std::string_view text, const std::string& key) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       reinterpret_cast<const unsigned char*>(key.data()), key.size());
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

}  // namespace

VerifierCost verifierCostFromSetting(std::string_view setting) {
    return setting == "min" ? VerifierCost::Minimum : VerifierCost::Interactive;
}

engine::Result<std::string> makePasswordVerifier(std::string_view password, VerifierCost cost) {
    if (!sodiumReady()) return engine::makeError("libsodium could not start");
    unsigned long long ops =
        cost == VerifierCost::Minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = cost == VerifierCost::Minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return engine::makeError("the password verifier could not be made (out of memory)");
    return std::string(out);
}

bool isPasswordVerifier(std::string_view text) { return text.starts_with("$argon2id$"); }

bool verifyPassword(std::string_view verifier, std::string_view password) {
    if (!sodiumReady() || !isPasswordVerifier(verifier) || verifier.size() >= crypto_pwhash_STRBYTES) return false;
    std::string terminated(verifier);  // libsodium wants a NUL-terminated string
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

engine::Result<std::string> protectGeneratedPassword(std::string_view password, std::string_view passPhrase) {
    auto cipher = engine::store::encryptWithPassPhrase(password, passPhrase);
    if (!cipher) return cipher.error();
    return std::string(kGeneratedPasswordMark) + cipher.value();
}

StoredCredential classifyStoredCredential(std::string_view stored, std::string_view passPhrase) {
    using Kind = StoredCredential::Kind;
    if (stored.empty() || stored == "0") return {Kind::None, {}};
    if (stored.starts_with(kGeneratedPasswordMark)) {
        auto plain = engine::store::decryptWithPassPhrase(stored.substr(kGeneratedPasswordMark.size()), passPhrase);
        if (!plain) return {Kind::None, {}};  // damaged, or another pass phrase: nothing to use
        return {Kind::GeneratedPassword, std::move(plain.value())};
    }
    if (isPasswordVerifier(stored)) return {Kind::Verifier, std::string(stored)};
    // The older form is openssl's salted format, which a backend token never matches.
    if (auto plain = engine::store::decryptWithPassPhrase(stored, passPhrase))
        return {Kind::LegacyPassword, std::move(plain.value())};
    return {Kind::SessionToken, std::string(stored)};
}

bool checkStoredPassword(std::string_view stored, std::string_view password, std::string_view passPhrase) {
    auto c = classifyStoredCredential(stored, passPhrase);
    if (c.kind == StoredCredential::Kind::Verifier) return verifyPassword(c.value, password);
    if (c.kind == StoredCredential::Kind::LegacyPassword || c.kind == StoredCredential::Kind::GeneratedPassword)
        return sodiumReady() && c.value.size() == password.size() &&
               sodium_memcmp(c.value.data(), password.data(), password.size()) == 0;
    return false;
}

VerifierCache::VerifierCache() {
    if (sodiumReady()) {
        key_.resize(crypto_generichash_KEYBYTES);
        randombytes_buf(key_.data(), key_.size());
    }
}

engine::Result<std::string> VerifierCache::verifierFor(std::string_view password, VerifierCost cost) {
    if (!sodiumReady()) return engine::makeError("libsodium could not start");
    std::string h = keyedHash(password, key_);
    if (!verifier_.empty() && h == passwordHash_) return verifier_;
    auto v = makePasswordVerifier(password, cost);
    if (!v) return v;
    passwordHash_ = std::move(h);
    verifier_ = v.value();
    return v;
}

}  // namespace qv
