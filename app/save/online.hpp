// The online flags: the test `isOnline` and the connection test that sets them from the status record.
#pragma once

#include <optional>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/save_store.hpp"

namespace qv {

// The last connection test answered "up", and neither local flag is set. Guards every backend call
// outside the sign-in chain; a local account plays with `localPlay` set, so it never holds for one.
bool isOnline(const Globals& g);

enum class ConnectionAlerts {
    StartUp,  // start-up tells the player the game goes on offline
    SignIn,   // the sign-in scene does the same, in its own words
    Silent,   // the menu load and the scenes that use the backend
};

// Sets the flags from one answer of the status record: "up" raises `internetAvailable`; anything
// else lowers it and sets `localPlayHard` for the rest of the session. The result is the alert to
// show ("Network Connection", button "Okay"), nothing for "up" or the silent variant.
std::optional<SaveAlert> applyConnectionAnswer(Globals& g, const NubixResponse& answer,
                                               ConnectionAlerts variant);

// Fetches the status record and returns at once; the answer sets the flags when it arrives.
engine::net::RequestId runConnectionTest(ConnectionAlerts variant, SaveAlertSink alerts = {},
                                         ModNubix& client = nubix, Globals& g = globals(),
                                         const Settings& settings = appSettings());

}  // namespace qv
