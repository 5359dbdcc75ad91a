// Pass-phrase encryption (AES-256-CBC), Base64 and random bytes through OpenSSL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/store/result.hpp"

namespace engine::store {

// Standard alphabet, padded, one line.
std::string base64Encode(std::string_view bytes);
// Refuses characters outside the alphabet and bad padding; surrounding white space is ignored.
Result<std::string> base64Decode(std::string_view text);

// AES-256-CBC under a pass phrase, Base64 around the result. The format is the one of
// `openssl enc -aes-256-cbc -pbkdf2 -a -A`: "Salted__", an 8-byte random salt, then the cipher text;
// key and IV come from PBKDF2-HMAC-SHA256 of the pass phrase and salt with 10000 rounds.
// So the same text encrypts differently each time, and both directions share one fixed derivation.
Result<std::string> encryptWithPassPhrase(std::string_view plain, std::string_view passPhrase);
// Fails on bad Base64, a missing salt header, or a wrong pass phrase / damaged text (bad padding).
Result<std::string> decryptWithPassPhrase(std::string_view base64, std::string_view passPhrase);

// Bytes from the operating system's generator.
Result<std::string> randomBytes(std::size_t count);
// `count` random bytes as lower-case hex.
Result<std::string> randomHex(std::size_t count);

}  // namespace engine::store
