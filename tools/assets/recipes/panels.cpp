// Boxes, frames, headers, bars and the small UI items of the menus, popups, results and garage.
// Boxes the game tints grey are drawn light, so the tint gives them their final shade.
#include <cmath>
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Passed along with each picture as its recipe. It names this file and has to change with its
// path.
constexpr const char* kRecipe = "tools/assets/recipes/panels.cpp";

// Paints in layers: the gradient body, the sheen, the dark border, then a thin light line inside
// it. Colours may be translucent, but the border and the inner line do not follow their alpha.
void panel(cairo_t* cr, double w, double h, double r, Rgba top, Rgba bottom, double border) {
    // A stroke spreads half its width to each side, so the shape is set in by half the border plus
    // 1. With a border of 5 it starts at 3.5 and the stroke covers 1 to 6, clear of the picture's
    // edge.
    roundRect(cr, border / 2 + 1, border / 2 + 1, w - border - 2, h - border - 2, r);
    fillLinear(cr, 0, 0, 0, h, {{0, top}, {1, bottom}});
    // A soft sheen over the upper part, kept inside the panel.
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_rectangle(cr, 0, 0, w, h * 0.45);
    // The white fades to nothing exactly at 45% of the height, so the sheen ends without a visible
    // line.
    fillLinear(cr, 0, 0, 0, h * 0.45, {{0, withAlpha(ink::white, 0.14)}, {1, withAlpha(ink::white, 0)}});
    cairo_new_path(cr);
    // Lifts the clip before the border is stroked; under it the outer half of the border would be
    // lost. Cairo's restore does not bring back a path, so the shape is laid again next.
    cairo_restore(cr);
    roundRect(cr, border / 2 + 1, border / 2 + 1, w - border - 2, h - border - 2, r);
    stroke(cr, ink::outline, border);
    roundRect(cr, border + 4, border + 4, w - 2 * border - 8, h - 2 * border - 8, r * 0.7);
    stroke(cr, withAlpha(ink::white, 0.5), 2);
    // Leaves the context with an empty path. Callers such as holoResultsBox.png go on with plain
    // cairo_move_to calls, and a leftover inner line would be stroked in their colour.
    cairo_new_path(cr);
}

// Puts "images/" in front of the name, so callers give only the file name.
void add(Registry& r, const std::string& name, double w, double h, double scale,
         std::function<void(cairo_t*)> draw) {
    r.add(Registry::image("images/" + name, w, h, scale, kRecipe, std::move(draw)));
}

}  // namespace

