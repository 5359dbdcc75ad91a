// Loads the shape and layout modules of the 18 levels by number and keeps one layout instance per level.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "levels/basics.hpp"
#include "levels/level_data_error.hpp"
#include "levels/level_layout.hpp"
#include "levels/level_shape.hpp"

namespace qv {

class LevelLibrary {
  public:
    // `dataDir` holds "level<N>.json" (shapes) and "levelLoad<N>.json" (layouts).
    LevelLibrary(std::filesystem::path dataDir, ContentSize size);

    // The shape module of level n (levels.level<n>); loaded once and kept, since it is never written.
    Loaded<const LevelShape> level(int n);
    // The layout of level n (levels.levelLoad<n>): the first load builds it, every later load returns the
    // same writable instance.
    Loaded<LevelLoad> levelLoad(int n);

    // "The Choice": the next race of level n starts in `gravity` ("norm" or "zero"), kept here beside the
    // layout (the layout's own `gravityType` is never written). Answers whether that is against the level's
    // own gravity (`playingOpp`); a layout that cannot be loaded keeps nothing, and the answer still holds.
    bool chooseGravity(int n, const std::string& gravity);
    // Puts level n's own gravity back (the level select, the menu and the results at their load).
    void restoreGravity(int n) { chooseGravity(n, defaultGravityType(n)); }
    // The gravity level n's next race starts in: the choice, else the layout's own; empty when its layout
    // cannot be loaded. The race's load reads it.
    std::string chosenGravity(int n);

    ContentSize contentSize() const { return size_; }
    const std::filesystem::path& dataDir() const { return dir_; }

    // The game's library over the installed level data; `size` counts only at the first call.
    static LevelLibrary& shared(ContentSize size = {});

  private:
    std::filesystem::path dir_;
    ContentSize size_;
    std::array<std::unique_ptr<LevelShape>, kLevelCount> shapes_;
    std::array<std::unique_ptr<LevelLoad>, kLevelCount> layouts_;
    std::array<std::string, kLevelCount> chosen_;  // empty: no choice made, the layout's own
};

// Standalone readers, for the level tool and the tests: a fresh value every call.
struct ShapeFile {
    std::optional<LevelShape> value;
    std::optional<LevelDataError> error;
};
struct LayoutFile {
    std::optional<LevelLoad> value;
    std::optional<LevelDataError> error;
};
ShapeFile readShapeFile(const std::filesystem::path& file);
LayoutFile readLayoutFile(const std::filesystem::path& file, int level, ContentSize size);

}  // namespace qv
