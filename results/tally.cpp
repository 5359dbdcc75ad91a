// The tally after the verdict: the star plate, the rank step and its save, the amounts dropping in and
// counted onto the balance, the rank-up and the stars' reveal that brings the button bar.
#include "app/save/progress_sync.hpp"
#include "engine/audio/audio.hpp"
#include "engine/fx/paints.hpp"
#include "results/results_scene.hpp"
#include "results/results_scene_class.hpp"

namespace qv::results::scene {

// Plays the payout as a chain in which each step starts the next by timer or tween. rankStep
// raises the rank, pays the whole sum and saves; dropAmount then shows up to three amounts, and
// after the third place starStep reveals the stars and activate brings the buttons. The real
// balance is complete before anything moves, and countIn only lets the displayed number catch up.
// A raised rank is remembered in v_ until rankUp shows it.
void ResultsScene::buildStarPlate() {
    Group& sv = view();
    const double px = 0.16 * W_, py = 0.1 * H_;
    image(sv, "images/raceTrackBackGround.png", 0.3 * W_, 0.16 * H_, px, py);
    for (int k = 0; k < 3; ++k) {
        // k - 1 gives -1, 0 and 1, so the shadows lie left of, on and right of the plate's centre.
        // starStep uses the same offsets to put the stars on them.
        auto shadow = image(sv, "images/zShadow.png", 35, 40, px + (k - 1) * 0.09 * W_, py);
        shadow->alpha = 0.1;
    }
}

void ResultsScene::rankStep() {
    Globals& g = globals();
    const int rank = computedRank(g);
    // A computed rank below the stored one is ignored, so the rank never falls here. The flag
    // outlives this call because the badge changes only at the end of the tally.
    v_.rankRaised = g.rank < rank;
    if (v_.rankRaised) g.rank = rank;
    // Set before the save, so a rank of 19 is never stored without it.
    if (v_.rankRaised && g.rank >= 19) g.collectTable.extremePermanent = true;
    // All three amounts are paid in one go and before the save, so leaving during the animation
    // loses nothing. This must run once per visit.
    g.CURRENCY += g.coinsCollected + v_.recordBonus + v_.bonusRezur;
    timer(500, [this] { dropAmount(1); });
    progressSync().saveProgress();
}

// The tally: each amount drops in, lands with a slam and later flies onto the balance.
void ResultsScene::dropAmount(int index) {
    Globals& g = globals();
    if (index > 3) return;
    const long long amounts[3] = {v_.recordBonus, g.coinsCollected, v_.bonusRezur};
    const char* words[3] = {" Rezur Level Bonus", " Rezur Collected!", " Rezur Challenge Bonus"};
    const double lands[3] = {0.15, 0.225, 0.3};
    const long long amount = amounts[index - 1];
    if (amount == 0) {
        if (index < 3)
            dropAmount(index + 1);
        else {
            // With no third amount there is no flight to wait for, so the rank-up starts here.
            // Otherwise it waits for that flight to end, and the two paths exclude each other.
            if (v_.rankRaised) rankUp();
            starStep();
        }
        return;
    }
    auto t = text(view(), "+" + std::to_string(amount) + words[index - 1], 100, W_ / 2, 0.6 * H_,
                  kTallyText + std::to_string(index), Color::rgb(0.2, 0.9, 0.2));
    t->alpha = 0;
    engine::TransitionDef drop;
    drop.props.y = lands[index - 1] * H_;
    drop.props.alpha = 1;
    // The text is created at size 100 and shrinks to 0.15, so it lands at an apparent size of 15.
    drop.props.xScale = drop.props.yScale = 0.15;
    drop.time = 300;
    std::weak_ptr<DisplayObject> weak = t;
    drop.onComplete = [this, index, amount, weak](DisplayObject&) {
        Globals& gl = globals();
        if (gl.slamSound)
            gl.slamChannel = engine::audio::play(gl.slamSound, {.channel = kSlamChannel + index - 1});
        // The next amount starts when this one lands, while this one stays for another second
        // before flying off. Several amounts can therefore be on screen at once, which is why each
        // has its own height and slam channel.
        if (index < 3)
            dropAmount(index + 1);
        else
            starStep();
        timer(1000, [this, index, amount, weak] {
            auto o = weak.lock();
            if (!o) return;
            engine::TransitionDef fly;
            fly.props.x = currencyText_->x;
            fly.props.y = currencyText_->y;
            fly.props.xScale = fly.props.yScale = 0.01;
            fly.time = 300;
            fly.onComplete = [this, index, amount](DisplayObject& self) {
                self.removeSelf();
                if (index == 3 && v_.rankRaised) rankUp();
                countIn(amount);
            };
            tween(o, fly);
        });
    };
    tween(t, drop);
}

void ResultsScene::countIn(long long amount) {
    if (amount <= 0) return;
    // The total is raised at once and the text follows a moment later. If two amounts overlap, the
    // last write reads the running total, so neither is lost: 1000 with 50 and then 120 ends at
    // 1170.
    const long long before = v_.shownCurrency;
    v_.shownCurrency += amount;
    timer(1, [this, before, amount] {
        currencyText_->setText(std::to_string(before + amount));
        ui::playTap();
        timer(1, [this] { currencyText_->setText(std::to_string(v_.shownCurrency)); });
    });
}

// Needs rankStep to have stored the new rank already, since drawBadge reads it from the globals.
// The labels are hidden at once so they don't hang in place while the badge flies up, and are
// removed only when it has gone.
void ResultsScene::rankUp() {
    Globals& g = globals();
    engine::TransitionDef up;
    up.props.y = rankBadge_->y - 200;
    up.time = 500;
    // Either label may be absent, so each is checked on its own.
    if (rankNumber_) rankNumber_->isVisible = false;
    if (extremeText_) extremeText_->isVisible = false;
    up.onComplete = [this](DisplayObject& self) {
        Globals& gl = globals();
        self.removeSelf();
        if (rankNumber_) rankNumber_->removeSelf();
        if (extremeText_) extremeText_->removeSelf();
        if (gl.silverArrowSound) engine::audio::play(gl.silverArrowSound, {.channel = kSilverArrowChannel});
        drawBadge(gl, gl.rank);
        text(*rankBox_, "Rank Up!", 10, 0.5 * W_, 0.02 * H_ + 6, kRankUpText, Color::rgb(1, 0.85, 0.2));
    };
    (void)g;
    tween(rankBadge_, up);
}

void ResultsScene::starStep() {
    Globals& g = globals();
    const auto th = starThresholds(g);
    const double px = 0.16 * W_, py = 0.1 * H_;
    bool earned[3] = {false, false, false};
    for (int k = 0; k < 3 && k < static_cast<int>(th.size()); ++k) {
        // Thresholds run from loose to tight, so the stars fill from the left. With no thresholds
        // for the level, none is built and the buttons come after 310 ms.
        earned[k] = v_.levelTime < th[static_cast<std::size_t>(k)];
        if (!earned[k]) continue;
        // Under each star its sunbeams: the logo at 35 by 40 filled with rays (seeds 0, 50, 100 left to
        // right).
        auto beam = image(view(), "images/goldLogo.png", 35, 40, px + (k - 1) * 0.09 * W_, py,
                          kStarBeam + std::to_string(k + 1));
        engine::fx::setSunbeams(*beam, {0.5, 0.5, 35.0 / 40.0, 50.0 * k});
        beam->isVisible = false;
        beam->alpha = 0;
        beams_[k] = beam;
        auto star = image(view(), "images/goldLogo.png", 21, 24, px + (k - 1) * 0.09 * W_, py,
                          kStar + std::to_string(k + 1));
        star->isVisible = false;
        star->xScale = star->yScale = 3;
        star->alpha = 0;
        stars_[k] = star;
    }
    timer(310, [this, earned] {
        // Added to the 310 ms above, this is when the leftmost earned star lands: 1410, 1710 or
        // 2010 ms. With three stars the buttons thus come with the first, while the others are
        // still on their way.
        const double wait = earned[0] ? 1100 : earned[1] ? 1400 : earned[2] ? 1700 : 0;
        if (wait == 0)
            activate();
        else
            timer(wait, [this] { activate(); });
    });
    for (int k = 0; k < 3; ++k) {
        if (!earned[k]) continue;
        // Stars start 300 ms apart and take 300 ms to shrink into place, so one lands as the next
        // appears. The sound timer below uses 1410, the landing time of the first.
        timer(1110 + 300 * k, [this, k] {
            auto star = stars_[k].lock();
            if (!star) return;
            star->isVisible = true;
            if (auto beam = beams_[k].lock()) {
                beam->isVisible = true;
                engine::TransitionDef shine;
                shine.props.alpha = 1;
                shine.time = 300;
                tween(beam, shine);
            }
            engine::TransitionDef in;
            in.props.xScale = in.props.yScale = 1;
            in.props.alpha = 1;
            in.time = 300;
            tween(star, in);
        });
        timer(1410 + 300 * k, [k] {
            Globals& gl = globals();
            if (gl.appearSound)
                gl.appearChannel = engine::audio::play(gl.appearSound, {.channel = kAppearChannel + k});
        });
    }
}

void ResultsScene::activate() {
    // Works on a copy, so the function stays valid even if the slot is emptied during the call. An
    // empty slot means no scene is waiting, and nothing happens.
    if (auto f = globals().activateButtons) f();
}

}  // namespace qv::results::scene
