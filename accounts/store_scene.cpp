// The store scene `gameStore`, where a local account becomes an online one: the sign-up's opening dialog,
// the e-mail, user-name and password steps with their rules and availability checks, and the registration
// chain that makes the account's records on the backend.
#include <optional>
#include <string>

#include "accounts/account_rules.hpp"
#include "accounts/accounts.hpp"
#include "accounts/registration_records.hpp"
#include "accounts/ui.hpp"
#include "accounts/word_lists.hpp"
#include "app/save/credential.hpp"
#include "app/save/online.hpp"
#include "app/save/save_record.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/device_players.hpp"
#include "engine/display/display.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/device.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/json.hpp"
#include "engine/time/transition.hpp"

namespace qv::accounts {
namespace {

using engine::native::UserInputEvent;

// The two steps share one set of methods; the value picks the title, the texts, the check function
// and which globals are read and written.
enum class Step { Email, Name };

// Where the registration chain stands; a Cancel keeps it, so Submit goes on from the failed step.
enum class Chain { Register, SignIn, ReadOwnRecord, CreateUserData, Link, Done };

// Control passes from screen to screen through callbacks. createOnlineUser opens the dialog,
// startAccountSteps starts the e-mail step, and endStep leads from e-mail to user name to
// password. In each of the first two steps a value is checked, then kept or changed through
// entryScreen and candidateCheck. submitPassword starts the registration chain, whose methods call
// each other as answers arrive and record progress in chain_; finish writes the device data and
// goes to the menu. tapBusy_ swallows taps while a claimed step is working, and life_ silences
// callbacks of a destroyed scene.
class StoreScene : public engine::Scene {
  public:
    StoreScene() {
        engine::native::setNavigationBar("immersiveSticky");
        Globals& g = globals();
        g.tempEmail.reset();
        g.tempName.reset();
        g.cameFromMain = true;
    }

    void create(engine::SceneEvent&) override {
        tapBusy_ = false;
        life_ = newLife();
        Globals& g = globals();
        const auto& s = shell::shellState();
        background_ = picture(view(), "images/newBgBlank.png", s.W / 2, s.H / 2, s.W, s.H);
        runConnectionTest(ConnectionAlerts::Silent);
        picture(view(), "images/boxHeader.png", s.W / 2, 0.05 * s.H, s.W, 0.1 * s.H);
        label(view(), "storeTitle", "Quorvex Store", s.W / 2, 0.05 * s.H, 18);
        picture(view(), "images/squareBox.png", 0.5 * s.W, 0.65 * s.H, 0.285 * s.W, 0.1 * s.H);
        picture(view(), "images/coin.png", 0.4 * s.W, 0.65 * s.H, 30, 28);
        auto balance =
            label(view(), kBalanceText, " " + std::to_string(g.CURRENCY), 0.4 * s.W + 17, 0.65 * s.H, 16);
        // Puts the left edge at x, so a longer balance grows to the right, away from the coin.
        balance->anchorX = 0;

        // The address and name held on entry. Cancel and Start Over put them back, and finish
        // compares the address with the final one to see whether ghost rows must be copied.
        assignedEmail_ = g.email;
        assignedName_ = g.name;
        startingOver_ = false;
        enteredPassword_.reset();
        enteredConfirmation_.reset();
        // A new visit starts with registration; within one visit chain_ only moves forward.
        chain_ = Chain::Register;

        ui::newPictureButton(&view(), {.id = kBackButton,
                                       .label = "Back",
                                       .art = "blueButton",
                                       .x = 0.5 * s.W,
                                       .y = 0.91 * s.H,
                                       .width = 110,
                                       .height = 36,
                                       .fontSize = 13,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] {
                                           // While tapBusy_ is set Back does nothing; once Back is
                                           // taken the flag stays set, since the scene is being
                                           // left.
                                           if (tapBusy_) return;
                                           tapBusy_ = true;
                                           playTap();
                                           gotoEffect("menu", "slideRight", 500);
                                       }});

        // An unset flag counts as no online account. With an online account the scene shows just
        // the header, the balance and Back.
        if (!g.collectTable.onlineAccount.value_or(false)) {
            if (g.internetAvailable == 1) g.localPlay = g.localPlayHard = false;
            createOnlineUser();
        }
    }

    void show(engine::SceneEvent& e) override {
        if (e.phase != engine::ScenePhase::Did) return;
        drift(true);
        engine::composer::removeHidden();
    }

    void destroy(engine::SceneEvent&) override {
        life_.reset();
        // The drift has no end of its own, so the running leg is cancelled; the expired token
        // stops its onComplete from starting another.
        if (auto bg = background_.lock()) engine::transition::cancel(bg.get());
    }

