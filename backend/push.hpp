// The push relay: signed-in players post notifications to other accounts, the relay delivers them
// to each push id that account registered, and a device signed in to that account fetches (and so
// consumes) what waits for its id.
#pragma once

#include "backend/context.hpp"

namespace backend::push {

Json post(Call& call);     // POST push/notifications {heading, content, userIds, data}
Json pending(Call& call);  // GET push/pending?playerId=ID, with the session of the account that registered ID

// Registers `fields.pushplayerId` (when it is a text) as a push id of `user`, inside the caller's
// transaction: the own user record and userData carry the device's id.
void registerFrom(SQLite::Database& con, const std::string& user, const Json& fields);

}  // namespace backend::push
