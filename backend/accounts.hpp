// The account service: sign-up, sign-in and out, the own and other user records, and reset requests.
#pragma once

#include "backend/context.hpp"

namespace backend::accounts {

Json registerUser(Call& call);
Json login(Call& call);
Json legacyLogin(Call& call);  // GET login: refused, a password never travels in an address
Json logout(Call& call);
Json getMe(Call& call);
Json getUser(Call& call);
Json updateMe(Call& call);
Json updateById(Call& call);
Json requestPasswordReset(Call& call);

// The user record as answered: stored fields plus objectId, createdAt, updatedAt; never password
// data or tokens.
Json userRecord(const std::string& objectId, const std::string& email, const std::string& data,
                std::int64_t createdAt, std::int64_t updatedAt);

}  // namespace backend::accounts
