// Switches: an on/off slider switch, a checkbox and radio buttons (one on per parent group).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/group.hpp"

namespace engine {
class RoundedRect;
class Circle;
}  // namespace engine

namespace engine::widget {

class Switch;

enum class SwitchStyle { OnOff, Checkbox, Radio };

struct SwitchEvent {
    // "began" (the press, which flips the state), "ended" (released over it), "cancelled" (released
    // elsewhere)
    std::string phase;
    Switch* target = nullptr;
    bool isOn = false;
};

struct SwitchDef {
    std::string id;
    double x = 0, y = 0;  // centre
    SwitchStyle style = SwitchStyle::OnOff;
    bool initialSwitchState = false;
    bool isEnabled = true;
    double size = 0;  // checkbox and radio side; on/off switch height (0: the theme's)
    std::function<void(const SwitchEvent&)> onPress;
    std::function<void(const SwitchEvent&)> onRelease;
    std::function<void(const SwitchEvent&)> onEvent;
};

class Switch : public Group {
  public:
    static std::shared_ptr<Switch> create(const SwitchDef& def);

    bool isOn() const { return on_; }
    // Sets the state; an on/off switch slides its knob when `animated`. onComplete runs once the look has
    // settled (at once without animation). Turning a radio button on turns its siblings off.
    void setState(bool on, bool animated = false, std::function<void()> onComplete = {});
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    SwitchStyle style() const { return def_.style; }
    bool isAnimating() const { return animating_; }

    const char* kind() const override { return "switch"; }
    void describe(std::ostream& out) const override;

  protected:
    explicit Switch(const SwitchDef& def) : def_(def), on_(def.initialSwitchState), enabled_(def.isEnabled) {}

  private:
    void build();
    void showState(bool animated, std::function<void()> onComplete);
    bool onTouch(const TouchEvent& e);
    void send(const char* phase, const std::function<void(const SwitchEvent&)>& extra);
    SwitchDef def_;
    bool on_;
    bool enabled_;
    bool tracking_ = false;
    bool animating_ = false;
    double w_ = 0, h_ = 0;
    std::shared_ptr<RoundedRect> track_;
    std::shared_ptr<Circle> knob_;
    DisplayObjectPtr mark_;  // the checkbox's tick or the radio's dot
};

using SwitchPtr = std::shared_ptr<Switch>;

SwitchPtr newSwitch(Group* parent, const SwitchDef& def);

}  // namespace engine::widget
