// The loading overlays: full-screen covers on the stage layer that swallow every touch while slow work runs
// and survive scene changes, so one scene can open them and the next close them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv::shell {

// Race loading: black cover, the control-scheme or zero-gravity picture, two tips, spinner, "Loading...".
// Mode 1 opens; any other mode closes (a 100 ms fade, then the parts go). `picture`: none, "norm" or "zero".
void loadingScreen(int mode, std::optional<std::string> picture = std::nullopt);
// A nearly clear cover with the spinner and "Please wait...".
void loadingScreenSimple(int mode);
// The registration picture with the spinner and "Loading..."; mode 2 adds the quote line.
void loadingScreenReg(int mode, bool noSpinner = false);

// The race-loading tips; tip 1 always shows on top, the lower one is drawn from the rest.
const std::vector<std::string>& loadingTips();

// The picture loadingScreen shows for the shared table's level, boss and developer flags and controls.
std::string loadingPicture(const std::optional<std::string>& picture);

// Names of the overlay parts, for tests and tools.
inline constexpr const char* kRaceCoverName = "loadingCover";
inline constexpr const char* kBackgroundBlurName = "backgroundBlur";
inline constexpr const char* kBackgroundBlur2Name = "backgroundBlur2";
inline constexpr const char* kOverlayPictureName = "loadingPicture";
inline constexpr const char* kLoadingMessageName = "loadingMessage";
inline constexpr const char* kLoadingMessage2Name = "loadingMessage2";
inline constexpr const char* kSpinnerName = "loadingSpinner";
inline constexpr const char* kSpinner2Name = "spinner2";
inline constexpr const char* kLoadingTextName = "loadingText";
inline constexpr const char* kLoadingText2Name = "loadingText2";

}  // namespace qv::shell
