// The results scene `raceFinished`: judges the race just run, shows and pays its rewards and leads on.
#pragma once

#include <string>

namespace qv::results {

// Registers `raceFinished` with the scene manager (before the placeholder scenes, which then leave it alone).
void registerResultsScene();

// The setting `resultsFixture` (holo:LEVEL, gp:LEVEL or practice:LEVEL): once start-up has decided, the
// results of a made-up race of that kind come up, as if the race had handed it over.
void enterResultsFixtureAfterStartUp(const std::string& what);

// Names of the scene's controls and texts, for the harness.
inline constexpr const char* kGarageButton = "resultsGarageButton";
inline constexpr const char* kMenuButton = "resultsMenuButton";
inline constexpr const char* kTryAgainButton = "resultsTryAgainButton";
inline constexpr const char* kRefillButton = "resultsRefillButton";
inline constexpr const char* kNextRaceButton = "resultsNextRaceButton";
inline constexpr const char* kChallengeButton = "resultsChallengeButton";
inline constexpr const char* kGotItButton = "resultsGotItButton";
inline constexpr const char* kTileButton = "resultsTileButton";
inline constexpr const char* kChoiceNormalButton = "resultsChoiceNormal";
inline constexpr const char* kChoiceZeroButton = "resultsChoiceZero";
inline constexpr const char* kMessageText = "resultsMessage";
inline constexpr const char* kTimeText = "resultsTime";
inline constexpr const char* kCurrencyText = "resultsCurrency";
inline constexpr const char* kRibbon = "resultsRibbon";
inline constexpr const char* kNewRecordBadge = "resultsNewRecord";
inline constexpr const char* kRankUpText = "resultsRankUp";
inline constexpr const char* kSurgeCount = "resultsSurgeCount";
inline constexpr const char* kTallyText = "resultsTally";  // + "1" .. "3"
inline constexpr const char* kStar = "resultsStar";        // + "1" .. "3"
inline constexpr const char* kUnlockCarGroup = "resultsUnlockCar";
inline constexpr const char* kWheelUnlocked = "resultsWheelUnlocked";
inline constexpr const char* kDecalSample = "resultsDecalSample";
inline constexpr const char* kStarBeam = "resultsStarBeam";  // + "1" .. "3": the sunbeams under each star

}  // namespace qv::results