// Registers the pictures one by one, mostly as small drawings in their own units. The slider sheet
// at the end is built separately because it also carries frame rectangles.
void addPanels(Registry& r) {
    add(r, "blankBox.png", 320, 220, 2,
        [](cairo_t* cr) { panel(cr, 320, 220, 18, hex("#fbfcfe"), hex("#cfd6e2"), 5); });
    add(r, "squareBox.png", 240, 120, 2,
        [](cairo_t* cr) { panel(cr, 240, 120, 10, hex("#f4f7fb"), hex("#c5ccd8"), 4); });
    add(r, "numBox.png", 80, 40, 2, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 76, 36, 8);
        fillLinear(cr, 0, 0, 0, 40, {{0, hex("#20263a")}, {1, hex("#0c0f1a")}});
        stroke(cr, ink::steel, 2.5);
    });
    add(r, "boxHeader.png", 480, 32, 2, [](cairo_t* cr) {
        roundRect(cr, 1, 1, 478, 30, 8);
        fillLinear(cr, 0, 0, 0, 32, {{0, hex("#3b7be8")}, {1, hex("#1c4aa8")}});
        stroke(cr, ink::outline, 2);
        // The gloss needs its own path, or its white would cover the whole header and not just the
        // strip.
        cairo_new_path(cr);
        cairo_rectangle(cr, 6, 4, 468, 8);
        fill(cr, withAlpha(ink::white, 0.22));
    });
    add(r, "challengeResults.png", 210, 316, 2, [](cairo_t* cr) {
        panel(cr, 210, 316, 16, withAlpha(hex("#1b2340"), 0.92), withAlpha(hex("#0d1226"), 0.92), 4);
    });
    add(r, "holoResultsBox.png", 300, 90, 2, [](cairo_t* cr) {
        panel(cr, 300, 90, 12, withAlpha(hex("#1b2b50"), 0.9), withAlpha(hex("#0d1530"), 0.9), 3);
        // Dividers at x = 75, 150 and 225 split the 300-wide box into four equal columns.
        for (int i = 1; i < 4; ++i) {
            cairo_move_to(cr, i * 75, 12);
            cairo_line_to(cr, i * 75, 78);
        }
        stroke(cr, withAlpha(ink::cyan, 0.6), 2);
    });
    add(r, "gpFinishBox.png", 300, 110, 2, [](cairo_t* cr) {
        panel(cr, 300, 110, 12, withAlpha(hex("#2a1b40"), 0.92), withAlpha(hex("#120b24"), 0.92), 3);
        // Faint chequered flags in the top corners.
        for (int side = 0; side < 2; ++side)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    if ((x + y) % 2 == 0)
                        cairo_rectangle(cr, (side ? 300 - 14 - 24 : 14) + x * 6, 12 + y * 6, 6, 6);
        // All the squares are filled in one go, which gives both flags the same even tint.
        fill(cr, withAlpha(ink::white, 0.22));
        cairo_new_path(cr);
    });
    add(r, "newLoginBox.png", 384, 256, 2, [](cairo_t* cr) {
        panel(cr, 384, 256, 22, withAlpha(hex("#ffffff"), 0.95), withAlpha(hex("#dfe6f0"), 0.95), 5);
        roundRect(cr, 12, 12, 360, 40, 14);
        // The bar stays blank: the sign-in scene writes its own title ("Sign In") on it.
        fillLinear(cr, 0, 12, 0, 52, {{0, hex("#4a8cf0")}, {1, hex("#2456b8")}});
    });
    add(r, "newUserBg.png", 384, 288, 2, [](cairo_t* cr) {
        panel(cr, 384, 288, 22, withAlpha(hex("#ffffff"), 0.95), withAlpha(hex("#dfe6f0"), 0.95), 5);
        // The four fields stand one sixth of the screen height apart, the first at a fifth of it.
        for (int i = 0; i < 4; ++i) {
            // Field centres fall at y = 64, 117.3, 170.7 and 224, taking 320 as the screen height;
            // the 17 is half a field's height. They must stay in step with the input fields laid
            // over them.
            roundRect(cr, 42, 64 + i * 320.0 / 6 - 17, 300, 34, 10);
            fill(cr, hex("#eef2f8"));
            stroke(cr, ink::grey, 2);
        }
    });
    add(r, "ovalBorderBg.png", 336, 82, 2, [](cairo_t* cr) {
        // A radius of 38 is half the height of 76, so the ends are full half circles. The gold
        // stroke below then runs down the middle of the wider dark one.
        roundRect(cr, 3, 3, 330, 76, 38);
        fill(cr, withAlpha(ink::night, 0.35));
        stroke(cr, ink::outline, 5);
        stroke(cr, ink::gold, 2.5);
    });
    add(r, "scoreBoard.png", 200, 86, 2, [](cairo_t* cr) {
        panel(cr, 200, 86, 14, hex("#2a3454"), hex("#121a30"), 4);
        roundRect(cr, 12, 10, 176, 18, 6);
        fillLinear(cr, 0, 10, 0, 28,
                   {{0, withAlpha(hex("#5a86e0"), 0.85)}, {1, withAlpha(hex("#2a4a9a"), 0.85)}});
        stroke(cr, withAlpha(ink::white, 0.35), 1);
    });
    add(r, "sliderBack.png", 225, 24, 2, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 221, 20, 10);
        fillLinear(cr, 0, 2, 0, 22, {{0, hex("#1a1f2e")}, {1, hex("#3a4258")}});
        stroke(cr, ink::outline, 2);
    });
    add(r, "grayLine.png", 120, 12, 2, [](cairo_t* cr) {
        roundRect(cr, 1, 1, 118, 10, 5);
        fill(cr, hex("#7a808c"));
        stroke(cr, ink::outline, 1.5);
    });
    add(r, "timerLine.png", 120, 8, 2, [](cairo_t* cr) {
        roundRect(cr, 0.5, 0.5, 119, 7, 3.5);
        // The colours run along the length, green at the left, yellow in the middle and red at the
        // right.
        fillLinear(cr, 0, 0, 120, 0, {{0, ink::green}, {0.5, ink::yellow}, {1, ink::red}});
        stroke(cr, ink::outline, 1);
    });
    add(r, "colorSample.png", 80, 40, 2, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 76, 36, 8);
        fillLinear(cr, 0, 0, 0, 40, {{0, ink::white}, {1, hex("#d8dde6")}});
        stroke(cr, ink::outline, 2.5);
    });
    add(r, "colorSampleGold.png", 80, 40, 2, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 76, 36, 8);
        fillLinear(cr, 0, 0, 80, 40, {{0, hex("#fff3a8")}, {0.5, ink::gold}, {1, ink::goldDark}});
        stroke(cr, ink::outline, 2.5);
    });
    add(r, "colorBlank.png", 80, 40, 2, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 76, 36, 8);
        fill(cr, hex("#4a4f5a"));
        stroke(cr, hex("#2a2e36"), 2.5);
    });
    add(r, "decalSample.png", 80, 40, 2, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 76, 36, 8);
        fill(cr, hex("#e8ecf2"));
        stroke(cr, ink::outline, 2.5);
        // Starts afresh so that the blue stroke follows only the sample curve and not the box as
        // well.
        cairo_new_path(cr);
        cairo_move_to(cr, 10, 30);
        cairo_curve_to(cr, 30, 8, 50, 34, 70, 10);
        stroke(cr, ink::blue, 5);
    });
    add(r, "lock.png", 50, 50, 3, [](cairo_t* cr) {
        cairo_new_path(cr);
        // With y pointing down, the arc from pi to 2 pi is the upper half: from (14, 22) over (25,
        // 11) to (36, 22). The body is painted later and starts at y = 21, which hides the
        // shackle's ends.
        cairo_arc(cr, 25, 22, 11, M_PI, 2 * M_PI);
        stroke(cr, ink::outline, 8);
        stroke(cr, ink::steel, 4.5);
        roundRect(cr, 8, 21, 34, 25, 5);
        fillLinear(cr, 0, 21, 0, 46, {{0, hex("#ffe070")}, {1, ink::goldDark}});
        stroke(cr, ink::outline, 2.5);
        circle(cr, 25, 31, 3.5);
        fill(cr, ink::outline);
        // The slot joins the circle still on the path. Filling both again in the same colour
        // changes nothing in the circle.
        cairo_rectangle(cr, 23.5, 31, 3, 8);
        fill(cr, ink::outline);
    });
    add(r, "trophy.png", 64, 80, 2, [](cairo_t* cr) {
        cairo_new_path(cr);
        cairo_move_to(cr, 14, 8);
        cairo_line_to(cr, 50, 8);
        cairo_curve_to(cr, 50, 34, 42, 44, 32, 46);
        cairo_curve_to(cr, 22, 44, 14, 34, 14, 8);
        cairo_close_path(cr);
        fillLinear(cr, 14, 0, 50, 0, {{0, hex("#fff3a8")}, {0.5, ink::gold}, {1, ink::goldDark}});
        stroke(cr, ink::outline, 2.5);
        cairo_new_path(cr);
        cairo_arc(cr, 14, 18, 8, M_PI / 2, 3 * M_PI / 2);
        // Needed between the handles: cairo_arc draws a straight line from the current point to
        // its start, so without this move a bar would cross the cup from (14, 10) to (50, 10).
        cairo_move_to(cr, 50, 10);
        cairo_arc(cr, 50, 18, 8, -M_PI / 2, M_PI / 2);
        stroke(cr, ink::outline, 5);
        stroke(cr, ink::gold, 2.5);
        polygon(cr, {{28, 46}, {36, 46}, {38, 60}, {26, 60}});
        fill(cr, ink::goldDark);
        stroke(cr, ink::outline, 2);
        roundRect(cr, 16, 60, 32, 14, 3);
        fill(cr, hex("#5a3a20"));
        stroke(cr, ink::outline, 2);
        star(cr, 32, 24, 8, 3.5, 5);
        fill(cr, ink::white);
    });
    add(r, "ribbon1.png", 40, 48, 3, [](cairo_t* cr) {
        // The tails go first so that the rosette covers their upper ends. The second tail mirrors
        // this one about x = 20, for example 4 becomes 36 and 17 becomes 23.
        polygon(cr, {{12, 24}, {4, 46}, {12, 42}, {17, 48}, {20, 28}});
        fill(cr, ink::blue);
        stroke(cr, ink::outline, 1.5);
        polygon(cr, {{28, 24}, {36, 46}, {28, 42}, {23, 48}, {20, 28}});
        fill(cr, ink::blue);
        stroke(cr, ink::outline, 1.5);
        // Twelve points with radii as close as 16 and 12.5 give a frilled edge rather than a star.
        star(cr, 20, 18, 16, 12.5, 12);
        fill(cr, ink::gold);
        stroke(cr, ink::outline, 1.5);
        circle(cr, 20, 18, 9);
        fill(cr, ink::white);
        text(cr, "1", 20, 18.5, 12, ink::goldDark);
    });
    add(r, "newRecord.png", 70, 25, 4, [](cairo_t* cr) {
        roundRect(cr, 1, 1, 68, 23, 8);
        fillLinear(cr, 0, 0, 0, 25, {{0, hex("#ff6a5a")}, {1, hex("#c8202a")}});
        stroke(cr, ink::outline, 1.5);
        text(cr, "NEW RECORD!", 35, 12.5, 7.5, ink::white, Align::centre, 0.6);
    });
    add(r, "goldLogo.png", 35, 40, 6, [](cairo_t* cr) {
        star(cr, 17.5, 21, 16, 7, 5);
        fillLinear(cr, 0, 4, 0, 38, {{0, hex("#fff6b0")}, {0.5, ink::gold}, {1, ink::goldDark}});
        // Bevelled facets: each arm lit on one side and shaded on the other.
        for (int i = 0; i < 5; ++i) {
            // The tips stand 72 degrees apart from the top, with a notch 36 degrees to either
            // side. For i = 0 the tip is (17.5, 5) and the notches are near (21.6, 15.3) and
            // (13.4, 15.3).
            double tip = -M_PI / 2 + i * 2 * M_PI / 5, side = tip + M_PI / 5;
            Pt c{17.5, 21}, t{17.5 + 16 * std::cos(tip), 21 + 16 * std::sin(tip)};
            Pt a{17.5 + 7 * std::cos(side), 21 + 7 * std::sin(side)},
                b{17.5 + 7 * std::cos(tip - M_PI / 5), 21 + 7 * std::sin(tip - M_PI / 5)};
            // Splits the arm along the line from centre to tip and darkens the clockwise half; the
            // other half is lightened. The radii 16 and 7 must match the star's, or the facets
            // stray from its edge.
            polygon(cr, {c, t, a});
            fill(cr, withAlpha(ink::goldDark, 0.35));
            polygon(cr, {c, b, t});
            fill(cr, withAlpha(ink::white, 0.2));
        }
        // The outline comes last, over the facets, so that their edges do not cut into it.
        star(cr, 17.5, 21, 16, 7, 5);
        stroke(cr, ink::outline, 1.5);
    });
    add(r, "zShadow.png", 35, 40, 4, [](cairo_t* cr) {
        // The same star on the same canvas size as goldLogo.png, so the shadow matches it in shape
        // and place. A change to one needs the same change to the other.
        star(cr, 17.5, 21, 16, 7, 5);
        fill(cr, ink::black);
    });
    add(r, "raceTrackBackGround.png", 200, 70, 2, [](cairo_t* cr) {
        panel(cr, 200, 70, 16, withAlpha(hex("#1c2440"), 0.9), withAlpha(hex("#0c1024"), 0.9), 3);
    });
    add(r, "xtremeFont.png", 56, 8, 4,
        [](cairo_t* cr) { text(cr, "XTREME", 28, 4, 8, ink::orange, Align::centre, 0.5); });
    add(r, "quorBallTitle.png", 350, 34, 2,
        [](cairo_t* cr) { text(cr, "QUOR BALL", 175, 17, 30, ink::yellow, Align::centre, 2.5); });
    add(r, "quorBallPaddle.png", 25, 90, 4, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 21, 86, 10);
        fillLinear(cr, 2, 0, 23, 0, {{0, lighter(ink::cyan, 0.4)}, {1, ink::blue}});
        stroke(cr, ink::outline, 2);
        // Steel end caps, a gloss streak and grip bands across the middle.
        for (double y : {4.0, 76.0}) {
            roundRect(cr, 4, y, 17, 10, 5);
            fillLinear(cr, 4, 0, 21, 0, {{0, ink::white}, {1, ink::grey}});
            stroke(cr, ink::outline, 1.2);
        }
        roundRect(cr, 6, 17, 3.5, 56, 1.75);
        fill(cr, withAlpha(ink::white, 0.6));
        for (int i = 0; i < 4; ++i) {
            roundRect(cr, 11, 36 + i * 5, 9, 2.2, 1.1);
            fill(cr, withAlpha(ink::night, 0.45));
        }
        cairo_new_path(cr);
    });
    add(r, "magnet.png", 550, 550, 1, [](cairo_t* cr) {
        circle(cr, 275, 275, 270);
        // The field is clear at the centre, faint at 70% of the radius and strongest at the rim.
        // The four rings stop at 240, inside the edge at 270.
        fillRadial(cr, 275, 275, 270,
                   {{0, withAlpha(ink::purple, 0.0)},
                    {0.7, withAlpha(ink::purple, 0.15)},
                    {1, withAlpha(ink::purple, 0.45)}});
        for (int i = 1; i <= 4; ++i) {
            circle(cr, 275, 275, 60.0 * i);
            stroke(cr, withAlpha(ink::white, 0.15), 3);
        }
        cairo_new_path(cr);
        // The bend and the right leg are one line, since the arc ends at (320, 260) where the leg
        // begins. The move then goes back to the arc's start for the left leg.
        cairo_arc(cr, 275, 260, 45, M_PI, 2 * M_PI);
        cairo_line_to(cr, 320, 320);
        cairo_move_to(cr, 230, 260);
        cairo_line_to(cr, 230, 320);
        stroke(cr, ink::outline, 28);
        stroke(cr, ink::red, 20);
        cairo_new_path(cr);
        // The steel tips are 20 wide, like the red stroke, and centred on the legs at 230 and 320,
        // so they cap the red but leave the dark edge showing.
        cairo_rectangle(cr, 220, 304, 20, 18);
        cairo_rectangle(cr, 310, 304, 20, 18);
        fill(cr, ink::steel);
    });
    add(r, "gradient.png", 480, 128, 2, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 480, 128);
        // Fades from nearly opaque at the top to clear at the bottom, so the lower edge blends
        // into whatever lies behind.
        fillLinear(cr, 0, 0, 0, 128, {{0, withAlpha(ink::night, 0.85)}, {1, withAlpha(ink::night, 0)}});
    });
    add(r, "gradient@2x.png", 240, 240, 2, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 240, 240);
        // The corners are 120 * sqrt(2), about 169.7, from the centre, so a radius of 170 brings
        // the darkest shade just to them. The middle of each side reaches only about 0.26 alpha.
        fillRadial(cr, 120, 120, 170,
                   {{0, withAlpha(ink::white, 0)},
                    {0.6, withAlpha(ink::night, 0.1)},
                    {1, withAlpha(ink::night, 0.7)}});
    });
    // The slider sheet: its five frames at the places the settings screen reads them.
    Picture slider = Registry::image("images/sliderSheet.png", 962, 314, 1, kRecipe, [](cairo_t* cr) {
        // Draws one bar of the sheet. All bars share the same y and height, so only the x, the
        // width and the colour vary.
        auto bar = [cr](double x, double w, Rgba c) {
            roundRect(cr, x, 20, w, 240, 30);
            fillLinear(cr, 0, 20, 0, 260, {{0, lighter(c, 0.35)}, {1, darker(c, 0.2)}});
            stroke(cr, ink::outline, 10);
        };
        bar(800, 160, ink::grey);   // right end
        bar(638, 160, ink::green);  // fill
        bar(476, 160, ink::grey);   // middle
        bar(314, 160, ink::green);  // left end
        circle(cr, 157, 157, 146);  // handle
        fillLinear(cr, 0, 10, 0, 304, {{0, ink::white}, {1, hex("#b8c0cc")}});
        stroke(cr, ink::outline, 12);
        circle(cr, 157, 157, 60);
        fill(cr, ink::blue);
    });
    // One rectangle for each frame, as x, y, width and height, in the order drawn above: right
    // end, fill, middle, left end, handle. The x and width repeat the bar calls, so a bar that
    // moves must take its rectangle with it.
    slider.rects = {
        {800, 2, 160, 279}, {638, -15, 160, 279}, {476, -15, 160, 279}, {314, 2, 160, 279}, {2, 2, 310, 310}};
    // The rectangles have to be set before this line, because the picture is moved into the
    // registry and must not be used afterwards.
    r.add(std::move(slider));
}

}  // namespace assets::recipes
