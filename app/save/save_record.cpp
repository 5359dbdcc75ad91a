// Row 5's keys and how each maps onto the shared table.
#include "app/save/save_record.hpp"

namespace qv {
namespace {

using json_fields::readField;
using json_fields::writeField;

// An optional field whose key is missing from the record loses its value, so no field of the
// previous account stays behind.
template <class T>
void readOrClear(Json& rest, const char* key, std::optional<T>& field) {
    // An absent key and an unreadable value end differently: only the absent key clears the field
    // here, while a key that is present goes to readField and, if its value does not parse, stays
    // in `rest` for the next save.
    if (!rest.contains(key)) {
        field.reset();
        return;
    }
    readField(rest, key, field);
}

}  // namespace

Json buildSaveRecord(const Globals& g, bool withFriends) {
    // Starting from the leftovers of the last applySaveRecord and writing the fields over them
    // lets the shared table win where both hold a key. Leftovers that are not an object are
    // replaced by an empty one.
    Json out = g.saveRecordExtra.is_object() ? g.saveRecordExtra : Json::object();
    writeField(out, "fb_user_id", g.fb_user_id);
    writeField(out, "name", g.name);
    writeField(out, "pushplayerId", g.pushplayerId);
    writeField(out, "musicVolume", g.musicVolume);
    writeField(out, "FXVolume", g.FXVolume);
    writeField(out, "gameVolume", g.gameVolume);
    writeField(out, "CURRENCY", g.CURRENCY);
    writeField(out, "CAR_SELECTION", g.CAR_SELECTION);
    writeField(out, "rank", g.rank);
    out["collectTable"] = toJson(g.collectTable);
    out["records"] = listToJson(g.records);
    out["car1Table"] = toJson(g.car1Table);
    out["car2Table"] = toJson(g.car2Table);
    out["car3Table"] = toJson(g.car3Table);
    out["car4Table"] = toJson(g.car4Table);
    out["car5Table"] = toJson(g.car5Table);
    out["levelLockTable"] = listToJson(g.levelLockTable);
    out["modeLockTable"] = listToJson(g.modeLockTable);
    out["holoLockTable"] = listToJson(g.holoLockTable);
    writeField(out, "userDataObjId", g.userDataObjId);
    writeField(out, "winLossRecord", g.winLossRecord);
    writeField(out, "userId", g.userId);
    // The erase matters because `out` began as the kept leftovers, which could otherwise bring an
    // old friends list into a record that must not have one.
    if (withFriends)
        out["friendsList"] = listToJson(g.friendsList);
    else
        out.erase("friendsList");
    return out;
}

void applySaveRecordVolumesAndRank(Globals& g, const Json& record) {
    if (!record.is_object()) return;
    // Reading takes keys out of its source, so it works on a copy. What remains is dropped and
    // `saveRecordExtra` stays as it was, since this path takes just four fields.
    Json rest = record;
    readField(rest, "musicVolume", g.musicVolume);
    readField(rest, "FXVolume", g.FXVolume);
    readField(rest, "gameVolume", g.gameVolume);
    readField(rest, "rank", g.rank);
    // The stored rank is brought into range at once, because this path does not go through
    // holdProgressRanges.
    g.rank = holdRank(g.rank);
}

void readCarAndLockTables(Json& from, Globals& g) {
    readField(from, "car1Table", g.car1Table);
    readField(from, "car2Table", g.car2Table);
    readField(from, "car3Table", g.car3Table);
    readField(from, "car4Table", g.car4Table);
    readField(from, "car5Table", g.car5Table);
    readField(from, "levelLockTable", g.levelLockTable);
    readField(from, "modeLockTable", g.modeLockTable);
    readField(from, "holoLockTable", g.holoLockTable);
}

void applySaveRecord(Globals& g, const Json& record) {
    if (!record.is_object()) return;
    Json rest = record;
    readOrClear(rest, "fb_user_id", g.fb_user_id);
    readField(rest, "name", g.name);
    readOrClear(rest, "musicVolume", g.musicVolume);
    readOrClear(rest, "FXVolume", g.FXVolume);
    readOrClear(rest, "gameVolume", g.gameVolume);
    readField(rest, "CURRENCY", g.CURRENCY);
    readField(rest, "CAR_SELECTION", g.CAR_SELECTION);
    readField(rest, "rank", g.rank);
    // Reading `collectTable` can replace the whole struct, so the device's account list is set
    // aside first and put back straight after.
    auto devicePlayers = g.collectTable.playerTable;
    readField(rest, "collectTable", g.collectTable);
    g.collectTable.playerTable = std::move(devicePlayers);
    readField(rest, "records", g.records);
    readCarAndLockTables(rest, g);
    // The default goes in before the read, so a record without the key ends with "0" instead of
    // the previous account's id.
    if (!rest.contains("userDataObjId")) g.userDataObjId = std::string{"0"};
    readField(rest, "userDataObjId", g.userDataObjId);
    readField(rest, "winLossRecord", g.winLossRecord);
    readOrClear(rest, "userId", g.userId);
    // Not part of the progress a read takes; pushplayerId is the device's and friendsList the backend's.
    rest.erase("pushplayerId");
    rest.erase("friendsList");
    // Unknown keys, and known keys whose value did not parse, go back out with the next save.
    g.saveRecordExtra = std::move(rest);
    // This comes last so that it sees the values just read; a record with out-of-range progress is
    // corrected in memory before anything else uses it.
    holdProgressRanges(g);
}

}  // namespace qv
