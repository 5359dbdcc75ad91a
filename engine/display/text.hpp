// A text line or paragraph drawn with SDL_ttf; fonts fall back to DejaVu Sans, then to a placeholder box.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/display/display_object.hpp"

namespace engine {

enum class TextAlign { Left, Center, Right };

struct TextDef {
    std::string text;
    std::string font;      // resource path of a .ttf; empty = the default font
    double fontSize = 14;  // content units
    double width = 0;      // wrap width in content units; 0 = one line per newline, no wrapping
    TextAlign align = TextAlign::Left;
    Color color{1, 1, 1, 1};
};

class Text : public DisplayObject {
  public:
    static std::shared_ptr<Text> create(const TextDef& def);

    const std::string& text() const { return def_.text; }
    void setText(const std::string& text);
    const TextDef& def() const { return def_; }
    void setFontSize(double size);

    double width() const override { return laidOut().first; }
    double height() const override { return laidOut().second; }
    Bounds localBounds() const override;
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "text"; }
    void describe(std::ostream& out) const override;

    // The font file used for `font` (after fallbacks); empty when no font could be opened.
    static std::string resolveFont(const std::string& font);
    static const char* kDefaultFont;

  protected:
    explicit Text(const TextDef& def);

  private:
    // The size is measured when first asked after a change: a race's clock and speed change their texts
    // every frame, and shaping them each time cost more than the frame's physics when nothing drew them.
    std::pair<double, double> laidOut() const;
    void layout() const;
    TextDef def_;
    mutable double w_ = 0, h_ = 0;
    mutable bool laidOut_ = false;
};

}  // namespace engine
