// The menu and popup buttons: labelled bars, ovals and rounds in the five button colours, their
// pressed ("Over") forms, the icon buttons and the race's touch-zone pictures.
#include <cmath>
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Registers button, icon and touch-zone images with the Registry, pairing a file name, size and
// scale with a closure that paints the picture through cairo. Most buttons go through addPair,
// which can register a plain and a pressed image from one closure; pill and roundButton paint the
// backgrounds and the closures add symbols on top. Coordinates inside the closures are in the
// unscaled image size. The fill and stroke helpers leave the current path in place, so code can
// fill and then stroke one shape, but must clear the path before building another with raw cairo
// calls.
constexpr const char* kRecipe = "tools/assets/recipes/buttons.cpp";

// A glossy pill: body colour, a light upper band, a darker lip at the bottom and the outline.
// The pressed form is darker and its band lower, as if pushed in.
void pill(cairo_t* cr, double w, double h, double radius, Rgba c, bool pressed) {
    // The margin keeps the outline, which spreads 1.25 to either side of its path, inside the
    // image.
    const double o = 2.5;
    Rgba body = pressed ? darker(c, 0.28) : c;
    // The lip is a full shape painted first, and the face then hides all but its lower edge. At
    // height 40 the lip ends at 37.5 and the face at 34.5, or at 36.5 when pressed, so 3 units of
    // lip shrink to 1.
    roundRect(cr, o, o + 2, w - 2 * o, h - 2 * o - 2, radius);
    fill(cr, darker(body, 0.45));
    roundRect(cr, o, o + (pressed ? 2 : 0), w - 2 * o, h - 2 * o - 3, radius);
    fillLinear(cr, 0, o, 0, h - o, {{0, lighter(body, 0.25)}, {1, darker(body, 0.12)}});
    stroke(cr, ink::outline, 2.5);
    double bandTop = o + (pressed ? 6 : 4);
    // Starting half a radius in and losing a whole radius of width keeps the band centred: at
    // width 120 and radius 14 it runs from 9.5 to 110.5.
    roundRect(cr, o + radius * 0.5, bandTop, w - 2 * o - radius, (h - 2 * o) * 0.34, radius * 0.6);
    fill(cr, withAlpha(ink::white, pressed ? 0.12 : 0.3));
    cairo_new_path(cr);
}

// Built like pill, from a dark disc with a lighter face over it. For d = 64 the disc ends at y =
// 63 and the face at 60, or at 61 when pressed, so the visible lip narrows from 3 to 2.
void roundButton(cairo_t* cr, double d, Rgba c, bool pressed) {
    const double r = d / 2 - 3;
    Rgba body = pressed ? darker(c, 0.28) : c;
    circle(cr, d / 2, d / 2 + 2, r);
    fill(cr, darker(body, 0.45));
    circle(cr, d / 2, d / 2 + (pressed ? 1 : 0), r - 1);
    fillLinear(cr, 0, 3, 0, d - 3, {{0, lighter(body, 0.3)}, {1, darker(body, 0.15)}});
    stroke(cr, ink::outline, 3);
    ellipse(cr, d / 2, d * (pressed ? 0.34 : 0.3), r * 0.62, r * 0.3);
    fill(cr, withAlpha(ink::white, pressed ? 0.12 : 0.32));
    // Callers may go straight on with cairo_move_to, as xButton does; without this the highlight
    // ellipse would still be in the path and be stroked with their symbol.
    cairo_new_path(cr);
}

struct Colour {
    const char* name;
    Rgba c;
};
const Colour kColours[] = {{"red", ink::red},       {"green", ink::green}, {"blue", ink::blue},
                           {"yellow", ink::yellow}, {"grey", ink::grey},   {"white", hex("#e9edf3")}};

// Registers the plain image and, if withOver is set, a second one with "Over" added after the
// stem. Both closures hold their own copy of draw, so they don't depend on the caller's variables.
// The size isn't passed to draw, so a changed w or h must be changed inside the caller's closure
// too.
void addPair(Registry& r, const std::string& stem, double w, double h, double scale, bool withOver,
             std::function<void(cairo_t*, bool)> draw) {
    r.add(Registry::image("images/" + stem + ".png", w, h, scale, kRecipe,
                          [draw](cairo_t* cr) { draw(cr, false); }));
    if (withOver) {
        r.add(Registry::image("images/" + stem + "Over.png", w, h, scale, kRecipe,
                              [draw](cairo_t* cr) { draw(cr, true); }));
    }
}

