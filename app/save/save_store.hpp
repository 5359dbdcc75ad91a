// The local save store: one SQLite file per account and one for the device, table `times` of 60 rows.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/save/credential.hpp"
#include "app/save/ghost_rows.hpp"
#include "app/state/globals.hpp"
#include "app/state/settings.hpp"
#include "engine/store/result.hpp"

namespace qv {

// An alert the save and sync layer asks the app to show. With `toLogin`, closing it leads to the
// sign-in scene `login` (400 ms fade), after `loadingScreenReg(1)` when `registrationOverlay` is set;
// else closing it does nothing further.
struct SaveAlert {
    std::string title;
    std::string text;
    std::string button = "OK";
    bool registrationOverlay = false;
    bool toLogin = true;
};
using SaveAlertSink = std::function<void(const SaveAlert&)>;

// Row ids of the plain rows; the ghost rows are 6 to 59 (ghostRowId), the device account list 60.
enum SaveRow : int {
    kRowEmail = 1,
    kRowCredential = 2,
    kRowAutoLogin = 3,
    kRowPlayedOffline = 4,
    kRowRecord = 5,
    kRowPlayers = 60
};
constexpr int kSaveRowCount = 60;
constexpr const char* kDeviceEmail = "0";

class SaveStore {
  public:
    // `documents` is the folder the files live in (empty: the engine's documents folder at each
    // operation); `alerts` shows what failed (may be empty).
    SaveStore(Globals& g, const Settings& settings, std::filesystem::path documents = {},
              SaveAlertSink alerts = {});

    void setAlertSink(SaveAlertSink alerts) { alerts_ = std::move(alerts); }

    // Each operation is one transaction: it is written or read whole, or not at all. A failure is
    // returned and shown as an alert; the shared table then keeps what it had (reads apply the rows
    // that could be read and report the rest).

    // Creates or completes the file of the current `email`: only missing rows are added.
    engine::Result<> createDatabase();
    // Rows 1 to 5 and 60 of the account file (rows 1 and 2 only with an e-mail and a credential).
    engine::Result<> dbPush();
    // dbPush and one style's entry of a level's three ghost rows, in one transaction: a new record and
    // its ghost are stored together or not at all.
    engine::Result<> dbPushWithGhost(int level, RaceStyle style, const Json& samples, const Json& samples2,
                                     const Json& car);
    // Rows 1 to 4 and 60 of the device file.
    engine::Result<> dbPushSpecial();
    // Rows 1 to 4, the volumes and rank of row 5, and row 60 of the account file.
    engine::Result<> dbPull();
    // The whole save record of row 5 of the account file.
    engine::Result<> dbPullAll();
    // Rows 1 to 4 and 60 of the device file.
    engine::Result<> dbPullSpecial();
    // Only row 60 of the device file, merged into the list in memory (a missing row changes nothing).
    engine::Result<> readDevicePlayers();

    // The ghost rows of one level, read and written by the results and level-select scenes.
    engine::Result<GhostStyleMap> readGhostRow(int level, GhostPart part);
    // Replaces one style's entry in the three ghost rows of a level, in one transaction.
    engine::Result<> writeGhostRecord(int level, RaceStyle style, const Json& samples, const Json& samples2,
                                      const Json& car);

    // Copies the ghost rows (6 to 59) of another account's file into the current account's file, so an
    // account that moves to a new address keeps its recorded runs.
    engine::Result<> copyGhostRows(std::string_view fromEmail);

    // "<email>-levelTimes.db3" inside the documents folder; refused when the e-mail would name
    // anything else (a path separator, a NUL, "." or "..").
    engine::Result<std::filesystem::path> saveFile(std::string_view email) const;
    bool saveFileExists(std::string_view email) const;

    // What row 2 is written as: the session token of a signed-in online account, else a verifier of
    // the typed password, else the verifier already known, else "0" when there is no password.
    engine::Result<std::optional<std::string>> credentialRow();

  private:
    struct GhostEntry {
        int level;
        RaceStyle style;
        const Json *samples, *samples2, *car;
    };
    engine::Result<> push(const std::filesystem::path& file, bool withRecord,
                          const GhostEntry* ghost = nullptr);
    engine::Result<> pullPlainRows(std::string_view email, bool withVolumes);
    void upgradeLegacyPasswords(std::vector<PlayerEntry>& players);
    engine::Error report(SaveAlert alert, engine::Error error);
    engine::Error reportDbError(engine::Error error);
    std::optional<SaveAlert> blockedAlert(const char* userTitle, const char* dataTitle) const;
    std::filesystem::path documents() const;

    Globals& g_;
    const Settings& settings_;
    std::filesystem::path documents_;
    SaveAlertSink alerts_;
    VerifierCache verifiers_;
};

// The store of this process, on globals(), appSettings() and the engine's documents folder.
SaveStore& saveStore();

// The database error alert: "Error Accessing DB" with the code and message.
SaveAlert databaseErrorAlert(int code, std::string_view message);

}  // namespace qv
