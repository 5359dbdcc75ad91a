// Password reset: the message written to the outbox with its one-time link, and the small page
// behind that link where the new password is chosen.
#pragma once

#include "backend/context.hpp"

namespace backend::resetpage {

inline constexpr std::int64_t kResetLifetimeMs = 60 * 60 * 1000;

// Writes one message file into the outbox; it holds the link, never a password.
void sendResetMessage(Backend& app, const std::string& userId, const std::string& email,
                      const std::string& name);

void showForm(Backend& app, const httplib::Request& req, httplib::Response& res);
void submitForm(Backend& app, const std::string& body, httplib::Response& res);

}  // namespace backend::resetpage
