// libsodium behind the backend's few crypto needs.
#include "backend/crypto.hpp"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace backend {

namespace {

// Each Argon2id hash holds its whole memory cost; bounding how many run at once bounds the memory a
// burst of sign-ins can take.
std::counting_semaphore<64>& hashSlots() {
    // Half the hardware threads, held between 2 and 8: 12 threads give 6 slots, 32 give 8, and an
    // unknown count, reported as 0, gives 2.
    static std::counting_semaphore<64> slots(
        static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 8u)));
    return slots;
}

// Blocks until a slot is free; the destructor gives it back even when hashPassword throws.
struct SlotGuard {
    SlotGuard() { hashSlots().acquire(); }
    ~SlotGuard() { hashSlots().release(); }
};

}  // namespace

void initCrypto() {
    static std::once_flag once;
    // If the lambda throws, the flag stays unset and the next caller tries again.
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    });
}

std::string hashPassword(std::string_view password, const PasswordCost& cost) {
    initCrypto();
    char out[crypto_pwhash_STRBYTES];
    SlotGuard slot;
    // The resulting string carries the salt and both cost limits, so verifyPassword needs no
    // PasswordCost and older hashes still verify after the cost changes.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opsLimit, cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    initCrypto();
    // Verifying repeats the hash at its stored memory cost, so it takes a slot too.
    SlotGuard slot;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string newToken() {
    initCrypto();
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // The length macro counts the terminator: 32 bytes become 43 characters plus one.
    char out[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

std::string tokenHash(std::string_view token) {
    initCrypto();
    unsigned char digest[32];
    // No key and no salt, so the same token gives the same 64 hex digits and can be looked up by
    // its hash.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string newObjectId() {
    initCrypto();
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(10, ' ');
    // The -1 leaves out the literal's terminator, giving 62 choices; randombytes_uniform picks
    // without the bias of a plain modulo.
    for (auto& c : id) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return id;
}

std::string randomHex(std::size_t bytes) {
    initCrypto();
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    // sodium_bin2hex also writes a terminator, which must not stay in the string: 4 bytes need
    // room for 9 characters and return 8.
    hex.pop_back();
    return hex;
}

std::optional<std::string> base64Decode(std::string_view text) {
    initCrypto();
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // The padded variant accepts missing padding only through the "ignore" set, so try both.
    for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
        // Given an end pointer, the decoder can succeed after stopping early, so the text counts
        // as valid only if end reached its last character.
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                              text.size(), nullptr, &len, &end, variant) == 0 &&
            end == text.data() + text.size()) {
            out.resize(len);
            return out;
        }
    }
    return std::nullopt;
}

std::string base64Encode(std::string_view bytes) {
    initCrypto();
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length includes the terminator, dropped here; empty input gives an empty string.
    out.pop_back();
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // sodium_memcmp takes one length for both sides, so unequal sizes must be ruled out first.
    if (a.size() != b.size()) return false;
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace backend
