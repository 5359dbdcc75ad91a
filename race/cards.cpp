// The race's opening, from the scene's show to the countdown: the preview pan over the level, the music,
// the finish sign, the title card with the turn into the race's own view, and the tutorial's intro dialogs.
#include "race/cards.hpp"

#include <algorithm>
#include <cmath>

#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/scene/scene.hpp"
#include "levels/level_facts.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace audio = engine::audio;

// Runs a race's opening as a chain of timers and tweens. installCards hooks in showWill, which
// hides the layers and takes the preview pose, and showDid, which starts the music, pans the view
// and after 6000 ms shows the title card, whose background fade ends in the countdown. A tutorial
// race leaves this chain in showDid and goes through dialogs instead. Delayed callbacks that use
// the context first compare it with currentRace(), so one that outlasts its race leaves the next
// alone. A Pose carries only the properties a tween is to change.
struct Pose {
    std::optional<double> x{}, y{}, xScale{}, yScale{}, rotation{}, alpha{};
};

// With no object there is no tween, and done is never called. A chain that hangs on done therefore
// stops if its group is missing.
engine::TransitionHandle tweenTo(RaceContext& ctx, const ObjPtr& o, const Pose& p, double ms,
                                 const char* tag = nullptr,
                                 std::function<void(engine::DisplayObject&)> done = nullptr) {
    if (!o) return {};
    engine::TransitionDef d;
    d.props.x = p.x;
    d.props.y = p.y;
    d.props.xScale = p.xScale;
    d.props.yScale = p.yScale;
    d.props.rotation = p.rotation;
    d.props.alpha = p.alpha;
    d.time = ms;
    if (tag) d.tag = tag;
    d.onComplete = std::move(done);
    return ctx.tween(o, d);
}

void fade(RaceContext& ctx, const ObjPtr& o, double alpha, double ms,
          std::function<void(engine::DisplayObject&)> done = nullptr) {
    tweenTo(ctx, o, Pose{.alpha = alpha}, ms, nullptr, std::move(done));
}

float musicVolume() {
    return volumeOf(globals().collectTable.musicVolume);
}

// ---------------------------------------------------------------- music

// Channel 1: the race music looped; in a boss battle the boss music's first piece once, its second piece
// then looping on channel 31.
void playMusic(RaceContext& ctx) {
    audio::PlayDef music;
    music.channel = 1;
    music.loops = -1;
    if (ctx.bossMode) {
        // The second piece is loaded and its channel's volume set before the first starts, so that
        // playBossLoop only has to play it.
        ctx.sounds.bgSound2 =
            audio::loadStream(ctx.level == 9 ? "sounds/uprising2.ogg" : "sounds/LookHeavens34.ogg");
        audio::setVolume(31, musicVolume());
        // The first piece must not loop, or it would never complete and the second would never
        // follow.
        music.loops = 0;
        RaceContext* c = &ctx;
        music.onComplete = [c](const audio::CompletionEvent& e) {
            // A stop (the fight start, an arena portal silencing the music) is no end: the second piece
            // stays silent.
            if (e.completed && currentRace() == c) playBossLoop(*c);
        };
    }
    ctx.sounds.bgMusicChannel = audio::play(ctx.sounds.bgSound, music);
    // The channel is kept in two places, so code that changes one must change the other.
    ctx.bgMusicChannel = ctx.sounds.bgMusicChannel;
}

// The finish sign and its lap text: shown on level 18 outside the battle (in the loop layer), hidden in
// level 18's battle and developer race, elsewhere as the layout says.
void showFinishSign(RaceContext& ctx) {
    const Globals& g = globals();
    double alpha = ctx.levelLoad->lapCounterAlpha;
    if (ctx.level == 18) {
        alpha = g.bossLevel ? 0 : 1;
        if (!g.bossLevel) {
            if (ctx.finishLineSign) ctx.loopObjects->insert(ctx.finishLineSign);
            if (ctx.finishLapText) ctx.loopObjects->insert(ctx.finishLapText);
        }
    }
    fade(ctx, ctx.finishLineSign, alpha, 1000);
    fade(ctx, ctx.finishLapText, alpha, 1000);
}

