// The account scenes: `login` (with New User), `gameStore` (with the online sign-up), `forgotpassword` and
// `register`, and the names of their controls for the harness.
#pragma once

#include <memory>

#include "app/save/save_store.hpp"
#include "engine/scene/scene.hpp"

namespace qv::accounts {

// Registers the four scenes; call before the placeholders so that these take their names.
void registerAccountScenes();

std::unique_ptr<engine::Scene> makeLoginScene();
std::unique_ptr<engine::Scene> makeStoreScene();
std::unique_ptr<engine::Scene> makeForgotPasswordScene();
std::unique_ptr<engine::Scene> makeRegisterScene();

// Shows a save or sign-in alert; closing one that leads to `login` builds the sign-in form afresh when
// `login` is already the scene on screen (a scene change to the scene shown does nothing).
void showAccountAlert(const SaveAlert& alert);
// The way back to the sign-in form: a fade to `login`, or a fresh form when it is already shown.
void returnToLogin(double fadeMs = 400);

// login
inline constexpr const char* kEmailField = "emailField";
inline constexpr const char* kPasswordField = "passwordField";
inline constexpr const char* kSignInButton = "signInButton";
inline constexpr const char* kNewUserButton = "newUserButton";
inline constexpr const char* kForgotPasswordButton = "forgotPasswordButton";
inline constexpr const char* kLoginTitle = "loginTitle";
inline constexpr const char* kNewUserDialog = "newUserDialog";
inline constexpr const char* kNoButton = "noButton";
inline constexpr const char* kYesButton = "yesButton";
inline constexpr const char* kAccountReadyDialog = "accountReadyDialog";
inline constexpr const char* kGeneratedName = "generatedName";
inline constexpr const char* kChangeButton = "changeButton";
inline constexpr const char* kKeepButton = "keepButton";
// gameStore
inline constexpr const char* kBackButton = "storeBackButton";
inline constexpr const char* kBalanceText = "balanceText";
inline constexpr const char* kAccountDialog = "accountDialog";
inline constexpr const char* kOkayButton = "accountOkayButton";
inline constexpr const char* kSignUpStep = "signUpStep";
inline constexpr const char* kSignUpField = "signUpField";
inline constexpr const char* kSubmitButton = "submitButton";
inline constexpr const char* kStartOverButton = "startOverButton";
inline constexpr const char* kAutoButton = "autoButton";
inline constexpr const char* kGenerateButton = "generateButton";
inline constexpr const char* kNameDisplay = "nameDisplay";
inline constexpr const char* kConfirmField = "confirmField";
inline constexpr const char* kSignInDialog = "signInDialog";
inline constexpr const char* kSweetButton = "sweetButton";
// forgotpassword
inline constexpr const char* kSendRequestButton = "sendRequestButton";
inline constexpr const char* kReturnButton = "returnButton";
inline constexpr const char* kResetPopup = "resetPopup";
inline constexpr const char* kPopupActionButton = "popupActionButton";
inline constexpr const char* kPopupCloseButton = "popupCloseButton";
// register
inline constexpr const char* kUserNameField = "userNameField";
inline constexpr const char* kCancelButton = "cancelButton";

}  // namespace qv::accounts
