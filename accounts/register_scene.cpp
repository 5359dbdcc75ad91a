// The register scene `register`: a local account from a typed e-mail, user name and password, tested against
// the device account list; reached by a scene change by name only.
#include <optional>
#include <string>

#include "accounts/account_rules.hpp"
#include "accounts/accounts.hpp"
#include "accounts/ui.hpp"
#include "app/save/credential.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/device.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::accounts {
namespace {

using engine::native::UserInputEvent;

// create builds the fields, and each field's listener stores its text in an optional member, so
// the values outlive the fields. submit removes the fields, tests the stored values, looks for the
// e-mail and name in the device's player table and, if both are free, asks whether to sign in;
// either answer leads to makeAccount. A refusal goes through refuse, which rebuilds the fields or
// leaves for the login scene. busy_ lets one flow run at a time, and life_ makes late listener and
// alert calls do nothing after destroy.
class RegisterScene : public engine::Scene {
  public:
    RegisterScene() { engine::native::setNavigationBar("immersiveSticky"); }

    void create(engine::SceneEvent&) override {
        life_ = newLife();
        const auto& s = shell::shellState();
        picture(view(), "images/newBgBlank.png", s.W / 2, s.H / 2, s.W, s.H);
        picture(view(), "images/newUserBg.png", s.W / 2, 0.45 * s.H, 0.8 * s.W, 0.9 * s.H);
        buildFields();
        ui::newPictureButton(&view(), {.id = kCancelButton,
                                       .label = "Cancel",
                                       .art = "redButton",
                                       .x = 0.34 * s.W,
                                       .y = 0.93 * s.H,
                                       .width = 110,
                                       .height = 36,
                                       .fontSize = 13,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] {
                                           // busy_ stays set because the scene is being left, so a
                                           // second tap on Cancel or Submit does nothing.
                                           if (busy_) return;
                                           busy_ = true;
                                           playTap();
                                           removeFields();
                                           gotoEffect("login", "slideLeft", 500);
                                       }});
        ui::newPictureButton(&view(), {.id = kSubmitButton,
                                       .label = "Submit",
                                       .art = "greenButton",
                                       .x = 0.66 * s.W,
                                       .y = 0.93 * s.H,
                                       .width = 110,
                                       .height = 36,
                                       .fontSize = 13,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] { submit(); }});
    }

    void show(engine::SceneEvent& e) override {
        if (e.phase == engine::ScenePhase::Did) engine::composer::removeHidden();
    }

    void hide(engine::SceneEvent& e) override {
        if (e.phase == engine::ScenePhase::Will) removeFields();
    }

    // Expires the weak pointers held by field listeners and alerts, which then return before
    // touching this object.
    void destroy(engine::SceneEvent&) override { life_.reset(); }

  private:
    void after(double ms, std::function<void()> fn) {
        performWithDelay(ms, [fn = std::move(fn)](const engine::TimerEvent&) { fn(); });
    }

    void buildFields() {
        // Clears an earlier set first, because Try Again after a refusal comes here a second time.
        removeFields();
        const auto& s = shell::shellState();
        struct Def {
            const char* id;
            const char* placeholder;
            bool secure;
            engine::native::InputType type;
        };
        // The array order is the index i used by input: 0 e-mail, 1 user name, 2 password, 3
        // confirmation. Reordering it means changing the switch and the i >= 2 test there.
        const Def defs[4] = {{kEmailField, " email", false, engine::native::InputType::Email},
                             {kUserNameField, " Username", false, engine::native::InputType::Default},
                             {kPasswordField, " Password", true, engine::native::InputType::Default},
                             {kConfirmField, " Confirm Password", true, engine::native::InputType::Default}};
        for (int i = 0; i < 4; ++i) {
            // The rows are a sixth of the height apart, from 0.2 H down to 0.7 H: with H = 480
            // they sit at 96, 176, 256 and 336.
            fields_[i] = field(view(), defs[i].id, defs[i].placeholder, s.W / 2, 0.2 * s.H + i * s.H / 6,
                               0.5 * s.W, defs[i].secure, defs[i].type,
                               [this, i, w = std::weak_ptr<int>(life_)](const UserInputEvent& e) {
                                   if (!w.expired()) input(i, e);
                               });
        }
    }

    void input(int i, const UserInputEvent& e) {
        Globals& g = globals();
        if (e.phase == "began") {
            // A password field is emptied when editing starts, so a retry types it anew instead of
            // adding to hidden characters; the e-mail and name stay editable.
            if (i >= 2 && e.target) e.target->setText("");
            return;
        }
        if (e.phase != "ended" && e.phase != "submitted") return;
        switch (i) {
            // The e-mail is kept in lower case, as the sign-in looks it up: capitals would never sign in.
            case 0:
                g.email = *(email_ = lowerCase(e.text));
                break;
            case 1:
                // The name is lowered too, so capitals typed here make no difference to the
                // comparison with the player table in submit.
                g.name = *(name_ = lowerCase(e.text));
                break;
            case 2:
                g.password = *(password_ = e.text);
                break;
            default:
                confirmation_ = e.text;
                break;
        }
        // "ended" stops here; "submitted" also moves the focus one field on, and after the
        // confirmation next is null, so no further field gets the focus.
        if (e.phase != "submitted") return;
        auto next = i < 3 ? fields_[i + 1].lock() : nullptr;
        engine::native::setKeyboardFocus(next.get());
    }

    void removeFields() {
        for (int i = 3; i >= 0; --i) removeIfThere(fields_[i]);
    }

    void refuse(const std::string& title, const std::string& text, const std::string& second = "Cancel") {
        // The overlay raised by submit comes down before the alert. Try Again is button 1 and
        // releases busy_; any other result goes to the login scene, whatever label `second` gave
        // the button.
        shell::loadingScreenReg(0);
        engine::native::showAlert(title, text, {"Try Again", second},
                                  [this, w = std::weak_ptr<int>(life_)](const engine::native::AlertEvent& e) {
                                      if (w.expired()) return;
                                      if (e.index == 1) {
                                          busy_ = false;
                                          buildFields();
                                          return;
                                      }
                                      gotoEffect("login", "slideUp", 500);
                                  });
    }

    void submit() {
        if (busy_) return;
        busy_ = true;
        playTap();
        removeFields();  // a field still being edited hands its text over first
        shell::loadingScreenReg(1);
        const std::string password = password_.value_or("");
        // The length is counted in bytes: 7 is refused, 8 passes.
        if (password.size() < 8) return refuse("Sorry", "Password is too short, minimum 8 characters.");
        // Past this test email_ and name_ hold text, which the dereferences further down depend
        // on.
        if (password.empty() || email_.value_or("").empty() || name_.value_or("").empty())
            return refuse("Error", "All fields required", "Return to login");
        if (password != confirmation_.value_or(""))
            return refuse("Sorry", "Passwords don't match, please try again.");
        if (!saveStore().saveFile(*email_))
            return refuse("Sorry", "That email address cannot be used on this device, please try again.");
        if (!saveStore().readDevicePlayers()) return;  // its alert ends the flow
        // Holds e-mail taken and name taken. It is shared because both timers below run after
        // submit has returned: the one at 400 ms fills it, the one at 800 ms reads it.
        auto taken = std::make_shared<std::pair<bool, bool>>(false, false);
        after(400, [this, taken] {
            for (const PlayerEntry& e :
                 globals().collectTable.playerTable.value_or(std::vector<PlayerEntry>{})) {
                // The flags only go from false to true, so a later entry that does not match
                // cannot clear a hit; e-mail and name may be hit by different entries.
                taken->first = taken->first || (e.e && *e.e == *email_);
                taken->second = taken->second || (e.n && *e.n == *name_);
            }
        });
        after(800, [this, taken] {
            if (taken->first)
                return refuse("Sorry", "A user already exists with that email, please try again.");
            if (taken->second)
                return refuse("Sorry", "A user already exists with that username, please try again.");
            Globals& g = globals();
            if (g.autoFBLogin == 1) g.autoFBLogin = 0;
            engine::native::showAlert(
                "Account created successfully.", "Would you like to login now?", {"Yes", "No"},
                [this, w = std::weak_ptr<int>(life_)](const engine::native::AlertEvent& e) {
                    if (!w.expired()) makeAccount(e.index == 1);
                });
        });
    }

    // Runs for both answers: the account is made either way, and signInNow decides only the flags
    // and the next scene.
    void makeAccount(bool signInNow) {
        Globals& g = globals();
        // The new account starts from a new account's progress, not from whatever the table held.
        startFromDefaultProgress(g);
        // Written after startFromDefaultProgress, so the typed values stand whatever that call
        // sets.
        g.email = *email_;
        g.name = *name_;
        g.password = *password_;
        g.generatedPassword = false;
        if (!saveStore().createDatabase()) return;
        after(1000, [this, signInNow] {
            Globals& g = globals();
            // If no verifier could be made, the entry is still added, without one.
            auto verifier =
                makePasswordVerifier(*password_, verifierCostFromSetting(appSettings().verifierCost));
            if (!g.collectTable.playerTable) g.collectTable.playerTable.emplace();
            // "false" stands where StoreScene::finish writes "true" for an online account.
            g.collectTable.playerTable->push_back(
                PlayerEntry{*email_, verifier ? std::optional<std::string>(verifier.value()) : std::nullopt,
                            *name_, "false", Json::object()});
            // Nested in the first timer, so the pushes come after the entry is in the table, 1300
            // ms after the database was made.
            after(300, [signInNow] {
                Globals& g = globals();
                if (signInNow) {
                    g.autoFBLogin = 1;
                    g.localPlay = g.localPlayHard = true;
                    shell::shellState().progressLoaded = true;
                }
                (void)saveStore().dbPush();
                (void)saveStore().dbPushSpecial();
                if (signInNow)
                    shell::gotoFade("menu", 2000);
                else
                    gotoEffect("login", "slideUp", 2000);
            });
        });
    }

    bool busy_ = false;
    std::optional<std::string> email_, name_, password_, confirmation_;
    std::weak_ptr<engine::native::TextField> fields_[4];
    Life life_ = newLife();
};

}  // namespace

std::unique_ptr<engine::Scene> makeRegisterScene() {
    return std::make_unique<RegisterScene>();
}

}  // namespace qv::accounts
