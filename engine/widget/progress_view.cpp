// Progress view: a track with a fill whose width follows the progress.
#include "engine/widget/progress_view.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/time/transition.hpp"

namespace engine::widget {
namespace {
// Draws a bar from two rounded rectangles and moves the front one's width to match the progress,
// either at once or with a tween. progress_ takes the new value straight away, so during a tween
// it is ahead of what is drawn.
constexpr double kEaseMs = 250;
constexpr double kMinWidth = 0.01;  // a zero-width shape would have no box to tween from
}  // namespace

ProgressViewPtr ProgressView::create(const ProgressViewDef& def) {
    ProgressViewPtr p(new ProgressView(def));
    p->name = def.id;
    p->x = def.x;
    p->y = def.y;
    p->build();
    return p;
}

ProgressViewPtr newProgressView(Group* parent, const ProgressViewDef& def) {
    return display::place(parent, ProgressView::create(def));
}

void ProgressView::build() {
    auto back = RoundedRect::create(def_.width, def_.height, def_.height / 2);
    back->fill = def_.hideBackground ? Paint::none() : Paint::solid(def_.backgroundColor);
    insert(back);
    fill_ = RoundedRect::create(kMinWidth, def_.height, def_.height / 2);
    fill_->fill = Paint::solid(def_.fillColor);
    // Anchored at its left edge, the fill grows only to the right when its width changes.
    fill_->anchorX = 0;
    fill_->x = -def_.width / 2;
    fill_->isVisible = false;
    insert(fill_);
}

void ProgressView::setProgress(double progress) {
    // Infinities count as 0 too, not as the nearer end.
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    double w = std::max(kMinWidth, def_.width * progress_);
    // Ends an earlier tween without running its onComplete, which could otherwise hide or show the
    // fill for an outdated value.
    transition::cancel(fill_.get());
    fill_->isVisible = true;
    if (!def_.isAnimated) {
        fill_->setWidth(w);
        fill_->isVisible = progress_ > 0;
        return;
    }
    TransitionDef t;
    t.props.width = w;
    t.time = kEaseMs;
    t.easing = easing::outQuad;
    bool empty = progress_ <= 0;
    // An emptied bar is hidden only here, so that it can be seen shrinking first.
    t.onComplete = [empty](DisplayObject& o) { o.isVisible = !empty; };
    transition::to(fill_, std::move(t));
}

void ProgressView::describe(std::ostream& out) const {
    out << " progress=" << progress_;
}

}  // namespace engine::widget
