// The sign-in scene `login`: online sign-in, the offline check against the device account list, and New User.
#include <optional>
#include <string>

#include "accounts/account_rules.hpp"
#include "accounts/accounts.hpp"
#include "accounts/ui.hpp"
#include "accounts/word_lists.hpp"
#include "app/save/credential.hpp"
#include "app/save/online.hpp"
#include "app/save/sign_in.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/device_players.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/device.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/transition.hpp"

namespace qv::accounts {
namespace {

using engine::native::UserInputEvent;

// Signs a player in or makes a local account. Without a save file for the address, sign-in needs
// the internet; with one, the backend is asked first and, if that fails, the device's account list
// chooses between the backend and a check of local data. New User draws a name and password,
// offers the name and, on Keep, resets the globals, creates the database and extends the list.
// Steps hand data on through the shared globals and follow one another by timers whose delays set
// their order. Refusals lead back to a form built afresh.
constexpr const char* kTitle = "Error Logging In";
constexpr const char* kRequired = "\nEmail and password are required fields.";
constexpr const char* kNotOnDevice =
    "\nUser not found on local device.\n\nIf this is your first time logging with an existing Quorvex "
    "account into "
    "this device... you must have an internet connection.";
constexpr const char* kNotOnDeviceOnline =
    "\nUser not found on local device.\n\nIf this is your first time logging into this device,\nyou must "
    "have an "
    "internet connection.";
constexpr const char* kPasswordIncorrect = "\nPassword incorrect.";
constexpr const char* kEmailAndPasswordIncorrect = "\nEmail and password incorrect.";

class LoginScene;
LoginScene* gShown = nullptr;  // the login scene while its view exists

// Three guards run through the class. `tapBusy_` turns taps away while the form or a dialog is
// being replaced, `life_` tells a late callback that its view has gone, and emptied typed values
// tell a late password check that the form it belonged to is no longer the one shown.
class LoginScene : public engine::Scene {
  public:
    // The module load: a fresh session that has not played offline.
    LoginScene() {
        engine::native::setNavigationBar("immersiveSticky");
        Globals& g = globals();
        g.guestAccount = 0;
        g.playedOffline = 0;
        g.localUserFile = false;
        g.localPlay = g.localPlayHard = false;
        g.cameFromMain = g.checkConnect = true;
        // The starting value for checkOnDevice(), which changes it only when the device list has
        // an entry that says whether the account is online.
        g.collectTable.onlineAccount = false;
        shell::shellState().progressLoaded = false;
    }

    ~LoginScene() override {
        // The comparison keeps an older scene object, destroyed late, from clearing the pointer
        // that a newer one has set in its create().
        if (gShown == this) gShown = nullptr;
    }

    void create(engine::SceneEvent&) override {
        gShown = this;
        // Replacing the token expires the weak copies held by callbacks of an earlier view, so
        // none of them can act on this one.
        life_ = newLife();
        // A refusal that leads back here builds the form afresh instead of changing to this same scene.
        saveStore().setAlertSink(showAccountAlert);
        // These handlers capture nothing of this object, so they can stay installed after it has
        // gone; they find the shown form through `gShown`.
        signIn().hooks().alert = showAccountAlert;
        signIn().hooks().goToLogin = [] { returnToLogin(400); };
        runConnectionTest(ConnectionAlerts::SignIn, showAccountAlert);

        const auto& s = shell::shellState();
        picture(view(), "images/mainMenuBg.png", s.W / 2, s.H / 2, s.W, s.H);
        // The panel is centred at 0.45 H and 0.8 H high, so it runs from 0.05 H to 0.85 H. With H
        // = 320 that is 16 to 272: the title below lands at 48, and the Forgot Password button,
        // centred at 286 and 24 high, starts at 274, just under the panel.
        box_ = picture(view(), "images/newLoginBox.png", s.W / 2, 0.45 * s.H, 0.8 * s.W, 0.8 * s.H);
        // The panel's bar (its top sixth, less the rim) carries the scene's name.
        label(view(), kLoginTitle, "Sign In", s.W / 2, 0.45 * s.H - 0.4 * s.H + 0.125 * 0.8 * s.H, 16);
        ui::newPictureButton(&view(), {.id = kSignInButton,
                                       .label = "Sign In",
                                       .art = "greenButton",
                                       .x = 0.66 * s.W,
                                       .y = 0.7 * s.H,
                                       .width = 110,
                                       .height = 36,
                                       .fontSize = 13,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] { startSignIn(); }});
        ui::newPictureButton(&view(), {.id = kNewUserButton,
                                       .label = "New User",
                                       .art = "blueButton",
                                       .x = 0.34 * s.W,
                                       .y = 0.7 * s.H,
                                       .width = 110,
                                       .height = 36,
                                       .fontSize = 13,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] { showNewUserDialog(); }});
    }

