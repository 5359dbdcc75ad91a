// A closed-loop driver for level 1: it holds the pedal that turns the wheels forward and taps gravity where
// the level generator's autopilot turns it (through the top of a loop, up the far bend's wall, down again at
// the near bend). The race tests and the rivals' tests record their level-1 runs with it.
#pragma once

#include <algorithm>
#include <cmath>

#include "app/state/globals.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/testing/script_driver.hpp"
#include "race/race_context.hpp"

namespace qv::testsupport {

// The stats of a new car, which the course was laid out for.
inline void newCarStats(int car) {
    auto& t = globals().carTable(car);
    t.TOP_SPEED = 1930, t.JUMP_POWER = 1.439, t.WHEEL_STICKY = 0.3376, t.CAR_WEIGHT = 0.296,
    t.ACCEL_RATE = 1.06;
}

struct LevelOneDriver {
    bool flipped = false;
    int slow = 0;

    // One frame; false once the race is finished.
    bool step(int frame, engine::testing::ScriptRecorder& rec, race::RaceContext& r) {
        using engine::TouchPhase;
        if (frame < 800) return true;  // the start light
        if (frame == 800) return rec.touch("gasButton", TouchPhase::Began, 1), true;
        if (!r.carReady || !r.bodyPhys) return true;
        const double x = r.bodyGroup->x;
        const double vx = r.bodyPhys->linearVelocity().x, vy = r.bodyPhys->linearVelocity().y;
        auto in = [&](const char* t) {
            for (const auto& b : r.levelLoad->levelBlockSensors)
                if (b.objType == t && std::abs(x - b.x) < b.width / 2 + 25 &&
                    std::abs(r.bodyGroup->y - b.y) < b.height / 2 + 25)
                    return true;
            return false;
        };
        const bool loopUp = in("loopSensor1Box") && !flipped,
                   loopDown = in("loopSensor3Box") && flipped && r.loopSensor2Count;
        const bool farWall = !flipped && x > 7050 && vy < -100,
                   nearBend = flipped && x < 400 && !in("loopSensor3Box") && x > -400;
        // Stalled on a crest with the wheels on the ground (no air torque there): a jump frees it.
        slow = std::hypot(vx, vy) < 40 ? slow + 1 : std::min(slow, 0);
        if (slow >= 30) rec.tap("jumpButton", 3), slow = -60;
        if (loopUp || loopDown || farWall || nearBend) {
            // The wheels keep turning the same way, as the autopilot's do: on the ceiling that is the brake.
            rec.touch(flipped ? "brakeButton" : "gasButton", TouchPhase::Ended, 1);
            rec.tap("gravity", 2);
            flipped = !flipped;
            rec.touch(flipped ? "brakeButton" : "gasButton", TouchPhase::Began, 1);
        }
        return r.gameIsActive != RaceActivity::Over;
    }
};

// The same drive through the keys a window sends (posted to the engine's input, as the window does, and
// dispatched at the next frame): Right held from GO, Down to turn gravity, Left held on the ceiling where
// the wheels must turn the other way, Up to jump off a crest. It reads the car, and touches nothing.
struct LevelOneKeyDriver {
    bool flipped = false, going = false;
    int slow = 0;

    static void key(engine::Engine& e, const char* name, bool down) {
        engine::KeyEvent k;
        k.phase = down ? engine::KeyPhase::Down : engine::KeyPhase::Up;
        k.keyName = name;
        e.input().post(k);
    }

    // Call once a frame before the frame runs; false once the race is finished.
    bool step(engine::Engine& e, race::RaceContext& r) {
        if (!r.carReady || !r.bodyPhys) return true;
        if (!going) {
            if (r.gameIsActive != RaceActivity::Running) return true;  // GO
            key(e, "right", true);
            going = true;
            return true;
        }
        const double x = r.bodyGroup->x;
        const double vx = r.bodyPhys->linearVelocity().x, vy = r.bodyPhys->linearVelocity().y;
        auto in = [&](const char* t) {
            for (const auto& b : r.levelLoad->levelBlockSensors)
                if (b.objType == t && std::abs(x - b.x) < b.width / 2 + 25 &&
                    std::abs(r.bodyGroup->y - b.y) < b.height / 2 + 25)
                    return true;
            return false;
        };
        const bool loopUp = in("loopSensor1Box") && !flipped,
                   loopDown = in("loopSensor3Box") && flipped && r.loopSensor2Count;
        const bool farWall = !flipped && x > 7050 && vy < -100,
                   nearBend = flipped && x < 400 && !in("loopSensor3Box") && x > -400;
        slow = std::hypot(vx, vy) < 40 ? slow + 1 : std::min(slow, 0);
        if (slow >= 30) key(e, "up", true), key(e, "up", false), slow = -60;
        if (loopUp || loopDown || farWall || nearBend) {
            key(e, flipped ? "left" : "right", false);
            key(e, "down", true);
            key(e, "down", false);
            flipped = !flipped;
            key(e, flipped ? "left" : "right", true);
        }
        return r.gameIsActive != RaceActivity::Over;
    }
};

}  // namespace qv::testsupport