// ---------------------------------------------------------------- title cards

GroupPtr cardGroup(RaceContext& ctx) {
    // The group's origin is the middle of the screen and the lines are placed around it, so a card
    // that is mirrored or turned does so on the spot.
    auto group = engine::display::newGroup(ctx.gameScene ? &ctx.gameScene->view() : nullptr);
    group->x = ctx.W / 2;
    group->y = ctx.H / 2;
    group->name = kTitleCard;
    return group;
}

TextPtr cardLine(engine::Group& group, const std::string& text, double size, double y, engine::Color color) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    def.align = engine::TextAlign::Center;
    def.color = color;
    auto t = engine::display::newText(&group, def, 0, y);
    t->name = "titleCardText";
    return t;
}

GroupPtr plainCard(RaceContext& ctx, const std::string& text, bool mirrored, bool turning) {
    auto group = cardGroup(ctx);
    cardLine(*group, text, 28, 0, {0.8, 0.8, 0.8, 1});
    if (mirrored) group->xScale = -1;
    if (turning) tweenTo(ctx, group, Pose{.rotation = 360}, 3000);
    // The timer holds the card weakly, so a card removed earlier is simply skipped. 3500 ms leaves
    // a turning card still for its last 500 ms and clears it 300 ms before the 3800 ms fade starts
    // the countdown.
    std::weak_ptr<engine::Group> w = group;
    ctx.timer(3500, [w] {
        if (auto gr = w.lock()) gr->removeSelf();
    });
    return group;
}

// Brings the view back from the preview pose to the origin at full scale.
void homeView(RaceContext& ctx, double ms) {
    tweenTo(ctx, ctx.sceneView, Pose{0, 0, 1, 1}, ms);
}

// A scale of -1 sends x to -x, and the shift by W brings the picture back on screen: with W at
// 640, a point at 100 lands on 540.
void mirrorFlip(RaceContext& ctx) {
    const double W = ctx.W;
    tweenTo(ctx, ctx.flipGroup, Pose{W, 0, -1, 1}, 1000);
    tweenTo(ctx, ctx.sceneView, Pose{W, 0, -1, 1}, 3800);
}

void invertFlip(RaceContext& ctx) {
    const double H = ctx.H;
    // No stored control scheme counts as scheme 1. With H at 360, schemes 2, 5 and above put the
    // flip group at y 191.52, the others at about 574.
    const int scheme = globals().collectTable.currentControls.value_or(1);
    const bool low = scheme == 2 || scheme >= 5;
    tweenTo(ctx, ctx.flipGroup, Pose{0, (low ? 0.532 : 1.5944444) * H, 1, -1}, 100, "pause");
    // The same idea as the mirror flip, on the other axis: y becomes H - y.
    tweenTo(ctx, ctx.sceneView, Pose{0, H, 1, -1}, 3800);
    // The scenery takes the inverted colours, the set the invert cycle inverts and restores.
    RaceContext* c = &ctx;
    // The flips and their filter function are looked up when the timer fires, so they may be set
    // up after this call.
    ctx.timer(500, [c] {
        if (currentRace() == c && c->flips && c->flips->setInvertFilter) c->flips->setInvertFilter(true);
    });
}