    void show(engine::SceneEvent& e) override {
        // The form is built before the scene comes into view; the overlay and the hidden scenes go
        // once it has arrived.
        if (e.phase == engine::ScenePhase::Will) {
            showForm();
            return;
        }
        shell::loadingScreenReg(0);
        engine::composer::removeHidden();
    }

    void hide(engine::SceneEvent& e) override {
        // The native fields are taken away before the scene starts to leave, while the rest of the
        // view stays for the transition.
        if (e.phase == engine::ScenePhase::Will) removeFields();
    }

    void destroy(engine::SceneEvent&) override {
        life_.reset();  // answers still on their way are dropped
        if (gShown == this) gShown = nullptr;
    }

    // Back to the form after a refusal as a change to this scene would look: the screen fades out over
    // half of `ms` and in again over the rest, the form built afresh in between (the scene manager does
    // nothing on a change to the scene that is shown).
    void fadeFormAgain(double ms) {
        typedEmail_.reset();
        typedPassword_.reset();
        removeIfThere(dialog_);
        removeFields();
        tapBusy_ = true;  // the new form's fields clear it
        auto v = viewPtr();
        // A fade still running on the view would work against the new one when two refusals come
        // close together.
        engine::transition::cancel(v.get());
        std::weak_ptr<int> w = life_;
        engine::TransitionDef out;
        // With the usual 400 ms, 200 go to fading out and 200 to fading in.
        out.time = ms / 2;
        out.props.alpha = 0;
        out.onComplete = [this, w, ms](engine::DisplayObject&) {
            // The view may have been destroyed during the fade-out, and then there is no form left
            // to rebuild.
            if (w.expired()) return;
            showFormAgain();
            engine::TransitionDef in;
            in.time = ms / 2;
            in.props.alpha = 1;
            engine::transition::to(viewPtr(), in);
        };
        engine::transition::to(v, out);
    }

    // A new showing of the form, as after a refusal: the typed values are gone, the fields are new.
    void showFormAgain() {
        // Cleared a second time: a field taken away in the middle of an edit hands its text over,
        // which can fill these again after fadeFormAgain() has emptied them.
        typedEmail_.reset();
        typedPassword_.reset();
        removeIfThere(dialog_);
        // Dropped so that showForm() decides again, from the connection state as it is now,
        // whether the button belongs on the form.
        removeIfThere(forgot_);
        removeFields();
        showForm();
        shell::loadingScreenReg(0);
    }

  private:
    void showForm() {
        const auto& s = shell::shellState();
        // A reset needs the backend, so the button appears only with a connection, and only if
        // none is there from an earlier call.
        if (globals().internetAvailable == 1 && forgot_.expired())
            forgot_ = ui::newPictureButton(&view(), {.id = kForgotPasswordButton,
                                                     .label = "Forgot Password",
                                                     .art = "redButton",
                                                     .x = s.W / 2,
                                                     .y = 0.45 * s.H + 0.4 * s.H + 14,
                                                     .width = 136,
                                                     .height = 24,
                                                     .fontSize = 10,
                                                     .labelOver = kPressedLabel,
                                                     .onRelease = [this] { forgotPassword(); }});
        showLoginFields();
    }

