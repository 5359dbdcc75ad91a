// Loads the shape and layout modules of the 18 levels by number and keeps one layout instance per level.
#pragma once

#include <array>
#include <filesystem>
#include <memory>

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

    ContentSize contentSize() const { return size_; }
    const std::filesystem::path& dataDir() const { return dir_; }

    // The game's library over the installed level data; `size` counts only at the first call.
    static LevelLibrary& shared(ContentSize size = {});

  private:
    std::filesystem::path dir_;
    ContentSize size_;
    std::array<std::unique_ptr<LevelShape>, kLevelCount> shapes_;
    std::array<std::unique_ptr<LevelLoad>, kLevelCount> layouts_;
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