void showBossCard(RaceContext& ctx) {
    Globals& g = globals();
    ctx.bossSound = audio::loadSound("sounds/bossIntroSmall.ogg");
    audio::PlayDef play;
    play.channel = audio::findFreeChannel(21);
    // The search for a channel starts at 21. A result of 20 or less is taken as none free: the
    // sound is not played and channel 0 is recorded.
    ctx.bossSoundChannel = play.channel > 20 ? audio::play(ctx.bossSound, play) : 0;
    const BossCard card = bossCard(g, ctx.level);
    auto group = cardGroup(ctx);
    // Created before the text, so the lines are drawn over the flame.
    auto emitter = engine::fx::newEmitter(group.get(), card.pex, card.texture);
    if (emitter) {
        emitter->x = 0;
        emitter->y = card.emitterY;
        emitter->alpha = 1;
        emitter->name = "bossCardEmitter";
    }
    const engine::Color ink{0, 0, 0, 0.7};
    cardLine(*group, card.circuit, 18, -26, ink);
    // Without a cup the card has two lines; a Grand Prix card has four, at y -26, 0, 28 and 50.
    if (card.cup.empty()) {
        cardLine(*group, card.main, 28, 0, ink);
    } else {
        cardLine(*group, card.cup, 24, 0, ink);
        cardLine(*group, card.main, 28, 28, ink);
        cardLine(*group, card.track, 12, 50, ink);
    }
    std::weak_ptr<engine::Group> w = group;
    RaceContext* c = &ctx;
    ctx.timer(4500, [c, w] {
        // The card goes even if the race has changed, since its weak pointer doesn't need the
        // context. Everything after the next check does.
        if (auto gr = w.lock()) gr->removeSelf();
        if (currentRace() != c) return;
        c->bossSoundChannel = 0;
        // The handle is cleared with the disposal, so that a later test of it doesn't dispose of
        // the sound twice.
        if (c->bossSound) audio::dispose(c->bossSound), c->bossSound = {};
        if (isBossLevel(c->level)) return;
        // A Grand Prix leg (or a developer race): the rival's flame lights up.
        c->flameOnSound = audio::loadSound("sounds/flameOn.ogg");
        audio::PlayDef d;
        d.channel = 24;
        c->flameOnChannel = audio::play(c->flameOnSound, d);
        if (c->emitter3()) c->emitter3()->alpha = 0.5;
        // The sound has to stay loaded while it plays, so it is disposed of 1500 ms later, 6000 ms
        // after the card appeared.
        c->timer(1500, [c] {
            if (currentRace() != c) return;
            if (c->flameOnSound) audio::dispose(c->flameOnSound), c->flameOnSound = {};
        });
    });
    homeView(ctx, 4800);
}

// The order of the tests decides which card wins: a mirror race outside a challenge gets its own
// card even on a boss level. Challenge races skip the mirror, invert and rotation cards; unless it
// is a boss level they reach the last branch, where raceKindText supplies the title and the
// matching flip is still made.
void showTitleCard(RaceContext& ctx) {
    const Globals& g = globals();
    if (g.mirrorLevel && !g.challengeRace) {
        plainCard(ctx, "Mirror Race", true, false);
        mirrorFlip(ctx);
    } else if (g.invertLevel && !g.challengeRace) {
        plainCard(ctx, "Invert Race", false, false);
        invertFlip(ctx);
    } else if (g.bossLevel) {
        showBossCard(ctx);
    } else if (g.rotationLevel && !g.challengeRace) {
        plainCard(ctx, "Rotation Race", false, true);
        homeView(ctx, 3800);
    } else {
        plainCard(ctx, raceKindText(g), false, g.rotationLevel);
        if (g.mirrorLevel)
            mirrorFlip(ctx);
        else if (g.invertLevel)
            invertFlip(ctx);
        else
            homeView(ctx, 3800);
    }
    for (const GroupPtr& layer : {ctx.midgroundGroup, ctx.midground2Group, ctx.midground3Group})
        fade(ctx, layer, 1, 3800);
    RaceContext* c = &ctx;
    // The countdown hangs on this one fade, so the background group must exist. The drive is
    // looked up when the fade ends, not now.
    fade(ctx, ctx.backgroundGroup, 1, 3800, [c](engine::DisplayObject&) {
        if (currentRace() != c) return;
        if (Drive* d = currentDrive()) d->startCountdown();
    });
}

// ---------------------------------------------------------------- the tutorial's opening

struct Opening {
    // True while the next tap should open the second dialog.
    bool secondDialog = false;
};