  private:
    // --- helpers -------------------------------------------------------------------------------------

    void after(double ms, std::function<void()> fn) {
        performWithDelay(ms, [fn = std::move(fn)](const engine::TimerEvent&) { fn(); });
    }

    // A network answer for this visit of the scene only.
    template <class F>
    NubixCallback answer(F fn) {
        // The weak pointer is tested before fn runs, so the callbacks passed in may use `this`; an
        // answer that comes after destroy or a new create is dropped.
        return [this, w = std::weak_ptr<int>(life_), fn = std::move(fn)](const NubixResponse& r,
                                                                         const engine::net::HttpEvent&) {
            if (!w.expired()) fn(r);
        };
    }

    // Moves the background out for 10 seconds, then back, over and over: onComplete calls drift
    // with the opposite direction. Targets are relative to where the picture stands, so the legs
    // have to alternate: x = 160 goes to 165 and back to 160, with the scale between 1.0 and 1.05.
    void drift(bool out) {
        auto bg = background_.lock();
        if (!bg) return;
        engine::TransitionDef d;
        d.time = 10000;
        d.props.x = bg->x + (out ? 5 : -5);
        d.props.y = bg->y + (out ? -5 : 5);
        d.props.xScale = d.props.yScale = out ? 1.05 : 1.0;
        d.tag = "storeDrift";
        d.onComplete = [this, out, w = std::weak_ptr<int>(life_)](engine::DisplayObject&) {
            if (!w.expired()) drift(!out);
        };
        engine::transition::to(bg, d);
    }

    // The field goes before the group that holds it, so its listener can still store the text
    // being typed.
    void closeScreen() {
        removeIfThere(field_);
        removeIfThere(screen_);
    }

    // One step screen exists at a time: the former one is closed before the new popup is made, and
    // screen_ remembers the new one for the next closeScreen.
    Popup newScreen(const std::string& title, const std::string& text, double w = 0.8, double h = 0.8) {
        closeScreen();
        Popup p = popup(view(), kSignUpStep, title, text, w, h, 10);
        screen_ = p.group;
        return p;
    }

    // A guarded action: swallowed while another one runs.
    bool claim() {
        // Callers get false when another action holds the flag. A caller that gets true owns it
        // until a path it started clears tapBusy_, which the screen builders do once the new
        // screen stands; a new path must do so too, or the buttons go dead.
        if (tapBusy_) return false;
        tapBusy_ = true;
        return true;
    }

    void refuseAlert(const Refusal& r, std::function<void()> tryAgain) {
        // Leaves tapBusy_ as it is; the tryAgain functions passed in clear it and put the removed
        // fields back.
        engine::native::showAlert(r.title, r.text, {"Try Again"},
                                  [w = std::weak_ptr<int>(life_),
                                   tryAgain = std::move(tryAgain)](const engine::native::AlertEvent&) {
                                      if (!w.expired()) tryAgain();
                                  });
    }

    // "Sorry" with the support address: Cancel or Try Again.
    void errorAlert(std::function<void()> tryAgain, std::function<void()> cancel) {
        engine::native::showAlert("Sorry", supportErrorText(appSettings()), {"Cancel", "Try Again"},
                                  [this, w = std::weak_ptr<int>(life_), tryAgain = std::move(tryAgain),
                                   cancel = std::move(cancel)](const engine::native::AlertEvent& e) {
                                      if (w.expired()) return;
                                      // Cleared for either answer. Buttons count from 1, so 2 is
                                      // Try Again, and any other result counts as Cancel.
                                      tapBusy_ = false;
                                      if (e.index == 2)
                                          tryAgain();
                                      else
                                          cancel();
                                  });
    }

    // --- the opening dialog --------------------------------------------------------------------------

    void createOnlineUser() {
        // Puts the entry values back and drops the candidates, so the first run and Start Over
        // begin from the same address and name.
        Globals& g = globals();
        g.email = assignedEmail_;
        g.name = assignedName_;
        g.tempEmail.reset();
        g.tempName.reset();
        closeScreen();
        removeIfThere(dialog_);
        Popup p = popup(
            view(), kAccountDialog, "Create Online Account",
            startingOver_ ? "Starting Over..."
                          : "Now lets create your online account so you can challenge your friends, compare "
                            "record times, and login to Quorvex Racing on other devices.",
            0.8, 0.8, 12);
        dialog_ = p.group;
        // Belongs to this dialog alone: the button and the timer below share it, and a new dialog
        // gets a new one starting at false.
        auto pressed = std::make_shared<bool>(false);
        ui::newPictureButton(p.box.get(), {.id = kOkayButton,
                                           .label = "Okay",
                                           .art = "greenButton",
                                           .x = 0,
                                           .y = 0.3 * p.height,
                                           .width = 110,
                                           .height = 36,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this, pressed] { startAccountSteps(pressed); }});
        // On Start Over the dialog goes on by itself after 500 ms, or sooner if Okay is pressed.
        // The flag is cleared so that the next dialog waits for the player again.
        if (startingOver_) {
            startingOver_ = false;
            after(500, [this, pressed] { startAccountSteps(pressed); });
        }
        tapBusy_ = false;
    }

