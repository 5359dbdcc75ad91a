// Quor Ball's overlays.
#include "minigame/mini_game_menus.hpp"

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"
#include "engine/widget/button.hpp"
#include "minigame/mini_game_store.hpp"

namespace qv::minigame {
namespace {

// Builds the mini-game's overlays and routes what their buttons do. Opening one drops the layer
// before it, makes a new one and fills it by name. Only a weak reference to the layer is kept, so
// button callbacks look it up again through miniGameMenus() when tapped. The caller's options are
// copied into those callbacks, which lets onComplete outlive the call that opened the overlay.
constexpr int kTapChannel = 32;
constexpr double kRowGap = 64;

std::string soundLabel() {
    return std::string("Sound: ") + (miniGameUtilities().soundOn ? "on" : "off");
}
std::string senseLabel() {
    return "Sense: " + miniGameUtilities().sensitivity;
}

// The tap sound sounds when the switch was on before the action, so switching it off still clicks.
void tapSound() {
    if (!miniGameUtilities().soundOn) return;
    Globals& g = globals();
    g.tapChannel = engine::audio::play(g.tapSound, {.channel = kTapChannel});
}

std::shared_ptr<engine::Text> label(engine::Group& layer, const std::string& name, const std::string& text,
                                    double x, double y, engine::TextAlign align = engine::TextAlign::Center) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = 12;
    def.align = align;
    auto t = engine::display::newText(&layer, def, x, y);
    t->name = name;
    // Anchoring by the aligned edge keeps that edge in place whatever the length: right-aligned
    // scores of 7 and 1234 end at the same x.
    if (align == engine::TextAlign::Left) t->anchorX = 0;
    if (align == engine::TextAlign::Right) t->anchorX = 1;
    return t;
}

// An overlay button: acts only on a release inside it, after the tap sound. `pressedLook` gives the
// settings overlay's press (80 % opacity and size until released).
void button(engine::Group& layer, const std::string& name, const std::string& colour, const std::string& text,
            double x, double y, bool pressedLook, std::function<void()> action) {
    const auto& s = shell::shellState();
    engine::widget::ButtonDef def;
    def.id = name;
    def.x = x;
    def.y = y;
    def.width = 0.234 * s.W;
    def.height = 0.078125 * s.W;
    def.defaultFile = "images/" + colour + "Button.png";
    def.overFile = "images/" + colour + "ButtonOver.png";
    def.label = text;
    def.font = shell::kDisplayFont;
    def.fontSize = 12;
    if (pressedLook) {
        // A cancelled press restores the look as a release does, or the button would stay small
        // and faint. Other phases change nothing.
        def.onEvent = [](const engine::widget::ButtonEvent& e) {
            const bool down = e.phase == "began";
            if (!down && e.phase != "ended" && e.phase != "cancelled") return;
            e.target->alpha = down ? 0.8 : 1.0;
            e.target->xScale = e.target->yScale = down ? 0.8 : 1.0;
        };
    }
    def.onRelease = [action = std::move(action)](const engine::widget::ButtonEvent&) {
        tapSound();
        action();
    };
    engine::widget::newButton(&layer, def);
}

// The overlay is not part of the scene's view, so it goes before the fade starts instead of
// standing over it until the scene's hide removes it.
void leaveToMenu() {
    miniGameMenus().removeOverlay();
    shell::gotoFade("menu", 500);
}

}  // namespace

// A group can be removed from the display while something still holds it, so both an expired
// reference and a removed group count as no overlay. The pointer does not own the layer: use it at
// once and do not store it.
engine::Group* MiniGameMenus::overlay() const {
    auto layer = layer_.lock();
    return layer && !layer->isRemoved() ? layer.get() : nullptr;
}

void MiniGameMenus::removeOverlay() {
    if (auto layer = layer_.lock()) layer->removeSelf();
    layer_.reset();
}

void MiniGameMenus::showMenu(const std::string& name, const MenuOptions& options) {
    // Removing first means two overlays never stand together, and it is also how "play" closes the
    // overlay whose button asked for it.
    removeOverlay();
    auto layer = engine::display::newGroup(nullptr);
    layer->name = kOverlayLayer;
    layer_ = layer;
    if (name == "play") {
        // The new layer stays empty here, yet overlay() returns it until the next removal.
        if (options.onComplete) options.onComplete();
    } else if (name == "settings") {
        buildSettings(*layer, options);
    } else if (name == "gameOver") {
        buildGameOver(*layer, options);
    }
}

