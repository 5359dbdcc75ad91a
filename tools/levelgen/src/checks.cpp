// Structural checks: every field loads, the catalogue's fixed values and counts hold, every polygon keeps
// the shape rules, every picture exists and the sensors stand in open space.
#include "checks.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "catalogue.hpp"
#include "gate_fit.hpp"
#include "generate.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"

namespace levelgen {
namespace {

// The default stream format keeps six significant digits and drops trailing zeros, so a double
// 480.0 prints as "480" and 1234567 as "1.23457e+06". Counts are passed through it too, converted
// to double on the way in.
std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// An absolute tolerance absorbs the rounding of decimal fractions, which exact comparison would
// trip over. NaN is near nothing, so a NaN in the level data is reported as a difference.
bool near(double a, double b) {
    return std::abs(a - b) < 1e-6;
}

// Adds up the coins of every row; an empty table gives 0.
int coinSum(const std::vector<qv::CoinRow>& rows) {
    int n = 0;
    for (const auto& r : rows) n += r.n;
    return n;
}

}  // namespace

// Runs in one pass and collects every problem instead of stopping at the first; only an unreadable
// shape or layout file ends it early. A null track skips the geometry section at the end, and
// everything before that still runs. Faults go to rep.errors, pictures left for the asset tool to
// rep.notes.
CheckReport checkLevel(int n, const std::filesystem::path& root, const Track* track) {
    CheckReport rep;
    auto err = [&](const std::string& m) { rep.errors.push_back("level " + std::to_string(n) + ": " + m); };
    const auto dataDir = root / "levels" / "data";
    qv::ContentSize size{480, 320};
    auto shapeFile = qv::readShapeFile(dataDir / ("level" + std::to_string(n) + ".json"));
    auto layoutFile = qv::readLayoutFile(dataDir / ("levelLoad" + std::to_string(n) + ".json"), n, size);
    // Both results are reported before the early return, so one run names both files when both are
    // broken.
    if (!shapeFile.value) err(shapeFile.error->text());
    if (!layoutFile.value) err(layoutFile.error->text());
    if (!shapeFile.value || !layoutFile.value) return rep;
    // A reference into layoutFile, which therefore has to stay alive for the rest of the function.
    const qv::LevelLoad& L = *layoutFile.value;
    const qv::LevelPhysics phys = shapeFile.value->physicsData();
    const CatalogueEntry& c = catalogue(n);

    // Fixed values.
    if (L.gravityType != c.gravity)
        err("gravityType is " + L.gravityType + ", the catalogue says " + c.gravity);
    // An optional the catalogue leaves unset places no demand on the level, here and in the checks
    // below. The gravity type above is not optional and is always compared.
    if (c.laps && L.numLaps != *c.laps) err("numLaps " + num(L.numLaps) + " instead of " + num(*c.laps));
    if (c.carScale && L.carScale != *c.carScale)
        err("carScale " + num(L.carScale) + " instead of " + num(*c.carScale));
    if (c.stopLight && L.stopLightType != *c.stopLight) err("stopLightType " + L.stopLightType);
    if (c.lapCounterAlpha && !near(L.lapCounterAlpha, *c.lapCounterAlpha))
        err("lapCounterAlpha " + num(L.lapCounterAlpha));
    // The value is optional on both sides. A level that lacks a zoom the catalogue fixes is an
    // error, and testing for that first keeps the empty optional from being dereferenced.
    if (c.zoomLevel && (!L.zoomLevel || !near(*L.zoomLevel, *c.zoomLevel)))
        err("zoomLevel differs from the catalogue");
    // startX alone decides whether the pair is compared, so a catalogue entry that sets startX
    // must set startY as well.
    if (c.startX && (!near(L.startCoord.x, *c.startX) || !near(L.startCoord.y, *c.startY)))
        err("startCoord (" + num(L.startCoord.x) + ", " + num(L.startCoord.y) +
            ") differs from the catalogue");
    // Level 7, for example, must name exactly "sounds/level7BgSound.ogg".
    if (L.bgSound != "sounds/level" + std::to_string(n) + "BgSound.ogg") err("bgSound " + L.bgSound);
    const auto& mm = L.miniMapTable;
    // The order must match CatalogueEntry::miniMap: height, xStart, yStart, xScale, yScale. The
    // comparison is by index, so swapping two here would test the wrong pairs.
    const double got[5] = {mm.height, mm.xStart, mm.yStart, mm.xScale, mm.yScale};
    for (int i = 0; i < 5; ++i)
        if (!near(got[i], c.miniMap[i])) err("miniMapTable differs from the catalogue's calibration");
    if (mm.width != 300 ||
        mm.image != "levels/level" + std::to_string(n) + "/miniMap" + std::to_string(n) + ".png")
        err("miniMapTable picture must be levels/levelN/miniMapN.png, 300 wide");
    // A wrong count does not skip the size test, so one list can give both errors. A wanted count
    // of 0 is met by an empty list, for which the wanted size is never looked at.
    auto tiles = [&](const std::vector<qv::ImageTile>& list, const Tiles& want, const std::string& what) {
        if (static_cast<int>(list.size()) != want.count)
            err(what + ": " + num(list.size()) + " tiles instead of " + num(want.count));
        for (const auto& t : list)
            if (!near(t.width, want.w) || !near(t.height, want.h)) {
                // One wrong tile is enough to report; stopping here avoids a line for each tile of
                // a list that is wrong throughout.
                err(what + ": a tile is " + num(t.width) + " x " + num(t.height));
                break;
            }
    };
    if (c.ground) tiles(L.ground, *c.ground, "ground");
    if (c.background) tiles(L.bgTable, *c.background, "bgTable");
    // Same order as the catalogue's mg array, so layer i + 1 is held to mg[i].
    const std::vector<qv::ImageTile>* mgs[3] = {&L.mgTable, &L.mg2Table, &L.mg3Table};
    for (int i = 0; i < 3; ++i)
        if (c.mg[i] && static_cast<int>(mgs[i]->size()) != *c.mg[i])
            err("mid-ground layer " + num(i + 1) + " has " + num(mgs[i]->size()) + " tiles");
    // Rows and coins are fixed together: horzCoins is read whenever the row count matches, so an
    // entry with horzRows needs both. Only the total counts, not its spread: 2 rows and 10 coins
    // accept 5 + 5 as well as 4 + 6.
    if (c.horzRows &&
        (static_cast<int>(L.coinTableHorz.size()) != *c.horzRows || coinSum(L.coinTableHorz) != *c.horzCoins))
        err("horizontal coins: " + num(L.coinTableHorz.size()) + " rows of " + num(coinSum(L.coinTableHorz)));
    if (c.vertRows &&
        (static_cast<int>(L.coinTableVert.size()) != *c.vertRows || coinSum(L.coinTableVert) != *c.vertCoins))
        err("vertical coins: " + num(L.coinTableVert.size()) + " rows of " + num(coinSum(L.coinTableVert)));

    // Counts and pairings.
    if (L.levelBlockSensors.size() % 4 != 0) err("loop sensors come in fours");
    // Catalogue fields ending in Min are lower bounds that a level may exceed; the other counts
    // must match exactly.
    if (c.loopSensorsMin && static_cast<int>(L.levelBlockSensors.size()) < *c.loopSensorsMin)
        err("too few loop sensors");
    for (std::size_t i = 0; i < L.levelBlockSensors.size(); ++i) {
        // The tags repeat in this order for each loop, so order in the file matters. The sixth
        // sensor has i = 5, and 5 % 4 = 1 asks for "loopSensor2Box".
        static const char* tags[] = {"loopSensor1Box", "loopSensor2Box", "loopSensor3Box",
                                     "loopSensorCloseBox"};
        if (L.levelBlockSensors[i].objType != tags[i % 4])
            err("loop sensor " + num(i + 1) + " has tag " + L.levelBlockSensors[i].objType);
    }
    // A level whose catalogue entry gives no checkpoint count is held to 2.
    const std::size_t cps = c.checkPoints ? static_cast<std::size_t>(*c.checkPoints) : 2;
    if (L.checkPoints.size() != cps)
        err("has " + num(L.checkPoints.size()) + " checkpoints, needs " + num(cps));
    // Tags count from 1 in list order, so the second checkpoint must be "checkPoint2Box".
    for (std::size_t i = 0; i < L.checkPoints.size(); ++i)
        if (L.checkPoints[i].objType != "checkPoint" + std::to_string(i + 1) + "Box")
            err("checkpoint " + num(i + 1) + " tag");
    // Entries and exits are matched by position in their lists. Spare exits pass, but an entry
    // beyond the last exit has no partner.
    if (L.portalsOut.size() < L.portalsIn.size()) err("a portal entry has no exit at its position");
    if (c.portalPairsMin &&
        static_cast<int>(std::min(L.portalsIn.size(), L.portalsOut.size())) < *c.portalPairsMin)
        err("too few portal pairs");
    if (c.portalEntriesMin && static_cast<int>(L.portalsIn.size()) < *c.portalEntriesMin)
        err("too few portal entries");
    for (const auto& p : L.portalsIn)
        if (p.objType != "portalIn") err("portal entry tag " + p.objType);
    if (c.switches && static_cast<int>(L.secretSwitch.size()) != *c.switches)
        err("has " + num(L.secretSwitch.size()) + " secret switches");
    if (c.cannonsMin && static_cast<int>(L.boostCanonTable.size()) < *c.cannonsMin)
        err("too few booster cannons");
    if (c.boulders && static_cast<int>(L.levelBoulder.size()) != *c.boulders) err("boulder count");
    if (c.tileSpots && static_cast<int>(L.collTable.size()) != *c.tileSpots)
        err("letter-tile spots: " + num(L.collTable.size()));
    if (!qv::isBossLevel(n) && L.collTable.empty()) err("needs a letter-tile spot");
    // The longer of the two block lists sets the number of moves, not their sum: 3 ground and 2
    // ceiling blocks need 3 moves. A level without loop sensors is exempt.
    if (L.transitionToTable.size() < std::max(L.levelBlockGround.size(), L.levelBlockCeiling.size()) &&
        !L.levelBlockSensors.empty())
        err("every path block needs a move");
    if (qv::isBossLevel(n) && L.characterLoad.size() < L.textSensors.size())
        err("a text sensor has no character");
    if (n == 15 && L.ballPit.empty()) err("needs a ball pit");
    if (n == 14 && L.levelBoulder.size() < 4) err("needs four boulders");
    if (n == 18 && (L.enemyLoad->size() < 5 || L.enemyLoad2->size() < 4 || L.enemyCoins->size() < 2))
        err("needs five skull groups, four ghost groups and two coin groups");
    // A switch whose action opens `lockBlock` needs a block to open (levels 11, 13 and 15-17 act otherwise).
    if (n != 11 && n != 13 && (n < 15 || n > 17) && !L.secretSwitch.empty() && L.lockBlockTable.empty())
        err("has a secret switch but no lock block for it to open");
    // Indexes 0 and 3 are the bridges the message calls 1 and 4.
    for (std::size_t i = 0; i < L.bridges.size(); ++i)
        if (L.bridges[i].release && i != 0 && i != 3)
            err("only bridges 1 and 4 may release their last plank");

    // Bodies: names asked for exist, track materials as fixed.
    const double friction = n == 6 ? 0.15 : 3;
    for (const char* name : {"levelGround", "levelCeiling", "levelWalls"})
        if (phys.get(name).empty()) err(std::string("shape has no body ") + name);
    // The blue path bodies are optional: a level without them has no fixtures to loop over and
    // passes. levelWalls must exist, as tested above, but its material is not held to these
    // values. Mask 65535 has all 16 bits set.
    for (const char* name : {"levelGround", "levelCeiling", "bluePathGround", "bluePath"})
        for (const auto& f : phys.get(name))
            if (f.friction != friction || f.density != 2 || f.bounce != 0 || f.filter.categoryBits != 1 ||
                f.filter.maskBits != 65535 || f.filter.groupIndex != 0 || !f.pe_fixture_id.empty()) {
                err(std::string("a fixture of ") + name + " has other material values than the track's");
                break;
            }
    // An empty fixture list stands for a missing body. The second argument says who asked for it,
    // so the message points at the layout entry to correct.
    auto needBody = [&](const std::string& body, const std::string& who) {
        if (phys.get(body).empty()) err(who + " names body \"" + body + "\", which the shape lacks");
    };
    // physBody is a variant; only its string alternative names a body in the shape file, so the
    // other cases are passed over.
    for (const auto* list : {&L.levelBlockGround, &L.levelBlockCeiling})
        for (const auto& b : *list)
            if (auto* name = std::get_if<std::string>(&b.physBody)) needBody(*name, "a path block");
    for (const auto& b : L.lockBlockTable)
        if (auto* name = std::get_if<std::string>(&b.physBody); name && n != 18)
            needBody(*name, "a lock block");
    for (const auto& b : L.levelBoulder)
        if (auto* name = std::get_if<std::string>(&b.physBody)) needBody(*name, "a boulder");
    // A spinner of type "norm" is not required to have a body in the shape.
    for (const auto& s : L.spinner)
        if (s.physType != "norm") needBody(s.physBody, "a spinner");
    if (n == 10) needBody("hourHand", "the clock"), needBody("minuteHand", "the clock");
    if (n == 18) needBody("ballRope", "the rope anchor");

    // Pictures: the tool's own must exist; the others are listed for the asset tool.
    std::set<std::string> pictures;
    // A set, so a picture shared by many tiles is looked up and reported once, in sorted order.
    for (const auto* list : {&L.bgTable, &L.mgTable, &L.mg2Table, &L.mg3Table, &L.ground, &L.ground2})
        for (const auto& t : *list) pictures.insert(t.image);
    pictures.insert(mm.image);
    if (mm.image2) pictures.insert(*mm.image2);
    const std::vector<std::string> racePics = racePictures(n);
    pictures.insert(racePics.begin(), racePics.end());
    pictures.insert(L.finishLine.image);
    for (const auto* list : {&L.levelBlockGround, &L.levelBlockCeiling})
        for (const auto& b : *list) pictures.insert(b.image);
    for (const auto& b : L.lockBlockTable) pictures.insert(b.image);
    for (const auto& s : L.secretSwitch) pictures.insert(s.image);
    for (const auto& s : L.spinner) pictures.insert(s.image);
    for (const auto& s : L.characterLoad) pictures.insert(s.image);
    for (const auto& s : L.boostCanonTable) pictures.insert(s.image);
    for (const auto& g : L.gravSensors) pictures.insert(g.image);
    for (const auto& p : pictures) {
        if (std::filesystem::exists(root / p)) continue;
        // A missing picture counts as the tool's own if its path contains one of these pieces or
        // is in the race list, and is then an error. "levels/level4/ground1.png" matches
        // "/ground"; a character picture matching nothing here only becomes a note.
        const bool mine = p.find("/ground") != std::string::npos || p.find("/path") != std::string::npos ||
                          p.find("/mg") != std::string::npos || p.find("/miniMap") != std::string::npos ||
                          std::find(racePics.begin(), racePics.end(), p) != racePics.end();
        if (mine)
            err("picture " + p + " is missing");
        else
            rep.notes.push_back("level " + std::to_string(n) + ": picture " + p +
                                " not drawn yet (asset tool)");
    }

    // Geometry: sensors, the start and the fixed race points stand in open space.
    if (track) {
        auto openAt = [&](double x, double y, const std::string& what) {
            if (!track->open({x, y})) err(what + " at (" + num(x) + ", " + num(y) + ") is not in open space");
        };
        // The start is tested at a fixed point, independent of L.startCoord.
        openAt(0, -80, "the car's start");
        // A loop must stand clear of the surface across the room, with space for a car above it.
        for (std::size_t i = 0; i < track->loops.size(); ++i) {
            const Loop& lp = track->loops[i];
            // The direction runs from the midpoint between the two face middles through the loop's
            // centre, so the point lies on the side away from the faces. With an inradius of 200
            // and a thickness of 30 it is 320 units from the centre.
            const Vec far = lp.centre + unit(lp.centre - lp.inFaceMid * 0.5 - lp.outFaceMid * 0.5) *
                                            (lp.inradius + track->thickness + 90);
            if (!track->open(far))
                err("loop " + num(i + 1) + " runs into the far surface near (" + num(std::round(far.x)) +
                    ", " + num(std::round(far.y)) + ")");
        }
        for (const auto& s : L.checkPoints) openAt(s.x, s.y, s.objType);
        openAt(L.finishLine.x, L.finishLine.y, "the finish sensor");
        for (const auto& s : L.levelBlockSensors) openAt(s.x, s.y, s.objType);
        // A sign in the rock shows the way to no one.
        if (L.arrowSigns)
            for (std::size_t i = 0; i < L.arrowSigns->size(); ++i)
                openAt((*L.arrowSigns)[i].x, (*L.arrowSigns)[i].y, "arrow sign " + num(i + 1));
        // A gravity gate a flying car can pass above or below lets it keep the gravity it should lose. The
        // tutorial's two gates (level 1) stand on the floor, where its lessons drive.
        for (std::size_t i = 0; i < L.gravSensors.size(); ++i) {
            const auto& g = L.gravSensors[i];
            const bool tutorial = n == 1 && i < 2;
            // An empty string means no fault. The gate's numbers are passed by position, imageW
            // before height and width, so their order must be kept.
            const std::string why = gateFault(*track, {g.x, g.y, g.imageW, g.height, g.width}, !tutorial);
            if (!why.empty())
                err("gravity gate " + num(i + 1) + " at (" + num(g.x) + ", " + num(g.y) + "): " + why);
        }
        // Level 1 is shaped round the tutorial's path blocks: each must be listed with the end that rests in
        // rock, so a reshape that leaves one barring nothing fails below.
        if (n == 1)
            for (const qv::TutorialPathBlock& b : qv::kTutorialPathBlocks) {
                bool held = false;
                // A block is held once any entry within 1 unit of it on both axes lists at least
                // one end. The size test must come before f[3] is read, since entries may be
                // shorter. This only shows that ends are listed; the loop below tests whether they
                // lie in rock.
                for (const auto& f : track->src.value("fixed", nlohmann::json::array()))
                    held = held ||
                           (f.size() > 3 && f[3].is_object() &&
                            !f[3].value("ends", nlohmann::json::array()).empty() &&
                            std::abs(f[0].get<double>() - b.x) < 1 && std::abs(f[1].get<double>() - b.y) < 1);
                if (!held)
                    err(std::string(b.name) + " at (" + num(b.x) + ", " + num(b.y) +
                        ") is not under `fixed` with the end that rests in rock");
            }
        // An entry is an array of x, y, an optional name and an optional object of further
        // demands. A track without the key yields an empty array and nothing to test.
        for (const auto& f : track->src.value("fixed", nlohmann::json::array())) {
            const std::string what = f.size() > 2 ? f[2].get<std::string>() : "a fixed race point";
            openAt(f[0], f[1], what);
            // An entry without that object is only a point to keep clear, and the openAt call has
            // already tested it.
            if (f.size() < 4 || !f[3].is_object()) continue;
            // A blocker the race builds there: its ends rest in rock, or it covers a portal entry whole (the
            // entry's sensor, radius 70, inside the lock's body, radius 118).
            for (const auto& e : f[3].value("ends", nlohmann::json::array()))
                if (track->open({e[0], e[1]}))
                    err(what + " bars nothing: its end at (" + num(e[0]) + ", " + num(e[1]) +
                        ") is in open space");
            if (f[3].contains("portalIn")) {
                const int k = f[3]["portalIn"];
                // Portal entries are numbered from 1, so the range is tested before k - 1 is used
                // as an index.
                if (k < 1 || k > static_cast<int>(L.portalsIn.size())) {
                    err(what + " names no portal entry " + num(k));
                } else {
                    const auto& p = L.portalsIn[k - 1];
                    const double d = std::hypot(p.x - f[0].get<double>(), p.y - f[1].get<double>());
                    // The entry is covered while the centres are at most 48 units apart. An offset
                    // of (30, 30) is about 42.4 and passes; (40, 30) is 50, and 50 + 70 = 120
                    // exceeds 118.
                    if (d + 70 > 118) err(what + " leaves portal entry " + num(k) + " uncovered");
                }
            }
        }
        // Entries the race parks outside the level until a switch brings them in are left out.
        for (std::size_t i = 0; i < L.portalsIn.size(); ++i)
            if (!(n == 13 && i == 0) && !(n == 18 && i == 6))
                openAt(L.portalsIn[i].x, L.portalsIn[i].y, "portal entry " + num(i + 1));
        // Exits get the same open-space test, with level 16's first exit left out.
        for (std::size_t i = 0; i < L.portalsOut.size(); ++i)
            if (!(n == 16 && i == 0))
                openAt(L.portalsOut[i].x, L.portalsOut[i].y, "portal exit " + num(i + 1));
    }
    return rep;
}

}  // namespace levelgen
