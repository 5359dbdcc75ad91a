// The save record `saveRecord` (row 5 of a save file) built from and applied to the shared table.
#pragma once

#include "app/state/globals.hpp"

namespace qv {

// The record of the shared table's progress and profile fields. `withFriends` adds `friendsList`, as
// a newly created file carries it. Fields without a value are absent; keys kept from the last read
// record that no field names are written back.
Json buildSaveRecord(const Globals& g, bool withFriends);

// The four fields a plain pull takes from row 5: the three volumes and `rank`.
void applySaveRecordVolumesAndRank(Globals& g, const Json& record);

// The five car tables and the three lock tables, named alike in the save record and the backend's user
// record; each key that is read is taken out of `from`, so what is left over can be kept.
void readCarAndLockTables(Json& from, Globals& g);

// Everything the full pull takes: the profile fields and the progress records as wholes. The device
// account list stays the device's: the copy inside the record's `collectTable` is not taken.
void applySaveRecord(Globals& g, const Json& record);

}  // namespace qv