    // The common end of every way back to the form. Old fields go first so that there are never
    // two pairs, and `tapBusy_` is cleared last, when both new fields are in place.
    void showLoginFields() {
        shell::loadingScreenReg(0);
        shell::loadingScreenSimple(0);
        removeFields();
        const auto& s = shell::shellState();
        Life life = life_;
        auto email = field(view(), kEmailField, " email", s.W / 2, 0.38 * s.H, 0.46 * s.W, false,
                           engine::native::InputType::Email,
                           [this, w = std::weak_ptr<int>(life)](const UserInputEvent& e) {
                               if (w.expired()) return;
                               if (e.phase != "ended" && e.phase != "submitted") return;
                               typedEmail_ = lowerCase(e.text);
                               globals().email = *typedEmail_;
                               if (e.phase == "submitted")
                                   if (auto p = passwordField_.lock())
                                       engine::native::setKeyboardFocus(p.get());
                           });
        auto password = field(view(), kPasswordField, " Password", s.W / 2, 0.51 * s.H, 0.46 * s.W, true,
                              engine::native::InputType::Default,
                              [this, w = std::weak_ptr<int>(life)](const UserInputEvent& e) {
                                  if (w.expired()) return;
                                  if (e.phase != "ended" && e.phase != "submitted") return;
                                  typedPassword_ = e.text;
                                  globals().password = e.text;
                                  if (e.phase == "submitted") engine::native::setKeyboardFocus(nullptr);
                              });
        emailField_ = email;
        passwordField_ = password;
        tapBusy_ = false;
    }

    void removeFields() {
        removeIfThere(passwordField_);
        removeIfThere(emailField_);
    }

    // A delayed step of this scene: it dies with the scene's view.
    void after(double ms, std::function<void()> fn) {
        performWithDelay(ms, [fn = std::move(fn)](const engine::TimerEvent&) { fn(); });
    }

    // An alert whose closing shows the form again; `signInRefused` also turns automatic sign-in off.
    void refuse(const std::string& text, bool signInRefused) {
        shell::loadingScreenReg(0);
        std::weak_ptr<int> w = life_;
        engine::native::showAlert(kTitle, text, {"OK"},
                                  [this, w, signInRefused](const engine::native::AlertEvent&) {
                                      // Set before the token is tested, because it concerns the
                                      // next start and must take effect even if this view has gone
                                      // meanwhile.
                                      if (signInRefused) globals().autoFBLogin = 0;
                                      // Without its view this object has nothing to fade, so the
                                      // general way back is taken; it looks for whichever form is
                                      // shown.
                                      if (w.expired()) return returnToLogin(400);
                                      fadeFormAgain(400);
                                  });
    }

    // --- Sign In -------------------------------------------------------------------------------------

    void startSignIn() {
        if (tapBusy_) return;
        tapBusy_ = true;
        playTap();
        shell::loadingScreenReg(1);
        removeFields();  // a field still being edited hands its text over first
        tapBusy_ = false;
        if (!typedEmail_ || !typedPassword_) return refuse(kRequired, false);

        Globals& g = globals();
        g.email = *typedEmail_;
        g.password = *typedPassword_;
        // With no file for this address there is nothing on the device to check against, so
        // without a connection the attempt ends here.
        if (!saveStore().saveFileExists(*typedEmail_)) {
            g.localUserFile = false;
            if (g.internetAvailable == 1)
                after(400, [] { shell::shellState().nubixLogin(); });
            else
                refuse(kNotOnDevice, false);
            return;
        }
        std::weak_ptr<int> w = life_;
        nubix.loginUser(*typedEmail_, *typedPassword_,
                        [this, w](const NubixResponse& r, const engine::net::HttpEvent&) {
                            // The player may have left the scene while the request was out; the
                            // answer then starts nothing.
                            if (w.expired()) return;
                            // Only success or failure is read from this answer. Every failure, a
                            // wrong password as much as a lost connection, goes on to the device
                            // list.
                            if (!r.failed())
                                after(400, [] { shell::shellState().nubixLogin(); });
                            else
                                checkOnDevice();
                        });
    }

    // The backend refused or could not be reached: the device account list decides.
    void checkOnDevice() {
        Globals& g = globals();
        g.localUserFile = true;
        if (!saveStore().readDevicePlayers())
            return;  // its alert ends the sign-in; closing it shows the form
        after(400, [this] {
            Globals& g = globals();
            if (!g.collectTable.playerTable) return;
            if (const PlayerEntry* entry = findDevicePlayer(*g.collectTable.playerTable, *typedEmail_))
                if (auto online = devicePlayerOnline(*entry)) g.collectTable.onlineAccount = *online;
        });
        after(800, [this] {
            Globals& g = globals();
            const bool online = g.collectTable.onlineAccount.value_or(false);
            // An online account with a connection is left to the backend. An online account
            // without one, or a local account in either case, is checked against the device:
            // online with `internetAvailable` 0 gives offlineCheck(true).
            if (online && g.internetAvailable == 1)
                shell::shellState().nubixLogin();
            else
                offlineCheck(online);
        });
    }

