// The loading overlays and their shared slots.
#include "app/shell/overlays.hpp"

#include <cmath>
#include <functional>
#include <initializer_list>

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/time/transition.hpp"
#include "levels/level_facts.hpp"

namespace qv::shell {
namespace {

using engine::DisplayObject;
using engine::DisplayObjectPtr;

// Builds the full-screen loading covers and takes them down again through one set of shared slots.
// Opening fills the slots; closing fades a cover and stores a function that removes the parts when
// the fade ends. The race overlay uses `backgroundBlur` with `raceClose`, while the simple and
// registration overlays share `backgroundBlur2` with `blur2Close`. A stored close also serves as
// the sign that a fade is running. Reopening a cover has to run its stored close before filling
// the slots, or the late close would remove the new parts.
constexpr double kFadeMs = 100;
constexpr double kSpinnerW = 50, kSpinnerH = 57;
constexpr const char* kQuoteLine = "Just as iron sharpens iron... so too does a friend sharpen a friend.";

// Some slots are shared between two overlays, as the game always had them; see the close rules.
struct Slots {
    // A part that was removed elsewhere simply reads as expired here. `picture` and
    // `loadingMessage` are the slots that the race and registration overlays both fill.
    ObjectRef cover, backgroundBlur, picture, loadingMessage, loadingMessage2, spinner, loadingText;
    ObjectRef backgroundBlur2, spinner2, loadingText2;
    // What each pending close removes once its cover's fade ends; run early when an open replaces that cover.
    std::function<void()> raceClose, blur2Close;
};

Slots& slots() {
    static Slots s;
    return s;
}

void removeSlot(ObjectRef& slot) {
    if (auto o = slot.lock()) o->removeSelf();
    // With the slot emptied, removing it again does nothing, so several closes may list the same
    // part.
    slot.reset();
}

// Fills a slot, first taking away what it held: a part that no close can reach again never stays.
template <class T>
std::shared_ptr<T> fill(ObjectRef& slot, std::shared_ptr<T> object) {
    // The old object has to go before the assignment, which would drop the slot's reference to it
    // and leave it on screen.
    removeSlot(slot);
    slot = object;
    return object;
}

engine::Group* top() {
    return &engine::Stage::current().stageLayer();
}

// A cover takes every touch and tap, also while it fades and at alpha 0.
void swallowTouches(DisplayObject& cover) {
    cover.isHitTestable = true;
    cover.addTouchListener([](const engine::TouchEvent&) { return true; });
    cover.addTapListener([](const engine::TapEvent&) { return true; });
}

// The rectangle is centred, so a width of 1.1 times the screen overhangs it by 5% on each side: 24
// units each on a 480-wide screen.
std::shared_ptr<engine::Rect> blackRect(const std::string& name, double w, double h, double alpha) {
    const ShellState& s = shellState();
    auto r = engine::display::newRect(top(), s.W / 2, s.H / 2, w, h);
    r->setFillColor(0, 0, 0, 1);
    r->alpha = alpha;
    r->name = name;
    return r;
}

std::shared_ptr<engine::Text> greyText(const std::string& name, const std::string& text, double size,
                                       double x, double y) {
    engine::TextDef def;
    def.text = text;
    def.font = kDisplayFont;
    def.fontSize = size;
    def.align = engine::TextAlign::Center;
    def.color = engine::Color::grey(0.9);
    auto t = engine::display::newText(top(), def, x, y);
    t->name = name;
    return t;
}

// The logo, turning 10 degrees every 25 ms from the moment it shows.
std::shared_ptr<engine::Image> spinningLogo(const std::string& name) {
    const ShellState& s = shellState();
    auto logo = engine::display::newImageRect(top(), "images/quorLogo.png", kSpinnerW, kSpinnerH);
    logo->x = s.W / 2;
    logo->y = s.H / 2;
    logo->name = name;
    // The frame listener holds the logo weakly, so the animation does not keep it alive.
    std::weak_ptr<DisplayObject> weak = logo;
    auto start = std::make_shared<double>(-1);
    engine::ListenerId id = engine::runtime::addEnterFrame([weak, start](const engine::FrameEvent& e) {
        auto o = weak.lock();
        if (!o) return;
        // -1 means no frame has been seen yet; the first one sets the start, so the logo begins
        // upright.
        if (*start < 0) *start = e.time;
        // The angle comes from elapsed time, not from a frame count, so the speed is the same at
        // any frame rate. After 60 ms, floor(2.4) gives 2 steps, or 20 degrees; a full turn takes
        // 900 ms.
        o->rotation = 10.0 * std::floor((e.time - *start) / 25.0);
    });
    logo->addRemoveListener([id](DisplayObject&) {
        // At shutdown the logo may outlive the runtime events, so their existence is checked
        // before the listener is removed.
        if (engine::RuntimeEvents::exists()) engine::runtime::removeEnterFrame(id);
    });
    return logo;
}

std::shared_ptr<engine::Text> statusText(const std::string& name, const std::string& text) {
    const ShellState& s = shellState();
    return greyText(name, text, 7, s.W / 2, s.H / 2 + kSpinnerH / 2 + 10);
}

void fadeOut(const ObjectRef& slot, std::function<void()> onEnd = {}) {
    auto o = slot.lock();
    // With an empty slot `onEnd` never runs, so a caller that depends on it must first check that
    // its cover is there.
    if (!o) return;
    engine::TransitionDef def;
    def.props.alpha = 0;
    def.time = kFadeMs;
    if (onEnd) def.onComplete = [onEnd](DisplayObject&) { onEnd(); };
    engine::transition::to(o, def);
}

void removeAll(std::initializer_list<ObjectRef*> list) {
    for (ObjectRef* slot : list) removeSlot(*slot);
}

// Runs a pending close at once: its cover is about to be replaced, and with it the fade it waited for.
void finishPending(std::function<void()>& pending) {
    if (!pending) return;
    // The function is taken out and the slot cleared before the call, so a close runs once, and a
    // fade that ends later finds nothing to do.
    auto run = std::move(pending);
    pending = nullptr;
    run();
}

void openSpinner2(const std::string& text) {
    Slots& s = slots();
    fill(s.spinner2, spinningLogo(kSpinner2Name));
    fill(s.loadingText2, statusText(kLoadingText2Name, text));
}

void openBlur2() {
    Slots& s = slots();
    finishPending(s.blur2Close);
    const ShellState& st = shellState();
    swallowTouches(*fill(s.backgroundBlur2, blackRect(kBackgroundBlur2Name, 1.1 * st.W, st.H, 0.1)));
}

// Closing Simple or Reg: fade the status text, spinner2 and the cover; the cover's fade end removes what
// the closes asked for. A second close during the fade adds its parts, so none of them is left behind.
void closeBlur2(std::initializer_list<ObjectRef*> parts) {
    Slots& s = slots();
    if (s.backgroundBlur2.expired()) return;
    // Read before the move below, which empties the stored close.
    const bool fading = static_cast<bool>(s.blur2Close);
    auto list = std::make_shared<std::vector<ObjectRef*>>(parts);
    // The earlier close is wrapped, not replaced. If a registration close follows a simple one
    // during the fade, the first removes cover, spinner and text; the second then finds those
    // slots empty and takes the picture and message as well.
    auto before = std::move(s.blur2Close);
    s.blur2Close = [list, before] {
        if (before) before();
        for (ObjectRef* slot : *list) removeSlot(*slot);
    };
    // The fade already under way will run the combined close, so no second fade is started.
    if (fading) return;
    fadeOut(s.loadingText2);
    fadeOut(s.spinner2);
    fadeOut(s.backgroundBlur2, [] { finishPending(slots().blur2Close); });
}

}  // namespace

const std::vector<std::string>& loadingTips() {
    static const std::vector<std::string> tips = {
        "While in a race you can pause by shaking your device.",
        "Who is Quor?",
        "Uphill can always be downhill when you control gravity.",
        "A wider wheel base means more control... but less acceleration.",
        "For best results... briefly let off gas prior to switching gravity.",
        "There are 6 different controls setups to choose from in Settings.",
        "For certain races, it might be beneficial to have minimum tire grip.",
        "Gravity pulls more on heavier objects.",
        "Why is Uncle Pell a nerd?",
        "Time it just right for a boost at Start.",
    };
    return tips;
}

std::string loadingPicture(const std::optional<std::string>& picture) {
    const Globals& g = globals();
    int controls = g.collectTable.currentControls.value_or(2);
    // A number outside 1 to 6 falls back to 2, so a stored 7 shows controlScheme2.png.
    if (controls < 1 || controls > 6) controls = 2;
    const std::string scheme = "images/controlScheme" + std::to_string(controls) + ".png";
    const std::string zero = "images/loadScreen2.png";
    // An absent `picture` equals neither word and falls through to the choice by level.
    if (picture == "norm") return scheme;
    if (picture == "zero") return zero;
    const int level = g.currentLevel;
    // Boss levels are decided before the zero-gravity test, so a level that is both shows the
    // control scheme unless `bossLevel` is set and it is no developer race.
    if (isBossLevel(level)) return g.bossLevel && !g.developerRace ? zero : scheme;
    if (isZeroGravityLevel(level)) return zero;
    return scheme;
}

void loadingScreen(int mode, std::optional<std::string> picture) {
    Slots& s = slots();
    const ShellState& st = shellState();
    if (mode == 1) {
        finishPending(s.raceClose);
        fill(s.cover, blackRect(kRaceCoverName, 1.1 * st.W, 1.1 * st.H, 1));
        swallowTouches(*fill(s.backgroundBlur, blackRect(kBackgroundBlurName, 1.1 * st.W, st.H, 1)));
        // On a 480-wide screen the picture is 247.2 high, and the two tips sit about 108.8 above
        // and below its centre.
        const double picH = 0.515 * st.W;
        auto pic = fill(s.picture, engine::display::newImageRect(top(), loadingPicture(picture), st.W, picH));
        pic->x = st.W / 2;
        pic->y = st.H / 2;
        pic->name = kOverlayPictureName;
        const auto& tips = loadingTips();
        // Starting at 2 keeps the lower tip different from the first one, which is shown above; a
        // draw of 10 reads `tips[9]`.
        const int lower = randomInt(2, static_cast<int>(tips.size()));
        fill(s.loadingMessage,
             greyText(kLoadingMessageName, tips[lower - 1], 10, st.W / 2, pic->y + 0.44 * picH));
        fill(s.loadingMessage2, greyText(kLoadingMessage2Name, tips[0], 10, st.W / 2, pic->y - 0.44 * picH));
        fill(s.spinner, spinningLogo(kSpinnerName));
        fill(s.loadingText, statusText(kLoadingTextName, "Loading..."));
        return;
    }
    // Nothing is open, or the fade is already running: a repeated close must not start another.
    if (s.backgroundBlur.expired() || s.raceClose) return;
    s.raceClose = [] {
        Slots& sl = slots();
        removeAll({&sl.backgroundBlur, &sl.cover, &sl.picture, &sl.spinner, &sl.loadingText,
                   &sl.loadingMessage, &sl.loadingMessage2});
    };
    // Only the texts, the spinner and `backgroundBlur` fade. The opaque `cover` and the picture
    // stay in place until `raceClose` removes everything together.
    for (ObjectRef* slot : {&s.loadingText, &s.loadingMessage, &s.loadingMessage2, &s.spinner})
        fadeOut(*slot);
    fadeOut(s.backgroundBlur, [] { finishPending(slots().raceClose); });
}

void loadingScreenSimple(int mode) {
    Slots& s = slots();
    if (mode == 1) {
        openBlur2();
        openSpinner2("Please wait...");
        return;
    }
    // The picture is not in this list, so one opened by the registration overlay stays until
    // `loadingScreenReg` closes it.
    closeBlur2({&s.backgroundBlur2, &s.spinner2, &s.loadingText2});
}

void loadingScreenReg(int mode, bool noSpinner) {
    Slots& s = slots();
    const ShellState& st = shellState();
    if (mode == 1 || mode == 2) {
        openBlur2();
        auto pic =
            fill(s.picture, engine::display::newImageRect(top(), "images/loadScreenReg.png", st.W, st.H));
        pic->x = st.W / 2;
        pic->y = st.H / 2;
        pic->name = kOverlayPictureName;
        if (!noSpinner) {
            openSpinner2("Loading...");
        } else {
            // A simple overlay may still be open with its spinner and text, which would otherwise
            // show over this picture.
            removeAll({&s.spinner2, &s.loadingText2});
        }
        if (mode == 2)
            fill(s.loadingMessage, greyText(kLoadingMessageName, kQuoteLine, 10, 0.5 * st.W, 0.75 * st.H));
        return;
    }
    // Both covers are checked because a live race cover means the picture may be its own; in that
    // case `closeBlur2` returns without touching it.
    if (s.backgroundBlur2.expired() && s.backgroundBlur.expired()) {
        // Its cover went with an earlier close of the simple overlay; the picture must not stay for good.
        removeAll({&s.picture, &s.loadingMessage});
        return;
    }
    closeBlur2({&s.backgroundBlur2, &s.picture, &s.spinner2, &s.loadingText2, &s.loadingMessage});
}

}  // namespace qv::shell
