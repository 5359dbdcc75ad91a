// The trophy room's car shelf: the five cars in the looks the garage chose, locked ones as silhouettes.
#include <string>

#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "levels/car_art.hpp"
#include "settings/scene_kit.hpp"
#include "settings/unlockables.hpp"

namespace qv::settings {

namespace {

// Draws a row of five cars into a scroll strip, each built from two body images, two wheels and a
// name. Positions and sizes come from a fixed table, while the look comes from the globals: the
// unlock flags decide between silhouette and full car, and the car's stats pick colour, decal and
// wheels. Special looks are handed to the caller's FinishEffects, which adds flames, colour
// cycling or ghosting to the images just made.
struct Offset {
    double x, y;
};

// The body offset counts from the shelf's origin, but the wheel offsets and `nameBelow` count from
// the body's own position. Moving a body up or down therefore needs the opposite change in
// `nameBelow` to keep the names level: body.y + nameBelow is 21 for every car, as in -4 + 25 and 4
// + 17.
struct ShelfCar {
    int car;
    const char* name;
    double w, h;
    Offset body;  // from (A, B)
    double wheel;
    Offset wheel1, wheel2;
    double nameBelow;
};

// Daradiv's body width (63) sets the steps: its centre 1.5 widths right of the label, the others 2.5 apart.
const ShelfCar kShelf[] = {
    {.car = 2,
     .name = "Daradiv",
     .w = 63,
     .h = 32,
     .body = {0, 0},
     .wheel = 35,
     .wheel1 = {40, 2},
     .wheel2 = {-40, 2},
     .nameBelow = 21},
    {.car = 4,
     .name = "McQuor",
     .w = 59,
     .h = 28,
     .body = {157.5, -4},
     .wheel = 35,
     .wheel1 = {42, 4},
     .wheel2 = {-39, 4},
     .nameBelow = 25},
    {.car = 5,
     .name = "Vuzer",
     .w = 65,
     .h = 28,
     .body = {315, -2},
     .wheel = 35,
     .wheel1 = {44, 2},
     .wheel2 = {-45, 2},
     .nameBelow = 23},
    {.car = 1,
     .name = "QuorPod",
     .w = 83,
     .h = 34,
     .body = {472.5, 1},
     .wheel = 35,
     .wheel1 = {25, -1},
     .wheel2 = {-25, -1},
     .nameBelow = 20},
    {.car = 3,
     .name = "Silhouette",
     .w = 65,
     .h = 23,
     .body = {630, 4},
     .wheel = 36,
     .wheel1 = {41, -4},
     .wheel2 = {-46, -4},
     .nameBelow = 17},
};

// No value means the car has no lock at all, as for cars 2 and 4. For the others 0 means locked,
// and a flag that was never saved counts as 0.
std::optional<int> unlockFlag(const CollectTable& c, int car) {
    switch (car) {
        case 1:
            return c.car1Unlock.value_or(0);
        case 3:
            return c.car3Unlock.value_or(0);
        case 5:
            return c.car5Unlock.value_or(0);
        default:
            return std::nullopt;
    }
}

std::shared_ptr<engine::Image> part(engine::Group& parent, const std::string& path, double w, double h,
                                    double x, double y, const std::string& name) {
    auto i = engine::display::newImageRect(&parent, path, w, h);
    i->x = x;
    i->y = y;
    i->name = name;
    return i;
}

}  // namespace

void buildCarShelf(engine::widget::ScrollView& strip, engine::Vec2 label, double inset,
                   FinishEffects& effects) {
    const Globals& g = globals();
    engine::Group& c = strip.content();
    // The 63 is Daradiv's body width from the table; the first car lands 94.5 to the right of the
    // label.
    const double A = label.x + 1.5 * 63, B = label.y - 2 + inset;
    const engine::Color grey{0.6f, 0.6f, 0.6f, 1};
    for (const ShelfCar& s : kShelf) {
        const double x = A + s.body.x, y = B + s.body.y;
        const std::string id = "car" + std::to_string(s.car);
        const auto flag = unlockFlag(g.collectTable, s.car);
        if (flag && *flag == 0) {
            part(c, carArt(s.car).blackout[0], s.w, s.h, x, y, id + "Body1");
            part(c, carArt(s.car).blackout[1], s.w, s.h, x, y, id + "Body2");
            part(c, "images/cars/wheels/wheelBlank.png", s.wheel, s.wheel, x + s.wheel1.x, y + s.wheel1.y,
                 id + "Wheel1");
            part(c, "images/cars/wheels/wheelBlank.png", s.wheel, s.wheel, x + s.wheel2.x, y + s.wheel2.y,
                 id + "Wheel2");
            newLabel(&c, "???", 7, x, y + s.nameBelow, 0, grey, id + "Name");
            continue;
        }
        // The cast only allows the call through the const reference; the stats are just read here.
        const CarStats& stats = const_cast<Globals&>(g).carTable(s.car);
        // A look outside its catalogue is drawn as the catalogue's first.
        const int colour = lookIndex(stats.CAR_COLOR, g.colorTable.size());
        // Looks are numbered from 1, so every table read below subtracts 1.
        const int decal = lookIndex(stats.DECAL, g.decalTable.size());
        const int wheel = lookIndex(stats.WHEEL, g.wheelTable.size());
        const char* art1 = colour == 20 ? carArt(s.car).gold[0] : carArt(s.car).plain[0];
        auto body1 = part(c, art1, s.w, s.h, x, y, id + "Body1");
        auto body2 = part(c, colour == 20 ? carArt(s.car).gold[1] : carArt(s.car).plain[1], s.w, s.h, x, y,
                          id + "Body2");
        auto w1 =
            part(c, g.wheelTable[wheel - 1], s.wheel, s.wheel, x + s.wheel1.x, y + s.wheel1.y, id + "Wheel1");
        auto w2 =
            part(c, g.wheelTable[wheel - 1], s.wheel, s.wheel, x + s.wheel2.x, y + s.wheel2.y, id + "Wheel2");
        // Kind 0 means a plain wheel without flames.
        if (const int kind = flameWheelKind(wheel)) {
            effects.flameWheel(c, kind, w1->x, w1->y)->name = id + "Flame1";
            effects.flameWheel(c, kind, w2->x, w2->y)->name = id + "Flame2";
        }
        // Decal 19 is no picture but an effect on both body images and both wheels. Decal 1 leaves
        // the body bare, and higher ones are blended over the same art the body was made from,
        // gold included.
        if (decal == 19) {
            for (auto* o : {body1.get(), body2.get(), w1.get(), w2.get()}) pixelate(*o);
        } else if (decal > 1) {
            decalBlend(*body1, art1, g.decalTable[decal - 1], 0.8);
        }
        const Rgb& tint = g.colorTable[colour - 1];
        // Only the first body image takes the tint; the second and the wheels keep their own
        // colours.
        body1->setFillColor(tint.r, tint.g, tint.b);
        // Colours 21 to 25 add an effect on top of their tint.
        if (colour == 24)
            effects.colourCycle(body1);
        else if (colour >= 21 && colour <= 23)
            effects.flame(c, *body1, colour)->name = id + "Emitter";
        else if (colour == 25)
            effects.ghosted(c, *body1)->name = id + "Emitter";
        newLabel(&c, s.name, 7, x, y + s.nameBelow, 0, grey, id + "Name");
    }
}

}  // namespace qv::settings
