// The level data the tool writes: generated parts (tiles, coins, loops, checkpoints, finish) merged with
// the objects the track source places by hand.
#include "generate.hpp"

#include <cmath>
#include <set>
#include <stdexcept>

#include "levels/level_facts.hpp"

namespace levelgen {
namespace {

using nlohmann::json;

// Two decimals keep the written files short: 12.3471 becomes 12.35. Halves round away from zero,
// so mirrored coordinates stay mirrored.
double round2(double v) {
    return std::round(v * 100) / 100;
}

// Writes the corners as one flat list, x then y for each, measured from `origin`. A corner at
// (1100, 450) with origin (1000, 500) gives 100, -50. shapeJson reads its local bodies from the
// same flat form.
json polyJson(const Polygon& p, Vec origin) {
    json out = json::array();
    for (Vec v : p) {
        out.push_back(round2(v.x - origin.x));
        out.push_back(round2(v.y - origin.y));
    }
    return out;
}

// `at` is the middle of the box, so a caller that wants the box to stand on a surface must lift it
// by half its height, as the checkpoints do.
json sensor(Vec at, double w, double h, const std::string& tag, double rotation = 0) {
    return {{"x", round2(at.x)}, {"y", round2(at.y)}, {"width", w},
            {"height", h},       {"objType", tag},    {"rotation", rotation}};
}

std::string dir(const Track& t) {
    return "levels/level" + std::to_string(t.level) + "/";
}

// Lays the tiles row by row from the top left, with the whole grid centred on `centre` and
// pictures numbered from 1. With 4 columns of width 100 around 0, the first tile's middle is at
// -200 + 50 = -150. `cols` must not be 0, as it divides.
json tileGrid(const std::string& prefix, int count, double w, double h, int cols, Vec centre,
              const json* alpha = nullptr, bool midground = false) {
    json out = json::array();
    // Rounds up, so a part row counts as a row: 10 tiles in 4 columns make 13 / 4 = 3 rows. The
    // two tiles of the last row stand at its left.
    int rows = (count + cols - 1) / cols;
    for (int i = 0; i < count; ++i) {
        int c = i % cols, r = i / cols;
        json tile = {{"image", prefix + std::to_string(i + 1) + ".png"},
                     {"width", w},
                     {"height", h},
                     {"x", round2(centre.x - cols * w / 2 + w * (c + 0.5))},
                     {"y", round2(centre.y - rows * h / 2 + h * (r + 0.5))}};
        if (midground) {
            tile["allowedMovement"] = 0;
            tile["speed"] = 0;
            tile["travelled"] = 0;
        }
        // The key is left out both when no pointer is passed and when the pointer leads to a JSON
        // null, which is what layoutJson passes for a midground record without an alpha.
        if (alpha && !alpha->is_null()) tile["alpha"] = *alpha;
        out.push_back(tile);
    }
    return out;
}

// Splits `total` coins over `rows` rows as evenly as the counts allow, bigger rows first.
std::vector<int> split(int rows, int total) {
    // 10 coins over 4 rows start as 2 each, and the remainder of 2 goes to the first two rows: 3,
    // 3, 2, 2. Zero rows give an empty list and skip the division. With fewer coins than rows the
    // last entries are 0.
    std::vector<int> out(static_cast<std::size_t>(rows), rows ? total / rows : 0);
    for (int i = 0; i < (rows ? total % rows : 0); ++i) ++out[static_cast<std::size_t>(i)];
    return out;
}

// The usual values of each kind of hand-placed record; a record names its kind and overrides what it
// needs.
const json& kinds() {
    // Parsed once, on the first call, and kept for the whole run, so the returned reference stays
    // valid. Callers copy an entry before changing it.
    static const json k = json::parse(R"({
      "switch": {"image": "images/switchSprite1.png", "rotation": 0, "alpha": 1,
                 "switchLayout1": {"width": 40, "height": 34, "numFrames": 2, "sheetContentWidth": 80, "sheetContentHeight": 34},
                 "switchSequence1": [{"name": "switchOff", "start": 1, "count": 1, "time": 10, "loopCount": 1},
                                     {"name": "switchOn", "start": 2, "count": 1, "time": 10, "loopCount": 1}]},
      "portalIn": {"width": 140, "height": 140, "moveTime": 500, "portalNum": 1, "objType": "portalIn", "rotation": 0},
      "portalOut": {"width": 140, "height": 140, "moveTime": 500, "portalNum": 1, "objType": "portalOut1", "rotation": 0},
      "canon": {"image": "images/boostLazer.png", "imageW": 40, "imageH": 60, "imageXScale": 1, "imageYScale": 1,
                "width": 120, "height": 200, "rotation": 0, "objType": "boostCanonRight",
                "time1": 500, "delay1": 3000, "time3": 2500, "delay3": 1000},
      "timer": {"width": 50, "height": 200, "rotation": 0, "alpha": 0, "sound": "sounds/timerSound.ogg"},
      "lockBlock": {"image": "levels/levelBlank.png", "width": 50, "height": 50, "rotation": 0, "alpha": 0,
                    "objType": "ground", "blockTransTime": 10},
      "enemy": {"amount": 3, "xMax": 300, "yMax": 200, "alpha": 1, "rotation": 0},
      "textSensor": {"width": 60, "height": 300, "rotation": 0},
      "character": {"width": 120, "height": 160, "objType": "ground", "alpha": 1, "rotation": 0},
      "spinner": {"image": "images/spinner.png", "width": 200, "height": 200, "objType": "ground", "physType": "norm",
                  "radius": 95, "physBody": ""},
      "bridge": {"width": 60, "height": 20, "count": 12, "gravityScale": 1, "direction": 1, "release": false},
      "ballPit": {"width": 40, "height": 40, "count": 40, "density": 0.5, "friction": 0.3, "bounce": 0.4, "radius": 20,
                  "sensorSpace": 400},
      "bubbles": {"width": 80, "height": 80, "count": 8, "density": 0.1, "friction": 0, "bounce": 0.8, "radius": 40},
      "flame": {"rotation": 0, "sequence": "playFlame"},
      "platform": {"image": "images/movingPlatform.png", "width": 240, "height": 40, "objType": "ground",
                   "density": 2, "friction": 3, "bounce": 0},
      "spinBlock": {"width": 160, "height": 40, "color": {"r": 0.9, "g": 0.4, "b": 0.1}},
      "gravGate": {"name": "enterFromLeft", "image": "images/gravityGate.png", "imageW": 120, "imageH": 300,
                   "rotation": 0, "width": 30, "height": 300, "imageYOffset": 0}
    })");
    return k;
}

// Resolves {"at": "floor:0.3", "up": 80} into x and y, and {"kind": ...} into that kind's values,
// anywhere inside a hand-placed object.
void resolveAnchors(const Track& t, json& node) {
    // The kind is resolved before the anchor because the steps below look at keys that may come
    // from its defaults, such as a cannon's `time1` and `imageW`. An unknown kind makes `at`
    // throw.
    if (node.is_object() && node.contains("kind")) {
        json base = kinds().at(node["kind"].get<std::string>());
        // Erased before the merge, or the update would carry the word `kind` into the written
        // data.
        node.erase("kind");
        // The record's own values win over the defaults. The merge goes one level deep: a record
        // that gives its own `switchLayout1` replaces that whole object and must list each field
        // it needs.
        base.update(node);
        node = base;
    }
    if (node.is_object()) {
        if (node.contains("at")) {
            // `up` is the distance from the surface that goes to the anchor, while `dx` and `dy`
            // shift the resulting point along the axes. An x or y written beside `at` is
            // overwritten.
            Vec p = t.anchor(node["at"].get<std::string>(), node.value("up", 0.0));
            node["x"] = round2(p.x + node.value("dx", 0.0));
            node["y"] = round2(p.y + node.value("dy", 0.0));
            if (node.contains("moveUp")) {  // a platform's upper turning point, above where it stands
                // y grows downwards, so the upper point has the smaller value: standing at y 500
                // with `moveUp` 200 gives `moveTo` 300. This runs only for records with an `at`.
                node["moveTo"] = round2(node["y"].get<double>() - node["moveUp"].get<double>());
                node.erase("moveUp");
            }
            // A cannon's arrows stand on its zone unless the record places them.
            if (node.contains("time1") && node.contains("imageW") && !node.contains("imageX")) {
                // Copied after `dx` and `dy` are applied, so the arrows follow a shifted zone.
                node["imageX"] = node["x"];
                node["imageY"] = node["y"];
            }
            // These keys are instructions to this tool. Once they are turned into coordinates they
            // are dropped, so the game's data holds plain numbers.
            node.erase("at");
            node.erase("up");
            node.erase("dx");
            node.erase("dy");
        }
        // Goes into the children after this node is settled, so nested values that came from a
        // kind's defaults are visited too. Numbers, strings and other plain values match neither
        // branch and end the recursion.
        for (auto& [k, v] : node.items()) resolveAnchors(t, v);
    } else if (node.is_array()) {
        for (auto& v : node) resolveAnchors(t, v);
    }
}

// layoutJson sets each of these to an empty array before filling any. pictureJobs counts on that:
// it indexes several of them in a const json, where reading an absent key is undefined behaviour.
const char* kCommonLists[] = {"bgTable",
                              "mgTable",
                              "mg2Table",
                              "mg3Table",
                              "ground",
                              "ground2",
                              "coinTableHorz",
                              "coinTableVert",
                              "collTable",
                              "levelBlockSensors",
                              "checkPoints",
                              "timerTable",
                              "gravSensors",
                              "textSensors",
                              "portalsIn",
                              "portalsOut",
                              "transitionToTable",
                              "transitionBackTable",
                              "secretSwitch",
                              "levelBlockGround",
                              "levelBlockCeiling",
                              "levelBlockImageBlue",
                              "levelBlockImageYellow",
                              "lockBlockTable",
                              "spinBlock",
                              "levelBoulder",
                              "spinner",
                              "upDown",
                              "downUp",
                              "bridges",
                              "ballPit",
                              "bubbles",
                              "flames",
                              "boostCanonTable",
                              "characterLoad"};

// The height at which a horizontal row from x0 of `len` pixels clears the surface under it.
double rowHeight(const Surface& s, double x0, double len, double nearY) {
    // Starts at an impossible height so that the first crossing replaces it. For a floor the
    // search keeps the smallest y, its highest point; for a ceiling the largest, its lowest point.
    double worst = s.ceiling ? -1e18 : 1e18;
    // The first coin of a row stands 60 px past x0 and the last at x0 + len, so only that stretch
    // is sampled, at each coin and halfway between. The tiny margin keeps rounding from dropping
    // the last sample.
    for (double x = x0 + 60; x <= x0 + len + 1e-6; x += 30)
        for (std::size_t j = 1; j < s.pts.size(); ++j) {
            Vec a = s.pts[j - 1], b = s.pts[j];
            // Skips pieces of the surface with both ends on the same side of x, and upright
            // pieces, which would divide by zero below. A piece that ends exactly at x still
            // counts.
            if ((a.x - x) * (b.x - x) > 0 || a.x == b.x) continue;
            double y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
            // The surface may cross the same x more than once as the track turns back on itself.
            // Crossings over 1500 px from the wanted height belong to another stretch and must not
            // move the row.
            if (std::abs(y - nearY) > 1500) continue;
            worst = s.ceiling ? std::max(worst, y) : std::min(worst, y);
        }
    // No crossing was found, so the height the caller asked about is used instead.
    if (std::abs(worst) > 1e17) worst = nearY;
    // Keeps the row 70 px off the worst point, on the open side. Floor crossings at 600, 580 and
    // 610 give 580 - 70 = 510; a ceiling whose lowest crossing is 200 gives 270.
    return s.ceiling ? worst + 70 : worst - 70;
}

// Places columns, then rows, by trying a fixed sequence of spots and keeping the first that fits,
// so the same track gives the same coins. A written record's x and y lie one 60 px step before its
// first coin, and `n` is the number of coins.
void coinRows(const Track& t, json& layout, const json& coins) {
    json horz = json::array(), vert = json::array();
    std::vector<Vec> placed;
    // A row goes where every coin is in open space and clear of the rows already placed.
    auto fits = [&](Vec first, int n, Vec step) {
        // Counting from 1 matches the records: `first` itself holds no coin. With first x 100 and
        // a step of 60 the coins stand at 160, 220 and so on.
        for (int i = 1; i <= n; ++i) {
            Vec c = first + step * i;
            // Tests the coin's middle and points 20 px above and below it, so a coin whose middle
            // is just clear of the rock is still refused.
            if (!t.open(c) || !t.open(c + Vec{0, 20}) || !t.open(c - Vec{0, 20})) return false;
            // `placed` holds only the coins of rows already kept, so a row is not tested against
            // itself. Two middles closer than 45 px count as a clash.
            for (Vec p : placed)
                if (length(p - c) < 45) return false;
        }
        return true;
    };
    auto keep = [&](Vec first, int n, Vec step) {
        // Must step exactly as `fits` does, or later rows would be tested against places where no
        // coin stands.
        for (int i = 1; i <= n; ++i) placed.push_back(first + step * i);
    };
    // Columns first: they need the tall spaces, rows fit in anywhere.
    if (coins.contains("vert")) {
        // The pair is the number of columns, then the coins in all of them together.
        auto counts = split(coins["vert"][0], coins["vert"][1]);
        for (std::size_t i = 0; i < counts.size(); ++i) {
            // Vertical rows hang in the bends, where the car crosses from floor to ceiling, or failing
            // that anywhere along the floor.
            bool done = false;
            // The first 80 tries go to the bends, 40 for each, and neighbouring columns begin with
            // opposite bends. The other 320 go along the floor: 8 heights with 40 places at each.
            for (int tries = 0; tries < 400 && !done; ++tries) {
                Vec mid;
                if (tries < 80) {
                    const Surface& s = (i + tries / 40) % 2 == 0 ? t.bendRight : t.bendLeft;
                    // The distance from the bend's middle grows by 40 px a try, from 120 up to
                    // 1680, before the other bend is tried.
                    mid = s.above(0.5, 120 + 40 * (tries % 40));
                } else {
                    // `k % 40` picks the place along the floor, from 0.05 to just under 0.93, and
                    // `k / 40` the height. The lift of half the column plus 60 px keeps the lowest
                    // coin off a level floor: for 5 coins the first height is 150 + 60 = 210.
                    int k = tries - 80;
                    mid = t.floor.above(0.05 + 0.9 * (k % 40) / 40.0,
                                        60.0 * counts[i] / 2 + 60 + 40 * (k / 40));
                }
                // The record's y is half the column's length above `mid`. For 5 coins that is
                // mid.y - 150, with coins from mid.y - 90 to mid.y + 150.
                double y = mid.y - 30.0 * counts[i];
                if (!fits({mid.x, y}, counts[i], {0, 60})) continue;
                keep({mid.x, y}, counts[i], {0, 60});
                vert.push_back({{"x", round2(mid.x)}, {"y", round2(y)}, {"n", counts[i]}});
                done = true;
            }
            if (!done)
                throw std::runtime_error("no room for a column of " + std::to_string(counts[i]) + " coins");
        }
    }
    if (coins.contains("horz")) {
        std::vector<int> counts;
        // The row and coin totals in `horz` include the long row, so both are reduced before the
        // rest is split. With `horz` [5, 40] and `bigRow` 12, four rows share 28 coins: 12, 7, 7,
        // 7, 7.
        if (coins.contains("bigRow")) {  // one long row, the rest shared out
            int big = coins["bigRow"];
            counts = split(coins["horz"][0].get<int>() - 1, coins["horz"][1].get<int>() - big);
            counts.insert(counts.begin(), big);
        } else {
            counts = split(coins["horz"][0], coins["horz"][1]);
        }
        const int rows = static_cast<int>(counts.size());
        for (int i = 0; i < rows; ++i) {
            const double len = 60.0 * counts[static_cast<std::size_t>(i)];
            // Rows come in pairs that share a place along the track, one on each surface; both
            // halvings are whole-number divisions on purpose. Five rows get 0.5 / 3 = 0.17 twice,
            // 0.5 twice and 0.83 once.
            const double ideal = (i / 2 + 0.5) / ((rows + 1) / 2);
            bool done = false;
            // Try the ideal spot first, then spots further and further from it, on either surface.
            for (int tries = 0; tries < 1200 && !done; ++tries) {
                // The surface changes every 60 tries and the lift only every 120, so both surfaces
                // are searched at one height before the row moves 90 px further out. The 1200
                // tries cover ten heights, 0 to 810.
                const Surface& s = ((i + tries / 60) % 2 == 0) ? t.floor : t.ceiling;
                const double lift =
                    90.0 * (tries / 120);  // higher above the surface once the low spots are taken
                int k = tries % 60;
                // Steps outwards to both sides in turn: k of 0 and 1 give the ideal place, 2 gives
                // 1/60 before it, 3 gives 1/60 after it, up to 29/60 away.
                double f = ideal + (k % 2 ? 1 : -1) * (k / 2) / 60.0;
                // Leaves out the last 2% at either end of the surface.
                if (f < 0.02 || f > 0.98) continue;
                Vec at = s.at(f);
                double x0 = at.x - len / 2;
                // The lift moves the row away from its own surface: up, to a smaller y, from the
                // floor, and down from the ceiling.
                double y = rowHeight(s, x0, len, at.y) + (s.ceiling ? lift : -lift);
                // Still needed after rowHeight, which looks at one surface only. The other
                // surface, rock in between or coins already placed may be in the way.
                if (!fits({x0, y}, counts[static_cast<std::size_t>(i)], {60, 0})) continue;
                keep({x0, y}, counts[static_cast<std::size_t>(i)], {60, 0});
                horz.push_back(
                    {{"x", round2(x0)}, {"y", round2(y)}, {"n", counts[static_cast<std::size_t>(i)]}});
                done = true;
            }
            if (!done)
                throw std::runtime_error("no room for a row of " +
                                         std::to_string(counts[static_cast<std::size_t>(i)]) + " coins");
        }
    }
    // Written even when the level asks for no coins, as empty arrays.
    layout["coinTableHorz"] = horz;
    layout["coinTableVert"] = vert;
    // The boss levels' ordinary races use rows of their own; here they are the same rows.
    if (coins.value("bossRows", false)) {
        layout["coinTableHorzSpec"] = horz;
        layout["coinTableVertSpec"] = vert;
    }
}

}  // namespace

