// The main menu's logo: a shadow under four tappable pieces (top bar, bottom bar, left and right wings),
// each with a lit pressed face.
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

constexpr const char* kRecipe = "tools/assets/recipes/menu_logo.cpp";

// Draws one bar for either state. A pressed bar lightens the base colour before the gradient is
// built from it, so both states keep the same shading and shape.
void bar(cairo_t* cr, double w, double h, const std::string& word, Rgba base, bool pressed) {
    const Rgba face = pressed ? lighter(base, 0.3) : base;
    roundRect(cr, 2, 2, w - 4, h - 4, h * 0.3);
    fillLinear(cr, 0, 0, 0, h, {{0, lighter(face, 0.35)}, {0.5, face}, {1, darker(face, 0.35)}});
    // Lays the same shape again, so the outline does not depend on the fill having kept its path.
    roundRect(cr, 2, 2, w - 4, h - 4, h * 0.3);
    stroke(cr, ink::outline, 2.5);
    text(cr, word, w / 2, h / 2 + 1, h * 0.62, pressed ? ink::white : ink::yellow, Align::centre, 1.6);
}

// A wing: a slanted plate with a flame stripe, mirrored for the right side.
void wing(cairo_t* cr, double w, double h, bool right, Rgba base, bool pressed) {
    const Rgba face = pressed ? lighter(base, 0.3) : base;
    // Mirrors single x values instead of flipping the context: with w = 96, x(4) is 92 on the
    // right wing. The stripe's gradient ends pass through it too, so the glow also turns round.
    auto x = [&](double v) { return right ? w - v : v; };
    polygon(cr, {{x(4), 3}, {x(w - 3), 3}, {x(w - 3), h - 3}, {x(w * 0.3), h - 3}});
    fillLinear(cr, 0, 0, 0, h, {{0, lighter(face, 0.3)}, {1, darker(face, 0.4)}});
    polygon(cr, {{x(4), 3}, {x(w - 3), 3}, {x(w - 3), h - 3}, {x(w * 0.3), h - 3}});
    stroke(cr, ink::outline, 2.5);
    polygon(cr,
            {{x(w * 0.35), h * 0.3}, {x(w * 0.88), h * 0.3}, {x(w * 0.88), h * 0.7}, {x(w * 0.5), h * 0.7}});
    fillLinear(cr, x(w * 0.35), 0, x(w * 0.88), 0, {{0, withAlpha(ink::orange, 0.2)}, {1, ink::yellow}});
}

}  // namespace

void addMenuLogo(Registry& r) {
    const double W = 202, H = 34, PW = 96, PH = 48;
    // Each piece is made twice under the same name, with "Over" added for the pressed face. The
    // lambdas copy pressed, so each keeps the state of its own pass.
    for (bool pressed : {false, true}) {
        const std::string over = pressed ? "Over" : "";
        r.add(Registry::image("images/menuLogoTop" + over + ".png", W, H, 3, kRecipe,
                              [=](cairo_t* cr) { bar(cr, W, H, "QUORVEX", ink::red, pressed); }));
        r.add(Registry::image("images/menuLogoBottom" + over + ".png", W, H, 3, kRecipe,
                              [=](cairo_t* cr) { bar(cr, W, H, "RACING", ink::blue, pressed); }));
        r.add(Registry::image("images/menuLogoLeft" + over + ".png", PW, PH, 3, kRecipe,
                              [=](cairo_t* cr) { wing(cr, PW, PH, false, ink::red, pressed); }));
        r.add(Registry::image("images/menuLogoRight" + over + ".png", PW, PH, 3, kRecipe,
                              [=](cairo_t* cr) { wing(cr, PW, PH, true, ink::blue, pressed); }));
    }
    r.add(Registry::image("images/menuLogoShadow.png", 214, 120, 2, kRecipe, [](cairo_t* cr) {
        // Six nested shapes, each 2 units further in, stack their faint black. The rim gets 0.08
        // alpha and the middle 1 - 0.92^6, about 0.39, which gives a soft edge without a blur.
        for (int i = 0; i < 6; ++i) {
            roundRect(cr, 2 + i * 2, 2 + i * 2, 210 - i * 4, 116 - i * 4, 18);
            fill(cr, withAlpha(ink::black, 0.08));
        }
    }));
}

}  // namespace assets::recipes
