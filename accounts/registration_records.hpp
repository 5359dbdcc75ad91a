// The records the store's registration chain sends: the `users` record and the player's `userData`.
#pragma once

#include "app/state/globals.hpp"
#include "engine/store/json.hpp"

namespace qv::accounts {

// The `users` record as registration sends it; a field whose source holds nothing is left out.
Json usersRecord(const Globals& g);
// The player's `userData` record, made once the account exists.
Json userDataRecord(const Globals& g);

}  // namespace qv::accounts
