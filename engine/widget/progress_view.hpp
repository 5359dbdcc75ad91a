// A horizontal progress bar from 0 to 1, optionally easing to each new value.
#pragma once

#include <memory>
#include <string>

#include "engine/display/group.hpp"

namespace engine {
class RoundedRect;
}

namespace engine::widget {

struct ProgressViewDef {
    std::string id;
    double x = 0, y = 0;  // centre
    double width = 150, height = 8;
    bool isAnimated = false;  // ease to a new value over a quarter second
    Color fillColor = Color::rgb(0.16, 0.62, 0.92);
    Color backgroundColor = Color::rgb(0.32, 0.33, 0.36);
    bool hideBackground = false;
};

class ProgressView : public Group {
  public:
    static std::shared_ptr<ProgressView> create(const ProgressViewDef& def);

    double progress() const { return progress_; }
    // Clamped to 0..1; anything else (a NaN) counts as 0.
    void setProgress(double progress);

    const char* kind() const override { return "progressView"; }
    void describe(std::ostream& out) const override;

  protected:
    explicit ProgressView(const ProgressViewDef& def) : def_(def) {}

  private:
    void build();
    ProgressViewDef def_;
    double progress_ = 0;
    std::shared_ptr<RoundedRect> fill_;
};

using ProgressViewPtr = std::shared_ptr<ProgressView>;

ProgressViewPtr newProgressView(Group* parent, const ProgressViewDef& def);

}  // namespace engine::widget