// Declared ahead because the two functions lead to each other: closing the first dialog opens the
// second.
void showIntroDialog(RaceContext& ctx, const std::shared_ptr<Opening>& op, const std::string& text,
                     double tapAfterMs);

// A tap on an intro dialog's cover: it closes, the race runs, and the first one leads to the second.
void closeTutorialTalk(RaceContext& ctx, const std::shared_ptr<Opening>& op) {
    Globals& g = globals();
    // The global holds the dialog weakly, so it may already be gone. All three handles are cleared
    // before another dialog is built.
    if (auto group = g.tutorialGroup.lock()) group->removeSelf();
    g.tutorialGroup.reset();
    g.bgBlurTutorialTalk.reset();
    g.tutorialTalkBg.reset();
    // The physics world is restarted only if the race was paused, and before the drive resumes.
    if (ctx.isPaused) {
        auto& w = engine::physics::World::current();
        w.start();
        w.setTimeStep(0);
        ctx.isPaused = false;
    }
    if (Drive* d = currentDrive())
        d->resumeRace();
    else
        ctx.gameIsActive = RaceActivity::Running;
    if (op->secondDialog) {
        // Cleared before the second dialog opens, so that its tap goes on to openNextTalk instead
        // of opening the same dialog again.
        op->secondDialog = false;
        showIntroDialog(
            ctx, op,
            "Press and hold the Arrow on the right side of the screen to move your car over to the right.",
            0);
        return;
    }
    openNextTalk(ctx);
}

void showIntroDialog(RaceContext& ctx, const std::shared_ptr<Opening>& op, const std::string& text,
                     double tapAfterMs) {
    RaceContext* c = &ctx;
    buildTutorialDialog(ctx, "Tutorial", text, tapAfterMs, [c, op] {
        if (currentRace() == c) closeTutorialTalk(*c, op);
    });
}

void startTutorialRace(RaceContext& ctx, const std::shared_ptr<Opening>& op) {
    // With no drive, only the activity is set to Running; activateGame and wholeTimer need one.
    if (Drive* d = currentDrive()) {
        d->resumeRace();
        d->activateGame();
        d->wholeTimer();
    } else {
        ctx.gameIsActive = RaceActivity::Running;
    }
    // The 500 here matches the timer below that raises secondDialog. If the two differ, a tap
    // taken before the flag is up goes straight to openNextTalk, so change them together.
    showIntroDialog(ctx, op, "Welcome to the Quorvex Racing tutorial!\n\n\nTap to get started.", 500);
    // The tap that closes this one opens the second.
    ctx.timer(500, [op] { op->secondDialog = true; });
}

void tutorialOpening(RaceContext& ctx) {
    Globals& g = globals();
    fade(ctx, ctx.loopObjects, 1, 1000);
    fade(ctx, ctx.levelObjectsBack, 1, 1000);
    g.tutorialGroup.reset();
    // Shared by the fade, the timer and the dialog callbacks, so the flag lives as long as one of
    // them still needs it.
    auto op = std::make_shared<Opening>();
    RaceContext* c = &ctx;
    // The first dialog waits for the HUD to fade in, so without a HUD group the tutorial would not
    // start.
    fade(ctx, ctx.hudGroup, 1, 800, [c, op](engine::DisplayObject&) {
        if (currentRace() == c) startTutorialRace(*c, op);
    });
}

// ---------------------------------------------------------------- the show handler's phases

void showWill(RaceContext& ctx) {
    // A tutorial race skips the preview, so its layers and view stay as they are.
    if (globals().tutorialOn) return;
    for (const GroupPtr& gr : {ctx.backgroundGroup, ctx.midgroundGroup, ctx.midground2Group,
                               ctx.midground3Group, ctx.levelObjectsBack, ctx.loopObjects})
        if (gr) gr->alpha = 0;
    // The ground stays visible while the scenery is hidden, so the preview begins on the bare
    // track.
    for (const GroupPtr& gr : {ctx.groundGroup, ctx.ground2Group})
        if (gr) gr->alpha = 1;
    const PreviewPose p = previewPose(ctx.level, ctx.W, ctx.H);
    tweenTo(ctx, ctx.sceneView, Pose{p.startX, p.startY, p.scale, p.scale}, 100);
}

