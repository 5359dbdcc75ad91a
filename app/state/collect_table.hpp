// The progress record `collectTable`: unlocks, Grand Prix results, settings, counters and the device account
// list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/json_fields.hpp"

namespace qv {

// A cup's Grand Prix: a-d the player's four leg times, e-h the boss ghost's, in seconds.
struct GrandPrixTimes {
    // A new account gets all eight set to 0.0 by defaultCollectTable, so a present value alone
    // does not show that a leg was driven; zero has to be told apart from a real time as well.
    std::optional<double> a, b, c, d, e, f, g, h;
    // Stays outside the list in fields, so a callback that walks the legs never receives it; code
    // that copies or rebuilds a record has to carry it separately.
    Json extra = Json::object();

    // Self deduces to a const or a mutable type, so one list serves both callbacks that read and
    // callbacks that write. The callback gets each name with a reference to the optional itself,
    // which lets it see an absent value or fill one: defaultCollectTable passes one that assigns
    // 0.0 to every leg.
    template <class Self, class F>
    static void fields(Self& s, F&& fn) {
        fn("a", s.a);
        fn("b", s.b);
        fn("c", s.c);
        fn("d", s.d);
        fn("e", s.e);
        fn("f", s.f);
        fn("g", s.g);
        fn("h", s.h);
    }
};

// Star flags of one level.
struct RecordStars {
    // Order matters: defaultCollectTable builds RecordStars{false, false, false, Json::object()}
    // by position, so a member added before `extra` would shift that initialiser.
    std::optional<bool> a, b, c;
    Json extra = Json::object();

    template <class Self, class F>
    static void fields(Self& s, F&& fn) {
        fn("a", s.a);
        fn("b", s.b);
        fn("c", s.c);
    }
};

// One account known on this device. `p` is a password verifier (never the password), `u` the JSON
// text "true" or "false" of that account's onlineAccount.
struct PlayerEntry {
    // refreshDevicePlayer fills these by position as e, p, n, u and then `extra`. All four share
    // one type, so swapping two of them would still compile and would put, say, the name where the
    // verifier belongs.
    std::optional<std::string> e, p, n, u;
    // Travels with the account: refreshDevicePlayer copies it from the old entry into the one it
    // appends.
    Json extra = Json::object();

