// The control-scheme carousel: six scheme pictures swiped one at a time, "Select" stores the scheme.
#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/display/stage.hpp"
#include "engine/time/easing.hpp"
#include "engine/time/transition.hpp"
#include "settings/game_settings.hpp"
#include "settings/settings_scenes.hpp"

namespace qv::settings {

namespace {

// Runs a picker of six pictures, of which one stands in the middle while the rest wait beyond the
// screen edges. An invisible surface takes the drags: onSurfaceTouch moves the current slide and
// its neighbours with the finger, and on release steps forward, steps back or snaps back. Each
// step moves `currentSlide_`, and placeNeighbours then tidies both sides and copies the slide
// number into `chosenScheme_`. Nothing reaches the saved settings until "Select" is pressed;
// closing with the cross drops the choice.
constexpr double kStepDistance = 40;  // a drag must go further than this to change the slide
constexpr double kSlideMs = 400;

enum class Place { Middle, RightParking, LeftExit, LeftStart };

// Gives the x of a slide's centre. Slides are 0.55 W wide, so one at the left exit ends 0.225 W +
// 20 beyond the edge and cannot be seen. The width is read on every call, so the places follow the
// current screen size.
double placeX(Place p) {
    switch (p) {
        case Place::Middle:
            return 0.5 * W();
        case Place::RightParking:
            return 1.5 * W() + 20;
        case Place::LeftExit:
            return -(0.5 * W() + 20);
        case Place::LeftStart:
            return -1.5 * W() - 20;
    }
    return 0;
}

}  // namespace

const std::array<const char*, 6>& schemeNames() {
    static const std::array<const char*, 6> names{"Classic",       "Inverted", "Quads",
                                                  "Quads Flipped", "Bowl",     "Bowl Flipped"};
    return names;
}

void GameSettings::openCarousel() {
    // A refused tap leaves everything as it was, so the panel cannot open twice from one burst of
    // taps.
    if (!beginPanelTap()) return;
    Globals& g = globals();
    carousel_ = engine::display::newGroup(&view());
    carousel_->name = names::kCarousel;
    newCover(carousel_.get(), {.alpha = 0.6});
    const double bw = 0.75 * W(), bh = 0.9 * H();
    auto box = engine::display::newImageRect(carousel_.get(), "images/blankBox.png", bw, bh);
    box->x = W() / 2;
    box->y = H() / 2;
    box->setFillColor(0.6);
    newLabel(carousel_.get(), "Choose Controls", 16, W() / 2, H() / 2 - 0.43 * bh);
    newLabel(carousel_.get(), "Swipe to choose your preferred Controls Setup.", 10, W() / 2,
             H() / 2 - 0.36 * bh, 330);

    // The number indexes slides and names, so it must stay within 1-6: an unset value opens on 2,
    // a stored 0 on 1 and a stored 9 on 6.
    chosenScheme_ = std::clamp(g.collectTable.currentControls.value_or(2), 1, 6);
    currentSlide_ = chosenScheme_;

    surface_ = engine::display::newRect(carousel_.get(), W() / 2, H() / 2, W(), H());
    surface_->name = names::kCarouselSurface;
    // Hidden yet still hit-testable, so it catches drags across the whole screen without covering
    // the pictures.
    surface_->isVisible = false;
    surface_->isHitTestable = true;
    const double y = H() / 2 + 0.025 * bh;
    for (int i = 1; i <= 6; ++i) {
        auto s = engine::display::newImageRect(
            carousel_.get(), "images/controlScheme" + std::to_string(i) + ".png", 0.55 * W(), 0.55 * H());
        s->name = names::kSlidePrefix + std::to_string(i);
        s->y = y;
        // With scheme 3 chosen, slides 4 to 6 wait on the right and 1 and 2 on the far left.
        s->x = placeX(i == currentSlide_  ? Place::Middle
                      : i > currentSlide_ ? Place::RightParking
                                          : Place::LeftStart);
        slides_[i] = s;
        slideTweens_[i] = {};
    }
    slideName_ = newLabel(carousel_.get(), schemeNames()[chosenScheme_ - 1], 14, W() / 2, y, 330,
                          {1, 1, 1, 1}, names::kCarouselName);
    // The listener holds a bare `this`, so the surface must not outlive the settings object;
    // closeCarousel removes it.
    surface_->addTouchListener([this](const engine::TouchEvent& e) { return onSurfaceTouch(e); });
    tapBusy_ = false;

    engine::widget::ButtonDef close;
    close.id = names::kCarouselClose;
    close.x = W() / 2 + bw / 2 - 0.03 * H();
    close.y = H() / 2 - bh / 2 + 0.03 * H();
    close.width = close.height = 0.145 * H();
    close.defaultFile = "images/xButton.png";
    close.overFile = "images/xButtonOver.png";
    close.onRelease = [this](const engine::widget::ButtonEvent&) {
        playTap();
        tapBusy_ = false;
        closeCarousel();
    };
    engine::widget::newButton(carousel_.get(), close);
    newPictureButton(carousel_.get(), {.id = names::kCarouselSelect,
                                       .label = "Select",
                                       .art = "greenButton",
                                       .x = W() / 2,
                                       .y = H() / 2 + 0.4 * bh,
                                       .width = 0.2 * W(),
                                       .height = 0.055 * W(),
                                       .fontSize = 12,
                                       .onRelease = [this] {
                                           playTap();
                                           tapBusy_ = false;
                                           Globals& g = globals();
                                           // `chosenScheme_` changes as soon as a step begins, so
                                           // a press during the slide's animation stores the slide
                                           // that is arriving.
                                           g.collectTable.currentControls = chosenScheme_;
                                           // The account file gets the scheme with the settings' save on
                                           // Back.
                                           if (isOnline(g)) {
                                               progressSync().nubixPush();
                                           } else {
                                               // Offline, the play is marked as such and the scheme
                                               // goes to the local store instead.
                                               g.playedOffline = 1;
                                               (void)saveStore().dbPushSpecial();
                                           }
                                           closeCarousel();
                                       }});
}

// Running tweens are cancelled before the slides are let go, so none goes on moving a removed
// picture. A second call finds everything empty and changes nothing.
void GameSettings::closeCarousel() {
    for (int i = 1; i <= 6; ++i) {
        if (slideTweens_[i]) engine::transition::cancel(slideTweens_[i]);
        slideTweens_[i] = {};
        slides_[i].reset();
    }
    tween_ = {};
    if (surface_ && engine::Stage::exists()) {
        auto& stage = engine::Stage::current();
        // A finger may still be holding the surface when the popup closes. Its focus is given back
        // while `surface_` is still set, since the comparison needs the pointer.
        for (int finger = 0; finger < 10; ++finger)
            if (stage.focus(finger) == surface_.get()) stage.setFocus(nullptr, finger);
    }
    surface_.reset();
    if (carousel_) carousel_->removeSelf();
    carousel_.reset();
}

void GameSettings::setSlideNumber() {
    chosenScheme_ = currentSlide_;
    if (auto t = slideName_.lock()) t->setText(schemeNames()[chosenScheme_ - 1]);
}

// A drag on the first or last slide asks for slide 0 or 7, so `slides_` must have those entries;
// an empty one gives 0, and moveSlide then ignores the number.
double GameSettings::slideX(int n) const {
    return slides_[n] ? slides_[n]->x : 0;
}

void GameSettings::moveSlide(int n, double x) {
    if (n < 1 || n > 6 || !slides_[n]) return;
    slides_[n]->x = x;
}

void GameSettings::animateSlide(int n, double x) {
    if (n < 1 || n > 6 || !slides_[n]) return;
    // Two tweens on one slide would fight over its x, so the old one goes first.
    if (slideTweens_[n]) engine::transition::cancel(slideTweens_[n]);
    engine::TransitionDef def;
    def.props.x = x;
    def.time = kSlideMs;
    def.easing = engine::easing::outExpo;
    // Remembered so that placeNeighbours can tell where a moving slide is heading.
    slideTargets_[n] = x;
    slideTweens_[n] = engine::transition::to(slides_[n], def);
    tween_ = slideTweens_[n];
}

void GameSettings::placeNeighbours() {
    const int n = currentSlide_;
    // The right neighbour is parked at once, even if a tween was still carrying it there; only the
    // left one may finish its way.
    if (n < 6) {
        if (slideTweens_[n + 1]) engine::transition::cancel(slideTweens_[n + 1]);
        slideTweens_[n + 1] = {};
        moveSlide(n + 1, placeX(Place::RightParking));
    }
    if (n > 1) {
        // A slide still on its way to the left exit goes on to it.
        const bool goingThere = slideTweens_[n - 1] && slideTargets_[n - 1] == placeX(Place::LeftExit) &&
                                engine::Transitions::current().isActive(slideTweens_[n - 1]);
        if (!goingThere) {
            if (slideTweens_[n - 1]) engine::transition::cancel(slideTweens_[n - 1]);
            slideTweens_[n - 1] = {};
            moveSlide(n - 1, placeX(Place::LeftExit));
        }
    }
    setSlideNumber();
}

void GameSettings::stepForward() {
    animateSlide(currentSlide_, placeX(Place::LeftExit));
    animateSlide(currentSlide_ + 1, placeX(Place::Middle));
    // The number changes after both tweens have started, since they are addressed relative to the
    // old slide, and before placeNeighbours, which works from the new one.
    ++currentSlide_;
    placeNeighbours();
}

void GameSettings::stepBack() {
    animateSlide(currentSlide_, placeX(Place::RightParking));
    animateSlide(currentSlide_ - 1, placeX(Place::Middle));
    --currentSlide_;
    placeNeighbours();
}

void GameSettings::snapBack() {
    animateSlide(currentSlide_, placeX(Place::Middle));
    if (currentSlide_ > 1) animateSlide(currentSlide_ - 1, placeX(Place::LeftExit));
    if (currentSlide_ < 6) animateSlide(currentSlide_ + 1, placeX(Place::RightParking));
}

bool GameSettings::onSurfaceTouch(const engine::TouchEvent& e) {
    auto& stage = engine::Stage::current();
    const bool holds = stage.focus(e.id) == surface_.get();
    switch (e.phase) {
        case engine::TouchPhase::Began:
            // Holding the focus is what lets the later phases act; a finger that did not begin on
            // the surface is ignored by the `holds` checks.
            stage.setFocus(surface_.get(), e.id);
            startPos_ = prevPos_ = e.x;
            break;
        case engine::TouchPhase::Moved:
            if (!holds) break;
            // Stops the tween started last, which after a step is the arriving slide's, so it does
            // not overwrite the drag.
            if (tween_) {
                engine::transition::cancel(tween_);
                tween_ = {};
            }
            // All three move by the distance since the last event, which keeps the gaps between
            // them.
            for (int n : {currentSlide_ - 1, currentSlide_, currentSlide_ + 1})
                moveSlide(n, slideX(n) + e.x - prevPos_);
            prevPos_ = e.x;
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled:
            if (!holds) break;
            dragDistance_ = e.x - startPos_;
            // A drag from 200 to 150 gives -50 and steps forward; one of exactly 40 either way
            // snaps back, as does a pull past the first or last slide.
            if (dragDistance_ < -kStepDistance && currentSlide_ != 6)
                stepForward();
            else if (dragDistance_ > kStepDistance && currentSlide_ != 1)
                stepBack();
            else
                snapBack();
            if (e.phase == engine::TouchPhase::Cancelled) snapBack();
            stage.setFocus(nullptr, e.id);
            break;
    }
    return true;
}

}  // namespace qv::settings
