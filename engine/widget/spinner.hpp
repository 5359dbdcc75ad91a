// A busy spinner: a ring of fading dots, or a given image, turned step by step while it runs.
#pragma once

#include <memory>
#include <string>

#include "engine/display/group.hpp"
#include "engine/widget/ticker.hpp"

namespace engine::widget {

struct SpinnerDef {
    std::string id;
    double x = 0, y = 0;  // centre
    double width = 40, height = 40;
    std::string image;           // turned instead of the dot ring when given
    double deltaAngle = 30;      // degrees per step
    double incrementEvery = 80;  // ms per step
};

class Spinner : public Group {
  public:
    static std::shared_ptr<Spinner> create(const SpinnerDef& def);

    void start();
    void stop();
    bool isSpinning() const { return ticker_.running(); }
    double angle() const { return wheel_->rotation; }

    const char* kind() const override { return "spinner"; }

  protected:
    explicit Spinner(const SpinnerDef& def) : def_(def) {}
    void onRemoved() override;

  private:
    void build();
    SpinnerDef def_;
    GroupPtr wheel_;
    Ticker ticker_;
    double elapsed_ = 0;
};

using SpinnerPtr = std::shared_ptr<Spinner>;

SpinnerPtr newSpinner(Group* parent, const SpinnerDef& def);

}  // namespace engine::widget
