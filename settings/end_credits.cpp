// The end credits `endCredits`: the lines roll up over the drifting background, then the finale of the
// kind of visit, and the way back to the settings. Exit cuts the roll short.
#include "settings/end_credits.hpp"

#include <map>
#include <memory>

#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/transition.hpp"
#include "settings/scene_kit.hpp"
#include "settings/settings_scenes.hpp"

namespace qv::settings {

namespace {

constexpr double kLineEveryMs = 1000;
constexpr double kLineRollMs = 9500;
constexpr double kClosingRollMs = 5000;

// Plays one visit. show picks the kind and starts a chain of timers in which nextLine launches a
// line and books the next. The roll ends in lineDone's finale or in the one exit starts, and both
// finish in leaveCredits. The callbacks capture a bare `this`, so they must be started through
// after and tween, whose lists destroy cancels.
class EndCredits : public engine::Scene {
  public:
    // The module load: every visit starts from here.
    EndCredits() { globals().cameFromEndCredits = false; }

    void create(engine::SceneEvent&) override {
        background_ = engine::display::newImageRect(&view(), "images/newBgBlank.png", W(), H());
        background_->x = W() / 2;
        background_->y = H() / 2;
    }

    void show(engine::SceneEvent& e) override {
        // Without this check the other phase would start the music, the roll and the button a
        // second time.
        if (e.phase != engine::ScenePhase::Did) return;
        Globals& g = globals();
        // Fixed once for the visit: the lines, the panel and the closing words all follow from
        // kind_, so they agree even if the flags in globals change later.
        kind_ = creditsKind(g);
        lines_ = creditLines(kind_);
        shell::loadingScreenReg(0);

        music_ = engine::audio::loadStream("sounds/endCredits.ogg");
        engine::audio::PlayDef play;
        play.channel = shell::kMusicChannel;
        play.loops = -1;
        engine::audio::play(music_, play);
        shell::applyMusicVolume();

        after(kLineEveryMs, [this] { nextLine(); });
        after(1500, [this] { startDrift(background_, drift_); });
        newPictureButton(&view(), {.id = names::kExit,
                                   .label = "Exit",
                                   .art = "yellowButton",
                                   .x = 0.89 * W(),
                                   .y = 0.89 * H(),
                                   .width = 0.18 * W(),
                                   .height = 0.084375 * W(),
                                   .fontSize = 14,
                                   .onRelease = [this] { exit(); }});
        engine::composer::removeHidden(false);
    }

    // Ends what can still call back into this object, then frees the stream. leaveCredits empties
    // music_ after its own dispose, so the stream is not disposed twice.
    void destroy(engine::SceneEvent&) override {
        for (auto& t : timers_) engine::Timers::current().cancel(t);
        timers_.clear();
        for (auto& t : tweens_) engine::transition::cancel(t);
        tweens_.clear();
        if (*drift_) engine::transition::cancel(*drift_);
        *drift_ = {};
        // Left some other way than leaveCredits (the app closing): the stream must not stay open.
        if (music_) engine::audio::dispose(music_);
        music_ = {};
    }

  private:
    // Keeps the timer's handle so that destroy can cancel it; handles that have fired stay in the
    // list until then.
    void after(double ms, std::function<void()> fn) {
        timers_.push_back(performWithDelay(ms, [fn = std::move(fn)](const engine::TimerEvent&) { fn(); }));
    }

    // A null or removed object is skipped silently. Its onComplete then never runs, so a chain of
    // fades ends at that point.
    void tween(const std::shared_ptr<engine::DisplayObject>& o, engine::TransitionDef def) {
        if (o && !o->isRemoved()) tweens_.push_back(engine::transition::to(o, std::move(def)));
    }

    // Only describes a fade; tween starts it. The finales chain their steps through `done`.
    static engine::TransitionDef fadeTo(double alpha, double ms,
                                        std::function<void(engine::DisplayObject&)> done = {}) {
        engine::TransitionDef d;
        d.props.alpha = alpha;
        d.time = ms;
        d.onComplete = std::move(done);
        return d;
    }