    // Row 1 of the account file and the list entry's verifier must both agree with what was typed.
    void offlineCheck(bool onlineAccount) {
        Globals& g = globals();
        // Written again before the pull, because passwordChecked() later compares this global with
        // the typed address to see whether the file names someone else.
        g.email = *typedEmail_;
        g.password = *typedPassword_;
        if (!saveStore().dbPull()) return;  // its alert leads back to the form
        after(300, [this, onlineAccount] {
            Globals& g = globals();
            const PlayerEntry* entry = g.collectTable.playerTable
                                           ? findDevicePlayer(*g.collectTable.playerTable, *typedEmail_)
                                           : nullptr;
            // A missing entry and an entry without a verifier get the same answer as a wrong
            // password, since in neither case is there anything to compare with.
            if (!entry || !entry->p) return refuse(kPasswordIncorrect, true);
            // The verifier's hashing runs on a worker: the loop keeps drawing meanwhile.
            std::weak_ptr<int> w = life_;
            checkStoredPasswordAsync(*entry->p, *typedPassword_, appSettings().passPhrase,
                                     [this, w, onlineAccount](bool matches) {
                                         // The hashing may outlast the view, so the token is
                                         // tested before `this` is touched.
                                         if (w.expired()) return;
                                         passwordChecked(matches, onlineAccount);
                                     });
        });
    }

    void passwordChecked(bool matches, bool onlineAccount) {
        if (!typedEmail_ || !typedPassword_) return;  // the form was shown afresh while the check ran
        if (!matches) return refuse(kPasswordIncorrect, true);
        // offlineCheck() set this global to the typed address, so a difference means it has
        // changed since, as by the row that dbPull() read. `onlineAccount` chooses only the
        // wording of the refusal.
        if (globals().email != *typedEmail_)
            return refuse(onlineAccount ? kNotOnDeviceOnline : kEmailAndPasswordIncorrect, true);
        signInOffline();
    }

    // Reached only when password and address have both been accepted. The typed password is put
    // into the globals again before the full pull of the account's data.
    void signInOffline() {
        Globals& g = globals();
        g.password = *typedPassword_;
        if (!saveStore().dbPullAll()) return;
        after(300, [] {
            Globals& g = globals();
            // Set after dbPullAll(), so that what it loads cannot overwrite these flags, and
            // before the two pushes, so that those already see them.
            g.localPlay = g.localPlayHard = true;
            g.playedOffline = 1;
            g.autoFBLogin = 1;
            shell::shellState().progressLoaded = true;
            (void)saveStore().dbPush();
            (void)saveStore().dbPushSpecial();
            // The results of both pushes are dropped, so the menu follows in either case.
            shell::gotoFade("menu", 500);
        });
    }

    void forgotPassword() {
        if (tapBusy_) return;
        // Stays set, since the scene is about to leave; the fields built on a return to this scene
        // clear it.
        tapBusy_ = true;
        playTap();
        globals().localPlay = false;
        gotoEffect("forgotpassword", "slideRight", 500);
    }

    // --- New User ------------------------------------------------------------------------------------

