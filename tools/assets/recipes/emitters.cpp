// Particle emitters (the three flame finishes, the ghost jellyfish) with their textures, and the
// fonts the game's texts use.
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"
#include "tools/assets/src/pex.hpp"

namespace assets::recipes {

namespace {

// Builds particle settings in code, pairs them with small white textures and registers both, along
// with the font files. flame and jellyfish only fill in a settings value; addEmitter wraps it in a
// callback that writes the XML once it is given a texture name. The textures are white so that the
// start and finish colours in the settings decide what is seen.
constexpr const char* kRecipe = "tools/assets/recipes/emitters.cpp";

// Rising flames; colour sets the finish (red, blue or white).
pex::Settings flame(pex::Colour start, pex::Colour finish) {
    pex::Settings s;
    s.maxParticles = 120;
    s.lifespan = 0.7;
    s.lifespanVariance = 0.25;
    s.angle = 90;
    s.angleVariance = 12;
    s.speed = 70;
    s.speedVariance = 25;
    s.sourceVarianceX = 14;
    s.sourceVarianceY = 4;
    s.gravityY = -60;
    // With the variances, particles start 24 to 44 in size and shrink to between 3 and 9.
    s.startSize = 34;
    s.startSizeVariance = 10;
    s.finishSize = 6;
    s.finishSizeVariance = 3;
    s.start = start;
    s.startVariance = {0.1, 0.1, 0.1, 0.1};
    s.finish = finish;
    return s;
}

// The ghost finish: slow pale blobs circling the car like jellyfish.
pex::Settings jellyfish(double radius) {
    pex::Settings s;
    // Type 1 is the radial mode of the pex format: particles move by radius and rotation, so no
    // speed or gravity is set here.
    s.emitterType = 1;
    s.maxParticles = 40;
    s.lifespan = 2.2;
    s.lifespanVariance = 0.5;
    // Each blob drifts from this radius in to minRadius during its life. A radius of 34 gives
    // starts between 27.2 and 40.8.
    s.maxRadius = radius;
    s.maxRadiusVariance = radius * 0.2;
    s.minRadius = 4;
    // In degrees: 40 a second over a life of 2.2 seconds is about 88, so a typical blob makes a
    // quarter turn.
    s.rotatePerSecond = 40;
    s.rotatePerSecondVariance = 20;
    s.angleVariance = 360;
    s.startSize = 28;
    s.startSizeVariance = 8;
    s.finishSize = 12;
    s.start = {0.6, 0.85, 1.0, 0.7};
    s.startVariance = {0.2, 0.1, 0, 0.1};
    s.finish = {0.8, 0.6, 1.0, 0};
    return s;
}

void addEmitter(Registry& r, const std::string& path, const std::string& texture, pex::Settings s) {
    Emitter e;
    e.path = path;
    e.texture = texture;
    e.recipe = kRecipe;
    // Captures the settings by copy, because s is gone once addEmitter returns.
    e.xml = [s](const std::string& tex) { return pex::write(s, tex); };
    r.add(std::move(e));
}

}  // namespace

void addEmitters(Registry& r) {
    r.add(Registry::image("emitters/fire.png", 64, 64, 1, kRecipe, [](cairo_t* cr) {
        circle(cr, 32, 32, 31);
        // Opacity reaches 0 at the disc's edge, so overlapping particles blend without visible
        // rims.
        fillRadial(cr, 32, 32, 31,
                   {{0, ink::white}, {0.35, withAlpha(ink::white, 0.8)}, {1, withAlpha(ink::white, 0)}});
    }));
    r.add(Registry::image("emitters/jellyfish.png", 64, 64, 1, kRecipe, [](cairo_t* cr) {
        // A soft bell with trailing tentacles, white so that the emitter's colours show.
        cairo_new_path(cr);
        cairo_move_to(cr, 10, 34);
        cairo_curve_to(cr, 10, 4, 54, 4, 54, 34);
        cairo_close_path(cr);
        fillRadial(cr, 32, 26, 26, {{0, ink::white}, {1, withAlpha(ink::white, 0.25)}});
        // Drops the bell's outline; otherwise the stroke below would trace it along with the
        // tentacles.
        cairo_new_path(cr);
        for (int i = 0; i < 5; ++i) {
            double x = 16 + i * 8;
            cairo_move_to(cr, x, 34);
            cairo_curve_to(cr, x - 4, 42, x + 4, 50, x, 60);
        }
        stroke(cr, withAlpha(ink::white, 0.6), 2.5);
    }));
    // The finish colours have alpha 0, so the flames fade out instead of vanishing at full
    // strength.
    const pex::Colour yellow{1, 0.8, 0.2, 1}, redEnd{0.9, 0.1, 0.05, 0};
    const pex::Colour cyan{0.4, 0.8, 1, 1}, blueEnd{0.1, 0.2, 1, 0};
    const pex::Colour white{1, 1, 1, 1}, greyEnd{0.7, 0.75, 0.85, 0};
    const pex::Settings fires[] = {flame(yellow, redEnd), flame(cyan, blueEnd), flame(white, greyEnd)};
    for (int n = 1; n <= 3; ++n) {
        // The texture name is relative to the emitter file's own folder, which is why the same
        // settings are registered twice with different names.
        addEmitter(r, "emitters/fire" + std::to_string(n) + ".pex", "fire.png", fires[n - 1]);
        // The race's and garage's flame finishes read these from the resource folder itself.
        addEmitter(r, "Fire" + std::to_string(n) + ".pex", "emitters/fire.png", fires[n - 1]);
    }
    addEmitter(r, "emitters/jellyfish.pex", "jellyfish.png", jellyfish(34));
    addEmitter(r, "emitters/jellyfish2.pex", "jellyfish.png", jellyfish(60));
}

void addFonts(Registry& r) {
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    // Both typefaces refer to the licence by the output path that the last entry registers, so the
    // three must change together.
    r.add(Font{"fonts/DejaVuSans-Bold.ttf", dir + "DejaVuSans-Bold.ttf", "display",
               "fonts/LICENSE-DejaVu.txt"});
    r.add(Font{"fonts/DejaVuSansCondensed-BoldOblique.ttf", dir + "DejaVuSansCondensed-BoldOblique.ttf",
               "futurism", "fonts/LICENSE-DejaVu.txt"});
    r.add(Font{"fonts/LICENSE-DejaVu.txt", "/usr/share/doc/fonts-dejavu-core/copyright", "licence", ""});
}

}  // namespace assets::recipes