void gear(cairo_t* cr, double cx, double cy, double r, Rgba c) {
    std::vector<Pt> pts;
    for (int i = 0; i < 32; ++i) {
        double a = i * M_PI / 16;
        // Points go in fours, two on the outer radius and two at 0.78 of it, so 32 points give
        // eight teeth. With r = 22 the gaps between teeth lie at about 17.2.
        double rr = (i % 4 < 2) ? r : r * 0.78;
        pts.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    polygon(cr, pts);
    fill(cr, c);
    stroke(cr, ink::outline, 2);
    circle(cr, cx, cy, r * 0.35);
    fill(cr, ink::outline);
}

// An arrow pointing right in a w x h box.
void arrowRight(cairo_t* cr, double w, double h, Rgba c) {
    polygon(cr, {{w * 0.08, h * 0.36},
                 {w * 0.55, h * 0.36},
                 {w * 0.55, h * 0.14},
                 {w * 0.94, h * 0.5},
                 {w * 0.55, h * 0.86},
                 {w * 0.55, h * 0.64},
                 {w * 0.08, h * 0.64}});
    fill(cr, c);
    // The outline grows with the box: 210 wide gives 6.3, while boxes under about 67 wide stay at
    // 2. It doesn't take on the transparency of c.
    stroke(cr, ink::outline, std::max(2.0, w * 0.03));
}

}  // namespace

