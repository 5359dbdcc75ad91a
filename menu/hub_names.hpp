// Names of the hub's controls and popups (profile panel, payouts, log-out, first run), for the harness.
#pragma once

namespace qv::menu::hubnames {
// Inline constexpr gives every file that includes this header the same one pointer per name. The
// values are C strings, so compare them by content, not by address.
inline constexpr const char* kResultPopup = "challengeResultPopup";
inline constexpr const char* kResultText = "challengeResultText";
inline constexpr const char* kResultOk = "challengeResultOk";

inline constexpr const char* kProfilePanel = "profilePanel";
// Goes into the button definition as its id, while the panel, the texts and the pictures get
// theirs through the name field.
inline constexpr const char* kProfileButton = "profileButton";
inline constexpr const char* kProfileLabel = "profileLabel";
// Set on a child of the scene's view, not of the panel, and built only while firstTimeProfileMenu
// is unset or false.
inline constexpr const char* kHandPointer = "profileHandPointer";
inline constexpr const char* kRankBadge = "profileRankBadge";
inline constexpr const char* kProgressText = "profileProgressText";
// The text found under this name can be shorter than the player's name, which is cut to a width.
inline constexpr const char* kProfileName = "profileName";
inline constexpr const char* kProfileEmail = "profileEmail";
// Both win-loss names belong to the record lines, not to the captions above them.
inline constexpr const char* kHumanWinLoss = "humanWinLossText";
inline constexpr const char* kAiWinLoss = "aiWinLossText";
// Names the coloured ball, not the frame drawn over it.
inline constexpr const char* kStatusLight = "onlineStatusLight";
inline constexpr const char* kStatusButton = "onlineStatusButton";
// Names the two-line message above the status button, not the "Online Status" heading in the
// strip.
inline constexpr const char* kStatusCaption = "onlineStatusCaption";

inline constexpr const char* kLogoutButton = "profileLogoutButton";
inline constexpr const char* kLogoutCover = "logoutCover";
inline constexpr const char* kLogoutPopup = "logoutPopup";
inline constexpr const char* kLogoutCancel = "logoutCancelButton";
inline constexpr const char* kLogoutYes = "logoutYesButton";
inline constexpr const char* kLoggingOut = "loggingOutText";
inline constexpr const char* kPopupLayer = "menuPopupLayer";

inline constexpr const char* kCarChoice = "carChoiceGroup";
inline constexpr const char* kPickDaradiv = "pickDaradiv";
inline constexpr const char* kPickMcQuor = "pickMcQuor";
inline constexpr const char* kCarChosen = "carChosenPopup";
inline constexpr const char* kCarChosenTitle = "carChosenTitle";
inline constexpr const char* kFirstRunOkay = "firstRunOkay";
inline constexpr const char* kTutorialOffer = "tutorialOfferPopup";
inline constexpr const char* kTutorialOfferText = "tutorialOfferText";
inline constexpr const char* kTutorialYes = "tutorialYesButton";
inline constexpr const char* kTutorialNo = "tutorialNoButton";
inline constexpr const char* kTutorialComplete = "tutorialCompletePopup";
}  // namespace qv::menu::hubnames
