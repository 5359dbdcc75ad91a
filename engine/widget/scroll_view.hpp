// A view that scrolls its content horizontally and/or vertically, with momentum, bounce and a scroll bar.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/group.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/clip_group.hpp"
#include "engine/widget/scroll_motion.hpp"
#include "engine/widget/scroller.hpp"
#include "engine/widget/ticker.hpp"
#include "engine/widget/wheel.hpp"

namespace engine {
class Rect;
class RoundedRect;
}  // namespace engine

namespace engine::widget {

class ScrollView;

struct ScrollEvent {
    std::string phase;                // "began", "moved", "ended" (finger), "stopped" (momentum at rest)
    DisplayObject* target = nullptr;  // the scroll or table view
    bool limitReached = false;
    std::string direction;  // with limitReached: "up", "down", "left" or "right"
};

struct ScrollViewDef {
    std::string id;
    double x = 0, y = 0;  // centre
    double width = 200, height = 200;
    // Size of the scrolled area; 0 follows the content's extent.
    double scrollWidth = 0, scrollHeight = 0;
    bool horizontalScrollDisabled = false, verticalScrollDisabled = false;
    bool isBounceEnabled = true;
    bool isLocked = false;
    bool hideBackground = false;
    Color backgroundColor = Color::rgb(0.12, 0.12, 0.14);
    bool hideScrollBar = false;
    double friction = 0.972;
    double topPadding = 0, bottomPadding = 0, leftPadding = 0, rightPadding = 0;
    // Every scroll event; the view scrolls whatever it returns.
    std::function<void(const ScrollEvent&)> listener;
};

class ScrollView : public Group, public Scroller {
  public:
    static std::shared_ptr<ScrollView> create(const ScrollViewDef& def);

    // Objects go into the scrolled content, whose (0, 0) is the view's top-left corner when unscrolled.
    void insertContent(const DisplayObjectPtr& object);
    Group& content() { return *content_; }

    // How far the content is scrolled (0, 0 at the start).
    Vec2 contentOffset() const { return {motion_.x.offset, motion_.y.offset}; }
    // Scrolls to an offset over `timeMs` (0: at once); onComplete runs at the end.
    void scrollToOffset(double ox, double oy, double timeMs = 400, std::function<void()> onComplete = {});
    // "top", "bottom", "left" or "right".
    void scrollTo(const std::string& edge, double timeMs = 400, std::function<void()> onComplete = {});
    void setScrollWidth(double w);
    void setScrollHeight(double h);
    void setIsLocked(bool locked, const std::string& axis = "");
    bool isMoving() const { return !motion_.atRest() || dragging_; }

    bool scrollsAlong(double dx, double dy) const override;
    void takeFocus(const TouchEvent& event) override;
    void scrollBy(double dx, double dy) override;

    double width() const override { return def_.width; }
    double height() const override { return def_.height; }
    const char* kind() const override { return "scrollView"; }

  protected:
    explicit ScrollView(const ScrollViewDef& def) : def_(def) {}
    void onRemoved() override;

  private:
    void build();
    bool onTouch(const TouchEvent& e);
    void updateLimits();
    void apply();
    void startMomentum();
    void tick(double ms);
    void emit(const char* phase, int limitX = 0, int limitY = 0);
    ScrollViewDef def_;
    std::shared_ptr<Rect> background_;
    std::shared_ptr<ClipGroup> viewport_;
    GroupPtr content_;
    std::shared_ptr<RoundedRect> bar_;
    ScrollMotion motion_;
    Ticker ticker_;
    WheelWatch wheel_;
    TransitionHandle tween_;
    bool tracking_ = false, dragging_ = false;
    bool lockedX_ = false, lockedY_ = false;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

ScrollViewPtr newScrollView(Group* parent, const ScrollViewDef& def);

}  // namespace engine::widget
