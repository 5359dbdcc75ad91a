// The main menu scene `menu`: the hub with its archives, buttons, counters and popups.
#pragma once

namespace qv::menu {

// Registers the scene `menu` (before the placeholder scenes, which then leave it alone).
void registerMenuScene();

// Names of the menu's controls and popups, for the harness and the screenshot script.
namespace names {
// Gives the menu's controls and popups fixed text names through which code outside the scene can
// find them. The constants are plain character pointers, so names must be compared as text, not by
// address. Several are beginnings of other names, and some are completed with a number at run
// time, so a lookup should match the whole finished name. Changing a string breaks whoever holds
// the old text, even though the constant still compiles.
inline constexpr const char* kPlay = "menuPlayButton";
inline constexpr const char* kLogOut = "logOutButton";
inline constexpr const char* kStore = "menuStoreButton";
inline constexpr const char* kSettings = "menuSettingsButton";
inline constexpr const char* kUnlocks = "menuUnlocksButton";
inline constexpr const char* kGarage = "menuGarageButton";
inline constexpr const char* kRecords = "menuRecordsButton";
inline constexpr const char* kFriends = "friendsButton";
inline constexpr const char* kChallenges = "menuChallengesButton";
inline constexpr const char* kCurrencyText = "menuCurrencyText";
inline constexpr const char* kXtremeMark = "xtremeMark";
inline constexpr const char* kLogoPiece = "logoPiece";  // + 1 (top bar) .. 4 (right piece)
inline constexpr const char* kBlueBadge = "blueBackground";
inline constexpr const char* kBlueText = "blueText";
inline constexpr const char* kRedBadge = "redBackground";
inline constexpr const char* kRedText = "redText";
inline constexpr const char* kBallButton = "ballButton";
// This text is also the beginning of the next name, so a prefix search for it would find both
// buttons.
inline constexpr const char* kMusicButton = "musicButton";
inline constexpr const char* kMusicButtonRed = "musicButtonRed";

inline constexpr const char* kInfoPopup = "infoPopup";
inline constexpr const char* kInfoPopupTitle = "infoPopupTitle";
inline constexpr const char* kMenuBackground = "menuBackground";
inline constexpr const char* kGotIt = "gotItButton";
inline constexpr const char* kServerRequired = "serverRequiredPopup";
// The confirming buttons have distinct names, "okayButton", "menuAlertOk" and "expiredOkButton",
// so a script has to pick the one that belongs to the popup on screen.
inline constexpr const char* kOkay = "okayButton";
inline constexpr const char* kAlertPopup = "menuAlertPopup";  // "Challenge Unavailable" and kin
inline constexpr const char* kAlertOk = "menuAlertOk";

inline constexpr const char* kChallengesPopup = "challengesPopup";
inline constexpr const char* kChallengeList = "challengeList";
inline constexpr const char* kCloseChallenges = "closeChallengesBtn";
inline constexpr const char* kReceivedTab = "receivedBtn";
inline constexpr const char* kSentTab = "sentBtn";
inline constexpr const char* kCompleteTab = "completeBtn";
// One prefix serves both actions: "challengeRowAction2" identifies the row, but not whether it
// cancels or deletes.
inline constexpr const char* kRowAction = "challengeRowAction";  // + row number: Cancel / Delete
inline constexpr const char* kDetailPopup = "challengeDetailPopup";
inline constexpr const char* kDetailList = "challengeDetailList";
inline constexpr const char* kCloseDetail = "closeDetailBtn";
inline constexpr const char* kAccept = "acceptChallengeBtn";
inline constexpr const char* kDecline = "declineChallengeBtn";
inline constexpr const char* kChoicePopup = "theChoicePopup";
inline constexpr const char* kChoiceNormal = "choiceNormalBtn";
inline constexpr const char* kChoiceZero = "choiceZeroBtn";
inline constexpr const char* kExpiredPopup = "challengeExpiredPopup";
inline constexpr const char* kExpiredOk = "expiredOkButton";

inline constexpr const char* kMusicPopup = "musicPopup";
inline constexpr const char* kTrackList = "trackList";
inline constexpr const char* kShuffle = "shuffleBox";
inline constexpr const char* kCloseMusic = "closeMusicBtn";

inline constexpr const char* kRecordsPopup = "recordsPopup";
inline constexpr const char* kRecordsList = "recordsList";
inline constexpr const char* kCloseRecords = "closeRecordsBtn";

inline constexpr const char* kFriendsPopup = "friendsPopup";
inline constexpr const char* kFriendsList = "friendsListView";
// This string and the next have a lower-case "f" although their constants do not. Text comparison
// is case-sensitive, so keep them exactly so.
inline constexpr const char* kCloseFriends = "closefriendsBtn";
inline constexpr const char* kShowFriends = "showfriendsBtn";
inline constexpr const char* kRequests = "requestsBtn";
inline constexpr const char* kAddFriend = "addFriendBtn";
// The 2 here and in the next name is a fixed part of the text, not a row number; it keeps this
// badge apart from "redBackground".
inline constexpr const char* kRedBadge2 = "redBackground2";
inline constexpr const char* kRedText2 = "redText2";
inline constexpr const char* kRemove = "removeFriendBtn";
inline constexpr const char* kRemoveConfirm = "doubleCheckGroup";
inline constexpr const char* kYesRemove = "yesRemoveButton";
inline constexpr const char* kNevermind = "nevermindButton";
inline constexpr const char* kSearchPanel = "searchPanel";
// The strings in this group do not mirror their constants: the search field is "statusField" and
// its results are "addFriendTableview". Search for both forms when tracing a control.
inline constexpr const char* kSearchField = "statusField";
inline constexpr const char* kSearchButton = "search";
inline constexpr const char* kSearchResults = "addFriendTableview";
inline constexpr const char* kCloseSearch = "closeSearchBtn";
inline constexpr const char* kSendRequest = "addFriendSearchBtn";
// Without its number, "accept" is also the start of "acceptChallengeBtn", as "decline" is of
// "declineChallengeBtn". The row number keeps the request buttons distinct.
inline constexpr const char* kAcceptRequest = "accept";     // + row number
inline constexpr const char* kDeclineRequest = "decline";   // + row number
inline constexpr const char* kCancelRequest = "cancelBtn";  // + row number
}  // namespace names

}  // namespace qv::menu
