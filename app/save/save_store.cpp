// The save store's operations: each opens its file, runs one transaction (or one read) and closes it.
#include "app/save/save_store.hpp"

#include <array>
#include <charconv>
#include <map>
#include <utility>
#include <vector>

#include "app/save/save_record.hpp"
#include "app/state/device_players.hpp"
#include "engine/store/database.hpp"
#include "engine/store/files.hpp"
#include "engine/store/json.hpp"
#include "engine/store/paths.hpp"

namespace qv {
namespace {

using engine::Error;
using engine::Result;
using engine::store::Database;
using engine::store::DbParams;
using engine::store::OpenMode;

constexpr int kSqliteCorrupt = 11;  // SQLite's code for a damaged database, used for rows that do not parse

// `fasttime` has no declared type, so SQLite applies no conversion to it: addresses, numbers and
// JSON are stored as the text they are bound as.
constexpr std::string_view kCreateTable =
    "CREATE TABLE IF NOT EXISTS times (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, fasttime)";
// Used when a file is created or completed: a row whose id already exists is ignored and keeps its
// content, so running it again on a full file changes nothing.
constexpr std::string_view kInsertMissing = "INSERT OR IGNORE INTO times (id, fasttime) VALUES (?1, ?2)";
// A row that went missing is put back rather than the update silently changing nothing.
constexpr std::string_view kWriteRow =
    "INSERT INTO times (id, fasttime) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET fasttime = "
    "excluded.fasttime";
// Names the plain rows one by one so that a pull of account data does not load the long ghost rows
// 6 to 59.
constexpr std::string_view kReadPlainRows = "SELECT id, fasttime FROM times WHERE id IN (1, 2, 3, 4, 5, 60)";
constexpr std::string_view kReadRow = "SELECT id, fasttime FROM times WHERE id = ?1";

constexpr const char* kBlockedText =
    "Sorry, there was an error getting your data from the database, please login again.";

std::string fileSuffix() {
    return "-levelTimes.db3";
}

// The whole text has to be one number that fits an int. "12" gives 12; "12a", " 3", "+3", an empty
// text and an overflowing number all give no value, which pullPlainRows reports as a damaged row.
std::optional<int> wholeNumber(const std::string& text) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Returns the rows keyed by id, so callers look a row up and treat an absent key as a missing row.
// A failed query is passed on as an error and is thus distinct from an empty result.
Result<std::map<int, std::string>> readRows(Database& db, std::string_view sql, const DbParams& params = {}) {
    auto rows = db.query(sql, params);
    if (!rows) return rows.error();
    std::map<int, std::string> out;
    for (auto& row : rows.value()) {
        auto id = row.integer(0);
        // A row without a readable id or second column is skipped, so to the caller it looks like
        // a row that is not there.
        if (!id || row.values.size() < 2) continue;
        // Ghost rows are long: move the text out rather than copy it.
        if (auto* s = std::get_if<std::string>(&row.values[1]))
            out[static_cast<int>(*id)] = std::move(*s);
        else if (auto text = row.text(1))
            out[static_cast<int>(*id)] = std::move(*text);
    }
    return out;
}

// Takes the list by value so that long texts can be moved into the statement. It stops at the
// first failure and returns it; callers run it inside a transaction, so rows written before the
// failure are not kept.
Result<> writeRows(Database& db, std::string_view sql, std::vector<std::pair<int, std::string>> rows) {
    for (auto& [id, value] : rows)
        if (auto r = db.execute(sql, {static_cast<std::int64_t>(id), std::move(value)}); !r) return r.error();
    return {};
}

// One style's entry of a level's three ghost rows, inside the caller's transaction.
Result<> writeGhostRows(Database& d, int level, RaceStyle style, const std::array<const Json*, 3>& values) {
    // Each row holds the entries of several styles, so it is read, given the one new entry and
    // written back. Doing this inside the caller's transaction keeps the three parts of a ghost
    // together; the order of `values` must match the GhostPart numbers 0 to 2.
    for (int part = 0; part < 3; ++part) {
        int id = ghostRowId(level, static_cast<GhostPart>(part));
        auto rows = readRows(d, kReadRow, {static_cast<std::int64_t>(id)});
        if (!rows) return rows.error();
        auto it = rows.value().find(id);
        // A missing row is passed as a null pointer and is then put back by kWriteRow.
        auto text = ghostRowWithEntry(it != rows.value().end() ? &it->second : nullptr, style, *values[part]);
        // A row that cannot be read back stops the write, because replacing it would lose the
        // other styles' ghosts.
        if (!text)
            return Error{kSqliteCorrupt,
                         "the ghost of row " + std::to_string(id) + " could not be read back"};
        if (auto r = writeRows(d, kWriteRow, {{id, std::move(*text)}}); !r) return r;
    }
    return {};
}

// Joins the problems into one message, so that several damaged rows lead to a single alert: "row 3
// is not a number" and "row 5 is not a JSON object" become one text with "; " between them.
Error damaged(const std::vector<std::string>& problems) {
    std::string message;
    for (const auto& p : problems) message += (message.empty() ? "" : "; ") + p;
    return Error{kSqliteCorrupt, message};
}

}  // namespace

// The last value given is `registrationOverlay`; `toLogin` is left at its default of true, so
// closing a database error also leads to the sign-in scene, without the overlay.
SaveAlert databaseErrorAlert(int code, std::string_view message) {
    return SaveAlert{
        "Error Accessing DB",
        "\ndb error code = " + std::to_string(code) + "\ndb error message = " + std::string(message), "OK",
        false};
}

// The shared table and the settings are held by reference and must outlive the store; changes made
// to them elsewhere are seen by the next operation.
SaveStore::SaveStore(Globals& g, const Settings& settings, std::filesystem::path documents,
                     SaveAlertSink alerts)
    : g_(g), settings_(settings), documents_(std::move(documents)), alerts_(std::move(alerts)) {}

// Built on the first call and without an alert sink, so failures are returned but not shown until
// setAlertSink has been called.
SaveStore& saveStore() {
    static SaveStore store(globals(), appSettings());
    return store;
}

// Hands the error back so that a caller can show and return it in one statement. With no sink set,
// the error is still returned.
Error SaveStore::report(SaveAlert alert, Error error) {
    if (alerts_) alerts_(alert);
    return error;
}

Error SaveStore::reportDbError(Error error) {
    return report(databaseErrorAlert(error.code, error.message), error);
}

// Resolved at each call rather than in the constructor, so the store can be built before the
// documents folder is asked for.
std::filesystem::path SaveStore::documents() const {
    return documents_.empty() ? engine::store::directory(engine::store::Dir::Documents) : documents_;
}

// The device file goes through the same path as the accounts: kDeviceEmail "0" gives
// "0-levelTimes.db3".
Result<std::filesystem::path> SaveStore::saveFile(std::string_view email) const {
    return engine::store::safeJoin(documents(), std::string(email) + fileSuffix());
}

// A refused name counts as a file that does not exist, so a true result also means that saveFile
// succeeds for this e-mail.
bool SaveStore::saveFileExists(std::string_view email) const {
    auto file = saveFile(email);
    return file && engine::store::fileExists(file.value());
}

// The order of the tests decides what row 2 holds. An empty optional means that nothing is known
// about the credential, which differs from "0", the mark for no password: push then leaves rows 1
// and 2 untouched, while createDatabase falls back to "0".
Result<std::optional<std::string>> SaveStore::credentialRow() {
    if (g_.collectTable.onlineAccount.value_or(false) && g_.sessionToken && !g_.sessionToken->empty())
        return std::optional<std::string>(*g_.sessionToken);
    // A generated password is stored protected rather than as a verifier, because pullPlainRows
    // has to get the password itself back from the row.
    if (g_.generatedPassword && !g_.password.empty() && g_.password != "0") {
        auto p = protectGeneratedPassword(g_.password, settings_.passPhrase);
        if (!p) return p.error();
        return std::optional<std::string>(p.value());
    }
    // The verifier is also kept in the shared table, so later saves can still write it through the
    // next test once the password is no longer in memory.
    if (!g_.password.empty() && g_.password != "0") {
        auto v = verifiers_.verifierFor(g_.password, verifierCostFromSetting(settings_.verifierCost));
        if (!v) return v.error();
        g_.passwordVerifier = v.value();
        return std::optional<std::string>(v.value());
    }
    // Tested before the "0" case, so a known verifier is not overwritten by the mark for no
    // password.
    if (g_.passwordVerifier && !g_.passwordVerifier->empty())
        return std::optional<std::string>(*g_.passwordVerifier);
    if (g_.password == "0") return std::optional<std::string>("0");
    return std::optional<std::string>();
}

// An empty id in the settings switches its test off; without that guard, an account with an empty
// id would match. The user id is tested first, so its title is shown when both match.
std::optional<SaveAlert> SaveStore::blockedAlert(const char* userTitle, const char* dataTitle) const {
    if (!settings_.blockedUserId.empty() && g_.userId == settings_.blockedUserId)
        return SaveAlert{userTitle, kBlockedText, "OK", true};
    if (!settings_.blockedUserDataObjId.empty() && g_.userDataObjId == settings_.blockedUserDataObjId)
        return SaveAlert{dataTitle, kBlockedText, "OK", true};
    return std::nullopt;
}

Result<> SaveStore::createDatabase() {
    auto file = saveFile(g_.email);
    if (!file) return reportDbError(file.error());
    // The credential and the row texts are prepared before the file is opened, so a failure here
    // does not leave a new, empty file behind.
    auto credential = credentialRow();
    if (!credential) return reportDbError(credential.error());

    std::vector<std::pair<int, std::string>> rows;
    // Five plain rows, the ghost rows 6 to 59 and the account list in row 60 make up the 60 rows.
    rows.reserve(kSaveRowCount);
    rows.emplace_back(kRowEmail, g_.email);
    rows.emplace_back(kRowCredential, credential.value().value_or("0"));
    rows.emplace_back(kRowAutoLogin, std::to_string(g_.autoFBLogin));
    rows.emplace_back(kRowPlayedOffline, std::to_string(g_.playedOffline));
    rows.emplace_back(kRowRecord, engine::store::dumpJson(buildSaveRecord(g_, true)));
    // Listed in GhostPart order, since the loop below uses the same index for the default and for
    // the row id. Each level starts from the same three defaults.
    const std::array<const Json*, 3> defaults = {&g_.dbGhostTable, &g_.dbGhostTable2,
                                                 &g_.dbSelfGhostCarTable};
    for (int level = 1; level <= kLevelCount; ++level)
        for (int part = 0; part < 3; ++part)
            rows.emplace_back(ghostRowId(level, static_cast<GhostPart>(part)),
                              engine::store::dumpJson(toJson(newGhostStyleMap(*defaults[part]))));
    rows.emplace_back(kRowPlayers, engine::store::dumpJson(listToJson(
                                       g_.collectTable.playerTable.value_or(std::vector<PlayerEntry>{}))));

    auto db = Database::open(file.value(), OpenMode::ReadWriteCreate);
    if (!db) return reportDbError(db.error());
    // Table and rows are made in one transaction, so a file does not end up with the table but
    // part of its rows. For an existing file, the insert fills gaps and leaves stored progress
    // alone.
    auto done = db.value().transaction([&](Database& d) -> Result<> {
        if (auto r = d.execute(kCreateTable); !r) return r.error();
        return writeRows(d, kInsertMissing, rows);
    });
    if (!done) return reportDbError(done.error());
    return {};
}

// Shared by the account and device saves. `withRecord` is false for the device file, which has no
// use for row 5, and `ghost` may be null; its pointers are read before this returns.
Result<> SaveStore::push(const std::filesystem::path& file, bool withRecord, const GhostEntry* ghost) {
    auto credential = credentialRow();
    if (!credential) return reportDbError(credential.error());

    std::vector<std::pair<int, std::string>> rows;
    // E-mail and credential are written as a pair or not at all, so row 2 cannot end up belonging
    // to a different address than row 1.
    if (!g_.email.empty() && credential.value()) {
        rows.emplace_back(kRowEmail, g_.email);
        rows.emplace_back(kRowCredential, *credential.value());
    }
    rows.emplace_back(kRowAutoLogin, std::to_string(g_.autoFBLogin));
    rows.emplace_back(kRowPlayedOffline, std::to_string(g_.playedOffline));
    if (withRecord) rows.emplace_back(kRowRecord, engine::store::dumpJson(buildSaveRecord(g_, false)));
    rows.emplace_back(kRowPlayers, engine::store::dumpJson(listToJson(
                                       g_.collectTable.playerTable.value_or(std::vector<PlayerEntry>{}))));

    // An account file is made by createDatabase with every row; a push never makes a half one.
    auto db = Database::open(file, OpenMode::ReadWrite);
    if (!db) return reportDbError(db.error());
    // The ghost is written after the plain rows but in the same transaction, so a ghost row that
    // cannot be read back also undoes the new record.
    auto done = db.value().transaction([&](Database& d) -> Result<> {
        if (auto r = writeRows(d, kWriteRow, rows); !r) return r;
        if (!ghost) return {};
        return writeGhostRows(d, ghost->level, ghost->style, {ghost->samples, ghost->samples2, ghost->car});
    });
    if (!done) return reportDbError(done.error());
    return {};
}

Result<> SaveStore::dbPush() {
    // Tested before anything is written, so the refused account's file stays as it is; automatic
    // sign-in is turned off in memory only.
    if (auto blocked = blockedAlert("Error Updating User 1b", "Error Updating User 2b")) {
        g_.autoFBLogin = 0;
        return report(*blocked, Error{-1, "this account's data is refused"});
    }
    // Corrects the shared table itself, not a copy, and has to run before push turns the table
    // into the record.
    holdProgressRanges(g_);
    auto file = saveFile(g_.email);
    if (!file) return reportDbError(file.error());
    return push(file.value(), true);
}

// The file is named after kDeviceEmail, but row 1 inside it gets the current `email`. That is how
// dbPullSpecial can later bring back the address of the account last saved there.
Result<> SaveStore::dbPushSpecial() {
    auto file = saveFile(kDeviceEmail);
    if (!file) return reportDbError(file.error());
    return push(file.value(), false);
}

void SaveStore::upgradeLegacyPasswords(std::vector<PlayerEntry>& players) {
    // An older list kept each password encrypted, so it could be turned back; from now on it keeps a
    // verifier, written with the next save.
    for (auto& entry : players) {
        // An entry without a stored credential has nothing to convert. Other kinds than the legacy
        // one are left alone too, so running this again on an upgraded list changes nothing.
        if (!entry.p) continue;
        auto c = classifyStoredCredential(*entry.p, settings_.passPhrase);
        if (c.kind != StoredCredential::Kind::LegacyPassword) continue;
        // If no verifier can be made, the entry keeps its old value and the rest of the list is
        // still handled.
        if (auto v = makePasswordVerifier(c.value, verifierCostFromSetting(settings_.verifierCost)))
            entry.p = v.value();
    }
}

// Failures to open or query return before any field is touched. After that, fields are set row by
// row, so an error returned at the end can go with a partly updated shared table.
Result<> SaveStore::pullPlainRows(std::string_view email, bool withVolumes) {
    auto file = saveFile(email);
    if (!file) return reportDbError(file.error());
    auto db = Database::open(file.value(), OpenMode::ReadOnly);
    if (!db) return reportDbError(db.error());
    auto rows = readRows(db.value(), kReadPlainRows);
    if (!rows) return reportDbError(rows.error());

    // Each row that reads well is taken; a damaged one leaves its field as it was and is reported.
    std::vector<std::string> problems;
    auto& r = rows.value();
    // `email` can be a view of g_.email, as dbPull passes it, so it must not be read after this
    // assignment. For the device file the stored address usually differs from the "0" that was
    // asked for.
    if (auto it = r.find(kRowEmail); it != r.end()) g_.email = it->second;
    if (auto it = r.find(kRowCredential); it != r.end()) {
        auto c = classifyStoredCredential(it->second, settings_.passPhrase);
        // Cleared before the switch so that the flag of an earlier account does not stay; the
        // GeneratedPassword case alone sets it again, which makes credentialRow protect the
        // password the same way on the next save.
        g_.generatedPassword = false;
        switch (c.kind) {
            case StoredCredential::Kind::None:
                g_.password = "0";
                break;
            case StoredCredential::Kind::GeneratedPassword:
                g_.password = std::move(c.value);
                g_.generatedPassword = true;
                break;
            case StoredCredential::Kind::Verifier:
                // A verifier is what a local account or a dropped session leaves: no session to resume.
                g_.passwordVerifier = std::move(c.value);
                g_.sessionToken.reset();
                break;
            // With the password in memory and the generated flag off, the next save writes a
            // verifier in place of the old form, unless a session token takes precedence in
            // credentialRow.
            case StoredCredential::Kind::LegacyPassword:
                g_.password = std::move(c.value);
                break;
            case StoredCredential::Kind::SessionToken:
                g_.sessionToken = std::move(c.value);
                break;
        }
    }
    for (auto [id, field] :
         {std::pair{kRowAutoLogin, &g_.autoFBLogin}, std::pair{kRowPlayedOffline, &g_.playedOffline}}) {
        auto it = r.find(id);
        // A missing row leaves the field as it was and is no problem; a row that is there but
        // holds no whole number is one.
        if (it == r.end()) continue;
        if (auto n = wholeNumber(it->second))
            *field = *n;
        else
            problems.push_back("row " + std::to_string(id) + " is not a number");
    }
    // The device pull skips this, since dbPushSpecial does not write row 5.
    if (withVolumes) {
        if (auto it = r.find(kRowRecord); it != r.end()) {
            auto record = engine::store::parseJson(it->second);
            if (record && record.value().is_object())
                applySaveRecordVolumesAndRank(g_, record.value());
            else
                problems.push_back("row 5 is not a JSON object");
        }
    }
    if (auto it = r.find(kRowPlayers); it != r.end()) {
        auto list = engine::store::parseJson(it->second);
        std::optional<std::vector<PlayerEntry>> players;
        if (list) players = listFromJson<PlayerEntry>(list.value());
        if (players) {
            // Done before the merge so that the list in memory receives the converted entries.
            upgradeLegacyPasswords(*players);
            // Merged, not replaced: an account file's older copy must not drop the device's other accounts.
            if (!g_.collectTable.playerTable) g_.collectTable.playerTable.emplace();
            mergeDevicePlayers(*g_.collectTable.playerTable, *players);
        } else
            problems.push_back("row 60 is not a JSON list of accounts");
    }
    // Reported once all rows have been tried, so one damaged row does not keep the others from
    // being taken.
    if (!problems.empty()) return reportDbError(damaged(problems));
    return {};
}

Result<> SaveStore::dbPull() {
    // Checked first so that a deleted file gets its own message, with the registration overlay,
    // instead of a database error.
    if (!saveFileExists(g_.email))
        return report(
            SaveAlert{"Error Geting User",
                      "Sorry, it appears as though the local database for this user has been deleted.", "OK",
                      true},
            Error{-1, "no save file for this account"});
    return pullPlainRows(g_.email, true);
}

Result<> SaveStore::dbPullSpecial() {
    return pullPlainRows(kDeviceEmail, false);
}

Result<> SaveStore::readDevicePlayers() {
    auto file = saveFile(kDeviceEmail);
    if (!file) return reportDbError(file.error());
    auto db = Database::open(file.value(), OpenMode::ReadOnly);
    if (!db) return reportDbError(db.error());
    auto rows = readRows(db.value(), kReadRow, {static_cast<std::int64_t>(kRowPlayers)});
    if (!rows) return reportDbError(rows.error());
    auto it = rows.value().find(kRowPlayers);
    // A device file without row 60 counts as success and leaves the list in memory alone; a row
    // that does not parse is an error, and it too leaves the list unchanged.
    if (it == rows.value().end()) return {};
    auto list = engine::store::parseJson(it->second);
    std::optional<std::vector<PlayerEntry>> players;
    if (list) players = listFromJson<PlayerEntry>(list.value());
    if (!players) return reportDbError(damaged({"row 60 is not a JSON list of accounts"}));
    upgradeLegacyPasswords(*players);
    if (!g_.collectTable.playerTable) g_.collectTable.playerTable.emplace();
    mergeDevicePlayers(*g_.collectTable.playerTable, *players);
    return {};
}

Result<> SaveStore::dbPullAll() {
    if (!saveFileExists(g_.email))
        return report(
            SaveAlert{"Error Getting User",
                      "Sorry, it appears as though the local database for this user has been deleted.", "OK",
                      true},
            Error{-1, "no save file for this account"});
    auto file = saveFile(g_.email);
    // The result is used without a test because saveFileExists has just returned true for the same
    // e-mail, which it does only when saveFile succeeds.
    auto db = Database::open(file.value(), OpenMode::ReadOnly);
    if (!db) return reportDbError(db.error());
    auto rows = readRows(db.value(), kReadRow, {static_cast<std::int64_t>(kRowRecord)});
    if (!rows) return reportDbError(rows.error());
    auto it = rows.value().find(kRowRecord);
    // Unlike dbPull, which passes over a missing row 5, this pull has nothing else to take and so
    // fails.
    if (it == rows.value().end()) return reportDbError(damaged({"row 5 (the save record) is missing"}));
    auto record = engine::store::parseJson(it->second);
    if (!record || !record.value().is_object()) return reportDbError(damaged({"row 5 is not a JSON object"}));
    applySaveRecord(g_, record.value());

    // This has to follow applySaveRecord, because the ids it compares come from the record just
    // read. On a refusal the shared table therefore already holds that account's data.
    if (auto blocked = blockedAlert("Error Getting User 1a", "Error Getting User 2a")) {
        g_.autoFBLogin = 0;
        return report(*blocked, Error{-1, "this account's data is refused"});
    }
    return {};
}

Result<> SaveStore::copyGhostRows(std::string_view fromEmail) {
    auto from = saveFile(fromEmail);
    if (!from) return reportDbError(from.error());
    auto to = saveFile(g_.email);
    if (!to) return reportDbError(to.error());
    // When both addresses lead to the same file the rows are already in place, so this is a
    // success without opening anything.
    if (from.value() == to.value()) return {};
    auto source = Database::open(from.value(), OpenMode::ReadOnly);
    if (!source) return reportDbError(source.error());
    // The bounds come from the neighbouring plain rows: 5 + 1 = 6 and 60 - 1 = 59, both included
    // by BETWEEN.
    auto rows =
        readRows(source.value(), "SELECT id, fasttime FROM times WHERE id BETWEEN ?1 AND ?2",
                 {static_cast<std::int64_t>(kRowRecord + 1), static_cast<std::int64_t>(kRowPlayers - 1)});
    if (!rows) return reportDbError(rows.error());
    // The move iterators take the long texts out of the map instead of copying them; the map is
    // not used again.
    std::vector<std::pair<int, std::string>> ghosts(std::make_move_iterator(rows.value().begin()),
                                                    std::make_move_iterator(rows.value().end()));
    // The current account's file has to exist already, normally through createDatabase, since this
    // mode is not the creating one.
    auto db = Database::open(to.value(), OpenMode::ReadWrite);
    if (!db) return reportDbError(db.error());
    // Rows found in the source replace those of the target, and ids the source lacks keep what the
    // target had. The body gives its list away, so it can do its work only once.
    auto done =
        db.value().transaction([&](Database& d) { return writeRows(d, kWriteRow, std::move(ghosts)); });
    if (!done) return reportDbError(done.error());
    return {};
}

Result<GhostStyleMap> SaveStore::readGhostRow(int level, GhostPart part) {
    // Checked before the row id is worked out, because a level outside the range could lead to a
    // row that is not its own. This error is returned without an alert.
    if (level < 1 || level > kLevelCount) return engine::makeError("no level " + std::to_string(level));
    auto file = saveFile(g_.email);
    if (!file) return reportDbError(file.error());
    auto db = Database::open(file.value(), OpenMode::ReadOnly);
    if (!db) return reportDbError(db.error());
    int id = ghostRowId(level, part);
    auto rows = readRows(db.value(), kReadRow, {static_cast<std::int64_t>(id)});
    if (!rows) return reportDbError(rows.error());
    auto it = rows.value().find(id);
    if (it == rows.value().end()) return GhostStyleMap{};  // never written: no ghost of any style
    auto value = parseGhostRow(it->second);
    // A row that exists but does not parse is reported, so damage is not mistaken for a level
    // without a ghost.
    if (!value) return reportDbError(damaged({"row " + std::to_string(id) + " is not a JSON object"}));
    return recordFromJson<GhostStyleMap>(*value);
}

Result<> SaveStore::writeGhostRecord(int level, RaceStyle style, const Json& samples, const Json& samples2,
                                     const Json& car) {
    if (level < 1 || level > kLevelCount) return engine::makeError("no level " + std::to_string(level));
    auto file = saveFile(g_.email);
    if (!file) return reportDbError(file.error());
    auto db = Database::open(file.value(), OpenMode::ReadWrite);
    if (!db) return reportDbError(db.error());
    // Writes the ghost alone, without the plain rows; the pointers refer to the caller's
    // arguments, which outlive the transaction.
    auto done = db.value().transaction([&](Database& d) {
        return writeGhostRows(d, level, style, {&samples, &samples2, &car});
    });
    if (!done) return reportDbError(done.error());
    return {};
}

Result<> SaveStore::dbPushWithGhost(int level, RaceStyle style, const Json& samples, const Json& samples2,
                                    const Json& car) {
    // Comes before the refusal test and the range correction, so a wrong level changes neither the
    // shared table nor the file.
    if (level < 1 || level > kLevelCount) return engine::makeError("no level " + std::to_string(level));
    if (auto blocked = blockedAlert("Error Updating User 1b", "Error Updating User 2b")) {
        g_.autoFBLogin = 0;
        return report(*blocked, Error{-1, "this account's data is refused"});
    }
    holdProgressRanges(g_);
    auto file = saveFile(g_.email);
    if (!file) return reportDbError(file.error());
    // Holds pointers to the caller's JSON values, not copies, which is enough because push
    // finishes with them before this returns.
    const GhostEntry ghost{level, style, &samples, &samples2, &car};
    return push(file.value(), true, &ghost);
}

}  // namespace qv