void showDid(RaceContext& ctx) {
    const Globals& g = globals();
    RaceContext* c = &ctx;
    // The pan starts at 1500 ms and takes 4000, so it ends at 5500, half a second before the title
    // card at 6000. The timer is set before the tutorial branch below and so has to test for the
    // tutorial itself.
    ctx.timer(1500, [c] {
        if (currentRace() != c || globals().tutorialOn) return;
        const PreviewPose p = previewPose(c->level, c->W, c->H);
        // Scale is left out, so the view keeps the preview's scale while it moves.
        tweenTo(*c, c->sceneView, Pose{.x = p.endX, .y = p.endY}, 4000);
    });
    playMusic(ctx);
    showFinishSign(ctx);
    if (g.tutorialOn) {
        tutorialOpening(ctx);
        return;
    }
    // The background and midground layers are not faded in here: they stay hidden until
    // showTitleCard brings them in.
    for (const GroupPtr& gr : {ctx.loopObjects, ctx.groundGroup, ctx.ground2Group, ctx.levelObjectsBack})
        fade(ctx, gr, 1, 3000);
    fade(ctx, ctx.hudGroup, 1, 800);
    ctx.timer(6000, [c] {
        if (currentRace() == c) showTitleCard(*c);
    });
}

}  // namespace

PreviewPose previewPose(int level, double W, double H) {
    // D is the width beyond 640, while kW and kH are the size relative to 640 by 360, so on such a
    // screen each entry comes down to its constants. Level 1 then has scale 0.15 and moves from x
    // -523 to -15 with y held at 120; level 2 holds x at 98 and moves from y 345 to 310.
    const double D = W - 640, kW = W / 640, kH = H / 360;
    switch (level) {
        case 1:
            return {0.15 * kH, 0.9 * D - 523, 0.3333333 * H, -0.08 * D - 15, 0.3333333 * H};
        case 2:
            return {0.115 * kW, 0.1 * D + 98, 345 * kW, 0.1 * D + 98, 0.8611111 * H};
        case 3:
            return {0.095 * kW, 0.22 * D + 168, 240 * kW, 0.22 * D + 168, -0.3 * D + 90};
        case 4:
            return {0.225 * kW, 0.1 * D + 100, -0.75 * D - 250, 0.1 * D + 100, 0.1388889 * H};
        case 5:
            return {0.117 * kW, 0.61 * D + 425, 358 * kW, 0.61 * D + 425, 0.8694444 * H};
        case 6:
            return {0.085 * kW, 0.05 * D + 54, -0.5 * D - 90, 0.05 * D + 54, 0.1111111 * H};
        case 7:
            return {0.16 * kH, 0.92 * D - 180, 0.1527778 * H, -0.06 * D + 28, 0.1527778 * H};
        case 8:
            return {0.2 * kW, 0.1 * D + 115, -0.85 * D - 250, 0.1 * D + 115, 0.1 * D + 50};
        case 9:
            // The end point here is fixed, so only the start and the scale follow the screen's
            // width.
            return {0.49 * kW, 2.95 * D + 2020, 1.34 * D + 1190, 160, 225};
        case 10:
            return {0.0875 * kW, 0.65 * D + 440, 0.67 * D + 446, 0.65 * D + 440, -0.05 * D + 300};
        case 11:
            return {0.18 * kH, 0.9 * D - 290, 0.675 * H, -0.05 * D + 25, 0.675 * H};
        case 12:
            return {0.083 * kW, 0.42 * D + 285, 0.37 * D + 253, 0.42 * D + 285, -0.38 * D + 100};
        case 13:
            return {0.11 * kW, 0.4 * D + 283, 0.9 * D + 595, 0.4 * D + 283, -0.05 * D + 300};
        case 14:
            return {0.1475 * kH, 0.9 * D - 170, 0.6333333 * H, -0.1 * D + 308, 0.6333333 * H};
        case 15:
            return {0.084 * kW, 0.55 * D + 377, 0.75 * D + 476, 0.55 * D + 377, -0.04 * D + 318};
        case 16:
            return {0.1025 * kH, 0.96 * D - 530, 0.1805556 * H, -0.02 * D + 6, 0.1805556 * H};
        case 17:
            return {0.115 * kW, 0.39 * D + 283, 0.25 * D + 185, 0.39 * D + 283, -0.24 * D + 136};
        case 18:
            return {0.215 * kW, 0.28 * D + 253, 1.25 * D + 755, 0.28 * D + 253, -0.2 * D + 230};
        default:
            return {};
    }
}