    void nextLine() {
        // After exit a call that was already booked still arrives and ends here. The second test
        // keeps the index below from running past lines_.
        if (rollStopped_ || next_ > kCreditLineCount) return;
        const int index = next_++;
        const bool closing = index == kCreditLineCount;
        auto text = newLabel(&view(), lines_[index - 1], index <= 3 || closing ? 25 : 15, W() / 2, H() + 50,
                             600, {1, 1, 1, 1}, names::kCreditLinePrefix + std::to_string(index));
        shown_[index] = text;
        // The panel is built invisible while the closing line is still moving, so lineDone has
        // only to fade it in.
        if (closing) {
            finalePanel_ = buildPanel();
        }
        engine::TransitionDef move;
        move.props.y = closing ? 0.35 * H() : -50;
        move.time = closing ? kClosingRollMs : kLineRollMs;
        move.onComplete = [this, index](engine::DisplayObject&) { lineDone(index); };
        tween(text, move);
        if (!closing) after(kLineEveryMs, [this] { nextLine(); });
    }

    // Called when a line's move ends. An ordinary line is removed and forgotten, while the closing
    // one sets off the finale.
    void lineDone(int index) {
        if (rollStopped_) return;  // the line stays where its move ended
        auto it = shown_.find(index);
        if (it == shown_.end()) return;
        auto text = it->second.lock();
        if (index != kCreditLineCount) {
            if (text) text->removeSelf();
            shown_.erase(it);
            return;
        }
        // The roll's own finale: the panel in, the closing line out, then away.
        tween(finalePanel_, fadeTo(1, 1000, [this, index](engine::DisplayObject&) {
                  auto t = shown_[index].lock();
                  tween(t, fadeTo(0, 3000, [this, index](engine::DisplayObject&) {
                            after(2000, [this, index] {
                                if (auto t = shown_[index].lock()) t->removeSelf();
                                shown_.erase(index);
                                leaveCredits();
                            });
                        }));
              }));
    }

    // Builds the finale for kind_ as a group at alpha 0, so that one fade of the group brings in
    // all its parts. Both the roll's own end and exit use it.
    engine::GroupPtr buildPanel() {
        auto panel = engine::display::newGroup(&view());
        panel->name = names::kFinalePanel;
        panel->alpha = 0;
        const engine::Color grey{0.5f, 0.5f, 0.5f, 1};
        // Kinds 2 to 4 share this layout. The emitter goes in before the button and the label
        // last, so the effect plays behind the button and the words stay on top. The button gets
        // no release handler: it is there to be seen.
        auto oval = [&](const char* image, const char* over, const char* pex, const char* texture,
                        double emitterDy, double emitterAlpha, const char* label) {
            engine::widget::ButtonDef b;
            b.id = "finaleButton";
            b.x = 0.5 * W();
            b.y = 0.75 * H();
            b.width = 0.234 * W();
            b.height = 0.1171875 * W();
            b.defaultFile = image;
            b.overFile = over;
            auto e = engine::fx::newEmitter(panel.get(), pex, texture, b.x, b.y + emitterDy);
            e->alpha = emitterAlpha;
            e->name = "finaleEmitter";
            engine::widget::newButton(panel.get(), b);
            newLabel(panel.get(), label, 15, b.x, b.y, 0, grey, "finaleText");
        };
        switch (kind_) {
            case 2:
                oval("images/ovalBtnBlue.png", "images/ovalBtnBlue.png", "emitters/fire2.pex",
                     "emitters/fire.png", 30, 0.8, "Blue Flame Circuit");
                break;
            case 3:
                oval("images/ovalBtnWhite.png", "images/ovalBtnWhite.png", "emitters/fire3.pex",
                     "emitters/fire.png", 30, 0.8, "White Flame Circuit");
                break;
            case 4:
                oval("images/ovalBtnBlue.png", "images/ovalBtnBlueOver.png", "emitters/jellyfish2.pex",
                     "emitters/jellyfish.png", 0, 0.7, "Developer Circuit Unlocked");
                break;
            case 5: {
                auto badge = engine::display::newImageRect(panel.get(), "images/ranks/rank20.png", 0.25 * W(),
                                                           0.2475 * W());
                badge->x = 0.5 * W();
                badge->y = 0.75 * H();
                // The level offered is one above the stored one: with 3 stored it reads Level 4,
                // with nothing stored Level 1.
                const int next = globals().collectTable.extremeLevel.value_or(0) + 1;
                newLabel(panel.get(), "Xtreme Mode Level " + std::to_string(next) + " Available", 15,
                         badge->x, badge->y, 0, {1, 1, 1, 1}, "finaleText");
                break;
            }
            // Kind 1 lands here, as does any value without a case of its own.
            default: {
                auto logo = engine::display::newImageRect(panel.get(), "images/quorLogoAlone.png", 0.38 * W(),
                                                          0.2484375 * W());
                logo->x = 0.5 * W();
                logo->y = 0.8 * H();
                logo->name = "finaleLogo";
            }
        }
        return panel;
    }