void addButtons(Registry& r) {
    // Labelled bar buttons (the label is the game's text on top).
    for (const Colour& k : kColours) {
        Rgba c = k.c;
        std::string n = k.name;
        // The white row makes no bar, and grey gets no pressed form, so the six rows yield nine
        // images.
        if (n != "white")
            addPair(r, n + "Button", 120, 40, 2, n != "grey",
                    [c](cairo_t* cr, bool p) { pill(cr, 120, 40, 14, c, p); });
    }
    // Ovals of the circuit and cup choices.
    for (const char* n : {"Blue", "Red", "White", "Grey"}) {
        // Wrapping n in std::string makes == compare the letters; two plain const char* would
        // compare addresses. A name not tested here falls through to grey.
        Rgba c = std::string(n) == "Blue"    ? ink::blue
                 : std::string(n) == "Red"   ? ink::red
                 : std::string(n) == "White" ? hex("#e9edf3")
                                             : ink::grey;
        addPair(r, std::string("ovalBtn") + n, 120, 60, 2, std::string(n) != "Grey",
                [c](cairo_t* cr, bool p) { pill(cr, 120, 60, 30, c, p); });
    }
    // Round buttons.
    for (const char* n : {"Blue", "Green", "Grey", "Red", "White"}) {
        std::string s = n;
        Rgba c = s == "Blue"    ? ink::blue
                 : s == "Green" ? ink::green
                 : s == "Red"   ? ink::red
                 : s == "White" ? hex("#e9edf3")
                                : ink::grey;
        addPair(r, "rndBtn" + s, 64, 64, 2, s != "Grey",
                [c](cairo_t* cr, bool p) { roundButton(cr, 64, c, p); });
    }
    addPair(r, "rndBtnMusic", 64, 64, 2, true, [](cairo_t* cr, bool p) {
        roundButton(cr, 64, ink::purple, p);
        cairo_new_path(cr);
        // Both stems and the slanted beam are one line. The beam rises 4 over its 16 width and the
        // note heads, each 4 left of its stem, rise by the same 4.
        cairo_move_to(cr, 28, 44);
        cairo_line_to(cr, 28, 18);
        cairo_line_to(cr, 44, 14);
        cairo_line_to(cr, 44, 40);
        stroke(cr, ink::white, 3.5);
        ellipse(cr, 24, 45, 5.5, 4.5);
        fill(cr, ink::white);
        ellipse(cr, 40, 41, 5.5, 4.5);
        fill(cr, ink::white);
    });
    // Grand Prix buttons: a wide bar with a chequered flag at each end.
    for (const char* n : {"Blue", "Red", "White", "Grey"}) {
        std::string s = n;
        Rgba c = s == "Blue" ? ink::blue : s == "Red" ? ink::red : s == "White" ? hex("#e9edf3") : ink::grey;
        addPair(r, "grandPrix" + s + "Button", 160, 48, 2, s != "Grey", [c](cairo_t* cr, bool p) {
            pill(cr, 160, 48, 18, c, p);
            // Each flag is 16 wide, so starting at 14 and 130 leaves 14 free at both ends of the
            // 160 bar.
            for (double x0 : {14.0, 130.0})
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 3; ++j) {
                        cairo_rectangle(cr, x0 + i * 4, 16 + j * 4, 4, 4);
                        fill(cr, (i + j) % 2 ? ink::white : ink::outline);
                        cairo_new_path(cr);
                    }
        });
    }
    // The practice grid's level buttons: a rounded tile with the number written on it by the game;
    // the second pair marks the developer-ghost races.
    addPair(r, "levelButton", 52, 48, 2, true,
            [](cairo_t* cr, bool p) { pill(cr, 52, 48, 12, hex("#e9edf3"), p); });
    // No pressed form is asked for here because addPair would name it levelButton2Over; the next
    // entry registers it as levelButtonOver2 instead.
    addPair(r, "levelButton2", 52, 48, 2, false,
            [](cairo_t* cr, bool p) { pill(cr, 52, 48, 12, hex("#b8f0ff"), p); });
    r.add(Registry::image("images/levelButtonOver2.png", 52, 48, 2, kRecipe,
                          [](cairo_t* cr) { pill(cr, 52, 48, 12, hex("#b8f0ff"), true); }));
    r.add(Registry::image("images/levelButtonLocked.png", 52, 48, 2, kRecipe, [](cairo_t* cr) {
        pill(cr, 52, 48, 12, hex("#6a707c"), false);
        cairo_new_path(cr);
        // With y pointing down, the angles from pi to 2 pi trace the upper half of the circle,
        // which gives the shackle. The lock body is painted afterwards and covers its feet.
        cairo_arc(cr, 26, 20, 6, M_PI, 2 * M_PI);
        stroke(cr, ink::outline, 3);
        roundRect(cr, 17, 20, 18, 13, 3);
        fill(cr, hex("#8a909c"));
        stroke(cr, ink::outline, 2);
    }));
    r.add(Registry::image("images/raceTrack.png", 120, 64, 2, kRecipe, [](cairo_t* cr) {
        // Laid over a practice strip once the developer's ghost is beaten: a chequered sash.
        cairo_save(cr);
        roundRect(cr, 2, 2, 116, 60, 10);
        cairo_clip(cr);
        cairo_new_path(cr);
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 3; ++j) {
                // Each column steps 6 right and 2.2 up, and each row shifts 3 right, so the sash
                // climbs and leans. It starts at x = -20 and its last column starts at 154, past
                // both sides, so the clip trims its ends to the frame.
                double x = i * 6 - 20 + j * 3, y = 44 - i * 2.2 + j * 6;
                cairo_rectangle(cr, x, y, 6, 6);
                fill(cr, withAlpha((i + j) % 2 ? ink::white : ink::outline, 0.7));
                cairo_new_path(cr);
            }
        // The clip has to go before the border is stroked, or it would cut off the outer half of
        // the gold line.
        cairo_restore(cr);
        roundRect(cr, 2, 2, 116, 60, 10);
        stroke(cr, ink::gold, 3);
    }));
    r.add(Registry::image("images/menuIcon.png", 32, 32, 3, kRecipe, [](cairo_t* cr) {
        for (int i = 0; i < 3; ++i) {
            roundRect(cr, 4, 6 + i * 8, 24, 4.5, 2);
            fill(cr, ink::white);
            stroke(cr, ink::outline, 1.2);
        }
    }));
    r.add(Registry::image("images/handPoint.png", 35, 42, 3, kRecipe, [](cairo_t* cr) {
        // A pointing hand: index finger up at the left of the fist, thumb tucked across the front.
        const Rgba skin = hex("#ffd8b0");
        roundRect(cr, 8, 2, 7.5, 24, 3.75);
        fill(cr, skin);
        stroke(cr, ink::outline, 1.5);
        // Painted after the finger so that it hides the finger's lower end, from y = 19 to 26.
        roundRect(cr, 7, 19, 22, 20, 7);
        fill(cr, skin);
        stroke(cr, ink::outline, 1.5);
        cairo_new_path(cr);
        for (double y : {24.0, 29.0, 34.0}) {
            // Each move starts a separate piece of the path, so a single stroke draws three
            // unconnected finger lines.
            cairo_move_to(cr, 21, y);
            cairo_line_to(cr, 28, y);
        }
        stroke(cr, withAlpha(ink::outline, 0.5), 1);
        ellipse(cr, 15, 30, 7, 3.5);
        fill(cr, lighter(skin, 0.2));
        stroke(cr, ink::outline, 1.3);
    }));
    r.add(Registry::image("images/lightFrame.png", 32, 32, 3, kRecipe, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 28, 28, 6);
        stroke(cr, ink::outline, 4);
        // The narrower stroke runs over the same path, leaving 1 unit of dark edge on both sides
        // of the steel. The inside isn't filled.
        stroke(cr, ink::steel, 2);
        ellipse(cr, 12, 10, 6, 3);
        fill(cr, withAlpha(ink::white, 0.45));
    }));
    // Icon buttons.
    addPair(r, "xButton", 64, 64, 2, true, [](cairo_t* cr, bool p) {
        roundButton(cr, 64, ink::red, p);
        cairo_move_to(cr, 22, 22);
        cairo_line_to(cr, 42, 42);
        cairo_move_to(cr, 42, 22);
        cairo_line_to(cr, 22, 42);
        // Both diagonals share one path, so the dark stroke is finished before the white one
        // starts and no dark edge cuts across the white where they meet.
        stroke(cr, ink::outline, 9);
        stroke(cr, ink::white, 5);
    });
    addPair(r, "infoButton", 64, 64, 2, true, [](cairo_t* cr, bool p) {
        roundButton(cr, 64, ink::blue, p);
        text(cr, "i", 32, 33, 34, ink::white, Align::centre, 1.5);
    });
    addPair(r, "settingsButton", 100, 78, 2, true, [](cairo_t* cr, bool p) {
        pill(cr, 100, 78, 18, ink::grey, p);
        // The gear sits at 38 because the raised face spans 2.5 to 72.5, not the full 78. It
        // doesn't move when pressed.
        gear(cr, 50, 38, 22, ink::steel);
    });
    addPair(r, "storeButton", 100, 78, 2, true, [](cairo_t* cr, bool p) {
        pill(cr, 100, 78, 18, ink::green, p);
        circle(cr, 50, 38, 21);
        fillLinear(cr, 0, 17, 0, 59, {{0, hex("#fff199")}, {1, ink::goldDark}});
        stroke(cr, ink::outline, 2.5);
        text(cr, "R", 50, 39, 26, ink::goldDark, Align::centre);
    });
    addPair(r, "searchButton", 64, 64, 2, true, [](cairo_t* cr, bool p) {
        roundButton(cr, 64, ink::blue, p);
        circle(cr, 28, 28, 11);
        stroke(cr, ink::white, 5);
        cairo_new_path(cr);
        // The handle starts about 11.3 from the lens centre, right on the ring of radius 11.
        cairo_move_to(cr, 36, 36);
        cairo_line_to(cr, 46, 46);
        stroke(cr, ink::white, 6);
    });
    r.add(Registry::image("images/searchBox.png", 300, 50, 2, kRecipe, [](cairo_t* cr) {
        roundRect(cr, 3, 3, 294, 44, 12);
        fill(cr, ink::white);
        stroke(cr, ink::outline, 3);
        roundRect(cr, 8, 8, 284, 10, 5);
        fill(cr, hex("#e6eaf0"));
    }));

    // The race's touch zones: soft panels with the gesture they stand for; the race shows them faintly.
    auto zone = [&r](const std::string& name, double w, double h, std::function<void(cairo_t*)> glyph) {
        // The closure copies w, h and glyph, which are gone once zone returns; r is needed just
        // for the add call itself.
        r.add(Registry::image("images/" + name + ".png", w, h, 1, kRecipe, [w, h, glyph](cairo_t* cr) {
            roundRect(cr, 4, 4, w - 8, h - 8, 24);
            fill(cr, withAlpha(ink::white, 0.18));
            stroke(cr, withAlpha(ink::white, 0.6), 4);
            cairo_new_path(cr);
            glyph(cr);
        }));
    };
    zone("rightLeftButton", 220, 640, [](cairo_t* cr) {
        cairo_save(cr);
        // Centres the 140 box in the 220 x 640 panel, with 40 free at the sides and 250 above and
        // below.
        cairo_translate(cr, 40, 250);
        arrowRight(cr, 140, 140, withAlpha(ink::white, 0.55));
        cairo_restore(cr);
    });
    zone("upDownButton", 640, 320, [](cairo_t* cr) {
        // The two triangles face away from the middle line at y = 160 with their bases 20 from it,
        // and the lower one is fainter.
        polygon(cr, {{320, 60}, {400, 160}, {240, 160}});
        fill(cr, withAlpha(ink::white, 0.55));
        polygon(cr, {{320, 260}, {400, 180}, {240, 180}});
        fill(cr, withAlpha(ink::white, 0.35));
    });
    zone("quadrantButton", 220, 320, [](cairo_t* cr) {
        circle(cr, 110, 160, 50);
        fill(cr, withAlpha(ink::white, 0.35));
    });
    zone("upDownQuad", 320, 320, [](cairo_t* cr) {
        polygon(cr, {{160, 50}, {230, 140}, {90, 140}});
        fill(cr, withAlpha(ink::white, 0.55));
        polygon(cr, {{160, 270}, {230, 180}, {90, 180}});
        fill(cr, withAlpha(ink::white, 0.35));
    });

    // Arrows and markers of the controls.
    r.add(Registry::image("images/gasArrow.png", 150, 280, 1, kRecipe, [](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, 0, 70);
        arrowRight(cr, 150, 140, withAlpha(ink::green, 0.85));
        cairo_restore(cr);
    }));
    r.add(Registry::image("images/reverseArrow.png", 150, 280, 1, kRecipe, [](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, 150, 70);
        // Mirrors the arrow after the origin has moved to the right edge, so x becomes 150 - x:
        // the tip at 141 lands at 9 and points left.
        cairo_scale(cr, -1, 1);
        arrowRight(cr, 150, 140, withAlpha(ink::red, 0.85));
        cairo_restore(cr);
    }));
    r.add(Registry::image("images/gravityArrow.png", 270, 230, 1, kRecipe, [](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, 250, 10);
        // A quarter turn sends a local point (x, y) to (250 - y, 10 + x), so the arrow points
        // down. The box is 210 long and 230 across, which puts the tip at about (135, 207),
        // centred in the 270 width.
        cairo_rotate(cr, M_PI / 2);
        arrowRight(cr, 210, 230, withAlpha(ink::cyan, 0.85));
        cairo_restore(cr);
    }));
    r.add(Registry::image("images/boostArrow.png", 90, 155, 1, kRecipe, [](cairo_t* cr) {
        for (int i = 0; i < 3; ++i) {
            // The chevrons start at 14, 58 and 102 and are 40 tall, so the last ends at 142 within
            // the 155 height. Their opacity falls from 0.9 at the top to 0.5 at the bottom.
            double y = 14 + i * 44;
            polygon(cr, {{45, y}, {84, y + 40}, {64, y + 40}, {45, y + 20}, {26, y + 40}, {6, y + 40}});
            fill(cr, withAlpha(ink::orange, 0.9 - i * 0.2));
            stroke(cr, ink::outline, 3);
        }
    }));
    r.add(Registry::image("images/crossHair.png", 128, 128, 2, kRecipe, [](cairo_t* cr) {
        circle(cr, 64, 64, 58);
        fill(cr, withAlpha(ink::white, 0.15));
        stroke(cr, ink::white, 5);
        circle(cr, 64, 64, 20);
        stroke(cr, ink::white, 4);
        // Drops the inner ring from the path; otherwise the wider stroke for the ticks would go
        // over it again.
        cairo_new_path(cr);
        for (int i = 0; i < 4; ++i) {
            double a = i * M_PI / 2;
            // The four ticks run from radius 28 to 52, clear of the rings at 20 and 58.
            cairo_move_to(cr, 64 + 28 * std::cos(a), 64 + 28 * std::sin(a));
            cairo_line_to(cr, 64 + 52 * std::cos(a), 64 + 52 * std::sin(a));
        }
        stroke(cr, ink::white, 5);
    }));
    r.add(Registry::image("images/directionArrow.png", 70, 60, 3, kRecipe,
                          [](cairo_t* cr) { arrowRight(cr, 70, 60, ink::yellow); }));
}

}  // namespace assets::recipes