// Writes the track's own bodies first, in `bodyOrder`, with corners measured from the start point.
// A name in that order without a body is passed over, and a body that is not in the order is not
// written.
json shapeJson(const Track& t) {
    json bodies = json::array();
    const auto& material = t.src.value("materials", json::object());
    auto writeBody = [&](const std::string& name, const BodyData& body, Vec origin) {
        // Materials are looked up by body name. A body without an entry gets density 2, the
        // track's friction and no bounce, and an entry may set just some of the three.
        json m = material.value(name, json::object());
        json b = {{"name", name},
                  {"density", m.value("density", 2.0)},
                  {"friction", m.value("friction", t.friction)},
                  {"bounce", m.value("bounce", 0.0)},
                  {"filter", {1, 65535, 0}},
                  {"polygons", json::array()}};
        for (const auto& p : body.polys) b["polygons"].push_back(polyJson(p, origin));
        if (!body.circles.empty()) b["circles"] = body.circles;
        bodies.push_back(b);
    };
    for (const auto& name : t.bodyOrder) {
        auto it = t.bodies.find(name);
        if (it != t.bodies.end()) writeBody(name, it->second, t.startCoord);
    }
    // Bodies carried by objects of their own (clock hands, boulders, spinners): in the carrier's frame.
    const json local = t.src.value("localBodies", json::object());
    // `local` is a named value because `items()` only refers to the object it walks; called on the
    // temporary itself, it could outlive it.
    for (const auto& [name, polys] : local.items()) {
        BodyData body;
        for (const auto& flat : polys) {
            Polygon p;
            // Takes the numbers two at a time; an odd one left at the end is ignored.
            for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
                p.push_back({flat[i].get<double>(), flat[i + 1].get<double>()});
            // `normalise` works on `p` in place, so it must run before the piece is stored. A
            // piece it rejects stops the whole generation.
            if (!normalise(p)) throw std::runtime_error("local body " + name + " has a piece without area");
            body.polys.push_back(p);
        }
        // The zero origin leaves the corners as written, since they are already relative to the
        // object that carries the body.
        writeBody(name, body, {0, 0});
    }
    return {{"bodies", bodies}};
}

