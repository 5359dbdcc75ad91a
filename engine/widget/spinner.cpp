// Spinner: steps of a fixed angle on the frame clock, so a headless run turns it exactly as often.
#include "engine/widget/spinner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/display.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/widget/theme.hpp"

namespace engine::widget {
namespace {
// Draws a ring of dots, or an image, on an inner group and turns that group in fixed steps as
// frame time adds up. start() and stop() switch the ticker, and elapsed_ carries time short of a
// full step into the next frame. Twelve dots stand 30 degrees apart, so the default step of 30
// moves each dot onto its neighbour's place.
constexpr int kDots = 12;
}

SpinnerPtr Spinner::create(const SpinnerDef& def) {
    SpinnerPtr s(new Spinner(def));
    s->name = def.id;
    s->x = def.x;
    s->y = def.y;
    s->build();
    return s;
}

SpinnerPtr newSpinner(Group* parent, const SpinnerDef& def) {
    return display::place(parent, Spinner::create(def));
}

void Spinner::build() {
    wheel_ = Group::create();
    insert(wheel_);
    if (!def_.image.empty()) {
        wheel_->insert(Image::create(def_.image, def_.width, def_.height));
        return;
    }
    double r = std::min(def_.width, def_.height) / 2;
    // In the default 40 by 40 box r is 20, a dot's radius 3.2 and the ring's 16.8, so the dots
    // just touch the box's edge.
    double dot = std::max(1.5, r * 0.16);
    for (int i = 0; i < kDots; ++i) {
        // Dot 0 is at the top and dot 3 at the right; opacity climbs from 0.15 at dot 0 to 1 at
        // dot 11.
        double a = 2 * M_PI * i / kDots;
        auto c = Circle::create(dot);
        c->x = std::sin(a) * (r - dot);
        c->y = -std::cos(a) * (r - dot);
        // The leading dot is brightest; the tail fades behind it.
        c->fill = Paint::solid(
            Color::rgb(theme::kLabel.r, theme::kLabel.g, theme::kLabel.b, 0.15 + 0.85 * i / (kDots - 1)));
        wheel_->insert(c);
    }
}

// Starting a running or removed spinner does nothing.
void Spinner::start() {
    if (ticker_.running() || isRemoved()) return;
    std::weak_ptr<DisplayObject> weak = self();
    ticker_.start([weak](double ms) {
        auto s = weak.lock();
        if (!s) return;
        auto* sp = static_cast<Spinner*>(s.get());
        if (sp->isRemoved()) {
            sp->ticker_.stop();
            return;
        }
        sp->elapsed_ += ms;
        // At least 1 ms, since a step of 0 would keep the loop below from ending.
        double step = std::max(1.0, sp->def_.incrementEvery);
        // A frame of 200 ms at 80 ms per step turns the wheel twice and leaves 40 ms over.
        while (sp->elapsed_ >= step) {
            sp->elapsed_ -= step;
            sp->wheel_->rotation = std::fmod(sp->wheel_->rotation + sp->def_.deltaAngle, 360.0);
        }
    });
}

void Spinner::stop() {
    ticker_.stop();
}

void Spinner::onRemoved() {
    ticker_.stop();
    Group::onRemoved();
}

}  // namespace engine::widget