    // The callback receives `p` like the other members, so code that prints or exports entries
    // through this list also handles the verifier.
    template <class Self, class F>
    static void fields(Self& s, F&& fn) {
        fn("e", s.e);
        fn("p", s.p);
        fn("n", s.n);
        fn("u", s.u);
    }
};

// Every field may be missing in a record saved by an older version; the menu load fills those.
struct CollectTable {
    // settings
    std::optional<double> musicVolume, FXVolume;
    // A new account starts with 2.
    std::optional<int> currentControls;
    std::optional<bool> choiceChecked;
    // first visits; firstTimeDeveloper works the other way: false means its popup is owed
    std::optional<bool> firstTimeChallenges, firstTimeFriends, firstTimeGarage, firstTimeLevelSelect,
        firstTimePractice, firstTimeProfileMenu, firstTimeRaceFinished, firstTimeRecords, firstTimeUnlocks,
        firstTimeDeveloper, firstRaceComplete, tutorialComplete, carChosen;
    // circuit unlocks
    std::optional<bool> trek1RedUnlock, trek2RedUnlock, trek3RedUnlock, trek4RedUnlock, trek1BlueUnlock,
        trek2BlueUnlock, trek3BlueUnlock, trek4BlueUnlock, trek1WhiteUnlock, trek2WhiteUnlock,
        trek3WhiteUnlock, trek4WhiteUnlock, level9RedUnlock, level18RedUnlock, level9BlueUnlock,
        level18BlueUnlock, level9WhiteUnlock, level18WhiteUnlock, red9AllComplete, red18AllComplete,
        blue9AllComplete, blue18AllComplete, white9AllComplete, white18AllComplete, red9BossBattleFirst,
        red18BossBattleFirst, blue9BossBattleFirst, blue18BossBattleFirst, white9BossBattleFirst,
        white18BossBattleFirst, blueFlameUnlocked, whiteFlameUnlocked, ghostedUnlocked;
    // Grand Prix: leg times a-d of the player, e-h of the boss ghost
    std::optional<GrandPrixTimes> redGP1, redGP2, redGP3, redGP4, blueGP1, blueGP2, blueGP3, blueGP4,
        whiteGP1, whiteGP2, whiteGP3, whiteGP4;
    // Cup 1 of Red owns redGP1, redGP1First, red1GPComplete and red1GPCompleteTemp: the digit
    // follows GP in the first two and precedes it in the others. All of these flags start false.
    std::optional<bool> redGP1First, redGP2First, redGP3First, redGP4First, blueGP1First, blueGP2First,
        blueGP3First, blueGP4First, whiteGP1First, whiteGP2First, whiteGP3First, whiteGP4First,
        red1GPComplete, red2GPComplete, red3GPComplete, red4GPComplete, blue1GPComplete, blue2GPComplete,
        blue3GPComplete, blue4GPComplete, white1GPComplete, white2GPComplete, white3GPComplete,
        white4GPComplete, red1GPCompleteTemp, red2GPCompleteTemp, red3GPCompleteTemp, red4GPCompleteTemp,
        blue1GPCompleteTemp, blue2GPCompleteTemp, blue3GPCompleteTemp, blue4GPCompleteTemp,
        white1GPCompleteTemp, white2GPCompleteTemp, white3GPCompleteTemp, white4GPCompleteTemp;
    // customisation
    std::optional<int> colorsUnlocked, decalsUnlocked, wheelsUnlocked, permColors, permDecals, permWheels,
        car1Unlock, car2Unlock, car3Unlock, car4Unlock, car5Unlock;
    // win-loss counters: holo races, then friend challenges
    std::optional<int> AiWinRecord, AiTieRecord, AiLossRecord, winRecord, tieRecord, lossRecord;
    // Xtreme
    std::optional<int> extremeLevel;
    // A number, not a flag, despite standing beside extremePermanent: it starts at 1.0, and the
    // pass that sets empty flags to false skips it because of its type.
    std::optional<double> extremeMode;
    std::optional<bool> extremePermanent;
    // letter tiles
    std::optional<int> collect, collectAll, collect2, collectAll2;
    // Unlike the tile counters above, which start at 1, these are flags and start false.
    std::optional<bool> firstTileCollected, gotQuorBall, quorBallFound, quorBallUnlocked;
    // extras
    std::optional<bool> musicFound, musicUnlocked, gotAllFirst, everythingUnlocked, onlineAccount;
    // Kept as text; a new account holds "0.00".
    std::optional<std::string> calcPercent;
    // One element a level. A new account gets kLevelCount of them with all three flags false, so
    // the list is present and full before any race.
    std::optional<std::vector<RecordStars>> recordStars;
    std::optional<int> numZips;
    // Distinct from the plain bool of the same name in MenuSessionFields: this one is reached
    // through collectTable and can be absent.
    std::optional<bool> gotNumberOffline;
    // Present but empty on a new account, which is not the same as absent.
    std::optional<std::string> bodySelectName;
    // the device account list
    std::optional<std::vector<PlayerEntry>> playerTable;
    Json extra = Json::object();