// Builds the level in a fixed order: empty lists, generated parts, then the hand-placed objects,
// which may overwrite what came before. The source in `t` is only read.
json layoutJson(const Track& t) {
    const json& s = t.src;
    const int n = t.level;
    json L = json::object();
    for (const char* key : kCommonLists) L[key] = json::array();

    // Pictures.
    if (s.contains("bg")) {
        // The array is tile count, width, height and, if given, the number of columns, which is
        // otherwise 4.
        const auto& bg = s["bg"];
        L["bgTable"] =
            tileGrid(dir(t) + "bg", bg[0], bg[1], bg[2], bg.size() > 3 ? bg[3].get<int>() : 4, {0, 0});
    }
    const char* mgKeys[] = {"mgTable", "mg2Table", "mg3Table"};
    const auto& mg = s.value("mg", json::array());
    // There are three midground lists, so entries past the third are ignored.
    for (std::size_t i = 0; i < mg.size() && i < 3; ++i) {
        const auto& m = mg[i];
        json alpha = m.size() > 3 ? m[3] : json();
        // Without a column count the layer is one row as wide as its tile count. The minimum of 1
        // keeps tileGrid from dividing by zero for an empty layer.
        int cols = m.size() > 4 ? m[4].get<int>() : std::max(1, m[0].get<int>());
        L[mgKeys[i]] = tileGrid(dir(t) + "mg" + std::to_string(i + 1) + "_", m[0], m[1], m[2], cols, {0, 0},
                                &alpha, true);
    }
    // The grid is centred on (0, 0), which stands for the start point: pictureJobs adds
    // `startCoord` to find each tile's place on the track.
    L["ground"] = tileGrid(dir(t) + "ground", t.tileCols * t.tileRows, t.tileW, t.tileH, t.tileCols, {0, 0});
    if (s.contains("ground2")) {
        const auto& g2 = s["ground2"];
        // `blank` counts tiles from the end of the grid and must lie between 0 and `count`. With
        // 12 tiles and 3 blanks, indices 9, 10 and 11 get the blank picture but keep their places.
        int count = g2.at("count"), blank = g2.value("blank", 0);
        json tiles = tileGrid(dir(t) + "path", count, t.tileW, t.tileH, t.tileCols, {0, 0});
        // The blank tiles stand where the second layer has nothing to show.
        for (int i = count - blank; i < count; ++i)
            tiles[static_cast<std::size_t>(i)]["image"] = "levels/levelBlank.png";
        L["ground2"] = tiles;
    }
    L["bgSound"] = "sounds/level" + std::to_string(n) + "BgSound.ogg";
    {
        // A level must have `miniMap`, as `at` throws without it. Its five numbers are read by
        // position: height, start x and y, then scale x and y.
        const auto& m = s.at("miniMap");
        L["miniMapTable"] = {{"image", dir(t) + "miniMap" + std::to_string(n) + ".png"},
                             {"width", 300},
                             {"height", m[0]},
                             {"xStart", m[1]},
                             {"yStart", m[2]},
                             {"xScale", m[3]},
                             {"yScale", m[4]},
                             {"mapXScale", 0.03},
                             {"mapYScale", 0.03}};
    }
    // Not rounded, because the body corners in shapeJson are measured from this exact point.
    L["startCoord"] = {{"x", t.startCoord.x}, {"y", t.startCoord.y}};
    L["numLaps"] = s.value("laps", 3);
    L["carScale"] = t.carScale;
    L["gravityType"] = s.value("gravity", "norm");
    L["stopLightType"] = s.value("stopLight", "arrow");
    L["lapCounterAlpha"] = s.value("lapCounterAlpha", 1);
    if (s.contains("zoomLevel")) L["zoomLevel"] = s["zoomLevel"];

    coinRows(t, L, s.value("coins", json::object()));

    // Letter-tile spots, spread over both driven surfaces.
    {
        int spots = s.value("tileSpots", 6);
        for (int i = 0; i < spots; ++i) {
            const Surface& surf = i % 2 == 0 ? t.floor : t.ceiling;
            // Floor and ceiling share each place along the track. Six spots divide by 3 + 0.4,
            // giving 0.21, 0.5 and 0.79 on both surfaces, which keeps them off the ends.
            Vec p = surf.above((i / 2 + 0.7) / ((spots + 1) / 2 + 0.4), 60);
            L["collTable"].push_back({round2(p.x), round2(p.y)});
        }
        // Appends copies of the first spots, so these places appear twice in the list: 6 spots
        // with a repeat of 2 give 8 entries.
        for (int i = 0; i < s.value("tileSpotsRepeat", 0); ++i)
            L["collTable"].push_back(L["collTable"][static_cast<std::size_t>(i)]);
    }

    // Loops: sensors, the swapped faces as path blocks, and the moves that swap them.
    if (!t.loops.empty()) {
        for (const Loop& lp : t.loops) {
            const char* tags[] = {"loopSensor1Box", "loopSensor2Box", "loopSensor3Box", "loopSensorCloseBox"};
            for (int i = 0; i < 4; ++i)
                L["levelBlockSensors"].push_back(
                    sensor(lp.sensors[i], i == 3 ? 40 : 70, i == 3 ? 140 : 70, tags[i]));
        }
        const auto& lb = s.value("loopBodies", json::object());
        const double park = s.value("park", 4500.0);
        // Path bodies have corners measured from the start point, so placing one at `startCoord`
        // lays it exactly on the track. The set not in use waits `park` px higher up.
        const Vec home = t.startCoord, parked{t.startCoord.x, t.startCoord.y - park};
        auto block = [&](const std::string& body, Vec at, const std::string& tag, const json& image) {
            return json{{"image", image.value("image", "levels/levelBlank.png")},
                        {"width", image.value("width", 50)},
                        {"height", image.value("height", 50)},
                        {"x", at.x},
                        {"y", at.y},
                        {"rotation", 0},
                        {"alpha", image.value("alpha", 0)},
                        {"objType", tag},
                        {"physBody", body}};
        };
        auto move = [](Vec at) {
            return json{{"time", 0.05}, {"rotation", 0}, {"x", round2(at.x)}, {"y", round2(at.y)}};
        };
        // Both branches keep one rule: entry i of each transition list is the move for entry i of
        // the block list. Reordering one list means reordering all of them.
        if (s.value("loopGates", "") == "squares") {
            // Square blocks with box bodies of their own, one face laid on each swapped loop face.
            const Loop& lp = t.loops.front();
            // Each square as wide as a face, so that it covers its face and no more.
            const double edge = lp.side;
            auto square = [&](Vec faceMid, Vec centre) {
                // Pushes the square's middle out from the face by half an edge, away from the
                // loop's centre, so its near side lies on the face. A face 100 px from the centre
                // with an edge of 80 puts the middle at 140.
                Vec c = faceMid + unit(faceMid - centre) * (edge / 2);
                return c;
            };
            Vec a = square(lp.outFaceMid, lp.centre), b = square(lp.inFaceMid, lp.centre);
            Vec aParked{a.x, a.y - park}, bParked{b.x, b.y - park};
            json params = {{"density", 2}, {"bounce", 0}, {"friction", 3}};
            auto sq = [&](Vec at) {
                return json{{"image", "levels/levelBlank.png"},
                            {"width", edge},
                            {"height", edge},
                            {"x", round2(at.x)},
                            {"y", round2(at.y)},
                            {"rotation", 46},
                            {"alpha", 0},
                            {"objType", "ground"},
                            {"physBody", params}};
            };
            // The race begins with the out face's square parked and the in face's square in place.
            // The first transition swaps the two and the second restores this state.
            L["levelBlockGround"] = {sq(aParked), sq(b)};
            auto mv = [](Vec at) {
                // The same rotation as the blocks themselves, so a move shifts a square without
                // turning it.
                return json{{"time", 0.05}, {"rotation", 46}, {"x", round2(at.x)}, {"y", round2(at.y)}};
            };
            L["transitionToTable"] = {mv(a), mv(bParked)};
            L["transitionBackTable"] = {mv(aParked), mv(b)};
        } else {
            bool floorLoops = false, ceilingLoops = false;
            // Sets whichever flag fits this loop; a level can have loops on both surfaces.
            for (const Loop& lp : t.loops) (lp.onCeiling ? ceilingLoops : floorLoops) = true;
            const json images = s.value("loopImages", json::object());
            // The ground list is also needed with ceiling loops alone, when their faces are kept
            // in the floor's path body. In that case the ceiling list below is not written, so one
            // body is not placed twice.
            if (floorLoops || lb.value("ceilingIn", "bluePathCeiling") == lb.value("in", "bluePath"))
                L["levelBlockGround"] = {
                    block(lb.value("in", "bluePath"), home, "ground", images.value("in", json::object())),
                    block(lb.value("out", "yellowPath"), parked, "ground",
                          images.value("out", json::object()))};
            // A level may keep its ceiling loops' faces in the same two path bodies as its floor loops.
            if (ceilingLoops && lb.value("ceilingIn", "bluePathCeiling") != lb.value("in", "bluePath"))
                L["levelBlockCeiling"] = {block(lb.value("ceilingIn", "bluePathCeiling"), home, "ceiling",
                                                images.value("in", json::object())),
                                          block(lb.value("ceilingOut", "yellowPathCeiling"), parked,
                                                "ceiling", images.value("out", json::object()))};
            // The blocks are listed as in, then out, so the in path is parked while the out path
            // comes home. Ground and ceiling lists use the same order and can share these moves.
            L["transitionToTable"] = {move(parked), move(home)};
            L["transitionBackTable"] = {move(home), move(parked)};
        }
    }

    // Checkpoints and the finish line.
    {
        // The order in the source is the order of the numbers: the first becomes checkPoint1Box.
        const auto& cps = s.value("checkPoints", json::array({"floor:0.85", "ceiling:0.5"}));
        int k = 1;
        for (const auto& cp : cps) {
            // An anchor, or {"at", "height"} for a box that reaches further from its surface (where a car is
            // thrown off a crest and would fly past the usual 320 px).
            const bool tall = cp.is_object();
            const double h = tall ? cp.value("height", 320.0) : 320.0;
            // Lifted by half its height, so the box stands on its surface: the usual 320 px box
            // has its middle 160 px away.
            Vec p = t.anchor(tall ? cp.at("at").get<std::string>() : cp.get<std::string>(), h / 2);
            L["checkPoints"].push_back(sensor(p, 60, h, "checkPoint" + std::to_string(k++) + "Box"));
        }
        const auto& f = s.value("finish", json::object());
        // The sensor and its picture share one anchor but have separate lifts, each half of the
        // default height: 125 for 250 and 90 for 180. A level that changes a height must change
        // the matching lift too if the foot is to stay on the surface.
        Vec p = t.anchor(f.value("at", "floor:0.06"), f.value("up", 125.0));
        Vec pic = t.anchor(f.value("at", "floor:0.06"), f.value("imageUp", 90.0));
        L["finishLine"] = {{"image", f.value("image", "images/finishLine.png")},
                           {"x", round2(p.x)},
                           {"y", round2(p.y)},
                           {"width", f.value("width", 50)},
                           {"height", f.value("height", 250)},
                           {"imageX", round2(pic.x)},
                           {"imageY", round2(pic.y)},
                           {"imageW", f.value("imageW", 100)},
                           {"imageH", f.value("imageH", 180)},
                           {"yadjust", f.value("yadjust", 120)}};
    }

    // Billboard spots: under the ceiling, where they are seen on the way back.
    if (s.contains("ads")) {
        json ads = json::array();
        int count = s["ads"];
        for (int i = 0; i < count; ++i) {
            // Places each spot in the middle of an equal share of the ceiling: four spots stand at
            // 0.125, 0.375, 0.625 and 0.875.
            Vec p = t.ceiling.above((i + 0.5) / count, 220);
            ads.push_back({{"num", i + 1}, {"w", 200}, {"h", 100}, {"x", round2(p.x)}, {"y", round2(p.y)}});
        }
        L["ads"] = ads;
    }

    // Hand-placed objects last: they may replace any generated list.
    json placed = s.value("layout", json::object());
    // Works on a copy, so the track source keeps its anchors.
    resolveAnchors(t, placed);
    // Replaces whole top-level entries without merging them: a level that places its own
    // `checkPoints` loses the generated ones and must list them all.
    for (auto& [k, v] : placed.items()) L[k] = v;
    return L;
}

