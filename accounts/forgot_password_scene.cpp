// The password reset scene `forgotpassword`: looks the address up among the online accounts and asks the
// backend to mail a one-time reset link.
#include <optional>
#include <string>

#include "accounts/accounts.hpp"
#include "accounts/ui.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/device.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::accounts {
namespace {

using engine::native::UserInputEvent;

// Takes an e-mail address, checks that an online account has it and only then has the backend send
// the reset mail. The field's handler stores the finished text in `taken_`; sendRequest() reads
// it, and the second request starts inside the first one's answer. Each outcome shown is a popup
// or an alert whose closing runs forget() and newField(), which brings the form back to its start.
// `busy_` is set from the lookup until that closing, and `life_` is the token whose end makes late
// callbacks do nothing.
class ForgotPasswordScene : public engine::Scene {
  public:
    ForgotPasswordScene() { engine::native::setNavigationBar("immersiveSticky"); }

    void create(engine::SceneEvent&) override {
        // A fresh token ends the previous one, so callbacks holding a weak copy of that stay
        // silent while this view is up.
        life_ = newLife();
        busy_ = false;
        const auto& s = shell::shellState();
        picture(view(), "images/newBgBlank.png", s.W / 2, s.H / 2, s.W, s.H);
        picture(view(), "images/passwordResetBg.png", s.W / 2, s.H / 2, s.W, s.H);
        newField();
        ui::newPictureButton(&view(), {.id = kReturnButton,
                                       .label = "Return",
                                       .art = "redButton",
                                       .x = 0.34 * s.W,
                                       .y = 0.72 * s.H,
                                       .width = 124,
                                       .height = 36,
                                       .fontSize = 13,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] {
                                           playTap();
                                           // Leaving drops the lookup still on its way, even if it answers
                                           // during the slide.
                                           life_.reset();
                                           // The token has gone by now, so an event that the
                                           // removal sends to the field's handler is ignored.
                                           removeIfThere(field_);
                                           gotoEffect("login", "slideLeft", 500);
                                       }});
        ui::newPictureButton(&view(), {.id = kSendRequestButton,
                                       .label = "Send Request",
                                       .art = "greenButton",
                                       .x = 0.66 * s.W,
                                       .y = 0.72 * s.H,
                                       .width = 124,
                                       .height = 36,
                                       .fontSize = 13,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] { sendRequest(); }});
    }

    void show(engine::SceneEvent& e) override {
        // Hidden scenes are cleared away only once this one is fully on screen.
        if (e.phase == engine::ScenePhase::Did) engine::composer::removeHidden();
    }

    void destroy(engine::SceneEvent&) override {
        life_.reset();  // an answer that comes after the scene has gone changes nothing
    }

  private:
    void newField() {
        removeIfThere(field_);
        const auto& s = shell::shellState();
        field_ = field(view(), kEmailField, " email", s.W / 2, 0.47 * s.H, 0.5 * s.W, false,
                       engine::native::InputType::Email,
                       [this, w = std::weak_ptr<int>(life_)](const UserInputEvent& e) {
                           // Must come first: `this` may be used only while the token lives.
                           if (w.expired()) return;
                           if (e.phase == "began") {
                               // Editing starts from an empty field, while `taken_` keeps its
                               // value until the edit ends.
                               if (e.target) e.target->setText("");
                               return;
                           }
                           // Text counts once the edit is over, by leaving the field or by
                           // submitting it; single keystrokes are passed over.
                           if (e.phase != "ended" && e.phase != "submitted") return;
                           taken_ = e.text;
                           if (e.phase == "submitted") engine::native::setKeyboardFocus(nullptr);
                       });
    }

    // Ready for another try: newField() builds an empty field, so the address taken from the old
    // one must go too, or the next tap would send it unseen.
    void forget() {
        taken_.reset();
        busy_ = false;
    }

    // One request at a time: further taps wait for its answer.
    void sendRequest() {
        playTap();
        if (busy_) return;
        // No edit has ended since the last forget(), so there is nothing to look up; `busy_` stays
        // false as no request goes out.
        if (!taken_) {
            removeIfThere(field_);
            return showPopup("Email Blank", "The email field cannot be left blank.", ButtonColour::Red,
                             "Try Again");
        }
        busy_ = true;
        // Addresses are kept in lower case; the lookup is exact and asks for one record at most.
        const std::string address = lowerCase(*taken_);
        NubixQuery q;
        q.where = {{"email", address}};
        q.limit = 1;
        nubix.getObjects(
            "userData", q, answer([this, address](const NubixResponse& r) {
                // The field goes on every answer; closing whatever message follows builds the next
                // one.
                removeIfThere(field_);
                if (r.failed()) return errorAlert(r);
                if (!r.result.is_array() || r.result.empty())
                    return showPopup("User not Found", "No user exists with that email address.",
                                     ButtonColour::Yellow, "Try Again");
                // The overlay covers just the second request and is taken down before its result
                // is looked at, so success and failure both clear it.
                shell::loadingScreenReg(1);
                nubix.requestPassword(
                    address, answer([this, address](const NubixResponse& reset) {
                        shell::loadingScreenReg(0);
                        if (reset.failed()) return errorAlert(reset);
                        showPopup(
                            "Email Sent",
                            "Thank you!\n\nA password reset email has been sent to " + address +
                                ".\n\nIf you don't see it in your inbox, please check your spam messages.",
                            ButtonColour::Green, "Okay");
                    }));
            }));
    }

    template <class F>
    NubixCallback answer(F fn) {
        // The weak copy is made when the request goes out, so the answer is tied to the view that
        // asked. `fn` holds a bare `this` and is run only while that view's token lives.
        return [w = std::weak_ptr<int>(life_), fn = std::move(fn)](const NubixResponse& r,
                                                                   const engine::net::HttpEvent&) {
            if (!w.expired()) fn(r);
        };
    }

    void errorAlert(const NubixResponse& r) {
        engine::native::showAlert("An error occurred.", r.error.value_or(""), {"Try Again"},
                                  [this, w = std::weak_ptr<int>(life_)](const engine::native::AlertEvent&) {
                                      if (w.expired()) return;
                                      forget();
                                      newField();
                                  });
    }

    void showPopup(const std::string& title, const std::string& text, ButtonColour colour,
                   const std::string& action) {
        Popup p = popup(view(), kResetPopup, title, text, 0.8, 0.8, 10, 340);
        p.text->setFontSize(10);
        // Shared by both buttons. It holds the popup weakly, since a strong pointer kept in the
        // popup's own buttons could keep it alive after its removal.
        auto close = [this, w = std::weak_ptr<engine::DisplayObject>(p.group)] {
            playTap();
            removeIfThere(w);
            forget();
            newField();
        };
        // Positions count from the box's centre: with a width of 300 the button is centred at 136
        // and, 28 wide, reaches from 122 to 150, the right edge.
        ui::newCloseButton(p.box.get(), {.id = kPopupCloseButton,
                                         .x = p.width / 2 - 14,
                                         .y = -p.height / 2 + 14,
                                         .size = 28,
                                         .onRelease = close});
        ui::newPictureButton(p.box.get(), {.id = kPopupActionButton,
                                           .label = action,
                                           .art = art(colour),
                                           .x = 0,
                                           .y = 0.32 * p.height,
                                           .width = 110,
                                           .height = 36,
                                           .fontSize = 13,
                                           .labelOver = kPressedLabel,
                                           .onRelease = close});
    }

    bool busy_ = false;
    // Empty until an edit has ended, which is how sendRequest() tells a form nobody filled in.
    std::optional<std::string> taken_;
    std::weak_ptr<engine::DisplayObject> field_;
    Life life_ = newLife();
};

}  // namespace

std::unique_ptr<engine::Scene> makeForgotPasswordScene() {
    return std::make_unique<ForgotPasswordScene>();
}

}  // namespace qv::accounts
