// Level layout modules: everything the race places in a level besides the terrain polygons. The layout is
// read as data: the race keeps the objects it builds for a record in its own level objects, never here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "levels/basics.hpp"

namespace qv {

struct ImageTile {
    std::string image;
    double width = 0, height = 0, x = 0, y = 0;
    std::optional<double> alpha;  // mid-ground tiles only
};

struct SensorBox {
    double x = 0, y = 0, width = 0, height = 0;
    std::string objType;
    double rotation = 0;
    std::vector<std::string> text;  // text sensors only: the spoken line, one character per entry
};

struct CoinRow {
    double x = 0, y = 0;
    int n = 0;
};

struct BodyParams {
    double density = 2, bounce = 0, friction = 3;
};

// Either the name of a body of the level's shape module or the values of a box body of its own.
using PhysBody = std::variant<std::string, BodyParams>;

struct BlockRecord {
    std::string image;
    double width = 0, height = 0, x = 0, y = 0, rotation = 0, alpha = 1;
    std::string objType;
    PhysBody physBody;
};

struct LockBlock : BlockRecord {
    double blockTransX = 0, blockTransY = 0;
    std::optional<double> blockTransRotation;
    double blockTransTime = 0;
    std::optional<double> lockRoomX, lockRoomY;
};

struct Boulder : BlockRecord {
    double stopX = 0, upY = 0, restartX = 0;
};

struct SheetLayout {
    double width = 0, height = 0;
    int numFrames = 0;
    double sheetContentWidth = 0, sheetContentHeight = 0;
};

struct SpriteSequence {
    std::string name;
    int start = 1, count = 1;
    double time = 0;
    int loopCount = 0;
};

// The sheet keys differ per list in the data files (switchLayout1, superSwitchLayout1, ...); here they
// share one pair of fields.
struct SwitchRecord {
    std::string image;
    double x = 0, y = 0, rotation = 0;
    std::optional<double> alpha;
    SheetLayout switchLayout1;
    std::vector<SpriteSequence> switchSequence1;
};

// The level-18 switch lists carry their opacity on the list itself.
struct SwitchList {
    std::vector<SwitchRecord> entries;
    std::optional<double> alpha;
};

struct PortalRecord {
    double x = 0, y = 0, width = 0, height = 0, moveTime = 0;
    int portalNum = 0;
    std::string objType;
    double rotation = 0;
    std::optional<double> xScale, alpha;
};

struct PathMove {
    std::optional<double> time;  // absent: the empty text, which leaves the block where it is
    double rotation = 0, x = 0, y = 0;
};

struct EnemyGroup {
    int amount = 0;
    double x = 0, y = 0, xMax = 0, yMax = 0;
    std::string objType;
    double alpha = 1, rotation = 0;
};

struct StartCoord {
    double x = 0, y = 0;
};

struct FinishLine {
    std::string image;
    double x = 0, y = 0, width = 0, height = 0;
    double imageX = 0, imageY = 0, imageW = 0, imageH = 0, yadjust = 0;
};

struct MiniMapTable {
    std::string image;
    double width = 0, height = 0, xStart = 0, yStart = 0, xScale = 0, yScale = 0;
    double mapXScale = 0.03, mapYScale = 0.03;
    std::optional<std::string> image2;
    std::optional<double> image2W, image2H;
};

struct TimerGate {
    double x = 0, y = 0, width = 0, height = 0;
    std::string objType;
    double rotation = 0, alpha = 0;
    std::string sound;
};

struct GravSensor {
    std::string name;  // the gate's orientation: "enterFromLeft" or "enterFromRight"
    std::string image;
    double imageW = 0, imageH = 0, x = 0, y = 0, rotation = 0, width = 0, height = 0, imageYOffset = 0;
};

struct PathImage {
    std::string image;
    double width = 0, height = 0, x = 0, y = 0, rotation = 0, alpha = 0;
};

struct SpinBlock {
    double x = 0, y = 0, width = 0, height = 0;
    std::optional<std::string> image;
    std::optional<Rgb> color;
    std::optional<double> rotation, spinTime;
};

struct Spinner {
    std::string image;
    double width = 0, height = 0, x = 0, y = 0;
    std::string objType, physType;
    double radius = 0;
    std::string physBody;
};

struct Platform {
    std::string image;
    double width = 0, height = 0, x = 0, y = 0;
    std::string objType;
    double density = 2, friction = 3, bounce = 0, moveTo = 0;
};

struct Bridge {
    double x = 0, y = 0, width = 0, height = 0;
    int count = 0;
    double gravityScale = 1;
    int direction = 1;
    bool release = false;
};

struct BallPit {
    double x = 0, y = 0, width = 0, height = 0;
    int count = 0;
    double density = 0, friction = 0, bounce = 0, radius = 0, sensorSpace = 0;
};

struct Bubbles {
    double x = 0, y = 0, width = 0, height = 0;
    int count = 0;
    double density = 0, friction = 0, bounce = 0, radius = 0;
};

struct Flame {
    double x = 0, y = 0, rotation = 0;
    std::string sequence;
};

struct BoostCanon {
    std::string image;
    double imageW = 0, imageH = 0, imageX = 0, imageY = 0, imageXScale = 1, imageYScale = 1;
    double x = 0, y = 0, width = 0, height = 0, rotation = 0;
    std::string objType;
    double time1 = 0, delay1 = 0, time3 = 0, delay3 = 0;
};

struct Character {
    std::string image;
    double width = 0, height = 0, x = 0, y = 0;
    std::string objType;
    double alpha = 1, rotation = 0;
};

struct ArrowSign {
    std::string image;
    double width = 0, height = 0, x = 0, y = 0, rotation = 0;
};

struct AdSpot {
    int num = 0;
    double w = 0, h = 0, x = 0, y = 0;
};

// One level's layout. Lists a level does not use are empty; level-only lists are present only on the
// levels that have them.
struct LevelLoad {
    std::vector<ImageTile> bgTable, mgTable, mg2Table, mg3Table, ground, ground2;
    std::string bgSound;
    MiniMapTable miniMapTable;
    StartCoord startCoord;
    int numLaps = 1;
    int carScale = 1;
    std::string gravityType;
    std::string stopLightType;
    double lapCounterAlpha = 1;
    std::vector<CoinRow> coinTableHorz, coinTableVert;
    std::vector<std::array<double, 2>> collTable;
    std::vector<SensorBox> levelBlockSensors, checkPoints;
    FinishLine finishLine;
    std::vector<TimerGate> timerTable;
    std::vector<GravSensor> gravSensors;
    std::vector<SensorBox> textSensors;
    std::vector<PortalRecord> portalsIn, portalsOut;
    std::vector<PathMove> transitionToTable, transitionBackTable;
    std::vector<SwitchRecord> secretSwitch;
    std::vector<BlockRecord> levelBlockGround, levelBlockCeiling;
    std::vector<PathImage> levelBlockImageBlue, levelBlockImageYellow;
    std::vector<LockBlock> lockBlockTable;
    std::vector<SpinBlock> spinBlock;
    std::vector<Boulder> levelBoulder;
    std::vector<Spinner> spinner;
    std::vector<Platform> upDown, downUp;
    std::vector<Bridge> bridges;
    std::vector<BallPit> ballPit;
    std::vector<Bubbles> bubbles;
    std::vector<Flame> flames;
    std::vector<BoostCanon> boostCanonTable;
    std::vector<Character> characterLoad;
    std::optional<double> zoomLevel;
    std::optional<std::vector<AdSpot>> ads;  // every level but 9

    // Level-only fields.
    std::optional<std::vector<SensorBox>> tutorialSensor;                                  // 1
    std::optional<std::vector<ArrowSign>> arrowSigns;                                      // 1
    std::optional<std::vector<LockBlock>> lockBlockTable2;                                 // 5, 10, 18
    std::optional<std::vector<CoinRow>> coinTableHorzSpec, coinTableVertSpec;              // 9, 18
    std::optional<std::vector<EnemyGroup>> enemyLoad, enemyLoad2, enemyLoad3, enemyCoins;  // 9, 18
    std::optional<SwitchList> wheelSwitch, superSecretSwitch, superDuperSecretSwitch, gravitySwitch;  // 18
};

// Content size the layouts' `_W` and `_H` sizes are worked out from.
struct ContentSize {
    double W = 480;
    double H = 320;
};

// The default gravity of a level, which the level select, menu and results put back.
std::string defaultGravityType(int level);

}  // namespace qv