    void startAccountSteps(const std::shared_ptr<bool>& pressed) {
        playTap();
        if (*pressed) return;  // the automatic press after the player's own, or the other way round
        *pressed = true;
        // The overlay covers the gap between the dialog and the first screen; firstScreen takes it
        // down.
        shell::loadingScreenSimple(1);
        removeIfThere(dialog_);
        firstCheck(Step::Email);
    }

    // --- e-mail and user-name steps ------------------------------------------------------------------

    std::string inForce(Step s) const { return s == Step::Email ? globals().email : globals().name; }
    // Returned by reference so that the field listener can write through it. A candidate is only
    // what is being tried; it becomes the value in force when Keep is pressed.
    std::optional<std::string>& candidate(Step s) {
        return s == Step::Email ? globals().tempEmail : globals().tempName;
    }
    static const char* titleOf(Step s) { return s == Step::Email ? "Update Email" : "Update UserName"; }

    // Checks `value` under the light overlay; an error offers Try Again (the same check) or Cancel.
    void check(Step s, const std::string& value, std::function<void(bool taken)> then) {
        // Leaves the overlay up on success, because `then` builds the next screen and takes it
        // down afterwards. The error path lowers it here, before the alert opens.
        shell::loadingScreenSimple(1);
        // value and then are captured by copy, since the answer may come after the caller has
        // returned and Try Again needs both for a new check.
        auto done = [this, s, value, then, w = std::weak_ptr<int>(life_)](
                        const std::optional<std::string>& error, bool taken) {
            if (w.expired()) return;
            if (!error) return then(taken);
            shell::loadingScreenSimple(0);
            errorAlert([this, s, value, then] { check(s, value, then); }, [this] { cancelSignUp(); });
        };
        if (s == Step::Email)
            checkEmailTaken(value, done);
        else
            checkNameTaken(value, done);
    }

    void cancelSignUp() {
        // Gives up the values chosen so far and leaves the scene with no dialog open, just Back;
        // nothing is sent or saved here.
        Globals& g = globals();
        g.email = assignedEmail_;
        g.name = assignedName_;
        closeScreen();
        removeIfThere(dialog_);
        tapBusy_ = false;
    }

    void firstCheck(Step s) {
        // Looks up the value the account already has before any question is shown, as the answer
        // decides which of two texts and which buttons firstScreen uses.
        check(s, inForce(s), [this, s](bool taken) { firstScreen(s, taken); });
    }

    void firstScreen(Step s, bool taken) {
        const std::string v = inForce(s);
        std::string text;
        if (s == Step::Email)
            text =
                taken
                    ? "The fake email address\n\n" + v +
                          "\n\nthat we assigned to your account is taken.\n\nPlease change the email address "
                          "assigned to your Quorvex Racing account."
                    : "We assigned you the fake email address\n\n" + v +
                          "\n\nYou can choose to keep this email address, but it will make it difficult to "
                          "recover your password if you forget it later.\n\nWould you like to change your "
                          "email "
                          "address?";
        else
            text =
                taken
                    ? "The userName\n\n" + v +
                          "\n\n that we assigned to your account is taken.\n\nPlease choose another userName."
                    : "Would you like to keep the userName\n\n" + v + "\n\nor create one of your own?";
        Popup p = newScreen(titleOf(s), text);
        // Passing `taken` on leaves out Keep when the value is not free, so the lambda below can
        // only run for a value found free.
        changeAndKeep(p, s, taken, [this, s] {
            // Keep: the value in force is checked again 500 ms later.
            shell::loadingScreenSimple(1);
            closeScreen();
            after(500, [this, s] {
                // The value was free when the screen opened but may have been taken while the
                // player decided. If so the same screen returns in its taken form, with Change
                // alone; otherwise the step ends.
                check(s, inForce(s), [this, s](bool nowTaken) {
                    if (nowTaken)
                        firstScreen(s, true);
                    else
                        endStep(s);
                });
            });
        });
        shell::loadingScreenSimple(0);
        tapBusy_ = false;
    }

