// The settings scene `gameSettings`, the trophy room `unlockables` and the end credits `endCredits`.
#pragma once

#include <memory>

#include "engine/scene/scene.hpp"

namespace qv::settings {

// Registers the three scenes (before the placeholders, which then leave these names alone).
void registerSettingsScenes();

std::unique_ptr<engine::Scene> makeGameSettings();
// Constructing the scene already touches the shared globals: it fills empty catalogues and holds
// the unlocked counts to their sizes, before `create` builds anything.
std::unique_ptr<engine::Scene> makeUnlockables();
std::unique_ptr<engine::Scene> makeEndCredits();

// Names of the controls and texts, for the harness and tools.
namespace names {
// settings
inline constexpr const char* kMusicSlider = "musicSlider";
inline constexpr const char* kFxSlider = "fxSlider";
inline constexpr const char* kMusicHeader = "musicHeader";
inline constexpr const char* kFxHeader = "fxHeader";
inline constexpr const char* kMusicNumber = "musicNumber";
inline constexpr const char* kFxNumber = "fxNumber";
inline constexpr const char* kBack = "backButton";
inline constexpr const char* kRollEm = "rollEmButton";
inline constexpr const char* kPlay = "playButton";
inline constexpr const char* kResetAll = "resetAllButton";
inline constexpr const char* kControlsSetup = "controlsSetupButton";
inline constexpr const char* kChoiceBox = "choiceCheckbox";
inline constexpr const char* kChoiceText = "choiceText";
inline constexpr const char* kXtremeButton = "xtremeButton";
inline constexpr const char* kXtremeLevelText = "xtremeLevelText";
inline constexpr const char* kXtremeDescription = "xtremeDescription";
// confirmation dialogs: first and second of each chain; red confirms, green cancels
inline constexpr const char* kFirstDialog = "confirmDialog1";
// GameSettings keeps the two dialogs in separate members, and their controls have separate names
// too, so a lookup by name can tell the steps of a chain apart.
inline constexpr const char* kSecondDialog = "confirmDialog2";
inline constexpr const char* kDialogRed = "dialogRedButton";
inline constexpr const char* kDialogGreen = "dialogGreenButton";
inline constexpr const char* kDialogClose = "dialogCloseButton";
inline constexpr const char* kDialogText = "dialogText";
// the second dialog's
inline constexpr const char* kDialogRed2 = "dialogRedButton2";
inline constexpr const char* kDialogGreen2 = "dialogGreenButton2";
inline constexpr const char* kDialogClose2 = "dialogCloseButton2";
inline constexpr const char* kDialogText2 = "dialogText2";
// carousel
inline constexpr const char* kCarousel = "controlsCarousel";
inline constexpr const char* kCarouselSurface = "carouselSurface";
inline constexpr const char* kCarouselName = "carouselName";
inline constexpr const char* kCarouselSelect = "carouselSelect";
inline constexpr const char* kCarouselClose = "carouselClose";
inline constexpr const char* kSlidePrefix = "controlSlide";  // + 1..6
// trophy room
inline constexpr const char* kTrophyBack = "trophyBackButton";
// Id of the button that closes the tutorial popup and saves the progress, including the flag that
// the popup has been shown.
inline constexpr const char* kGotIt = "gotItButton";
// Name of the popup's whole group, which exists from the first visit's `show` until its button is
// tapped.
inline constexpr const char* kTutorialPopup = "trophyTutorial";
// The four strip names serve both as the scroll view's id and as its display name. The tiles
// inside are named separately, by kind and number, such as "colorTile3".
inline constexpr const char* kCarsStrip = "carsStrip";
inline constexpr const char* kColorsStrip = "colorsStrip";
inline constexpr const char* kDecalsStrip = "decalsStrip";
inline constexpr const char* kWheelsStrip = "wheelsStrip";
// The label's text starts with a space before the number, so code that reads the amount back has
// to allow for it.
inline constexpr const char* kShownRezur = "shownRezur";
// Shows `collectAll2` less one, since that count starts at 1: a stored 1 reads as "0" and a stored
// 4 as "3".
inline constexpr const char* kCompletions = "tileCompletions";
// credits
inline constexpr const char* kExit = "exitButton";
inline constexpr const char* kCreditLinePrefix = "creditLine";  // + 1..122
inline constexpr const char* kFinalePanel = "finalePanel";
inline constexpr const char* kExitText = "exitText";
}  // namespace names

}  // namespace qv::settings
