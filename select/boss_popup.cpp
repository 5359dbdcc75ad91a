// The boss-level popup of levels 9 and 18: holo, mode and boss battle in a row, the boss's fire or smoke,
// and the staged start of the battle.
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/easing.hpp"
#include "select/circuits.hpp"
#include "select/level_select.hpp"
#include "select/popup_parts.hpp"

namespace qv::select {

using engine::Color;

namespace {
// Both places that start the flame sound, the cancelled touch and the tap on a beaten boss, use
// this one channel.
constexpr int kFlameChannel = 21;
}  // namespace

// Takes away the level's fire and the Boss label. The label is a single handle and goes whatever
// the level is. A second call finds nothing left and does nothing.
void LevelSelect::removeBossFire(int level) {
    if (auto it = fireEmitters_.find(level); it != fireEmitters_.end()) {
        if (it->second) it->second->removeSelf();
        // The entry is erased even if its pointer was empty, so the map keeps no dead fires.
        fireEmitters_.erase(it);
    }
    if (bossLabel_) bossLabel_->removeSelf();
    bossLabel_.reset();
}

// Fire and an 80 % "Boss" over a playable Boss button.
void LevelSelect::lightBoss(const FlameCircuit& c, int level, engine::widget::Button* button) {
    // A missing button gives a missing parent, and the test below stops on that before it touches
    // the button.
    auto* parent = button ? button->parent() : nullptr;
    if (!parent || button->isRemoved()) return;
    auto fire = engine::fx::newEmitter(parent, c.fireEmitter, {}, button->x, button->y);
    fire->alpha = 0.5;
    fire->name = "bossFire";
    // Overwrites the entry without removing an earlier fire, so a caller that may have one burning
    // clears it first, as bossCancelled does.
    fireEmitters_[level] = fire;
    bossLabel_ = addText(*parent, "Boss", 14, button->x, button->y, Color::rgb(0.1, 0.1, 0.1, 0.8));
    bossLabel_->name = kBossLabel;
}

// A touch that slides off the Boss button leaves it burning, even if it was smoking before: the
// smoke is taken away, the flame sound started and the fire lit anew.
void LevelSelect::bossCancelled(const FlameCircuit& c, int level, engine::widget::Button* button) {
    if (bossLaunchPending_) return;  // the launch that waits stays as it is
    tapBusy = false;
    // Must come before lightBoss, which would otherwise overwrite the handles of the old fire and
    // label and leave both on the screen.
    removeBossFire(level);
    if (auto it = smokeSprites_.find(level); it != smokeSprites_.end()) {
        if (it->second) {
            it->second->pause();
            it->second->removeSelf();
        }
        smokeSprites_.erase(it);
    }
    engine::audio::PlayDef d;
    d.channel = kFlameChannel;
    flameChannel_ = engine::audio::play(flameSound_, d);
    lightBoss(c, level, button);
}

// The launch that waits belongs to this popup: while it runs the popup takes no touch (its close button
// would let another race start and then be overwritten by this one), and a timer of a closed popup or of a
// scene no longer on screen writes nothing.
void LevelSelect::shieldBossPopup() {
    if (!cupPopup_) return;
    auto shield = qv::ui::newCover(cupPopup_.get(), {.scale = 1.5});
    // Invisible, but still there to catch touches; the player sees no change.
    shield->alpha = 0;
    shield->name = kBossLaunchShield;
    // It has to lie over the close button and the three race buttons, which were added to the
    // popup earlier.
    shield->toFront();
}

// The timers ask this before they act. Comparing with cupPopup_ matters when the popup was closed
// and opened again: the new one is a different group, so a timer of the old one fails the test
// even for the same level.
bool LevelSelect::bossLaunchStillOurs(const std::weak_ptr<engine::Group>& popup) const {
    auto p = popup.lock();
    return p && !p->isRemoved() && p == cupPopup_ && !launching_ &&
           engine::composer::currentName() == "levelSelect";
}

// Starts the battle in stages. A beaten boss first loses its smoke and flares up after 500, with
// the race at 3000; a burning one fades at once and starts at 2500. Either way a pending flag, a
// shield and a weak handle to the popup guard the wait.
void LevelSelect::bossTap(const FlameCircuit& c, int level, engine::widget::Button* button) {
    Globals& g = globals();
    // Set before anything is delayed: from here on further taps on the Boss button and cancelled
    // touches are ignored.
    bossLaunchPending_ = true;
    shieldBossPopup();
    const std::weak_ptr<engine::Group> popup = cupPopup_;
    const int circuit = c.index;
    auto fadeIn = [this] {
        if (!loadingImage_) return;
        loadingImage_->toFront();
        engine::TransitionDef d;
        d.props.alpha = 1;
        // Sized to end before the race starts. After a smoking boss the fade runs from 500 to
        // 2750, ahead of 3000; after a burning one from 0 to 2250, ahead of 2500.
        d.time = 2250;
        d.easing = engine::easing::inCirc;
        tween(loadingImage_, std::move(d));
    };
    auto smoke = smokeSprites_.find(level);
    if (smoke != smokeSprites_.end() && smoke->second && !smoke->second->isRemoved()) {
        smoke->second->pause();
        smoke->second->removeSelf();
        smokeSprites_.erase(smoke);
        // Stopped before the tap sound is played, so that the stop does not cut it off.
        engine::audio::stop();
        g.stopMenuMusic = true;
        qv::ui::playTap();
        // The button may be gone when the timer fires, so the callback holds it weakly and lights
        // the fire only if it still exists.
        std::weak_ptr<engine::DisplayObject> weak = button->self();
        // Kept as a plain pointer, so the circuit must outlive the wait of 500.
        const FlameCircuit* cp = &c;
        later(500, [this, weak, cp, level, fadeIn, popup] {
            if (!bossLaunchStillOurs(popup)) return;
            engine::audio::PlayDef d;
            d.channel = kFlameChannel;
            flameChannel_ = engine::audio::play(flameSound_, d);
            if (auto b = weak.lock()) lightBoss(*cp, level, static_cast<engine::widget::Button*>(b.get()));
            fadeIn();
        });
        // Counted from the tap, not from the end of the first timer. Both are queued together, and
        // each checks for itself that the launch still holds.
        later(3000, [this, circuit, level, popup] {
            if (!bossLaunchStillOurs(popup)) return;
            bossLaunchPending_ = false;
            // The level is written again at launch rather than relying on the value set when the
            // popup opened.
            globals().currentLevel = level;
            startCircuitRace(circuit, 3);
        });
        return;
    }
    engine::audio::stop();
    g.stopMenuMusic = true;
    qv::ui::playTap();
    fadeIn();
    later(2500, [this, circuit, level, popup] {
        if (!bossLaunchStillOurs(popup)) return;
        bossLaunchPending_ = false;
        // The fire burns on through the wait and goes just before the race starts. On the smoking
        // path the fire lit at 500 is not removed here.
        removeBossFire(level);
        globals().currentLevel = level;
        startCircuitRace(circuit, 3);
    });
}

void LevelSelect::showBossLevelPopup(int circuit, int level) {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    Globals& g = globals();
    const FlameCircuit& c = flameCircuit(circuit);
    // Any level but 18 is handled as 9; the rest of the method works with L.
    const int L = level == 18 ? 18 : 9;

    tapBusy = false;
    qv::ui::playTap();
    auto group = engine::display::newGroup(sceneView_.get());
    group->name = kBossPopup;
    // The handle is replaced before anything is built, so a launch still waiting from an earlier
    // popup no longer matches it.
    cupPopup_ = group;
    g.currentLevel = L;
    // Fire and smoke of an earlier popup went with it.
    smokeSprites_.erase(L);
    fireEmitters_.erase(L);
    bossLabel_.reset();
    qv::ui::newCover(group.get(), {.scale = 1.5});
    qv::ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = 0.65 * W, .height = 0.65 * H});
    addText(*group, L == 18 ? "Apex" : "Level 9", 20, W / 2, 0.175 * H + 20);

    const double side = 0.12 * W, y = 0.55 * H;
    const double xs[3] = {0.33 * W, 0.5 * W, 0.67 * W};
    // Drives the colour of both connecting lines and whether the middle button reacts.
    const bool modeOpen = lockFlag(g.modeLockTable, L, c.open);
    for (int k = 0; k < 2; ++k) {
        auto line = engine::display::newLine(group.get(), xs[k], y, xs[k + 1], y);
        line->strokeWidth = 5;
        line->strokeColor = modeOpen ? Color::rgb(1, 1, 1) : Color::grey(0.5);
        line->name = "bossLine" + std::to_string(k + 1);
    }
    const std::string img = levelButtonImage(c, L, false, true), over = levelButtonImage(c, L, true, true);
    auto label = [&](engine::widget::ButtonDef& d, const std::string& text, bool live) {
        d.label = text;
        d.font = shell::kDisplayFont;
        d.fontSize = 12;
        d.labelDefault = Color::rgb(0.1, 0.1, 0.1, live ? 0.8 : 0.5);
        d.labelOver = live ? Color::rgb(1, 1, 1) : Color::rgb(0.1, 0.1, 0.1, 0.5);
    };

    // Holo: always live.
    engine::widget::ButtonDef holo;
    holo.id = kBossHoloButton;
    holo.x = xs[0];
    holo.y = y;
    holo.width = holo.height = side;
    holo.defaultFile = img;
    holo.overFile = over;
    label(holo, "Holo", true);
    holo.onEvent = [this, circuit, L](const engine::widget::ButtonEvent& e) {
        // The first finished tap sets the flag, so a quick second one on this or another button
        // cannot start another race.
        if (e.phase != "ended" || tapBusy) return;
        tapBusy = true;
        globals().currentLevel = L;
        // The second argument tells the three buttons apart: 1 for holo, 2 for mode and 3 for the
        // boss.
        startCircuitRace(circuit, 1);
    };
    engine::widget::newButton(group.get(), holo);
    addMark(*group, kBossHoloButton, lockFlag(g.holoLockTable, L, c.first),
            lockFlag(g.holoLockTable, L, c.done), xs[0] + side / 2, y - side / 2, W);

    // Mode.
    auto modeHolder = engine::display::newGroup(group.get());
    modeHolder->x = xs[1];
    modeHolder->y = y;
    engine::widget::ButtonDef mode;
    mode.id = kBossModeButton;
    mode.width = mode.height = side;
    mode.defaultFile = modeOpen ? img : "images/rndBtnGrey.png";
    mode.overFile = modeOpen ? over : "images/rndBtnGrey.png";
    label(mode, c.modeStyle, modeOpen);
    if (modeOpen)
        mode.onEvent = [this, circuit, L](const engine::widget::ButtonEvent& e) {
            if (e.phase != "ended" || tapBusy) return;
            tapBusy = true;
            qv::ui::playTap();
            globals().currentLevel = L;
            startCircuitRace(circuit, 2);
        };
    auto modeButton = engine::widget::newButton(modeHolder.get(), mode);
    // Mirror flips sideways and the other pose that does not rotate flips upside down. This also
    // applies while the mode is locked.
    if (c.pose != ModePose::Rotate)
        (c.pose == ModePose::Mirror ? modeHolder->xScale : modeHolder->yScale) = -1;
    // An open mode is animated too: rotation turns the button itself, while the flipping poses
    // work on the holder that carries the negative scale.
    if (modeOpen) {
        if (c.pose == ModePose::Rotate)
            poseCycle(modeButton, c, true);
        else
            poseCycle(modeHolder, c, true);
        addMark(*group, kBossModeButton, lockFlag(g.modeLockTable, L, c.first),
                lockFlag(g.modeLockTable, L, c.done), xs[1] + side / 2, y - side / 2, W);
    }

    // Boss: locked, smoking (beaten) or burning (playable).
    const bool bossOpen = lockFlag(g.levelLockTable, L, c.open);
    // Needs the open flag as well, so a done flag on a locked boss still shows the locked look.
    const bool beaten = bossOpen && lockFlag(g.levelLockTable, L, c.done);
    engine::widget::ButtonDef boss;
    boss.id = kBossButton;
    boss.x = xs[2];
    boss.y = y;
    boss.width = boss.height = side;
    boss.defaultFile = bossOpen ? img : "images/rndBtnGrey.png";
    boss.overFile = bossOpen ? over : "images/rndBtnGrey.png";
    if (bossOpen)
        boss.onEvent = [this, circuit, L](const engine::widget::ButtonEvent& e) {
            auto* b = e.target;
            // Looked up again from the number, so the handler does not have to hold a reference
            // from this call.
            const FlameCircuit& fc = flameCircuit(circuit);
            // Handled ahead of the filter below, which lets nothing but finished taps through.
            if (e.phase == "cancelled") bossCancelled(fc, L, b);
            if (e.phase != "ended" || tapBusy || bossLaunchPending_) return;
            tapBusy = true;
            bossTap(fc, L, b);
        };
    auto bossButton = engine::widget::newButton(group.get(), boss);
    if (!bossOpen) {
        bossLabel_ = addText(*group, "Boss", 14, xs[2], y, Color::rgb(0.1, 0.1, 0.1, 0.5));
        bossLabel_->name = kBossLabel;
    } else if (beaten) {
        // The offset of 0.45 times 256 lifts the smoke by 115.2 above the button's middle.
        addSmoke(*group, L, xs[2] + 0.2 * side, y - 0.45 * 256, "bossSmoke");
        bossLabel_ = addText(*group, "Boss", 14, xs[2], y, Color::rgb(0.1, 0.1, 0.1, 0.8));
        bossLabel_->name = kBossLabel;
        // The first-place flags of the bosses are held per circuit, entry 0 for level 9 and entry
        // 1 for level 18. A beaten boss without one gets the plain done mark, so exactly one of
        // the two is passed as true.
        const bool ribbon = progressFlag(g.collectTable, c.bossFirst[L == 9 ? 0 : 1]);
        addMark(*group, kBossButton, ribbon, !ribbon, xs[2] + side / 2, y - side / 2, W);
    } else {
        lightBoss(c, L, bossButton.get());
    }

    // Closing drops the popup handle, which makes a waiting launch fail its check, and clears the
    // pending flag, since a timer that fails returns without doing so. Left set, it would block
    // the Boss button of the next popup.
    addPopupClose(group, kBossClose, W / 2 + 0.65 * W / 2 - 0.03 * W, 0.175 * H + 0.05 * H, 0.1 * H, [this] {
        bossLaunchPending_ = false;
        cupPopup_.reset();
        globals().soloLevel = false;
    });
    tapBusy = false;
    group->toFront();
}

}  // namespace qv::select