    // Change alone in the middle when taken; Change on the left and Keep on the right when free.
    void changeAndKeep(const Popup& p, Step s, bool taken, std::function<void()> keep) {
        // Positions are measured from the centre of the box. With a box 400 wide and 300 high, y
        // is 108 and the buttons sit at -88 and 88; being 110 wide they leave 66 between them.
        // When taken, Change moves to 0.
        const double y = 0.36 * p.height;
        ui::newPictureButton(p.box.get(), {.id = kChangeButton,
                                           .label = "Change",
                                           .art = "redButton",
                                           .x = taken ? 0 : -0.22 * p.width,
                                           .y = y,
                                           .width = 110,
                                           .height = 36,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this, s] {
                                               if (!claim()) return;
                                               entryScreen(s);
                                           }});
        if (!taken)
            ui::newPictureButton(p.box.get(), {.id = kKeepButton,
                                               .label = "Keep",
                                               .art = "greenButton",
                                               .x = 0.22 * p.width,
                                               .y = y,
                                               .width = 110,
                                               .height = 36,
                                               .fontSize = 13,
                                               .labelOver = kPressedLabel,
                                               .onRelease = [this, keep] {
                                                   // keep goes on holding the claim; the screen it
                                                   // leads to releases it.
                                                   if (!claim()) return;
                                                   keep();
                                               }});
    }

    void entryScreen(Step s) {
        Globals& g = globals();
        // An e-mail starts unset, so submitting without typing is left to emailRule to judge; a
        // user name starts as the one in force, so it is not unset here.
        if (s == Step::Email)
            g.tempEmail.reset();
        else
            g.tempName = g.name;
        Popup p =
            newScreen(titleOf(s), s == Step::Email
                                      ? "Please enter the email address you would like to use."
                                      : "Please enter the userName you would like to use.\n\nMaximum of 28 "
                                        "Characters.");
        // Kept because addEntryField, autoView and generate work on this box later, when p is
        // gone.
        entryBox_ = p.box;
        entryText_ = p.text;
        entryHeight_ = p.height;
        entryWidth_ = p.width;
        addEntryField(s, 0.1 * p.height);
        const double y = 0.36 * p.height;
        // A name has a second way in: Auto swaps the field for generated names, hence two buttons
        // side by side instead of one in the middle.
        if (s == Step::Email) {
            ui::newPictureButton(p.box.get(), {.id = kSubmitButton,
                                               .label = "Submit",
                                               .art = "greenButton",
                                               .x = 0,
                                               .y = y,
                                               .width = 110,
                                               .height = 36,
                                               .fontSize = 13,
                                               .labelOver = kPressedLabel,
                                               .onRelease = [this] { submitEmail(); }});
        } else {
            ui::newPictureButton(p.box.get(), {.id = kSubmitButton,
                                               .label = "Submit",
                                               .art = "greenButton",
                                               .x = -0.22 * p.width,
                                               .y = y,
                                               .width = 110,
                                               .height = 36,
                                               .fontSize = 13,
                                               .labelOver = kPressedLabel,
                                               .onRelease = [this] { submitName(); }});
            ui::newPictureButton(p.box.get(), {.id = kAutoButton,
                                               .label = "Auto",
                                               .art = "blueButton",
                                               .x = 0.22 * p.width,
                                               .y = y,
                                               .width = 110,
                                               .height = 36,
                                               .fontSize = 13,
                                               .labelOver = kPressedLabel,
                                               .onRelease = [this] { autoView(); }});
        }
        startOverButton(p);
        shell::loadingScreenSimple(0);
        tapBusy_ = false;
    }

    void addEntryField(Step s, double y) {
        // Also called after a refusal, when the submit method has already removed the field. A box
        // that has gone in the meantime means there is nothing to add to.
        auto box = entryBox_.lock();
        if (!box) return;
        removeIfThere(field_);
        removeIfThere(fieldBar_);
        fieldBar_ = picture(*box, "images/sliderBack.png", 0, y, 0.7 * entryWidth_, 30);
        field_ = field(
            *box, kSignUpField, s == Step::Email ? " email" : " Username", 0, y, 0.66 * entryWidth_, false,
            s == Step::Email ? engine::native::InputType::Email : engine::native::InputType::Default,
            [this, s, w = std::weak_ptr<int>(life_)](const UserInputEvent& e) {
                // Only finished text counts; the candidate keeps its former value while the player
                // types.
                if (w.expired() || (e.phase != "ended" && e.phase != "submitted")) return;
                // Lowered here, so the rules, the lookups and the stored value see the same form.
                candidate(s) = lowerCase(e.text);
                if (e.phase == "submitted") engine::native::setKeyboardFocus(nullptr);
            });
    }

    void startOverButton(const Popup& p) {
        // Makes room for the button in the top left corner by moving the title right, 30 in a
        // 400-wide box.
        if (auto t = p.title) t->x += 0.075 * p.width;
        ui::newPictureButton(p.box.get(), {.id = kStartOverButton,
                                           .label = "Start Over",
                                           .art = "yellowButton",
                                           .x = -p.width / 2 + 55,
                                           .y = -p.height / 2 + 24,
                                           .width = 96,
                                           .height = 30,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this] {
                                               if (!claim()) return;
                                               // Closed first: removing a field may still write a
                                               // candidate, and createOnlineUser then clears it.
                                               closeScreen();
                                               startingOver_ = true;
                                               createOnlineUser();
                                           }});
    }

    void submitEmail() {
        Globals& g = globals();
        removeIfThere(field_);  // a field still being edited hands its text over first
        // emailRule gets the optional itself, so it can tell nothing typed from a typed address. A
        // refusal puts a new field in the same place, because the old one was removed above.
        if (auto r = emailRule(g.tempEmail))
            return refuseAlert(*r, [this] {
                tapBusy_ = false;
                addEntryField(Step::Email, 0.1 * entryHeight_);
            });
        candidateCheck(Step::Email);
    }

    void submitName() {
        Globals& g = globals();
        removeIfThere(field_);
        removeIfThere(nameDisplay_);
        if (!g.tempName || g.tempName->empty()) {
            g.tempName = g.name;  // nothing typed: the name in force, for availability only
        } else if (auto r = userNameRule(*g.tempName)) {
            return refuseAlert(*r, [this] {
                tapBusy_ = false;
                // generating_ picks the height: the middle of the box in the Generate view,
                // otherwise 0.1 of its height, which is 30 in a 300-high box.
                addEntryField(Step::Name, generating_ ? 0 : 0.1 * entryHeight_);
            });
        }
        candidateCheck(Step::Name);
    }

    void candidateCheck(Step s) {
        // Copied before the screen closes and carried through the check into Keep, so the string
        // stored is exactly the one found free, even if the candidate changes meanwhile.
        const std::string value = candidate(s).value_or("");
        closeScreen();
        check(s, value, [this, s, value](bool taken) {
            std::string text;
            if (s == Step::Email)
                text = taken ? value +
                                   "\n\nis assigned to another Quorvex Racing Account.\n\nPlease choose a "
                                   "different "
                                   "email address."
                             : value + "\n\nis available.\n\nWould you like to keep it?";
            else
                text = taken
                           ? value +
                                 " is already taken.\n\nPlease choose a different userName.\n\nMaximum of 28 "
                                 "Characters."
                           : value + " is available.\n\nWould you like to keep it?";
            Popup p = newScreen(titleOf(s), text);
            // Keep writes the value into the globals and ends the step at once; unlike Keep on the
            // first screen it makes no second check.
            changeAndKeep(p, s, taken, [this, s, value] {
                Globals& g = globals();
                if (s == Step::Email)
                    g.email = value;
                else
                    g.name = value;
                endStep(s);
            });
            shell::loadingScreenSimple(0);
            tapBusy_ = false;
        });
    }

    void autoView() {
        auto box = entryBox_.lock();
        if (!box) return;
        generating_ = true;
        engine::native::setKeyboardFocus(nullptr);
        removeIfThere(field_);
        removeIfThere(fieldBar_);
        // Removing a child changes the list being walked, so the inner loop stops at the first
        // match and starts afresh for the other id.
        for (const char* id : {kSubmitButton, kAutoButton})
            for (std::size_t i = 0; i < box->numChildren(); ++i)
                if (box->child(i)->name == id) {
                    box->child(i)->removeSelf();
                    break;
                }
        if (auto text = entryText_.lock())
            text->setText(
                "Press the Generate button to auto-generate a new username.\n\nWhen you find one you like "
                "press Submit.");
        const double y = 0.36 * entryHeight_;
        ui::newPictureButton(box.get(), {.id = kSubmitButton,
                                         .label = "Submit",
                                         .art = "greenButton",
                                         .x = -0.22 * entryWidth_,
                                         .y = y,
                                         .width = 110,
                                         .height = 36,
                                         .fontSize = 13,
                                         .labelOver = kPressedLabel,
                                         .onRelease = [this] { submitName(); }});
        ui::newPictureButton(box.get(), {.id = kGenerateButton,
                                         .label = "Generate",
                                         .art = "blueButton",
                                         .x = 0.22 * entryWidth_,
                                         .y = y,
                                         .width = 110,
                                         .height = 36,
                                         .fontSize = 13,
                                         .labelOver = kPressedLabel,
                                         .onRelease = [this] {
                                             if (!claim()) return;
                                             generate();
                                             tapBusy_ = false;
                                         }});
        // A first name appears without a press, and it replaces whatever the removed field handed
        // over.
        generate();
    }

    void generate() {
        playTap();
        auto box = entryBox_.lock();
        if (!box) return;
        // A refused name brings the field back in this view, so it may be there again and has to
        // go.
        removeIfThere(field_);
        removeIfThere(nameDisplay_);
        const std::string name = generateUserName();
        nameDisplay_ =
            label(*box, kNameDisplay, name, 0, 0.08 * entryHeight_, 20, 0, engine::Color{1, 0.9, 0.1, 1});
        // Shown as generated but tried in lower case, like a typed name.
        globals().tempName = lowerCase(name);
    }

    void endStep(Step s) {
        closeScreen();
        generating_ = false;
        if (s == Step::Email)
            firstCheck(Step::Name);
        else
            passwordStep();
    }

    // --- password step -------------------------------------------------------------------------------

    void passwordStep() {
        Popup p = newScreen(
            "Create Password",
            "It's time to create your password.\n\nYou'll need your email and password to log in and "
            "out of your Quorvex Account.\n\n\n",
            0.85, 0.9);
        entryBox_ = p.box;
        entryWidth_ = p.width;
        entryHeight_ = p.height;
        passwordFields();
        startOverButton(p);
        ui::newPictureButton(p.box.get(), {.id = kSubmitButton,
                                           .label = "Submit",
                                           .art = "greenButton",
                                           .x = 0,
                                           .y = 0.38 * p.height,
                                           .width = 110,
                                           .height = 36,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this] { submitPassword(); }});
        shell::loadingScreenSimple(0);
        tapBusy_ = false;
    }

    void passwordFields() {
        auto box = entryBox_.lock();
        if (!box) return;
        removePasswordFields();
        for (int i = 0; i < 2; ++i) {
            // In a 300-high box the rows lie at 30 and 72; the bars are 30 high, so 12 stays free
            // between them.
            const double y = (i == 0 ? 0.1 : 0.24) * entryHeight_;
            bars_[i] = picture(*box, "images/sliderBack.png", 0, y, 0.66 * entryWidth_, 30);
            auto f = field(*box, i == 0 ? kPasswordField : kConfirmField,
                           i == 0 ? " Password" : " Confirm Password", 0, y, 0.6 * entryWidth_, true,
                           engine::native::InputType::Default,
                           [this, i, w = std::weak_ptr<int>(life_)](const UserInputEvent& e) {
                               if (w.expired()) return;
                               if (e.phase == "began") {
                                   if (e.target) e.target->setText("");
                                   return;
                               }
                               if (e.phase != "ended" && e.phase != "submitted") return;
                               (i == 0 ? enteredPassword_ : enteredConfirmation_) = e.text;
                               if (e.phase != "submitted") return;
                               // confirm_ is looked up when the event comes, because the second
                               // field does not exist yet when the first listener is made. From
                               // the second field the focus goes to no other.
                               auto next = i == 0 ? confirm_.lock() : nullptr;
                               engine::native::setKeyboardFocus(next.get());
                           });
            (i == 0 ? password_ : confirm_) = f;
        }
    }

    // Removing the fields makes them report the text still being edited, so submitPassword calls
    // this before it reads the entered values. The bars go with them, as passwordFields draws both
    // again.
    void removePasswordFields() {
        removeIfThere(confirm_);
        removeIfThere(password_);
        removeIfThere(bars_[0]);
        removeIfThere(bars_[1]);
    }

    void submitPassword() {
        // The claim is kept when the chain starts, and released by a refusal or by errorAlert.
        if (!claim()) return;
        playTap();
        removePasswordFields();  // what is being typed is taken first
        // After a cancelled chain the fields are gone but the entered values are still held, so
        // pressing Submit again tests those same values and goes on.
        if (auto r = signUpPasswordRule(enteredPassword_, enteredConfirmation_))
            return refuseAlert(*r, [this] {
                tapBusy_ = false;
                passwordFields();
            });
        // The dereference counts on the rule refusing an unset password.
        globals().password = *enteredPassword_;
        shell::loadingScreenSimple(1);
        registerOnlineAccount();
    }

    // --- registration chain --------------------------------------------------------------------------

    void registerOnlineAccount() {
        Globals& g = globals();
        // Tested before the request goes out, so an address the device cannot keep a save file
        // under does not get registered first. Answering the alert frees the Submit button.
        if (!saveStore().saveFile(g.email)) {
            shell::loadingScreenSimple(0);
            engine::native::showAlert("Sorry", "That email address cannot name a save file on this device.",
                                      {"OK"},
                                      [this](const engine::native::AlertEvent&) { tapBusy_ = false; });
            return;
        }
        g.generatedPassword = false;  // from here on the account's password is one the player chose
        // On a first Submit chain_ is Register. After a failure and Cancel it names the step that
        // failed, so the finished ones are not repeated: with CreateUserData, the account is
        // neither registered nor signed in again.
        switch (chain_) {
            case Chain::Register:
                return sendRegistration();
            case Chain::SignIn:
                shell::loadingScreenReg(1);
                return signInStep();
            case Chain::ReadOwnRecord:
                shell::loadingScreenReg(1);
                return readOwnRecord();
            case Chain::CreateUserData:
                shell::loadingScreenReg(1);
                return createUserData();
            case Chain::Link:
                shell::loadingScreenReg(1);
                return linkUserData();
            case Chain::Done:
                shell::loadingScreenReg(1);
                return finish();
        }
    }

    void chainFailed(std::function<void()> again) {
        // Try Again repeats the one failed step. Cancel leaves chain_ alone, removes the sign-in
        // dialog and lowers the overlay, which uncovers the password screen with its Submit
        // button.
        errorAlert(std::move(again), [this] {
            removeIfThere(signInDialog_);
            shell::loadingScreenReg(0);
        });
    }

    void sendRegistration() {
        // A retry comes here again, so the dialog of the failed attempt is removed first.
        removeIfThere(signInDialog_);
        // Made before the request, with empty text; the answer fills in the message and the
        // button.
        Popup p = popup(view(), kSignInDialog, "Sign In", "", 0.85, 0.85, 12);
        signInDialog_ = p.group;
        signInBox_ = p.box;
        signInText_ = p.text;
        nubix.registerUser(usersRecord(globals()), answer([this](const NubixResponse& r) {
                               if (r.failed()) {
                                   shell::loadingScreenSimple(0);
                                   return chainFailed([this] {
                                       shell::loadingScreenSimple(1);
                                       sendRegistration();
                                   });
                               }
                               Globals& g = globals();
                               if (g.autoFBLogin == 1) g.autoFBLogin = 0;
                               // Moved on as soon as the account exists, before the dialog is
                               // touched, so a later Submit goes to the sign-in and does not
                               // register again.
                               chain_ = Chain::SignIn;
                               shell::loadingScreenSimple(0);
                               auto dialog = signInBox_.lock();
                               if (!dialog) return;
                               if (auto t = signInText_.lock())
                                   t->setText(
                                       "Account created successfully!\n\nTime to Login for the first time... "
                                       "this may take a few "
                                       "seconds.");
                               ui::newPictureButton(dialog.get(), {.id = kSweetButton,
                                                                   .label = "Sweet",
                                                                   .art = "greenButton",
                                                                   .x = 0,
                                                                   .y = 0.3 * shell::shellState().H,
                                                                   .width = 110,
                                                                   .height = 36,
                                                                   .fontSize = 13,
                                                                   .labelOver = kPressedLabel,
                                                                   .onRelease = [this] {
                                                                       // Signing in waits for this press; the overlay then
                                                                       // replaces the dialog.
                                                                       shell::loadingScreenReg(1);
                                                                       removeIfThere(signInDialog_);
                                                                       signInStep();
                                                                   }});
                           }));
    }

    void signInStep() {
        Globals& g = globals();
        nubix.loginUser(g.email, g.password, answer([this](const NubixResponse& r) {
                            // A failed request, a result that is no object and a missing token all
                            // end as an empty string, so one test covers them. value() needs an
                            // object, hence the order of the conditions.
                            auto token = r.failed() || !r.result.is_object()
                                             ? std::string()
                                             : r.result.value("sessionToken", "");
                            if (token.empty()) return chainFailed([this] { signInStep(); });
                            Globals& g = globals();
                            g.sessionToken = token;
                            // Set before readOwnRecord, whose getMe names no user and so depends
                            // on the session.
                            nubix.setSessionToken(token);
                            chain_ = Chain::ReadOwnRecord;
                            after(500, [this] { readOwnRecord(); });
                        }));
    }

    void readOwnRecord() {
        nubix.getMe(answer([this](const NubixResponse& r) {
            // The object id is required, as userDataRecord sends it as myObjectId. Name and e-mail
            // are optional here: when present as strings they replace the local ones, so finish
            // files the device entry under what the backend holds.
            const bool ok = !r.failed() && r.result.is_object() && r.result.contains("objectId") &&
                            r.result["objectId"].is_string();
            if (!ok) return chainFailed([this] { readOwnRecord(); });
            Globals& g = globals();
            g.userId = r.result["objectId"].get<std::string>();
            if (auto n = r.result.find("name"); n != r.result.end() && n->is_string())
                g.name = n->get<std::string>();
            if (auto e = r.result.find("email"); e != r.result.end() && e->is_string())
                g.email = e->get<std::string>();
            chain_ = Chain::CreateUserData;
            after(1000, [this] { createUserData(); });
        }));
    }

    void createUserData() {
        nubix.createObject("userData", userDataRecord(globals()), answer([this](const NubixResponse& r) {
                               // The new record's id is what the link needs, so an answer without
                               // one counts as a failure even if the request went through.
                               auto id = r.failed() || !r.result.is_object() ? std::string()
                                                                             : r.result.value("objectId", "");
                               if (id.empty()) return chainFailed([this] { createUserData(); });
                               globals().userDataObjId = id;
                               chain_ = Chain::Link;
                               linkUserData();
                           }));
    }

    void linkUserData() {
        // The users record was sent before this userData record existed, so it could not carry the
        // new id; it is updated here.
        nubix.updateUser({{"userDataObjId", globals().userDataObjId}}, answer([this](const NubixResponse& r) {
                             if (r.failed()) return chainFailed([this] { linkUserData(); });
                             chain_ = Chain::Done;
                             finish();
                         }));
    }

    void finish() {
        Globals& g = globals();
        // The device entry is the online account's own, with a verifier of the password just chosen, so an
        // offline sign-in takes that password and not the one a New User account was given.
        auto verifier = makePasswordVerifier(g.password, verifierCostFromSetting(appSettings().verifierCost));
        auto& players = g.collectTable.playerTable;
        if (!players) players.emplace();
        // Searches from the start each time, because erase invalidates the pointer. The difference
        // from data() is the index: a hit on the third entry gives 2. Looping until nothing is
        // found also removes duplicates, so the address ends up with a single entry.
        while (PlayerEntry* old = findDevicePlayer(*players, g.email))
            players->erase(players->begin() + (old - players->data()));
        players->push_back(PlayerEntry{g.email,
                                       verifier ? std::optional<std::string>(verifier.value()) : std::nullopt,
                                       g.name, "true", Json::object()});
        if (verifier) g.passwordVerifier = verifier.value();
        // True when the player chose another address or the backend returned one. The ghost rows
        // are then copied from the old address, after createDatabase has succeeded.
        const bool newAddress = g.email != assignedEmail_;
        if (!saveStore().createDatabase()) return;
        if (newAddress) (void)saveStore().copyGhostRows(assignedEmail_);
        // The second timer starts when the first one fires, so the saving begins after 1300 ms in
        // all.
        after(1000, [this] {
            after(300, [] {
                Globals& g = globals();
                g.autoFBLogin = 1;
                // Set before the pushes so that they run with it in place; create tests this flag,
                // and with it set the sign-up is skipped.
                g.collectTable.onlineAccount = true;
                g.localPlay = g.localPlayHard = false;
                (void)saveStore().dbPush();
                (void)saveStore().dbPushSpecial();
                shell::gotoFade("menu", 2000);
            });
        });
    }

    bool tapBusy_ = false;
    bool startingOver_ = false;
    bool generating_ = false;
    std::string assignedEmail_, assignedName_;
    std::optional<std::string> enteredPassword_, enteredConfirmation_;
    Chain chain_ = Chain::Register;
    // Weak, so a removed object is not kept alive and lock tells a method that it has gone.
    std::weak_ptr<engine::DisplayObject> background_, dialog_, screen_, field_, fieldBar_, nameDisplay_,
        signInDialog_;
    std::weak_ptr<engine::DisplayObject> bars_[2];
    std::weak_ptr<engine::native::TextField> password_, confirm_;
    std::weak_ptr<engine::Group> entryBox_, signInBox_;
    std::weak_ptr<engine::Text> signInText_, entryText_;
    double entryWidth_ = 0, entryHeight_ = 0;
    Life life_ = newLife();
};

}  // namespace

std::unique_ptr<engine::Scene> makeStoreScene() {
    return std::make_unique<StoreScene>();
}

}  // namespace qv::accounts
