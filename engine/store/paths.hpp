// The three folders the game reads and writes, and joins of outside names that cannot leave them.
#pragma once

#include <filesystem>
#include <string_view>

#include "engine/store/result.hpp"

namespace engine::store {

enum class Dir {
    Resource,   // installed assets, read-only
    Documents,  // the player's files: save stores, unpacked archives
    Temporary,  // files that may be lost at any time
};

// The folders of engine::Paths::current(), which the engine sets from its configuration (`--data-dir`):
// by default resource = the build's resource folder, documents = $XDG_DATA_HOME/quorvex
// (~/.local/share/quorvex), temporary = $XDG_CACHE_HOME/quorvex (~/.cache/quorvex).
// Documents and temporary are created when missing. Loop thread only for the setters.
std::filesystem::path directory(Dir dir);

// As `--data-dir` does: documents become <root>/documents and temporary <root>/tmp (tests).
void setDataDir(const std::filesystem::path& root);
void setResourceDir(const std::filesystem::path& dir);
void resetDirectories();  // back to the defaults

// A single file name from outside (an e-mail, a downloaded record's name) inside `folder`.
// Refused: empty, absolute, holding '/', '\\' or a NUL, or "." / "..".
Result<std::filesystem::path> safeJoin(const std::filesystem::path& folder, std::string_view name);

// A relative path with sub-folders ("ais/3/normal/1.txt") inside `folder`.
// Refused: empty, absolute, backslashes, NULs, or any "." / ".." / empty step.
Result<std::filesystem::path> safeJoinRelative(const std::filesystem::path& folder,
                                               std::string_view relative);

// safeJoinRelative on one of the three folders.
Result<std::filesystem::path> pathIn(Dir dir, std::string_view relative);

}  // namespace engine::store
