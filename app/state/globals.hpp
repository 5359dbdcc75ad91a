// The shared state table `globals`: one object for the whole process that scenes hand state through.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/state/catalogues.hpp"
#include "app/state/collect_table.hpp"
#include "app/state/handles.hpp"
#include "app/state/json_fields.hpp"
#include "app/state/progress.hpp"

namespace qv {

struct Settings;

// A field that starts empty is a std::optional (or an empty handle or list) until its owner sets it.

struct AccountFields {
    std::string email = "0";     // "0": no account; selects the device save file
    std::string password = "0";  // as typed, held in memory only; "0": none
    std::string username = "0";
    std::string name = "Guest";
    std::optional<std::string> userId;
    std::string userDataObjId = "0";
    std::optional<std::string> objectId;
    std::optional<Json> Pic;  // {name}: the backend user's stored photo
    std::optional<std::string> sessionToken;
    // Salted Argon2id verifier of the account's password, as kept in row 2 of a local account's save
    // file and in the device account list, so a password can be checked offline without being stored.
    std::optional<std::string> passwordVerifier;
    // `password` was drawn by the game for a New User account: row 2 keeps it protected (not as a
    // verifier) so the player can be shown it; a password the player chose is kept only as a verifier.
    bool generatedPassword = false;
    std::optional<Json> fb_user_id;  // carried to and from the backend unchanged
    Json fb_friends = Json::array();
    std::optional<std::string> pushplayerId;
    int autoFBLogin = 1;    // 1: sign in on its own at start-up
    int playedOffline = 0;  // 1: local changes the backend has not had yet
    int guestAccount = 0;
    int numPlayers = 0;
    bool localUserFile = false;
    std::optional<std::string> tempName, tempEmail;
    double systemStartTime = 0;
    std::optional<double> systemStartTime2;
    double systemNowTime = 0;
    double suspendTime = 0;
    double afterSuspendTime = 0;
};

struct OnlineFlags {
    int internetAvailable = 0;  // 1: the last connection test answered "up"
    bool localPlay = false;
    bool localPlayHard = false;
    bool checkConnect = false;
};

// Filled from the settings file at start-up, never changed at run time.
struct BackendSettings {
    std::string appId, apiKey, appId2, apiKey2;
};

struct ProgressFields {
    CollectTable collectTable;
    long long CURRENCY = 500;
    int CAR_SELECTION = 2;
    int rank = 1;
    std::vector<BestTimes> records;
    CarStats car1Table, car2Table, car3Table, car4Table, car5Table;
    std::vector<LockRecord> levelLockTable, modeLockTable, holoLockTable;
    WinLossRecord winLossRecord;
    std::vector<FriendEntry> friendsList;
    std::optional<double> musicVolume, FXVolume, gameVolume;
    // What every new ghost row of a save file holds.
    Json dbGhostTable = Json::array();
    Json dbGhostTable2 = Json::array();
    Json dbSelfGhostCarTable = Json::array();
    // Keys of a loaded save record that no field names, written back with the next save.
    Json saveRecordExtra = Json::object();

