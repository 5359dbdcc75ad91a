// The control-scheme pictures of the loading screen and the settings' carousel: a screen with each touch
// zone where the race puts it, its word and the keys that press it. They are drawn from the race's own
// scheme table, so a picture cannot show a zone or a key the race does not have.
#include <algorithm>
#include <string>
#include <vector>

#include "race/control_schemes.hpp"
#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

namespace race = qv::race;

constexpr const char* kRecipe = "tools/assets/recipes/control_pictures.cpp";
// The race's screen in content units, and where it sits in the 480 x 247 picture. The bands above and
// below stay clear: the loading screen writes its tips there.
constexpr double kW = 480, kH = 320, kRatio = kH / kW;
constexpr double kLeft = 48, kTop = 30, kScreenW = 384, kScreenH = 164;
constexpr double kSx = kScreenW / kW, kSy = kScreenH / kH;

Rgba colourOf(race::DriveControl c) {
    switch (c) {
        case race::DriveControl::Gas:
            return ink::green;
        case race::DriveControl::Brake:
            return ink::red;
        case race::DriveControl::Jump:
            return ink::cyan;
        case race::DriveControl::Gravity:
            return ink::purple;
        default:
            return ink::grey;
    }
}

double capWidth(const std::string& key) {
    return 11 + 5.6 * static_cast<double>(key.size());
}

// Key caps side by side, centred on (cx, cy).
void keyCaps(cairo_t* cr, const std::vector<std::string>& keys, double cx, double cy) {
    constexpr double gap = 4, h = 15;
    double total = -gap;
    for (const auto& k : keys) total += capWidth(k) + gap;
    double x = cx - total / 2;
    for (const auto& k : keys) {
        const double w = capWidth(k);
        roundRect(cr, x, cy - h / 2, w, h, 3);
        fill(cr, hex("#eef1f6"));
        stroke(cr, ink::outline, 1.2);
        text(cr, k, x + w / 2, cy, 9, ink::outline);
        x += w + gap;
    }
}

void controlScheme(cairo_t* cr, int scheme) {
    cairo_rectangle(cr, 0, 0, 480, 247);
    fillLinear(cr, 0, 0, 0, 247, {{0, hex("#1a2448")}, {1, hex("#304a90")}});
    cairo_new_path(cr);
    roundRect(cr, kLeft - 8, kTop - 8, kScreenW + 16, kScreenH + 16, 14);
    fill(cr, hex("#0c1022"));
    stroke(cr, ink::steel, 4);
    const auto zones = race::schemeZones(scheme, kW, kH, kRatio);
    cairo_save(cr);
    roundRect(cr, kLeft, kTop, kScreenW, kScreenH, 8);
    cairo_clip(cr);
    for (const auto& z : zones) {
        const double x = kLeft + (z.box.x - z.box.w / 2) * kSx, y = kTop + (z.box.y - z.box.h / 2) * kSy;
        roundRect(cr, x + 2, y + 2, z.box.w * kSx - 4, z.box.h * kSy - 4, 8);
        const Rgba c = colourOf(z.control);
        fill(cr, mix(hex("#0c1022"), c, 0.55));
        stroke(cr, c, 2.5);
    }
    cairo_restore(cr);
    // Each word at the height the race writes it, centred across what the pedals leave of its zone: the
    // race's own spots lean to the screen's edge, where the key caps would not fit. A zone wide across the
    // middle has its word and keys side by side, clear of the loading screen's spinner in the centre.
    const race::Zone& pedal = zones.back().box;
    for (const auto& z : zones) {
        double x0 = z.box.x - z.box.w / 2, x1 = z.box.x + z.box.w / 2;
        if (z.box.w > pedal.w + 1) x0 = std::max(x0, pedal.w), x1 = std::min(x1, kW - pedal.w);
        const double ly = kTop + z.labelY * kSy;
        std::string word = z.label;
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char ch) { return std::toupper(ch); });
        const auto keys = race::keysFor(z.control);
        if (x1 - x0 > 2.5 * pedal.w) {
            text(cr, word, kLeft + (x0 + 0.22 * (x1 - x0)) * kSx, ly, 13, ink::white, Align::centre, 1.2);
            keyCaps(cr, keys, kLeft + (x0 + 0.78 * (x1 - x0)) * kSx, ly);
        } else {
            const double lx = kLeft + (x0 + x1) / 2 * kSx;
            text(cr, word, lx, ly - 7, 13, ink::white, Align::centre, 1.2);
            keyCaps(cr, keys, lx, ly + 12);
        }
    }
    // The keys with no zone: pause and back.
    const double y = kTop + kScreenH + 19;
    keyCaps(cr, race::keysFor(race::DriveControl::Pause), 178, y);
    text(cr, "Pause", 213, y, 11, ink::white, Align::centre, 1);
    keyCaps(cr, race::keysFor(race::DriveControl::Back), 265, y);
    text(cr, "Back", 300, y, 11, ink::white, Align::centre, 1);
}

}  // namespace

void addControlPictures(Registry& r) {
    for (int s = 1; s <= 6; ++s)
        r.add(Registry::image("images/controlScheme" + std::to_string(s) + ".png", 480, 247, 2, kRecipe,
                              [s](cairo_t* cr) { controlScheme(cr, s); }));
}

}  // namespace assets::recipes
