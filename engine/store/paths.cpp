// The three folders (kept in engine::Paths) and the safe joins.
#include "engine/store/paths.hpp"

#include <system_error>

#include "engine/core/paths.hpp"

namespace engine::store {
namespace fs = std::filesystem;

namespace {

// An empty step comes from a doubled, leading or trailing slash.
bool badStep(std::string_view step) {
    return step.empty() || step == "." || step == "..";
}

// A NUL would cut the path short once it reaches a C call.
bool badCharacters(std::string_view text) {
    return text.find('\\') != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

}  // namespace

fs::path directory(Dir dir) {
    const Paths& p = Paths::current();
    // Returned before the folder creation below, so the resource folder is never created here.
    if (dir == Dir::Resource) return p.resource;
    fs::path folder = dir == Dir::Documents ? p.documents : p.temporary;
    std::error_code ec;
    fs::create_directories(folder, ec);  // a failure shows at the first write into it
    return folder;
}

void setDataDir(const fs::path& root) {
    // The current resource folder is handed back in, so moving the data folders leaves it
    // unchanged.
    Paths::current() = Paths::defaults(root.string(), Paths::current().resource);
    Paths::current().ensureFolders();
}

void setResourceDir(const fs::path& dir) {
    Paths::current().resource = dir.string();
}

void resetDirectories() {
    Paths::current() = Paths::defaults();
}

// With '/' refused as well, the result is exactly one level below `folder`. Nothing is looked up
// on disk, so the file need not exist.
Result<fs::path> safeJoin(const fs::path& folder, std::string_view name) {
    if (badStep(name) || badCharacters(name) || name.find('/') != std::string_view::npos)
        return makeError("refused file name \"" + std::string(name) +
                         "\": it must be a plain name inside its folder");
    return folder / fs::path(std::string(name));
}

// Checks the text step by step before joining: "ais/3/1.txt" adds "ais", "3" and "1.txt". Even a
// harmless "a/../b" is refused.
Result<fs::path> safeJoinRelative(const fs::path& folder, std::string_view relative) {
    auto refuse = [&] {
        return makeError("refused path \"" + std::string(relative) + "\": it must stay inside its folder");
    };
    if (relative.empty() || relative.front() == '/' || badCharacters(relative)) return refuse();
    fs::path out = folder;
    std::size_t start = 0;
    // The <= gives a trailing slash its empty last step: for "ais/", start becomes 4, equal to the
    // size, the step is empty and the path is refused.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view step = relative.substr(start, end - start);
        if (badStep(step)) return refuse();
        out /= fs::path(std::string(step));
        start = end + 1;
    }
    return out;
}

// Goes through directory(), so asking for a path in documents or temporary also tries to create
// that folder.
Result<fs::path> pathIn(Dir dir, std::string_view relative) {
    return safeJoinRelative(directory(dir), relative);
}

}  // namespace engine::store