// The first match wins, so a solo or ghost race never shows a challenge title. A holo race with no
// colour flag set falls through to the blank title at the end.
std::string raceKindText(const Globals& g) {
    if (g.soloLevel) return "Practice Run";
    if (g.ghostLevel) return "Ghost Race";
    if (g.challengeRace) {
        if (g.mirrorLevel) return "Mirror Challenge Race";
        if (g.invertLevel) return "Invert Challenge Race";
        if (g.rotationLevel) return "Rotation Challenge Race";
        return "Challenge Race";
    }
    if (g.challengeData.recordChallenge) return "Friend Record Challenge Race";
    if (g.holoRace) {
        if (g.redHolo) return "Red Holo Race";
        if (g.blueHolo) return "Blue Holo Race";
        if (g.whiteHolo) return "White Holo Race";
    }
    return " ";
}

BossCard bossCard(const Globals& g, int level) {
    BossCard c;
    if (g.developerRace) {
        c.pex = "emitters/jellyfish2.pex";
        c.texture = "emitters/jellyfish.png";
        c.circuit = "Developer Ghost";
    } else {
        static const char* pex[] = {"emitters/fire1.pex", "emitters/fire2.pex", "emitters/fire3.pex"};
        static const char* names[] = {"Red Flame", "Blue Flame", "White Flame"};
        // Clamped so that a value outside 1..3 still picks a flame: 0 gives the red one, 7 the
        // white one.
        const int k = std::clamp(g.ghostBossLevel, 1, 3) - 1;
        c.pex = pex[k];
        c.texture = "emitters/fire.png";
        c.emitterY = 40;
        c.circuit = names[k];
    }
    if (g.developerRace) {
        c.main = "Race";
    } else if (isBossLevel(level)) {
        c.main = "Boss Battle";
    } else {
        c.main = "Grand Prix";
        // Only this branch fills in the cup, and that is what makes showBossCard lay out four
        // lines.
        c.cup = cupName(cupOfLevel(level));
        c.track = "Track " + std::to_string(legOfCup(level));
    }
    return c;
}

// Expects bgSound2 to have been loaded by playMusic in boss mode. A call turned away by the test
// below is not remembered, so after a pause the caller has to call again.
void playBossLoop(RaceContext& ctx) {
    // Once the fight has begun its own music plays: the race music stays silent.
    if (ctx.isPaused || ctx.gameIsActive == RaceActivity::Over || ctx.bossFightStarted) return;
    audio::PlayDef loop;
    loop.channel = 31;
    loop.loops = -1;
    ctx.sounds.bgMusicChannel2 = audio::play(ctx.sounds.bgSound2, loop);
    ctx.bgMusicChannel2 = ctx.sounds.bgMusicChannel2;
    audio::fade(31, 100, musicVolume());
}

// The handlers are appended to the hook lists, so handlers added by other extensions stay in
// place.
void installCards() {
    addRaceExtension("cards", [](RaceContext& c) {
        c.hooks.showWill.push_back(showWill);
        c.hooks.showDid.push_back(showDid);
    });
}

}  // namespace qv::race