    void showNewUserDialog() {
        if (tapBusy_) return;
        tapBusy_ = true;
        playTap();
        removeFields();
        Popup p =
            popup(view(), kNewUserDialog, "New User",
                  "Thank you for trying Quorvex Racing!!!\n\nA local account will now be created for you, so "
                  "you can start racing right away.\n\nAll game progress will roll over to your online "
                  "account.\n\nReady to Race?",
                  0.85, 0.85, 12);
        ui::newPictureButton(p.box.get(), {.id = kNoButton,
                                           .label = "No",
                                           .art = "redButton",
                                           .x = -0.22 * p.width,
                                           .y = 0.33 * p.height,
                                           .width = 110,
                                           .height = 36,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this] {
                                               if (tapBusy_) return;
                                               // showLoginFields() clears this again once the form
                                               // is back.
                                               tapBusy_ = true;
                                               playTap();
                                               removeIfThere(dialog_);
                                               showLoginFields();
                                           }});
        ui::newPictureButton(p.box.get(), {.id = kYesButton,
                                           .label = "Yes",
                                           .art = "greenButton",
                                           .x = 0.22 * p.width,
                                           .y = 0.33 * p.height,
                                           .width = 110,
                                           .height = 36,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this] {
                                               if (tapBusy_) return;
                                               // Stays set while the account is drawn. The popup of
                                               // showAccountReady() clears it, or, if an alert ends
                                               // the flow, the fields of the fresh form do.
                                               tapBusy_ = true;
                                               playTap();
                                               shell::loadingScreenReg(1);
                                               createLocalAccount();
                                           }});
        dialog_ = p.group;
        tapBusy_ = false;
    }

    // Start of the flow and also its retry when a drawn name is taken. The flag is cleared here
    // because countLocalAccount() only ever sets it; a value left from an earlier attempt would
    // make this account look uncounted.
    void createLocalAccount() {
        removeIfThere(dialog_);
        globals().collectTable.gotNumberOffline = false;
        after(100, [this] { generateLocalAccount(); });
    }

    // Draws name, address and password into the globals and tests them against the device list.
    // From the list's reading on, the comparison runs at 400 ms, its result is used at 1000 ms and
    // the popup comes at 1400 ms.
    void generateLocalAccount() {
        Globals& g = globals();
        g.name = generateUserName();
        g.email = g.name + "@" + appSettings().localMailDomain;
        drawnPassword_ = drawAccountPassword();
        g.password = drawnPassword_;
        if (!saveStore().readDevicePlayers()) return;  // its alert ends the flow
        // Shared between the two timers below, which run after this function has returned and
        // could not use a local variable.
        auto taken = std::make_shared<bool>(false);
        after(400, [taken] {
            const Globals& g = globals();
            // value_or() returns a copy that lives as long as the loop; with no list it is empty
            // and nothing counts as taken. A match on either the address or the name is enough.
            for (const PlayerEntry& e : g.collectTable.playerTable.value_or(std::vector<PlayerEntry>{}))
                if ((e.e && *e.e == g.email) || (e.n && *e.n == g.name)) *taken = true;
        });
        after(1000, [this, taken] {
            // A taken name starts everything over, password included, and this repeats until a
            // draw is free.
            if (*taken) return createLocalAccount();
            after(400, [this] { showAccountReady(); });
        });
    }

    void showAccountReady() {
        Globals& g = globals();
        // Automatic sign-in is off while the new account is unfinished; keepLocalAccount() turns
        // it on at the end.
        if (g.autoFBLogin == 1) g.autoFBLogin = 0;
        Popup p = popup(
            view(), kAccountReadyDialog, "Local Account Ready",
            "Your local account is ready to be created.\n\n\n\n\n\nWould you like to keep this userName?",
            0.85, 0.85, 12);
        label(*p.box, "temporaryUserNameLine", "Your temporary Username is", 0, -0.1 * p.height, 12);
        label(*p.box, kGeneratedName, g.name, 0, -0.01 * p.height, 16, 0, engine::Color{1, 0.9, 0.1, 1});
        ui::newPictureButton(p.box.get(), {.id = kChangeButton,
                                           .label = "Change",
                                           .art = "redButton",
                                           .x = -0.22 * p.width,
                                           .y = 0.33 * p.height,
                                           .width = 110,
                                           .height = 36,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this] {
                                               if (tapBusy_) return;
                                               tapBusy_ = true;
                                               playTap();
                                               shell::loadingScreenSimple(1);
                                               removeIfThere(dialog_);
                                               // Nothing has been saved or counted up to here, so
                                               // Change simply overwrites the drawn values in the
                                               // globals with new ones.
                                               generateLocalAccount();
                                           }});
        ui::newPictureButton(p.box.get(), {.id = kKeepButton,
                                           .label = "Keep",
                                           .art = "greenButton",
                                           .x = 0.22 * p.width,
                                           .y = 0.33 * p.height,
                                           .width = 110,
                                           .height = 36,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this] {
                                               if (tapBusy_) return;
                                               tapBusy_ = true;
                                               playTap();
                                               shell::loadingScreenReg(1);
                                               keepLocalAccount();
                                           }});
        dialog_ = p.group;
        tapBusy_ = false;
        shell::loadingScreenReg(0);
    }

    void keepLocalAccount() {
        Globals& g = globals();
        // Copied before the reset and written back after it, so the account keeps the name the
        // player has just agreed to whatever the reset clears.
        const std::string name = g.name, email = g.email;
        // Nothing of an earlier or refused account carries over into the new one.
        startFromDefaultProgress(g);
        g.name = name;
        g.email = email;
        g.password = drawnPassword_;
        g.generatedPassword = true;
        g.autoFBLogin = 0;
        // Must follow the reset, which could wipe a `gotNumberOffline` set here. Nothing waits for
        // the answer: a failed count sets the flag and the account is made all the same.
        countLocalAccount(g, appSettings());
        if (!saveStore().createDatabase()) return;
        after(1000, [this] {
            Globals& g = globals();
            // Without a verifier the account is still entered in the list, with that value left
            // empty.
            auto verifier =
                makePasswordVerifier(drawnPassword_, verifierCostFromSetting(appSettings().verifierCost));
            // The first account on a device may find no list at all, and push_back() needs one to
            // exist.
            if (!g.collectTable.playerTable) g.collectTable.playerTable.emplace();
            // No test for duplicates is needed at this point, because generateLocalAccount() has
            // already compared the name and address with the list.
            g.collectTable.playerTable->push_back(
                PlayerEntry{g.email, verifier ? std::optional<std::string>(verifier.value()) : std::nullopt,
                            g.name, "false", Json::object()});
            // The reset cleared this global, so it can be filled only now.
            if (verifier) g.passwordVerifier = verifier.value();
            after(300, [] {
                Globals& g = globals();
                // Overrides the 0 set above: the next start may sign in by itself only after the
                // account has its database and its list entry. As in signInOffline(), the flags
                // come before the pushes.
                g.autoFBLogin = 1;
                g.localPlay = g.localPlayHard = true;
                g.collectTable.onlineAccount = false;
                shell::shellState().progressLoaded = true;
                (void)saveStore().dbPush();
                (void)saveStore().dbPushSpecial();
                shell::gotoFade("menu", 500);
            });
        });
    }

    bool tapBusy_ = false;
    // Empty means that no edit of that field has ended since the form was last cleared, which
    // startSignIn() treats as a missing entry.
    std::optional<std::string> typedEmail_, typedPassword_;
    // Kept outside the globals because keepLocalAccount() resets those and then needs the same
    // password twice, for the globals and for the verifier.
    std::string drawnPassword_;
    // The pointers to display objects are weak because the view owns those objects; an expired one
    // means the object has already gone.
    std::weak_ptr<engine::DisplayObject> emailField_;
    std::weak_ptr<engine::native::TextField> passwordField_;
    std::weak_ptr<engine::DisplayObject> box_, forgot_, dialog_;
    Life life_ = newLife();
};

}  // namespace

std::unique_ptr<engine::Scene> makeLoginScene() {
    return std::make_unique<LoginScene>();
}

void returnToLogin(double fadeMs) {
    // All three conditions are needed: the view exists, `login` is the current scene, and no
    // change is under way that would carry the player off while the form fades back in. Otherwise
    // an ordinary scene change does the work.
    if (gShown && engine::composer::currentName() == "login" &&
        !engine::SceneManager::current().isChanging()) {
        gShown->fadeFormAgain(fadeMs);
        return;
    }
    shell::gotoFade("login", fadeMs);
}

void showAccountAlert(const SaveAlert& alert) {
    // The alert is copied into the callback, since the caller's object may be gone by the time the
    // player closes it.
    engine::native::showAlert(alert.title, alert.text, {alert.button},
                              [alert](const engine::native::AlertEvent&) {
                                  if (!alert.toLogin) return;
                                  // Raised before the way back starts; showLoginFields() takes it
                                  // down when the new form is ready.
                                  if (alert.registrationOverlay) shell::loadingScreenReg(1);
                                  returnToLogin(400);
                              });
}

}  // namespace qv::accounts