// Takes the finished layout, after hand-placed objects are merged, so pictures follow any list a
// level replaced.
std::vector<PictureJob> pictureJobs(const Track& t, const json& layout) {
    std::vector<PictureJob> jobs;
    int i = 0;
    for (const auto& g : layout["ground"])
        jobs.push_back({g["image"], g["width"], g["height"], t.startCoord + Vec{g["x"], g["y"]},
                        PictureJob::Ground, "", 0, i++});
    i = 0;
    for (const auto& g : layout["ground2"]) {
        if (g["image"] != "levels/levelBlank.png")
            jobs.push_back({g["image"], g["width"], g["height"], t.startCoord + Vec{g["x"], g["y"]},
                            PictureJob::Path,
                            t.src.value("loopBodies", json::object()).value("out", "yellowPath"), 0, i});
        // Counted for blank tiles as well, so the index stays the tile's place in the grid.
        ++i;
    }
    int layer = 1;
    for (const char* key : {"mgTable", "mg2Table", "mg3Table"}) {
        i = 0;
        // Unlike the ground tiles, these positions are passed on without adding the start point.
        for (const auto& g : layout[key])
            jobs.push_back({g["image"], g["width"], g["height"], Vec{g["x"], g["y"]}, PictureJob::Midground,
                            "", layer, i++});
        // Advances even when a list is empty, so the number always belongs to the same table.
        ++layer;
    }
    for (const auto& key : {"levelBlockGround", "levelBlockCeiling"})
        for (const auto& b : layout[key])
            if (b["physBody"].is_string() && b["image"] != "levels/levelBlank.png")
                jobs.push_back({b["image"], b["width"], b["height"], t.startCoord, PictureJob::Path,
                                b["physBody"], 0, 0});
    const auto& mm = layout["miniMapTable"];
    jobs.push_back({mm["image"], 300, mm["height"], {}, PictureJob::MiniMap, "", 0, 0});
    // layoutJson does not generate `image2`; it comes from a hand-placed `miniMapTable`, which
    // must then give the whole table.
    if (mm.contains("image2"))
        jobs.push_back({mm["image2"],
                        mm.value("image2W", 80.0),
                        mm.value("image2H", 80.0),
                        {},
                        PictureJob::Thumbnail,
                        "",
                        0,
                        0});
    // The boss levels' path overlay lies over the minimap at its size; level 5's two backdrops cover its
    // ground tile grid, centred on the start point.
    if (qv::isBossLevel(t.level))
        jobs.push_back({racePictures(t.level)[0], 300, mm["height"], {}, PictureJob::MiniMapPath, "", 0, 0});
    if (t.level == 5)
        for (int i = 1; i <= 2; ++i)
            jobs.push_back({racePictures(5)[static_cast<std::size_t>(i - 1)], 5600, 3200, t.startCoord,
                            PictureJob::Backdrop, "", 0, i});
    return jobs;
}

// The one place where these file names are built; pictureJobs takes them from here. A level with
// no extra pictures gets an empty list, so callers must check the level before indexing.
std::vector<std::string> racePictures(int level) {
    const std::string d = "levels/level" + std::to_string(level) + "/";
    if (qv::isBossLevel(level)) return {d + "miniMapPath.png"};
    if (level == 5) return {d + "addedBg1.png", d + "addedBg2.png"};
    return {};
}

}  // namespace levelgen
