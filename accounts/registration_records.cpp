/*
 * Turns the global state into the two JSON records the sign-up sends. usersRecord goes out first;
 * userDataRecord needs userId, which is known once the new account has been read back.
 */
#include "accounts/registration_records.hpp"

#include "app/state/json_fields.hpp"

namespace qv::accounts {
namespace {

std::string jsonText(const Json& value) {
    return engine::store::dumpJson(value);
}

}  // namespace

Json usersRecord(const Globals& g) {
    // Works on a copy: the device's player list is not sent, and onlineAccount goes out as true
    // while g keeps its own value until the registration is finished.
    CollectTable progress = g.collectTable;
    progress.playerTable.reset();
    progress.onlineAccount = true;
    Json collectibles = toJson(progress);
    // Removes the key too, should toJson write one for the empty table.
    collectibles.erase("playerTable");
    // Nested tables go as JSON text inside a string field; authData is a real empty array.
    Json r = {
        {"password", g.password},
        {"email", g.email},
        {"name", g.name},
        {"currency", g.CURRENCY},
        {"collectibles", jsonText(collectibles)},
        {"carSelection", g.CAR_SELECTION},
        {"authData", Json::array()},
        {"car1Table", jsonText(toJson(g.car1Table))},
        {"car2Table", jsonText(toJson(g.car2Table))},
        {"car3Table", jsonText(toJson(g.car3Table))},
        {"car4Table", jsonText(toJson(g.car4Table))},
        {"car5Table", jsonText(toJson(g.car5Table))},
        {"levelLockTable", jsonText(listToJson(g.levelLockTable))},
        {"modeLockTable", jsonText(listToJson(g.modeLockTable))},
        {"holoLockTable", jsonText(listToJson(g.holoLockTable))},
        {"FriendsList", "[]"},
        {"userDataObjId", g.userDataObjId},
        {"rank", g.rank},
    };
    if (g.pushplayerId) r["pushplayerId"] = *g.pushplayerId;
    if (g.fb_user_id) r["fb_user_id"] = *g.fb_user_id;
    return r;
}

Json userDataRecord(const Globals& g) {
    Json d = {
        {"myObjectId", g.userId.value_or("")},
        {"name", g.name},
        {"email", g.email},
        {"records", listToJson(g.records)},
        {"winLossRecord", jsonText(json_fields::Codec<WinLossRecord>::write(g.winLossRecord))},
        {"messages", "[]"},
        {"newLosses", 0},
        {"newWins", 0},
        {"rank", g.rank},
    };
    if (g.pushplayerId) d["pushplayerId"] = *g.pushplayerId;
    if (g.fb_user_id) d["fb_user_id"] = *g.fb_user_id;
    return d;
}

}  // namespace qv::accounts
