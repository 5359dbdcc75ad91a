// Password hashing, session and reset tokens, object ids and Base64, all through libsodium.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backend/settings.hpp"

namespace backend {

void initCrypto();  // safe to call many times

std::string hashPassword(std::string_view password, const PasswordCost& cost);
bool verifyPassword(const std::string& hash, std::string_view password);

// 256 random bits, URL-safe Base64 without padding; only its hash is ever stored.
std::string newToken();
std::string tokenHash(std::string_view token);

std::string newObjectId();  // 10 letters and digits
std::string randomHex(std::size_t bytes);

// Standard Base64; '+' is a plain character here, never a space. Padding may be left out.
std::optional<std::string> base64Decode(std::string_view text);
std::string base64Encode(std::string_view bytes);

bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace backend