void MiniGameMenus::buildSettings(engine::Group& layer, const MenuOptions& options) {
    const auto& s = shell::shellState();
    auto& store = miniGameUtilities();
    // The options are read again at each opening, which is why both switches below save on every
    // tap: an unsaved change would be lost here.
    store.loadOptionsInfo();
    const double x = 0.5 * s.W + 2, top = 0.32 * s.H;

    button(layer, kSoundButton, "blue", "", x, top, true, [] {
        auto& st = miniGameUtilities();
        st.soundOn = !st.soundOn;
        // The text is found by name in the overlay standing at the time of the tap; without one,
        // the setting still changes and is saved.
        if (auto* t = dynamic_cast<engine::Text*>(
                miniGameMenus().overlay() ? miniGameMenus().overlay()->find(kSoundText) : nullptr))
            t->setText(soundLabel());
        st.saveOptionsInfo();
    });
    // Inserted after its button, so the text is drawn over it; the button's own label is empty.
    label(layer, kSoundText, soundLabel(), x, top);

    button(layer, kSenseButton, "yellow", "", x, top + kRowGap, true, [] {
        auto& st = miniGameUtilities();
        // The order is low, medium, high and back to low. A value outside these three is left as
        // it is.
        if (st.sensitivity == "low")
            st.sensitivity = "medium";
        else if (st.sensitivity == "medium")
            st.sensitivity = "high";
        else if (st.sensitivity == "high")
            st.sensitivity = "low";
        if (auto* t = dynamic_cast<engine::Text*>(
                miniGameMenus().overlay() ? miniGameMenus().overlay()->find(kSenseText) : nullptr))
            t->setText(senseLabel());
        st.saveOptionsInfo();
    });
    label(layer, kSenseText, senseLabel(), x, top + kRowGap);

    button(layer, kContinueButton, "green", "Continue", x, top + 2 * kRowGap, true, [options] {
        // An absent `from` compares unequal to "game", so it goes on to the new-game path below.
        if (options.from == "game") {
            miniGameMenus().removeOverlay();
            if (options.onComplete) options.onComplete();
            return;
        }
        // Absent and "none" become "play"; another name is opened as the next overlay with the
        // same options.
        const std::string next = !options.from || *options.from == "none" ? "play" : *options.from;
        miniGameMenus().showMenu(next, options);
    });
    button(layer, kQuitButton, "red", "Quit", x, top + 3 * kRowGap, true, leaveToMenu);
}

void MiniGameMenus::buildGameOver(engine::Group& layer, const MenuOptions& options) {
    const auto& s = shell::shellState();
    const double cx = 0.5 * s.W + 2, cy = 0.32 * s.H, boxW = 0.3 * s.W, boxH = 0.2 * s.H;

    auto box = engine::display::newImageRect(&layer, "images/blankBox.png", boxW, boxH);
    box->x = cx;
    box->y = cy;
    box->name = kGameOverBox;
    box->setFillColor(0.6);
    const double trophyW = 0.09 * s.W, trophyH = 0.15 * s.H;
    auto trophy = engine::display::newImageRect(&layer, "images/trophy.png", trophyW, trophyH);
    // With W 480, boxW is 144 and trophyW 43.2, so the box starts at x 170 and the trophy, 6 px
    // inside it, is centred at 197.6.
    trophy->x = cx - boxW / 2 + 6 + trophyW / 2;
    trophy->y = cy;

    // The best shown is never below the account's copy of it.
    Globals& g = globals();
    // The size check keeps a short record from being read past its end, and the entry is only ever
    // raised here.
    if (g.winLossRecord.size() >= kWinLossSize && g.winLossRecord[6] < options.highscore)
        g.winLossRecord[6] = options.highscore;

    // For W 480 the captions start at 225.2, 6 px right of the trophy, and the values end at 306,
    // 8 px inside the box.
    const double textX = cx - boxW / 2 + 12 + trophyW, valueX = cx + boxW / 2 - 8;
    label(layer, "", "Score", textX, cy - 0.045 * s.H, engine::TextAlign::Left);
    label(layer, kGameOverScore, std::to_string(options.score), valueX, cy - 0.045 * s.H,
          engine::TextAlign::Right);
    label(layer, "", "Best", textX, cy + 0.045 * s.H, engine::TextAlign::Left);
    label(layer, kGameOverBest, std::to_string(options.highscore), valueX, cy + 0.045 * s.H,
          engine::TextAlign::Right);

    button(layer, kGameOverExit, "red", "Exit", cx, cy + 75, false, leaveToMenu);
    // The options carry the scene's start-game operation in onComplete; going through showMenu
    // takes this overlay down before that runs.
    button(layer, kPlayAgainButton, "green", "Play Again", cx, cy + 75 + kRowGap, false,
           [options] { miniGameMenus().showMenu("play", options); });

    auto title = engine::display::newImageRect(&layer, "images/quorBallTitle.png", 350, 34);
    title->x = 0.5 * s.W;
    title->y = 0.875 * s.H;
}

MiniGameMenus& miniGameMenus() {
    // Made on the first call and kept from then on, so callbacks reach the same object without
    // holding a pointer to it.
    static MiniGameMenus menus;
    return menus;
}

}  // namespace qv::minigame