    CarStats& carTable(int car);  // 1 to 5
};

// The active friend challenge or ghost opponent.
struct ChallengeData {
    std::string challengeType;  // "PRC" for a friend challenge
    std::optional<std::string> activeChallenge, challengerId, challenger, challengerPushId;
    std::optional<double> challengeTime;
    Json friendsGhostTable = Json::array();
    Json friendsGhostTable2 = Json::array();
    Json friendsGhostTable3 = Json::array();
    Json friendsGhostTable4 = Json::array();
    std::optional<Json> backup;
    int challengeTable = 0;                // 1: settle the challenge after the race
    std::optional<std::string> raceStyle;  // "Normal", "Mirror", "Invert" or "Rotation"
    bool recordChallenge = false;
};

struct SingleChallenge {
    std::optional<std::string> usersChallenged;
    std::optional<double> wager;
};

// Shortcuts into a boss battle for screenshots and scripted tests; the game's own launchers never set them.
struct BattleShortcuts {
    // The fight starts once the stop light's GO has set the race running, through the real fight start (its
    // cut-scene carries the car into the arena; the fight begins when the intro music ends).
    bool fightAtOnce = false;
    bool secondForm = false;  // with it, level 18's first form takes its five hits once the fight is on
    bool winAtOnce = false;   // with it, level 9's boss takes its five hits once the fight is on
};

struct RaceSetupFields {
    int currentLevel = 1;
    bool soloLevel = false, ghostLevel = false, mirrorLevel = false, invertLevel = false,
         rotationLevel = false;
    bool holoRace = false, redHolo = false, blueHolo = false, whiteHolo = false;
    bool bossLevel = false, bossBattle = false;
    int ghostBossLevel = 0;
    bool grandPrixLevel = false, developerRace = false, challengeRace = false, selfGhostRace = false;
    Json selfGhostCarTable = Json::array();  // [car, colour, wheel, decal]
    int ghostCarSelection = 0, ghostCarColor = 0, ghostCarWheel = 0, ghostCarDecal = 0;
    std::optional<double> bossTime;
    bool playingOpp = false;
    bool tutorialOn = false;
    bool justRestarted = false;
    ChallengeData challengeData;
    int amountOfLevels = kLevelCount;
    BattleShortcuts battleShortcuts;
};

struct RaceResultFields {
    std::optional<double> levelTime;
    double lap1Time = 0, lap2Time = 0, lap3Time = 0;
    int coinsCollected = 0;
    int nitrosUsed = 0;
    bool tileFound = false;
    bool collectedPrize = false;
    Json ghostTable = Json::array();
    Json ghostTable2 = Json::array();
    std::optional<double> holo1Time, holo2Time, holo3Time;
    bool bossBattleLost = false, bossBattleFirst = false;
    bool bossBattleWon = false;  // the battle was won (the rivals tool's verdict reads it)
    int carColor = 0, carWheel = 0, carDecal = 0;
    double preConvertedTime = 0;
};

struct HandOverFlags {
    bool cameFromMain = false, cameFromSettings = false, cameFromEndCredits = false;
    bool justFinishedRed = false, justFinishedBlue = false, justFinishedWhite = false,
         justFinishedDeveloper = false;
    bool returnToMenu = false, activateSuperColor = false, stopMenuMusic = false, goToChallenges = false;
};

struct TutorialFields {
    bool cameFromTutorial = false;
    bool sendAMess = false, sendAMess2 = false, sendAMess3 = false;
    ObjectRef tutorialGroup;
    bool firstSensorHit = false, secondSensorHit = false, thirdSensorHit = false, fourthSensorHit = false;
    bool fourthSensorHitCert = false, fifthSensorHit = false, sixthSensorHit = false,
         seventhSensorHit = false;
    bool gravSensorHit = false;
    // The dialog functions the race installs: open a dialog (title, message), close it, the follow-ups.
    std::function<void(const std::string& title, const std::string& message)> displayTalk;
    std::function<void()> screenTouched, sendAnotherMessage, sendAnotherMessage2, sendAnotherMessage3;
    ObjectRef bgBlurTutorialTalk, tutorialTalkBg;
    bool gravityButtonHit = false;
    std::optional<double> temp_JUMP_POWER, temp_NITRO_FILL, temp_TOP_SPEED, temp_WHEEL_STICKY,
        temp_CAR_WEIGHT, temp_ACCEL_RATE;
};

struct SocialLists {
    Json receivedChallenges = Json::array();
    Json sentChallenges = Json::array();
    Json completeChallenges = Json::array();
    int numChallenges = 0;
    SingleChallenge singleChallenge;
    Json receivedFriendRequests = Json::array();
    Json sentFriendRequests = Json::array();
    std::vector<std::string> friendRequestObjectId;
    std::vector<FriendEntry> updatedFriendsList;
    Json friendsRecords = Json::array();
    std::optional<Json> messages;
    int newWins = 0, newLosses = 0;
};

struct MenuSessionFields {
    SoundRef tapSound;
    Channel tapChannel = 0;
    double ratio = 0;
    bool shufflePlay = false;
    bool musicMenuOpen = false;
    bool tempQuorBall = false, tempMusic = false;
    SoundRef secretSound;
    Channel secretSoundChannel = 0;
    bool filesUnzipped = false, filesUnzipped2 = false;
    bool filesUnzipFailed = false;  // the rival archive cannot be unpacked: launches stop waiting for it
    bool gotNumberOffline = false;
};

// The sounds a finished race hands to the results scene, which plays and disposes of them, and the
// results scene's own sounds and button bar.
struct ResultsHandOver {
    SoundRef raceFinishedSound, raceFinishedSoundLoss, silverArrowSound, bossDefeatedSound;
    Channel raceFinishedChannel = 0, bossDefeatedChannel = 0;
    SoundRef appearSound, slamSound;
    Channel appearChannel = 0, slamChannel = 0;
    std::function<void()> activateButtons;
};

struct CatalogueTables {
    std::vector<Rgb> colorTable;
    std::vector<std::string> wheelTable, decalTable, rankTable;
    std::vector<std::vector<std::string>> letterTable, letterTable2;
    std::vector<StarThresholds> recordStarTable;
};

// Fields are reached flat (`globals().collectTable`), as every module does; the groups only order them.
struct Globals : AccountFields,
                 OnlineFlags,
                 BackendSettings,
                 ProgressFields,
                 RaceSetupFields,
                 RaceResultFields,
                 HandOverFlags,
                 TutorialFields,
                 SocialLists,
                 MenuSessionFields,
                 ResultsHandOver,
                 CatalogueTables {
    // The visible defaults and the defaults block, without catalogue tables (the menu sets those).
    Globals();
};

// The one table, built on first use and alive for the rest of the process.
Globals& globals();

// Copies the four backend settings into the table.
void applyBackendSettings(Globals& g, const Settings& settings);

// The progress of a brand-new account, which a new local account is saved from.
CollectTable defaultCollectTable();
std::vector<BestTimes> defaultRecords();
std::vector<StarThresholds> defaultRecordStarTable();
CarStats defaultCarTable(int car);
std::vector<LockRecord> defaultLevelLockTable();
std::vector<LockRecord> defaultModeLockTable();
std::vector<LockRecord> defaultHoloLockTable();

// Holds `rank` to 1-20 and each car's surge fill to its tank (at most 6), and gives each per-level
// list its 18 entries and the win-loss record its 7 (a short list from an older or damaged save
// would otherwise be read past its end).
void holdProgressRanges(Globals& g);

}  // namespace qv
