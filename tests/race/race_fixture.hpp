// A headless race for the race's tests: the harness, a fresh shared table, the race scene and a stub menu.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/launch/race_setup.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/physics/contact.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "race/pickups.hpp"
#include "race/race_context.hpp"
#include "race/race_harness.hpp"

namespace qv::racetest {

class RaceTest : public ::testing::Test {
  protected:
    RaceTest();
    ~RaceTest() override;

    // Applies the set-up and enters `game` straight away (no scene effect to wait for).
    void enter(const launch::RaceSetup& setup);
    void enter(int level) { enter(launch::RaceSetup{.level = level}); }
    race::RaceContext& race();
    // The tutorial's opening: waits for its welcome dialog and taps through both intro dialogs, so the
    // tutorial runs.
    void passTutorialIntro();
    // Writes a run file under the documents folder.
    void writeRun(int level, const std::string& kind, int n, const std::string& text);
    // A valid run file: `rows` samples from (x, y) on, finishing in `time`.
    static std::string runText(double x, double y, double time, int rows = 3);
    std::string documents() const;
    // A seed whose first race draw (1-100) is `value`.
    static std::uint32_t seedForFirstDraw(int value);
    // A bare object of the given type in the middle layer, for a contact rule to meet.
    std::shared_ptr<engine::Rect> object(const std::string& type);
    // One contact event of a car part (its first fixture) with `other`, through the shared pickup rules.
    void touch(race::ContactPart part, engine::DisplayObject* other,
               engine::physics::CollisionPhase phase = engine::physics::CollisionPhase::Began);
    // Sets the car down, its middle at (x, y), and carries it level at `vx` px/s, turning nothing, until it
    // is past `pastX` (or `frames` frames have gone).
    void carryCar(double x, double y, double vx, double pastX, int frames);

    std::unique_ptr<engine::testing::Harness> h;
};

}  // namespace qv::racetest
