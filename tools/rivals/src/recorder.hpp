// The recorder: one practice race (`soloLevel`) of the real `game` scene, headless, driven by the autopilot
// as the per-frame callback of the engine's script recorder; the hand-over is taken at `raceFinished`.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "autopilot.hpp"
#include "run_id.hpp"

namespace rivals {

enum class Style { Normal, Mirror, Invert, Rotation };

// Everything one recording needs: the level and style, the car and its looks, its stats and the driving.
struct RaceOrder {
    int level = 1;
    Style style = Style::Normal;
    int car = 1, color = 1, wheel = 1, decal = 1;
    // Stat levels 1-25 on the garage's grid of the car (Speed, Boost, Weight, Accel, Grip); unset: the car
    // record a new player starts with.
    std::optional<std::array<int, 5>> stats;
    // Or raw values (TOP_SPEED, JUMP_POWER, WHEEL_STICKY, CAR_WEIGHT, ACCEL_RATE), for the drive check.
    std::optional<std::array<double, 5>> rawStats;
    int surges = 0;  // the surge fill, 0-6
    DrivingChoices driving;
    // Driven by the player's driver (player.hpp) with this seed for its rhythm, not the recording autopilot.
    bool player = false;
    std::uint32_t playerSeed = 1;
    // The boss battle of level 9 or 18 (as the level select's boss popup starts it) instead of a practice
    // race; the driver fights the boss on the way.
    bool battle = false;
    // "The Choice" taken against the level's own gravity (`playingOpp`): the race builds the level's gravity
    // gates, and the recording notes each switch of gravity (`Recording::gateSwitches`).
    bool choice = false;
    // Frames of race time allowed per lap before the run counts as not finished.
    int framesPerLap = 60 * 300;
    // Set: the race is stopped once its clock passes this many seconds before the finish
    // (`Recording::stopped`), its time then known only to be longer. For a search that needs no more.
    std::optional<double> stopAfterSeconds;
    // For tests: runs before each of the autopilot's frames (a pause or restart on the way).
    std::function<void(int frame, engine::testing::ScriptRecorder&)> meddle;
    // For tests: a scripted run in place of the driver, called each frame (false: it gives up).
    std::function<bool(engine::testing::ScriptRecorder&)> script;
};

// The stats the courses were laid out for (the drive check's car): about level 16 of car 1's grip grid and
// level 11 of its speed; a car on level-1 stats does not climb every ramp with the pedal held.
inline constexpr std::array<double, 5> kCourseStats = {1930, 1.439, 0.3376, 0.296, 1.06};

// The kind's style and car: holo and mode runs car 2, 4, 5 by circuit; bosses the circuit's Grand Prix
// boss car; the developer's car 3, colour 1, wheel 20, decal 1 (written into its files).
RaceOrder orderFor(const RunId& id);

// Records one race; a run that does not finish, or was paused or restarted on the way, comes back not
// ok with the reason. `root` holds levels/src (the course the autopilot follows).
Recording record(const RaceOrder& order, const std::filesystem::path& root);

}  // namespace rivals
