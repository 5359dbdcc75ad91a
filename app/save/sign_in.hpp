// `nubixLogin`: the online sign-in, the merge of progress played offline, and the load from the backend.
#pragma once

#include <functional>
#include <memory>

#include "app/save/social.hpp"

namespace qv {

// What the sign-in needs of the app around it. Alerts with `toLogin` lead to `login` when closed.
struct SignInHooks {
    SaveAlertSink alert;
    std::function<void()> goToLogin;                              // 400 ms fade
    std::function<void()> goToMenu;                               // 400 ms fade
    std::function<void(int on)> registrationOverlay;              // loadingScreenReg(1) / loadingScreenReg(0)
    std::function<void(double ms, std::function<void()>)> after;  // a one-shot timer
    std::function<double()> systemMs;                             // milliseconds since the app started
    std::function<double()> osTime;                               // seconds since the epoch
};

// Hooks on the running engine's timers and clock; the scene and overlay hooks stay empty until the
// app installs them.
SignInHooks engineSignInHooks();

class SignIn {
  public:
    SignIn(Globals& g, const Settings& settings, SaveStore& store, ModNubix& client, ProgressSync& progress,
           SocialSync& social, SignInHooks hooks);

    // Signs in `email` with `password` as typed, or resumes the session whose token the save file
    // kept when no password was typed. Every outcome ends in a scene change (or an alert leading to
    // one); progress played offline is pushed, and answered, before the backend's copy is read back.
    void nubixLogin();

    void setHooks(SignInHooks hooks) { hooks_ = std::move(hooks); }
    SignInHooks& hooks() { return hooks_; }

  private:
    void later(double ms, std::function<void()> fn);
    void afterLogin(const NubixResponse& answer);
    void mergeThenReadBack();
    void readBack();
    void loadProfile(const NubixResponse& answer);
    void loadUserData(const NubixResponse& answer);
    void fail(SaveAlert alert);

    Globals& g_;
    const Settings& settings_;
    SaveStore& store_;
    ModNubix& client_;
    ProgressSync& progress_;
    SocialSync& social_;
    SignInHooks hooks_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The sign-in of this process, on the process-wide table, store, client and syncs, with engine hooks.
SignIn& signIn();

}  // namespace qv
