// A slider from 0 to 100, drawn by the theme or skinned from an image sheet (ends, middle, fill, handle).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/group.hpp"
#include "engine/display/sprite/image_sheet.hpp"

namespace engine::widget {

class Slider;

struct SliderEvent {
    std::string phase;  // "began", "moved" (the value changed), "ended"
    Slider* target = nullptr;
    int value = 0;
};

// Frame numbers of the sheet (from 1); the ends are drawn frameWidth x frameHeight, the handle its own size.
struct SliderSkin {
    ImageSheetPtr sheet;
    int leftFrame = 0, middleFrame = 0, rightFrame = 0, fillFrame = 0, handleFrame = 0;
    double frameWidth = 10, frameHeight = 25;
    double handleWidth = 32, handleHeight = 32;
};

enum class SliderOrientation { Horizontal, Vertical };

struct SliderDef {
    std::string id;
    double x = 0, y = 0;  // centre
    double length = 200;  // width (horizontal) or height (vertical)
    SliderOrientation orientation = SliderOrientation::Horizontal;
    int value = 50;  // 0..100; a vertical slider has 100 at the top
    bool isEnabled = true;
    std::optional<SliderSkin> skin;
    std::function<void(const SliderEvent&)> listener;
};

class Slider : public Group {
  public:
    static std::shared_ptr<Slider> create(const SliderDef& def);

    int value() const { return value_; }
    // Moves the handle; clamped to 0..100; the listener is not called.
    void setValue(int value);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // The content point of a value along the track (the harness drags to it).
    Vec2 pointFor(int value) const;

    const char* kind() const override { return "slider"; }
    void describe(std::ostream& out) const override;

  protected:
    explicit Slider(const SliderDef& def) : def_(def), value_(def.value), enabled_(def.isEnabled) {}

  private:
    void build();
    void place();
    int valueAt(Vec2 local) const;
    bool onTouch(const TouchEvent& e);
    void send(const char* phase);
    bool vertical() const { return def_.orientation == SliderOrientation::Vertical; }
    SliderDef def_;
    int value_;
    bool enabled_;
    bool tracking_ = false;
    double thickness_ = 0;
    GroupPtr track_;  // drawn along x; turned for vertical sliders
    DisplayObjectPtr fill_, handle_;
};

using SliderPtr = std::shared_ptr<Slider>;

SliderPtr newSlider(Group* parent, const SliderDef& def);

}  // namespace engine::widget
