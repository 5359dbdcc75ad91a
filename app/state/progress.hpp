// The persisted progress records: car stats, lock tables, best times, friends and the device account list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/collect_table.hpp"
#include "app/state/json_fields.hpp"
#include "levels/basics.hpp"

namespace qv {

// One car's chosen physics values, bought stat levels, surge tank and looks.
struct CarStats {
    std::optional<double> TOP_SPEED, JUMP_POWER, WHEEL_STICKY, CAR_WEIGHT, ACCEL_RATE;
    std::optional<int> SPEED_MAX, JUMP_MAX, GRIP_MAX, WEIGHT_MAX, ACCEL_MAX;
    std::optional<int> NITRO_TANK, NITRO_FILL;
    std::optional<int> CAR_COLOR, WHEEL, DECAL;
    Json extra = Json::object();

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("TOP_SPEED", s.TOP_SPEED);
        f("JUMP_POWER", s.JUMP_POWER);
        f("WHEEL_STICKY", s.WHEEL_STICKY);
        f("CAR_WEIGHT", s.CAR_WEIGHT);
        f("ACCEL_RATE", s.ACCEL_RATE);
        f("SPEED_MAX", s.SPEED_MAX);
        f("JUMP_MAX", s.JUMP_MAX);
        f("GRIP_MAX", s.GRIP_MAX);
        f("WEIGHT_MAX", s.WEIGHT_MAX);
        f("ACCEL_MAX", s.ACCEL_MAX);
        f("NITRO_TANK", s.NITRO_TANK);
        f("NITRO_FILL", s.NITRO_FILL);
        f("CAR_COLOR", s.CAR_COLOR);
        f("WHEEL", s.WHEEL);
        f("DECAL", s.DECAL);
    }
};

constexpr int kMaxNitroTank = 6;

// The tank holds 0 to 6 units and is never filled past its size.
void holdNitroRange(CarStats& car);

// Bought stat levels run from 1 to 25.
constexpr int kMinStatLevel = 1;
constexpr int kMaxStatLevel = 25;

// The span of each physics value over every car's grid, level 1 to 25 (the garage's tests hold the
// grids inside these).
struct StatBand {
    double low, high;
};
constexpr StatBand kTopSpeedBand{1370, 2490}, kJumpPowerBand{1.271, 1.594}, kCarWeightBand{0.208, 0.424},
    kAccelRateBand{0.53, 1.62}, kWheelStickyBand{0.0406, 0.5752};

// A stored car's levels and physics values held to their ranges, as the surge tank is; a value that
// is not a finite number is left empty for the reader's default.
void holdCarStatRanges(CarStats& car);

// Far above anything races and the shop pay out, and exact in every reader's number type.
constexpr long long kMaxCurrency = 999'999'999;
long long holdCurrency(long long currency);

// One level of a lock table: a-c open per circuit, d-f done, g practice/developer, h developer ghost
// beaten, i-k first place. A letter that a table does not use stays empty and is not written.
struct LockRecord {
    std::optional<bool> a, b, c, d, e, f, g, h, i, j, k;
    Json extra = Json::object();

    template <class Self, class F>
    static void fields(Self& s, F&& fn) {
        fn("a", s.a);
        fn("b", s.b);
        fn("c", s.c);
        fn("d", s.d);
        fn("e", s.e);
        fn("f", s.f);
        fn("g", s.g);
        fn("h", s.h);
        fn("i", s.i);
        fn("j", s.j);
        fn("k", s.k);
    }
};

// Best times in seconds of one level: normal, mirror, invert, rotation and the boss battle.
struct BestTimes {
    std::optional<double> a, b, c, d, e;
    Json extra = Json::object();

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("a", s.a);
        f("b", s.b);
        f("c", s.c);
        f("d", s.d);
        f("e", s.e);
    }
};

// Stand-ins for "no time yet", one per field so a screen can tell them apart; shown as "-".
constexpr double kNoTimeA = 999.111, kNoTimeB = 999.222, kNoTimeC = 999.333, kNoTimeD = 999.444,
                 kNoTimeE = 999.555;

// Replaces each missing or zero time by its stand-in (done whenever a level's record is written back).
void fillTimePlaceholders(BestTimes& times);
bool isTimePlaceholder(double seconds);

// Star thresholds of one level: a-c for the Normal style (a tightest), d-f for the mode races.
struct StarThresholds {
    std::optional<double> a, b, c, d, e, f;
    Json extra = Json::object();

    template <class Self, class F>
    static void fields(Self& s, F&& fn) {
        fn("a", s.a);
        fn("b", s.b);
        fn("c", s.c);
        fn("d", s.d);
        fn("e", s.e);
        fn("f", s.f);
    }
};

// One friend as the backend's user records describe them.
struct FriendEntry {
    std::optional<std::string> friendsObjectId, name, email, pushplayerId, updatedAt, fb_user_id;
    std::optional<double> rank, xtremeLevel;
    Json extra = Json::object();

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("friendsObjectId", s.friendsObjectId);
        f("name", s.name);
        f("email", s.email);
        f("pushplayerId", s.pushplayerId);
        f("rank", s.rank);
        f("updatedAt", s.updatedAt);
        f("xtremeLevel", s.xtremeLevel);
        f("fb_user_id", s.fb_user_id);
    }
};

// The friend list is kept as an array or as the text "[]"; both read as the same list. nullopt when
// the value is neither a list nor JSON text of one.
std::optional<std::vector<FriendEntry>> friendsFromJson(const Json& value);

// [1] challenge wins, [2] ties, [3] losses, [4] holo wins, [5] holo ties, [6] holo losses,
// [7] the ball mini-game's best score (index 0 to 6 here).
using WinLossRecord = std::vector<double>;
constexpr int kWinLossSize = 7;

constexpr int kMinRank = 1;
constexpr int kMaxRank = 20;

int holdRank(int rank);

}  // namespace qv