    // Replaces the roll with its own finale. Counted from the tap, the lines fade from 1 s to 2 s,
    // the panel and words come in from 1.5 s to 2.5 s, the words go from 4.5 s to 7.5 s, and
    // leaveCredits runs at about 9.5 s.
    void exit() {
        if (exitTaken_) return;
        exitTaken_ = true;
        playTap();
        // From here nextLine adds no line and lineDone removes none, so shown_ keeps its entries
        // for the fade below.
        rollStopped_ = true;
        // A panel exists already if the closing line has started; left in place, it would lie
        // under the new one.
        if (finalePanel_) finalePanel_->removeSelf();
        auto panel = buildPanel();
        finalePanel_ = panel;
        // The kind's own closing words: a roll opened from the settings thanks the player here too.
        auto text = newLabel(&view(), closingText(kind_), 25, 0.5 * W(), 0.35 * H(), 600, {1, 1, 1, 1},
                             names::kExitText);
        text->alpha = 0;
        after(1000, [this] {
            for (auto& [index, weak] : shown_) tween(weak.lock(), fadeTo(0, 1000));
        });
        std::weak_ptr<engine::Text> weak = text;
        after(1500, [this, panel, weak] {
            tween(panel, fadeTo(1, 1000));
            tween(weak.lock(), fadeTo(1, 1000, [this, weak](engine::DisplayObject&) {
                      after(2000, [this, weak] {
                          tween(weak.lock(), fadeTo(0, 3000, [this, weak](engine::DisplayObject&) {
                                    after(2000, [this, weak] {
                                        if (auto t = weak.lock()) t->removeSelf();
                                        leaveCredits();
                                    });
                                }));
                      });
                  }));
        });
    }

    // Only the first leave counts; the scene change ends whatever else was under way.
    void leaveCredits() {
        if (leaving_) return;
        leaving_ = true;
        // The stream is stopped and disposed only after this one-second fade has run out.
        engine::audio::fade(shell::kMusicChannel, 1000, 0);
        after(1000, [this] {
            engine::audio::stop(shell::kMusicChannel);
            engine::audio::dispose(music_);
            music_ = {};
            // GameSettings::show reads this flag to start the menu music again, so it is set
            // before the scene change.
            globals().cameFromEndCredits = true;
            after(100, [] { goTo("gameSettings", "fade", 1000); });
        });
    }

    int kind_ = 1;
    std::vector<std::string> lines_;
    // exitTaken_ lets one Exit tap through and rollStopped_ silences the roll's callbacks.
    // leaving_ is separate because Exit can be tapped during the roll's finale, leaving two chains
    // that both lead to leaveCredits.
    bool exitTaken_ = false, rollStopped_ = false, leaving_ = false;
    int next_ = 1;
    // Lines in the view by their 1-based number, held weakly so that an entry does not keep a
    // removed text alive.
    std::map<int, std::weak_ptr<engine::Text>> shown_;
    engine::GroupPtr finalePanel_;
    TimerList timers_;
    TransitionList tweens_;
    std::shared_ptr<engine::TransitionHandle> drift_ = std::make_shared<engine::TransitionHandle>();
    std::shared_ptr<engine::Image> background_;
    SoundRef music_;
};

}  // namespace

std::unique_ptr<engine::Scene> makeEndCredits() {
    return std::make_unique<EndCredits>();
}

}  // namespace qv::settings
