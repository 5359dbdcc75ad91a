// Turns a layout data file into a LevelLoad, checking that every field the race reads is there.
#include "levels/level_layout_read.hpp"

#include <cmath>
#include <set>

#include "levels/level_facts.hpp"

namespace qv {
namespace {

using detail::JsonReader;
using R = const JsonReader&;

// `alpha` may be missing and then stays without a value. The other fields must be in the file: a
// missing one throws, so the zeros the struct starts with never stand in for it.
ImageTile imageTile(R r) {
    ImageTile t;
    t.image = r.str("image");
    t.width = r.num("width");
    t.height = r.num("height");
    t.x = r.num("x");
    t.y = r.num("y");
    t.alpha = r.optNum("alpha");
    return t;
}

// Leaves `text` empty. It serves block sensors, checkpoints and tutorial sensors as it is, and
// `textSensor` builds on it.
SensorBox sensorBox(R r) {
    SensorBox s;
    s.x = r.num("x");
    s.y = r.num("y");
    s.width = r.num("width");
    s.height = r.num("height");
    s.objType = r.str("objType");
    s.rotation = r.num("rotation");
    return s;
}

// "Go!" becomes the three entries "G", "o" and "!". The split is by byte, so a character that
// takes several bytes in UTF-8 is spread over as many entries.
SensorBox textSensor(R r) {
    SensorBox s = sensorBox(r);
    // Stored as one text; the race types it one character at a time.
    for (char c : r.str("text")) s.text.emplace_back(1, c);
    return s;
}

// Filled by position, so the order here must follow the members of `CoinRow`. The braces also fix
// the reading order: with several bad fields, the leftmost is the one reported.
CoinRow coinRow(R r) {
    return {r.num("x"), r.num("y"), r.integer("n")};
}

// The JSON type decides which form the body takes: a text is the name of a body in the level's
// shape module, anything else must be a record with `density`, `bounce` and `friction`.
PhysBody physBody(R r) {
    const auto& v = r.at("physBody");
    if (v.is_string()) {
        if (v.get<std::string>().empty()) r.fail("physBody", "empty body name");
        return v.get<std::string>();
    }
    // A number or a list ends here as "expected a record". Inside the record all three values are
    // needed; the defaults of `BodyParams` are not used.
    JsonReader p = r.record("physBody");
    return BodyParams{p.num("density"), p.num("bounce"), p.num("friction")};
}

// The part that lock blocks and boulders share with plain blocks; `lockBlock` and `boulder` call
// it first and then add their own fields.
BlockRecord blockRecord(R r) {
    BlockRecord b;
    b.image = r.str("image");
    b.width = r.num("width");
    b.height = r.num("height");
    b.x = r.num("x");
    b.y = r.num("y");
    b.rotation = r.num("rotation");
    b.alpha = r.num("alpha");
    b.objType = r.str("objType");
    b.physBody = physBody(r);
    return b;
}

LockBlock lockBlock(R r) {
    LockBlock b;
    // Assigning through the base reference fills just the inherited fields and leaves the lock
    // block's own at their defaults until the lines below set them.
    static_cast<BlockRecord&>(b) = blockRecord(r);
    b.blockTransX = r.num("blockTransX");
    b.blockTransY = r.num("blockTransY");
    // No value here is different from 0: the file gave no turn for this block.
    b.blockTransRotation = r.optNum("blockTransRotation");
    b.blockTransTime = r.num("blockTransTime");
    b.lockRoomX = r.optNum("lockRoomX");
    b.lockRoomY = r.optNum("lockRoomY");
    return b;
}

// The same base-first reading as in `lockBlock`, but the three added fields are all required.
Boulder boulder(R r) {
    Boulder b;
    static_cast<BlockRecord&>(b) = blockRecord(r);
    b.stopX = r.num("stopX");
    b.upY = r.num("upY");
    b.restartX = r.num("restartX");
    return b;
}

// Positional, in the order of `SheetLayout`: four of the five values are doubles, so two of them
// swapped would still compile.
SheetLayout sheetLayout(R r) {
    return {r.num("width"), r.num("height"), r.integer("numFrames"), r.num("sheetContentWidth"),
            r.num("sheetContentHeight")};
}

// `start`, `count` and `loopCount` must be whole numbers, while `time` may have a fraction.
SpriteSequence sequence(R r) {
    return {r.str("name"), r.integer("start"), r.integer("count"), r.num("time"), r.integer("loopCount")};
}

// Each switch list names its sheet keys differently.
std::function<SwitchRecord(R)> switchRecord(const std::string& layoutKey, const std::string& sequenceKey) {
    // The keys are captured by value, so the returned reader does not depend on the caller's
    // strings staying alive.
    return [layoutKey, sequenceKey](R r) {
        SwitchRecord s;
        s.image = r.str("image");
        s.x = r.num("x");
        s.y = r.num("y");
        s.rotation = r.num("rotation");
        s.alpha = r.optNum("alpha");
        // Whatever the file calls the sheet, it lands in `switchLayout1`, and its sequences in
        // `switchSequence1`, so code using the record needs no case per list.
        s.switchLayout1 = sheetLayout(r.record(layoutKey));
        s.switchSequence1 = r.list<SpriteSequence>(sequenceKey, sequence);
        return s;
    };
}

// `xScale` and `alpha` are left without a value when the file omits them, so a reader of the
// record can tell "not given" from 0.
PortalRecord portal(R r) {
    PortalRecord p;
    p.x = r.num("x");
    p.y = r.num("y");
    p.width = r.num("width");
    p.height = r.num("height");
    p.moveTime = r.num("moveTime");
    p.portalNum = r.integer("portalNum");
    p.objType = r.str("objType");
    p.rotation = r.num("rotation");
    p.xScale = r.optNum("xScale");
    p.alpha = r.optNum("alpha");
    return p;
}

// `time` has three outcomes: an empty text leaves it without a value, a number or size text sets
// it, and a missing key throws in `at`.
PathMove pathMove(R r) {
    PathMove m;
    const auto& t = r.at("time");
    // The empty text has to be caught before `num`, which would refuse it as neither a number nor
    // a size.
    if (!(t.is_string() && t.get<std::string>().empty())) m.time = r.num("time");
    m.rotation = r.num("rotation");
    m.x = r.num("x");
    m.y = r.num("y");
    return m;
}

// Positional, in the order of `EnemyGroup`. `alpha` and `rotation` must be given even when they
// equal the struct's defaults of 1 and 0.
EnemyGroup enemyGroup(R r) {
    return {r.integer("amount"), r.num("x"),       r.num("y"),     r.num("xMax"),
            r.num("yMax"),       r.str("objType"), r.num("alpha"), r.num("rotation")};
}

TimerGate timerGate(R r) {
    TimerGate g;
    g.x = r.num("x");
    g.y = r.num("y");
    g.width = r.num("width");
    g.height = r.num("height");
    g.objType = r.str("objType");
    g.rotation = r.num("rotation");
    g.alpha = r.num("alpha");
    g.sound = r.str("sound");
    return g;
}

GravSensor gravSensor(R r) {
    GravSensor g;
    g.name = r.str("name");
    g.image = r.str("image");
    g.imageW = r.num("imageW");
    g.imageH = r.num("imageH");
    g.x = r.num("x");
    g.y = r.num("y");
    g.rotation = r.num("rotation");
    g.width = r.num("width");
    g.height = r.num("height");
    g.imageYOffset = r.num("imageYOffset");
    return g;
}

// Positional: the six doubles after the image must keep the order of `PathImage`, as the compiler
// can't tell them apart.
PathImage pathImage(R r) {
    return {r.str("image"), r.num("width"),    r.num("height"), r.num("x"),
            r.num("y"),     r.num("rotation"), r.num("alpha")};
}

// Only the place and the size are required. Picture, colour, turn and spin time may each be
// missing, independently of the others.
SpinBlock spinBlock(R r) {
    SpinBlock s;
    s.x = r.num("x");
    s.y = r.num("y");
    s.width = r.num("width");
    s.height = r.num("height");
    s.image = r.optStr("image");
    // A colour is all or nothing: once the key is there, r, g and b must all be given. Without `b`
    // the complaint names "color.b" after the block's own path; the white default of `Rgb` does
    // not fill the gap.
    if (r.has("color")) {
        JsonReader c = r.record("color");
        s.color = Rgb{c.num("r"), c.num("g"), c.num("b")};
    }
    s.rotation = r.optNum("rotation");
    s.spinTime = r.optNum("spinTime");
    return s;
}

Spinner spinner(R r) {
    Spinner s;
    s.image = r.str("image");
    s.width = r.num("width");
    s.height = r.num("height");
    s.x = r.num("x");
    s.y = r.num("y");
    s.objType = r.str("objType");
    s.physType = r.str("physType");
    s.radius = r.num("radius");
    // A plain text here, unlike the `physBody` of blocks: a record of values would be refused.
    s.physBody = r.str("physBody");
    return s;
}

Platform platform(R r) {
    Platform p;
    p.image = r.str("image");
    p.width = r.num("width");
    p.height = r.num("height");
    p.x = r.num("x");
    p.y = r.num("y");
    p.objType = r.str("objType");
    p.density = r.num("density");
    p.friction = r.num("friction");
    p.bounce = r.num("bounce");
    p.moveTo = r.num("moveTo");
    return p;
}

// `count` and `direction` must be whole, and `release` a real true or false.
Bridge bridge(R r) {
    Bridge b;
    b.x = r.num("x");
    b.y = r.num("y");
    b.width = r.num("width");
    b.height = r.num("height");
    b.count = r.integer("count");
    b.gravityScale = r.num("gravityScale");
    b.direction = r.integer("direction");
    b.release = r.boolean("release");
    return b;
}

// Positional, with the whole number `count` fifth, between the sizes and the material values.
// `sensorSpace` comes last and is what this list has beyond `bubbles`.
BallPit ballPit(R r) {
    return {r.num("x"),       r.num("y"),        r.num("width"),  r.num("height"), r.integer("count"),
            r.num("density"), r.num("friction"), r.num("bounce"), r.num("radius"), r.num("sensorSpace")};
}

Bubbles bubbles(R r) {
    return {r.num("x"),       r.num("y"),        r.num("width"),  r.num("height"), r.integer("count"),
            r.num("density"), r.num("friction"), r.num("bounce"), r.num("radius")};
}

Flame flame(R r) {
    Flame f;
    f.x = r.num("x");
    f.y = r.num("y");
    f.rotation = r.num("rotation");
    f.sequence = r.str("sequence");
    return f;
}

BoostCanon boostCanon(R r) {
    BoostCanon c;
    c.image = r.str("image");
    c.imageW = r.num("imageW");
    c.imageH = r.num("imageH");
    c.imageX = r.num("imageX");
    c.imageY = r.num("imageY");
    c.imageXScale = r.num("imageXScale");
    c.imageYScale = r.num("imageYScale");
    c.x = r.num("x");
    c.y = r.num("y");
    c.width = r.num("width");
    c.height = r.num("height");
    c.rotation = r.num("rotation");
    c.objType = r.str("objType");
    c.time1 = r.num("time1");
    c.delay1 = r.num("delay1");
    c.time3 = r.num("time3");
    c.delay3 = r.num("delay3");
    return c;
}

// Positional: `objType` stands between the place and `alpha`, as in `Character`.
Character character(R r) {
    return {r.str("image"), r.num("width"),   r.num("height"), r.num("x"),
            r.num("y"),     r.str("objType"), r.num("alpha"),  r.num("rotation")};
}

ArrowSign arrowSign(R r) {
    return {r.str("image"), r.num("width"), r.num("height"), r.num("x"), r.num("y"), r.num("rotation")};
}

AdSpot adSpot(R r) {
    return {r.integer("num"), r.num("w"), r.num("h"), r.num("x"), r.num("y")};
}

// These lists are records that wrap their entries, so the paths read like
// "wheelSwitch.entries[1].image". The list's own `alpha` is kept apart from the `alpha` an entry
// may carry; nothing here merges the two.
std::optional<SwitchList> switchList(R r, const std::string& key, const std::string& layoutKey,
                                     const std::string& sequenceKey) {
    if (!r.has(key)) return std::nullopt;
    JsonReader l = r.record(key);
    SwitchList out;
    out.alpha = l.optNum("alpha");
    out.entries = l.list<SwitchRecord>("entries", switchRecord(layoutKey, sequenceKey));
    return out;
}

// Checks presence only, and only on the levels named; the type is checked by the optional read
// that follows. On level 7 a missing "arrowSigns" passes and stays without a value, while on level
// 1 it fails with "missing (level 1 needs it)".
void requireOn(R r, int level, const std::set<int>& levels, const std::string& key) {
    if (levels.count(level) && !r.has(key))
        r.fail(key, "missing (level " + std::to_string(level) + " needs it)");
}

}  // namespace

// Reads the file from the root and stops at the first bad field with a `FieldError`, so a caller
// gets a complete layout or none. `level` decides which level-only lists are required, and `size`
// is what the "_W" and "_H" sizes in the file are multiplied by.
LevelLoad readLevelLoad(const nlohmann::json& doc, int level, ContentSize size) {
    // The empty path lets top-level fields be named without a prefix. A document that isn't an
    // object fails here, with an empty field.
    JsonReader r(doc, "", size);
    LevelLoad l;
    l.bgTable = r.list<ImageTile>("bgTable", imageTile);
    l.mgTable = r.list<ImageTile>("mgTable", imageTile);
    l.mg2Table = r.list<ImageTile>("mg2Table", imageTile);
    l.mg3Table = r.list<ImageTile>("mg3Table", imageTile);
    l.ground = r.list<ImageTile>("ground", imageTile);
    l.ground2 = r.list<ImageTile>("ground2", imageTile);
    l.bgSound = r.str("bgSound");
    {
        JsonReader m = r.record("miniMapTable");
        // A reference, so the values go straight into the layout. `mapXScale` and `mapYScale` must
        // be in the file even where they equal the default 0.03.
        auto& mm = l.miniMapTable;
        mm.image = m.str("image");
        mm.width = m.num("width");
        mm.height = m.num("height");
        mm.xStart = m.num("xStart");
        mm.yStart = m.num("yStart");
        mm.xScale = m.num("xScale");
        mm.yScale = m.num("yScale");
        mm.mapXScale = m.num("mapXScale");
        mm.mapYScale = m.num("mapYScale");
        mm.image2 = m.optStr("image2");
        mm.image2W = m.optNum("image2W");
        mm.image2H = m.optNum("image2H");
    }
    {
        JsonReader s = r.record("startCoord");
        l.startCoord = {s.num("x"), s.num("y")};
    }
    l.numLaps = r.integer("numLaps");
    // Whole numbers only reach this point, so the test leaves exactly 1, 2 and 3.
    if (l.numLaps < 1 || l.numLaps > 3) r.fail("numLaps", "must be 1, 2 or 3");
    l.carScale = r.integer("carScale");
    // The value is a direction, not a size: `wheelOffsets` looks only at its sign, and 0 would
    // silently count as forward there.
    if (l.carScale != 1 && l.carScale != -1) r.fail("carScale", "must be 1 or -1");
    l.gravityType = r.str("gravityType");
    // The same two words `defaultGravityType` gives; a misspelt one is caught at loading.
    if (l.gravityType != "norm" && l.gravityType != "zero")
        r.fail("gravityType", "must be \"norm\" or \"zero\"");
    l.stopLightType = r.str("stopLightType");
    if (l.stopLightType != "arrow" && l.stopLightType != "round")
        r.fail("stopLightType", "must be \"arrow\" or \"round\"");
    l.lapCounterAlpha = r.num("lapCounterAlpha");
    l.coinTableHorz = r.list<CoinRow>("coinTableHorz", coinRow);
    l.coinTableVert = r.list<CoinRow>("coinTableVert", coinRow);
    {
        // The entries are bare [x, y] pairs, not records, so `list` can't read them: its reader
        // for each entry insists on an object.
        const auto& spots = r.at("collTable");
        if (!spots.is_array()) r.fail("collTable", "expected a list");
        for (std::size_t i = 0; i < spots.size(); ++i) {
            // Counted from 1 like the paths `list` builds. Both numbers of a pair share this path,
            // so a complaint names the pair but not which half is wrong.
            std::string where = "collTable[" + std::to_string(i + 1) + "]";
            // The size is tested before the two elements are read; a pair with one or three
            // numbers fails.
            if (!spots[i].is_array() || spots[i].size() != 2)
                throw detail::FieldError(where, "expected {x, y}");
            l.collTable.push_back({r.toNumber(spots[i][0], where), r.toNumber(spots[i][1], where)});
        }
    }
    l.levelBlockSensors = r.list<SensorBox>("levelBlockSensors", sensorBox);
    l.checkPoints = r.list<SensorBox>("checkPoints", sensorBox);
    {
        JsonReader f = r.record("finishLine");
        auto& fl = l.finishLine;
        fl.image = f.str("image");
        fl.x = f.num("x");
        fl.y = f.num("y");
        fl.width = f.num("width");
        fl.height = f.num("height");
        fl.imageX = f.num("imageX");
        fl.imageY = f.num("imageY");
        fl.imageW = f.num("imageW");
        fl.imageH = f.num("imageH");
        fl.yadjust = f.num("yadjust");
    }
    l.timerTable = r.list<TimerGate>("timerTable", timerGate);
    l.gravSensors = r.list<GravSensor>("gravSensors", gravSensor);
    l.textSensors = r.list<SensorBox>("textSensors", textSensor);
    l.portalsIn = r.list<PortalRecord>("portalsIn", portal);
    l.portalsOut = r.list<PortalRecord>("portalsOut", portal);
    // Spare exits are allowed, too few are not: 3 entries with 2 exits fail. Only the counts are
    // compared, not the `portalNum` values.
    if (l.portalsOut.size() < l.portalsIn.size())
        r.fail("portalsOut", "has " + std::to_string(l.portalsOut.size()) + " exits for " +
                                 std::to_string(l.portalsIn.size()) + " entries");
    l.transitionToTable = r.list<PathMove>("transitionToTable", pathMove);
    l.transitionBackTable = r.list<PathMove>("transitionBackTable", pathMove);
    // The key names are given here because the level-18 lists below use the same reader with
    // others.
    l.secretSwitch = r.list<SwitchRecord>("secretSwitch", switchRecord("switchLayout1", "switchSequence1"));
    l.levelBlockGround = r.list<BlockRecord>("levelBlockGround", blockRecord);
    l.levelBlockCeiling = r.list<BlockRecord>("levelBlockCeiling", blockRecord);
    l.levelBlockImageBlue = r.list<PathImage>("levelBlockImageBlue", pathImage);
    // The yellow list may be left out, and then looks the same as an empty one; the blue list
    // above must be present even when it has no entries.
    if (r.has("levelBlockImageYellow"))
        l.levelBlockImageYellow = r.list<PathImage>("levelBlockImageYellow", pathImage);
    l.lockBlockTable = r.list<LockBlock>("lockBlockTable", lockBlock);
    l.spinBlock = r.list<SpinBlock>("spinBlock", spinBlock);
    l.levelBoulder = r.list<Boulder>("levelBoulder", boulder);
    l.spinner = r.list<Spinner>("spinner", spinner);
    l.upDown = r.list<Platform>("upDown", platform);
    l.downUp = r.list<Platform>("downUp", platform);
    l.bridges = r.list<Bridge>("bridges", bridge);
    l.ballPit = r.list<BallPit>("ballPit", ballPit);
    l.bubbles = r.list<Bubbles>("bubbles", bubbles);
    l.flames = r.list<Flame>("flames", flame);
    l.boostCanonTable = r.list<BoostCanon>("boostCanonTable", boostCanon);
    l.characterLoad = r.list<Character>("characterLoad", character);
    l.zoomLevel = r.optNum("zoomLevel");
    // Level 9 may leave the list out; if its file has one all the same, it is read and checked
    // like any other.
    if (level != 9 && !r.has("ads")) r.fail("ads", "missing");
    l.ads = r.optList<AdSpot>("ads", adSpot);

    // From here on the lists belong to certain levels. Each check comes before the optional read,
    // which would otherwise turn a forgotten list into "no value" without a word.
    requireOn(r, level, {1}, "tutorialSensor");
    requireOn(r, level, {1}, "arrowSigns");
    l.tutorialSensor = r.optList<SensorBox>("tutorialSensor", sensorBox);
    l.arrowSigns = r.optList<ArrowSign>("arrowSigns", arrowSign);
    // On any other level the list may be missing, but one that is present is still read.
    requireOn(r, level, {5, 10, 18}, "lockBlockTable2");
    l.lockBlockTable2 = r.optList<LockBlock>("lockBlockTable2", lockBlock);
    // The two boss levels need all six lists. A list without entries passes, since only the key is
    // asked for.
    for (const char* key :
         {"coinTableHorzSpec", "coinTableVertSpec", "enemyLoad", "enemyLoad2", "enemyLoad3", "enemyCoins"})
        requireOn(r, level, {9, 18}, key);
    l.coinTableHorzSpec = r.optList<CoinRow>("coinTableHorzSpec", coinRow);
    l.coinTableVertSpec = r.optList<CoinRow>("coinTableVertSpec", coinRow);
    l.enemyLoad = r.optList<EnemyGroup>("enemyLoad", enemyGroup);
    l.enemyLoad2 = r.optList<EnemyGroup>("enemyLoad2", enemyGroup);
    l.enemyLoad3 = r.optList<EnemyGroup>("enemyLoad3", enemyGroup);
    l.enemyCoins = r.optList<EnemyGroup>("enemyCoins", enemyGroup);
    // Level 18 alone needs these four.
    for (const char* key : {"wheelSwitch", "superSecretSwitch", "superDuperSecretSwitch", "gravitySwitch"})
        requireOn(r, level, {18}, key);
    l.wheelSwitch = switchList(r, "wheelSwitch", "switchLayout1", "switchSequence1");
    // The file's "superSwitchLayout1" and "superSwitchSequence1" end up in the same fields as the
    // keys of "wheelSwitch".
    l.superSecretSwitch = switchList(r, "superSecretSwitch", "superSwitchLayout1", "superSwitchSequence1");
    l.superDuperSecretSwitch =
        switchList(r, "superDuperSecretSwitch", "superDuperSwitchLayout1", "superDuperSwitchSequence1");
    l.gravitySwitch = switchList(r, "gravitySwitch", "gravitySwitchLayout1", "gravitySwitchSequence1");
    return l;
}

// Goes by the level number alone and does not look at the `gravityType` of a layout that was read.
// Levels 4, 8, 13 and 17 give "zero"; any other number, even one outside 1 to 18, gives "norm".
std::string defaultGravityType(int level) {
    return isZeroGravityLevel(level) ? "zero" : "norm";
}

}  // namespace qv
