// Quor Ball's store on engine::store::Database: every value a bound parameter, every number kept as text.
#include "minigame/mini_game_store.hpp"

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "app/state/globals.hpp"
#include "engine/core/log.hpp"
#include "engine/store/database.hpp"
#include "engine/store/paths.hpp"

namespace qv::minigame {
namespace {

using engine::store::Database;
using engine::store::DbParams;

// Keeps the in-memory values and row 1 of an account's SQLite tables in step. A load or save first
// checks for a sign-in, then goes through `openPrepared`, which opens the file and creates missing
// tables and rows, and then runs one statement on row 1. The database handle is local to that
// call, so nothing stays open between operations. Loads set the first values before they read, so
// any failure leaves those in place. Failures are logged as warnings, and only `prepare` and
// `file` hand an error back to the caller.
constexpr const char* kPlayerTable =
    "CREATE TABLE IF NOT EXISTS playerInfo (id INTEGER PRIMARY KEY AUTOINCREMENT, highscore, gems, power1, "
    "power2, "
    "power3)";
// The value columns declare no type, so SQLite converts nothing and the text bound on a save is
// the text a load gets back.
constexpr const char* kOptionsTable =
    "CREATE TABLE IF NOT EXISTS optionsInfo (id INTEGER PRIMARY KEY AUTOINCREMENT, sensitivity, soundOn)";
// Row 1 only when it is missing, so a prepared file keeps its values and a table that lost its row
// gets it back.
constexpr const char* kPlayerRow =
    "INSERT INTO playerInfo (id, highscore, gems, power1, power2, power3) SELECT 1, ?1, ?2, ?3, ?4, ?5 "
    "WHERE NOT EXISTS (SELECT 1 FROM playerInfo WHERE id = 1)";
constexpr const char* kOptionsRow =
    "INSERT INTO optionsInfo (id, sensitivity, soundOn) SELECT 1, ?1, ?2 "
    "WHERE NOT EXISTS (SELECT 1 FROM optionsInfo WHERE id = 1)";

// A negative number would be written as "-3", which `storedWholeNumber` refuses, so it would come
// back as the first value.
std::string digits(int n) {
    return std::to_string(n);
}
// `loadOptionsInfo` compares with exactly these two words; change them in both places.
const char* word(bool on) {
    return on ? "true" : "false";
}

void warn(const std::string& what, const engine::Error& error) {
    engine::log::warn("Quor Ball store: " + what + ": " + error.message);
}

// Opens and prepares the current account's file; an error when either fails.
engine::Result<Database> openPrepared(const MiniGameUtilities& store) {
    // Without a signed-in account `file` gives an error, so the database is not opened.
    auto path = store.file();
    if (!path) return path.error();
    auto db = Database::open(path.value());
    if (!db) return db.error();
    // The tables come before the rows because the inserts name them. The first statement that
    // fails ends the function with its error and the rest are not run.
    auto prepared = db.value().transaction([](Database& d) -> engine::Result<> {
        for (const char* sql : {kPlayerTable, kOptionsTable})
            if (auto r = d.execute(sql); !r) return r.error();
        // Bound in column order: highscore "0", gems "0" and "1" for each of the three powers.
        if (auto r = d.execute(kPlayerRow,
                               DbParams{digits(kFirstHighscore), digits(kFirstGems), digits(kFirstPower),
                                        digits(kFirstPower), digits(kFirstPower)});
            !r)
            return r.error();
        if (auto r = d.execute(kOptionsRow,
                               DbParams{std::string(kFirstSensitivity), std::string(word(kFirstSoundOn))});
            !r)
            return r.error();
        return {};
    });
    if (!prepared) return prepared.error();
    // Moves the open database out of the result, so the caller owns it and decides how long it
    // stays open.
    return std::move(db).value();
}

// Before any sign-in the e-mail is "0": the values live in memory only, so no file of a made-up account
// is left behind.
bool signedIn() {
    // An empty e-mail counts as not signed in too.
    const std::string& email = globals().email;
    return !email.empty() && email != "0";
}

// Runs one update of row 1; an error also when no row changed.
void update(const MiniGameUtilities& store, const char* what, const char* sql, const DbParams& params) {
    // Not an error: the values stay in memory and nothing is logged.
    if (!signedIn()) return;
    auto db = openPrepared(store);
    if (!db) return warn(std::string("could not write ") + what, db.error());
    auto changed = db.value().execute(sql, params);
    if (!changed) return warn(std::string("could not write ") + what, changed.error());
    // SQLite counts a matched row as changed even when its values stay the same, so saving equal
    // values still gives 1.
    if (changed.value() != 1)
        warn(std::string("could not write ") + what, engine::makeError("row 1 is missing"));
}

// Reads row 1 with one query; nothing when the row is missing, or (with a warning) when the file or the query
// fails.
std::optional<engine::store::DbRow> readRowOne(const MiniGameUtilities& store, const char* what,
                                               const char* sql) {
    if (!signedIn()) return std::nullopt;
    auto db = openPrepared(store);
    if (!db) {
        warn(std::string("could not read ") + what, db.error());
        return std::nullopt;
    }
    auto rows = db.value().query(sql);
    if (!rows) {
        warn(std::string("could not read ") + what, rows.error());
        return std::nullopt;
    }
    // No warning here: the caller keeps its first values.
    if (rows.value().empty()) return std::nullopt;
    return std::move(rows.value().front());
}

}  // namespace

MiniGameUtilities::MiniGameUtilities(std::filesystem::path documents) : documents_(std::move(documents)) {}

std::filesystem::path MiniGameUtilities::documents() const {
    // The engine's folder is looked up at each call and not remembered, so a later change of it is
    // followed.
    return documents_.empty() ? engine::store::directory(engine::store::Dir::Documents) : documents_;
}

engine::Result<std::filesystem::path> MiniGameUtilities::file() const {
    if (!signedIn()) return engine::makeError("no account is signed in");
    return engine::store::safeJoin(documents(), globals().email + kFileSuffix);
}

// Unlike the loads and saves, this warns and returns an error when nobody is signed in.
engine::Result<> MiniGameUtilities::prepare() {
    auto db = openPrepared(*this);
    if (!db) {
        warn("could not prepare the file", db.error());
        return db.error();
    }
    return {};
}

// Touches memory only; a stored file keeps its values.
void MiniGameUtilities::resetValues() {
    highscore = kFirstHighscore;
    gems = kFirstGems;
    powerupInfo = {kFirstPower, kFirstPower, kFirstPower};
    sensitivity = kFirstSensitivity;
    soundOn = kFirstSoundOn;
}

// Each column falls back on its own: highscore "12" with gems "x" loads as 12 and 0.
void MiniGameUtilities::loadPlayerInfo() {
    highscore = kFirstHighscore;
    gems = kFirstGems;
    powerupInfo = {kFirstPower, kFirstPower, kFirstPower};
    const auto row =
        readRowOne(*this, "the best score",
                   "SELECT highscore, gems, power1, power2, power3 FROM playerInfo WHERE id = 1");
    if (!row) return;
    highscore = storedWholeNumber(row->text(0)).value_or(kFirstHighscore);
    gems = storedWholeNumber(row->text(1)).value_or(kFirstGems);
    // Columns 2 to 4 of the query are power1 to power3, so the SELECT order must match.
    for (std::size_t i = 0; i < powerupInfo.size(); ++i)
        powerupInfo[i] = storedWholeNumber(row->text(2 + i)).value_or(kFirstPower);
}

// Writes all five values as they stand in memory, so load an account's values before saving for
// it.
void MiniGameUtilities::savePlayerInfo() {
    update(
        *this, "the best score",
        "UPDATE playerInfo SET highscore = ?1, gems = ?2, power1 = ?3, power2 = ?4, power3 = ?5 WHERE id = 1",
        {digits(highscore), digits(gems), digits(powerupInfo[0]), digits(powerupInfo[1]),
         digits(powerupInfo[2])});
}

void MiniGameUtilities::loadOptionsInfo() {
    sensitivity = kFirstSensitivity;
    soundOn = kFirstSoundOn;
    const auto row =
        readRowOne(*this, "the options", "SELECT sensitivity, soundOn FROM optionsInfo WHERE id = 1");
    if (!row) return;
    // An unknown word is kept as it stands (the drag then uses factor 1); only a missing one falls back.
    if (auto s = row->text(0)) sensitivity = *s;
    const auto sound = row->text(1);
    // A missing value equals neither word, so it takes the first value, as does any other text
    // such as "TRUE".
    soundOn = sound == "false" ? false : sound == "true" ? true : kFirstSoundOn;
}

void MiniGameUtilities::saveOptionsInfo() {
    update(*this, "the options", "UPDATE optionsInfo SET sensitivity = ?1, soundOn = ?2 WHERE id = 1",
           {sensitivity, std::string(word(soundOn))});
}

// Built at the first call with an empty folder, so `documents` asks the engine each time.
MiniGameUtilities& miniGameUtilities() {
    static MiniGameUtilities store;
    return store;
}

// The match is exact, so "High" gives 1.
double dragFactor(const std::string& sensitivity) {
    if (sensitivity == "medium") return 1.4;
    if (sensitivity == "high") return 1.8;
    return 1.0;
}

// "042" gives 42; "", "-1" and "3.0" give nothing.
std::optional<int> storedWholeNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    // Needed because `from_chars` accepts a leading minus sign and stops quietly at the first
    // other character.
    for (char c : *text)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Digits too large for an int end here with a range error.
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace qv::minigame
