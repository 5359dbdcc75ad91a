// OpenSSL EVP behind the pass-phrase encryption, Base64 and random bytes.
#include "engine/store/crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace engine::store {

namespace {

// Wraps OpenSSL's EVP calls in functions that work on strings. encryptWithPassPhrase draws a salt,
// derives key and IV from it and the phrase, runs the cipher and puts header, salt and cipher text
// into Base64; decryptWithPassPhrase goes the same way backwards, reading the salt from the
// header. Both share deriveKeyIv and runCipher, so the constants here are part of the stored
// format: changing one makes texts written earlier unreadable.
constexpr char kSaltMagic[] = "Salted__";
constexpr std::size_t kMagicLen = 8, kSaltLen = 8, kKeyLen = 32, kIvLen = 16;
constexpr int kRounds = 10000;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Derives 48 bytes in one go, the first 32 for the key and the last 16 for the IV; keyIv must have
// room for all of them.
bool deriveKeyIv(std::string_view phrase, const unsigned char* salt, unsigned char* keyIv) {
    return PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), salt, kSaltLen, kRounds,
                             EVP_sha256(), kKeyLen + kIvLen, keyIv) == 1;
}

Result<std::string> runCipher(bool encrypt, std::string_view input, const unsigned char* keyIv) {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return makeError("cannot create a cipher context");
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyIv, keyIv + kKeyLen, encrypt ? 1 : 0) !=
        1)
        return makeError("cannot start AES-256-CBC");
    // Encrypting pads by 1 to 16 bytes, so 20 bytes become 32 and 16 bytes also become 32. The
    // spare block covers that growth.
    std::string out(input.size() + EVP_MAX_BLOCK_LENGTH, '\0');
    int len = 0, tail = 0;
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), outBytes, &len, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1)
        return makeError("AES-256-CBC failed");
    // Encrypting, this writes the last padded block; decrypting, it checks and strips the padding,
    // which is where a wrong key normally shows.
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + len, &tail) != 1)
        return makeError(encrypt ? "AES-256-CBC failed"
                                 : "cannot decrypt: wrong pass phrase or damaged text");
    // Cuts the buffer to what the two calls really wrote.
    out.resize(static_cast<std::size_t>(len + tail));
    return out;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends: 4 bytes need 8 + 1. The resize to n drops the NUL again.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Result<std::string> base64Decode(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // Empty text passes and decodes to an empty string.
    if (text.size() % 4 != 0) return makeError("not Base64: the length is not a multiple of 4");
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            // Padding may stand only in the last two places, 6 and 7 in a text of 8 characters. A
            // character after a '=' is caught by the next branch.
            if (i + 2 < text.size()) return makeError("not Base64: padding inside the text");
            ++padding;
        } else if (padding > 0 || base64Value(text[i]) < 0) {
            return makeError("not Base64: unexpected character");
        }
    }
    std::string out(text.size() / 4 * 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return makeError("not Base64");
    // EVP_DecodeBlock counts padding as zero bytes: "TQ==" reports 3, and taking off the 2 padding
    // signs leaves the 1 real byte.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

Result<std::string> encryptWithPassPhrase(std::string_view plain, std::string_view passPhrase) {
    unsigned char salt[kSaltLen];
    if (RAND_bytes(salt, kSaltLen) != 1) return makeError("no random bytes for the salt");
    unsigned char keyIv[kKeyLen + kIvLen];
    if (!deriveKeyIv(passPhrase, salt, keyIv)) return makeError("cannot derive a key from the pass phrase");
    auto cipher = runCipher(true, plain, keyIv);
    // Wiped before the result is checked, so the key leaves the stack on failure too. A plain
    // memset could be optimised away here.
    OPENSSL_cleanse(keyIv, sizeof keyIv);
    if (!cipher) return cipher.error();
    // The explicit length takes the eight characters without the terminating NUL.
    std::string framed(kSaltMagic, kMagicLen);
    framed.append(reinterpret_cast<const char*>(salt), kSaltLen);
    framed += cipher.value();
    return base64Encode(framed);
}

Result<std::string> decryptWithPassPhrase(std::string_view base64, std::string_view passPhrase) {
    auto framed = base64Decode(base64);
    if (!framed) return makeError("cannot decrypt: " + framed.error().message);
    const std::string& bytes = framed.value();
    // The size test also guarantees that the eight salt bytes read below lie inside the text.
    if (bytes.size() < kMagicLen + kSaltLen || bytes.compare(0, kMagicLen, kSaltMagic) != 0)
        return makeError("cannot decrypt: the text carries no salt header");
    unsigned char keyIv[kKeyLen + kIvLen];
    if (!deriveKeyIv(passPhrase, reinterpret_cast<const unsigned char*>(bytes.data()) + kMagicLen, keyIv))
        return makeError("cannot derive a key from the pass phrase");
    auto plain = runCipher(false, std::string_view(bytes).substr(kMagicLen + kSaltLen), keyIv);
    OPENSSL_cleanse(keyIv, sizeof keyIv);
    return plain;
}

Result<std::string> randomBytes(std::size_t count) {
    std::string out(count, '\0');
    // A count of 0 gives an empty string without calling the generator.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        return makeError("the random generator failed");
    return out;
}

Result<std::string> randomHex(std::size_t count) {
    auto bytes = randomBytes(count);
    if (!bytes) return bytes.error();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    // Read as unsigned char, so bytes from 0x80 up do not turn into negative indexes. The high
    // half comes first: 0x3f gives "3f".
    for (unsigned char b : bytes.value()) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace engine::store