    // The only enumeration of the record's members, so a new member needs a line here as well as
    // its declaration. Without it, generic passes miss the member: defaultCollectTable sets empty
    // flags to false by walking this list, and an unlisted flag would stay absent. The callback
    // must accept every type used below, from optional numbers, flags and text to nested structs
    // and vectors, so it is normally a generic lambda that picks its work by type.
    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("musicVolume", s.musicVolume);
        f("FXVolume", s.FXVolume);
        f("currentControls", s.currentControls);
        f("choiceChecked", s.choiceChecked);
        f("firstTimeChallenges", s.firstTimeChallenges);
        f("firstTimeFriends", s.firstTimeFriends);
        f("firstTimeGarage", s.firstTimeGarage);
        f("firstTimeLevelSelect", s.firstTimeLevelSelect);
        f("firstTimePractice", s.firstTimePractice);
        f("firstTimeProfileMenu", s.firstTimeProfileMenu);
        f("firstTimeRaceFinished", s.firstTimeRaceFinished);
        f("firstTimeRecords", s.firstTimeRecords);
        f("firstTimeUnlocks", s.firstTimeUnlocks);
        // defaultCollectTable sets this to true before its walk, and the walk fills only empty
        // flags, so the true survives. Setting the flag depends on that check, not on its place in
        // this list.
        f("firstTimeDeveloper", s.firstTimeDeveloper);
        f("firstRaceComplete", s.firstRaceComplete);
        f("tutorialComplete", s.tutorialComplete);
        f("carChosen", s.carChosen);
        // The walk leaves this false like the other circuit flags; defaultCollectTable opens it
        // afterwards, which makes it the one cup a new account can enter.
        f("trek1RedUnlock", s.trek1RedUnlock);
        f("trek2RedUnlock", s.trek2RedUnlock);
        f("trek3RedUnlock", s.trek3RedUnlock);
        f("trek4RedUnlock", s.trek4RedUnlock);
        f("trek1BlueUnlock", s.trek1BlueUnlock);
        f("trek2BlueUnlock", s.trek2BlueUnlock);
        f("trek3BlueUnlock", s.trek3BlueUnlock);
        f("trek4BlueUnlock", s.trek4BlueUnlock);
        f("trek1WhiteUnlock", s.trek1WhiteUnlock);
        f("trek2WhiteUnlock", s.trek2WhiteUnlock);
        f("trek3WhiteUnlock", s.trek3WhiteUnlock);
        f("trek4WhiteUnlock", s.trek4WhiteUnlock);
        // Name order differs between the two groups: the number comes before the colour in
        // level9RedUnlock but after it in red9AllComplete. Code that assembles names from parts
        // must follow each group's pattern.
        f("level9RedUnlock", s.level9RedUnlock);
        f("level18RedUnlock", s.level18RedUnlock);
        f("level9BlueUnlock", s.level9BlueUnlock);
        f("level18BlueUnlock", s.level18BlueUnlock);
        f("level9WhiteUnlock", s.level9WhiteUnlock);
        f("level18WhiteUnlock", s.level18WhiteUnlock);
        f("red9AllComplete", s.red9AllComplete);
        f("red18AllComplete", s.red18AllComplete);
        f("blue9AllComplete", s.blue9AllComplete);
        f("blue18AllComplete", s.blue18AllComplete);
        f("white9AllComplete", s.white9AllComplete);
        f("white18AllComplete", s.white18AllComplete);
        f("red9BossBattleFirst", s.red9BossBattleFirst);
        f("red18BossBattleFirst", s.red18BossBattleFirst);
        f("blue9BossBattleFirst", s.blue9BossBattleFirst);
        f("blue18BossBattleFirst", s.blue18BossBattleFirst);
        f("white9BossBattleFirst", s.white9BossBattleFirst);
        f("white18BossBattleFirst", s.white18BossBattleFirst);
        f("blueFlameUnlocked", s.blueFlameUnlocked);
        f("whiteFlameUnlocked", s.whiteFlameUnlocked);
        f("ghostedUnlocked", s.ghostedUnlocked);
        // The callback gets the whole optional GrandPrixTimes here, not its legs. To reach those
        // it has to check that the cup is present and then call GrandPrixTimes::fields on it.
        f("redGP1", s.redGP1);
        f("redGP2", s.redGP2);
        f("redGP3", s.redGP3);
        f("redGP4", s.redGP4);
        f("blueGP1", s.blueGP1);
        f("blueGP2", s.blueGP2);
        f("blueGP3", s.blueGP3);
        f("blueGP4", s.blueGP4);
        f("whiteGP1", s.whiteGP1);
        f("whiteGP2", s.whiteGP2);
        f("whiteGP3", s.whiteGP3);
        f("whiteGP4", s.whiteGP4);
        f("redGP1First", s.redGP1First);
        f("redGP2First", s.redGP2First);
        f("redGP3First", s.redGP3First);
        f("redGP4First", s.redGP4First);
        f("blueGP1First", s.blueGP1First);
        f("blueGP2First", s.blueGP2First);
        f("blueGP3First", s.blueGP3First);
        f("blueGP4First", s.blueGP4First);
        f("whiteGP1First", s.whiteGP1First);
        f("whiteGP2First", s.whiteGP2First);
        f("whiteGP3First", s.whiteGP3First);
        f("whiteGP4First", s.whiteGP4First);
        f("red1GPComplete", s.red1GPComplete);
        f("red2GPComplete", s.red2GPComplete);
        f("red3GPComplete", s.red3GPComplete);
        f("red4GPComplete", s.red4GPComplete);
        f("blue1GPComplete", s.blue1GPComplete);
        f("blue2GPComplete", s.blue2GPComplete);
        f("blue3GPComplete", s.blue3GPComplete);
        f("blue4GPComplete", s.blue4GPComplete);
        f("white1GPComplete", s.white1GPComplete);
        f("white2GPComplete", s.white2GPComplete);
        f("white3GPComplete", s.white3GPComplete);
        f("white4GPComplete", s.white4GPComplete);
        f("red1GPCompleteTemp", s.red1GPCompleteTemp);
        f("red2GPCompleteTemp", s.red2GPCompleteTemp);
        f("red3GPCompleteTemp", s.red3GPCompleteTemp);
        f("red4GPCompleteTemp", s.red4GPCompleteTemp);
        f("blue1GPCompleteTemp", s.blue1GPCompleteTemp);
        f("blue2GPCompleteTemp", s.blue2GPCompleteTemp);
        f("blue3GPCompleteTemp", s.blue3GPCompleteTemp);
        f("blue4GPCompleteTemp", s.blue4GPCompleteTemp);
        f("white1GPCompleteTemp", s.white1GPCompleteTemp);
        f("white2GPCompleteTemp", s.white2GPCompleteTemp);
        f("white3GPCompleteTemp", s.white3GPCompleteTemp);
        f("white4GPCompleteTemp", s.white4GPCompleteTemp);
        // These three and their perm counterparts all start at 2.
        f("colorsUnlocked", s.colorsUnlocked);
        f("decalsUnlocked", s.decalsUnlocked);
        f("wheelsUnlocked", s.wheelsUnlocked);
        f("permColors", s.permColors);
        f("permDecals", s.permDecals);
        f("permWheels", s.permWheels);
        // Car unlocks are integers, so the pass over flags does not touch them. A new account has
        // 1 for cars 2 and 4, the starters, and 0 for cars 1, 3 and 5.
        f("car1Unlock", s.car1Unlock);
        f("car2Unlock", s.car2Unlock);
        f("car3Unlock", s.car3Unlock);
        f("car4Unlock", s.car4Unlock);
        f("car5Unlock", s.car5Unlock);
        f("AiWinRecord", s.AiWinRecord);
        f("AiTieRecord", s.AiTieRecord);
        f("AiLossRecord", s.AiLossRecord);
        f("winRecord", s.winRecord);
        f("tieRecord", s.tieRecord);
        f("lossRecord", s.lossRecord);
        f("extremeLevel", s.extremeLevel);
        f("extremeMode", s.extremeMode);
        f("extremePermanent", s.extremePermanent);
        // All four tile counters start at 1, not 0.
        f("collect", s.collect);
        f("collectAll", s.collectAll);
        f("collect2", s.collect2);
        f("collectAll2", s.collectAll2);
        f("firstTileCollected", s.firstTileCollected);
        f("gotQuorBall", s.gotQuorBall);
        f("quorBallFound", s.quorBallFound);
        f("quorBallUnlocked", s.quorBallUnlocked);
        f("musicFound", s.musicFound);
        f("musicUnlocked", s.musicUnlocked);
        f("gotAllFirst", s.gotAllFirst);
        f("everythingUnlocked", s.everythingUnlocked);
        f("onlineAccount", s.onlineAccount);
        f("calcPercent", s.calcPercent);
        // Passed as one optional vector; the callback must loop over the elements and use
        // RecordStars::fields for the flags inside.
        f("recordStars", s.recordStars);
        f("numZips", s.numZips);
        f("gotNumberOffline", s.gotNumberOffline);
        f("bodySelectName", s.bodySelectName);
        // Also passed whole. A new account has an empty list here, so present does not mean that
        // any account is known.
        f("playerTable", s.playerTable);
    }
};

}  // namespace qv
