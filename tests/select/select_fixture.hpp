// A headless level select for its tests: the harness, a fresh shared table, the device save file, the
// real race scene, and a stub menu to go back to.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/state/globals.hpp"
#include "engine/testing/harness.hpp"
#include "select/level_select.hpp"

namespace qv::selecttest {

class SelectTest : public ::testing::Test {
  protected:
    SelectTest();
    ~SelectTest() override;

    // Goes to `levelSelect` at once (the first visit's tutorial is marked seen unless `firstVisit`).
    void enter(bool firstVisit = false);
    // Drops the scene completely, so the next entry loads its module again.
    void unload();
    select::LevelSelect& scene();
    std::string current() const;

    // A run file under the documents folder, and a valid run finishing in `time`.
    void writeRun(int level, const std::string& kind, int n, const std::string& text);
    // The six rival runs a holo or mode race of `level` may draw.
    void writeRivals(int level, const std::string& kind);
    static std::string runText(double time, int rows = 3, const std::string& extra = {});

    // The picture a button shows at rest (its first image).
    std::string face(const std::string& name) const;
    bool shown(const std::string& name) const { return h->isShown(name); }
    bool alertShown(const std::string& title) const;
    // The text of a text object by name.
    std::string text(const std::string& name) const;
    // Advances until the race scene is current; false when it does not come within `ms`.
    bool untilGame(double ms = 6000);

    // Red circuit → station → cup popup etc. by taps.
    void openCircuit(int circuit);
    void openStation(int station);

    std::unique_ptr<engine::testing::Harness> h;
};

}  // namespace qv::selecttest
