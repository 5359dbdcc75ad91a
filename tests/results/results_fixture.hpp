// A headless results visit: the harness, a fresh shared table as the race leaves it, real save files and
// the scenes the results lead to.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/state/globals.hpp"
#include "engine/testing/harness.hpp"
#include "engine/widget/button.hpp"
#include "results/outcome.hpp"

namespace qv::resultstest {

inline constexpr const char* kEmail = "ann@example.com";

class ResultsTest : public ::testing::Test {
  protected:
    ResultsTest();
    ~ResultsTest() override;

    Globals& g() { return globals(); }
    // The verdict of the handed-over race, without the scene: module load, visit and judgement.
    results::Visit judge() {
        results::Visit v = results::moduleLoad(g());
        results::openVisit(g(), v);
        results::judge(g(), v);
        return v;
    }
    LockRecord& holo(int level) { return g().holoLockTable[static_cast<std::size_t>(level - 1)]; }
    LockRecord& gp(int level) { return g().levelLockTable[static_cast<std::size_t>(level - 1)]; }
    // The hand-over of a finished race of `level` in `seconds` (three ghost rows, car 2 looks 3/4/5).
    void handOver(int level, double seconds);
    // A circuit's holo race (mode race with `mode`) against three rivals.
    void holoRace(int circuit, bool mode, int level, double seconds, double r1, double r2, double r3);
    // Enters `raceFinished` as the race does, and runs one frame.
    void enter();
    // Enters, then runs until the bar is built.
    void enterAndSettle(double ms = 6000);

    engine::widget::Button* button(const std::string& name) const;
    bool live(const std::string& name) const;
    std::string text(const std::string& name) const;
    std::optional<std::string> row(int id) const;
    std::string scene() const;
    std::string documents() const;
    void writeRun(int level, const std::string& kind, int n, double time, int rows = 3);
    bool tap(const std::string& name);

    std::unique_ptr<engine::testing::Harness> h;
};

}  // namespace qv::resultstest
