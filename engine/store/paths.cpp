// Folder defaults, the data-dir override and the safe joins.
#include "engine/store/paths.hpp"

#include <cstdlib>
#include <system_error>

#ifndef QUORVEX_RESOURCE_DIR
#define QUORVEX_RESOURCE_DIR "."
#endif

namespace engine::store {
namespace fs = std::filesystem;

namespace {

fs::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* v = std::getenv(variable); v && *v && fs::path(v).is_absolute()) return fs::path(v) / "quorvex";
    const char* home = std::getenv("HOME");
    fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
    return base / fallbackUnderHome / "quorvex";
}

struct Folders {
    fs::path resource, documents, temporary;
    bool documentsMade = false, temporaryMade = false;
};

Folders defaults() {
    return Folders{fs::path(QUORVEX_RESOURCE_DIR), xdgFolder("XDG_DATA_HOME", ".local/share"),
                   xdgFolder("XDG_CACHE_HOME", ".cache")};
}

Folders& folders() {
    static Folders f = defaults();
    return f;
}

void ensure(const fs::path& folder, bool& made) {
    if (made) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    made = !ec;
}

bool badStep(std::string_view step) { return step.empty() || step == "." || step == ".."; }

bool badCharacters(std::string_view text) {
    return text.find('\\') != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

}  // namespace

const fs::path& directory(Dir dir) {
    Folders& f = folders();
    switch (dir) {
        case Dir::Resource: return f.resource;
        case Dir::Documents: ensure(f.documents, f.documentsMade); return f.documents;
        case Dir::Temporary: ensure(f.temporary, f.temporaryMade); return f.temporary;
    }
    return f.resource;
}

void setDataDir(const fs::path& root) {
    Folders& f = folders();
    f.documents = root / "documents";
    f.temporary = root / "tmp";
    f.documentsMade = f.temporaryMade = false;
}

void setResourceDir(const fs::path& dir) { folders().resource = dir; }

void resetDirectories() { folders() = defaults(); }

Result<fs::path> safeJoin(const fs::path& folder, std::string_view name) {
    if (badStep(name) || badCharacters(name) || name.find('/') != std::string_view::npos)
        return makeError("refused file name \"" + std::string(name) + "\": it must be a plain name inside its folder");
    return folder / fs::path(std::string(name));
}

Result<fs::path> safeJoinRelative(const fs::path& folder, std::string_view relative) {
    auto refuse = [&] {
        return makeError("refused path \"" + std::string(relative) + "\": it must stay inside its folder");
    };
    if (relative.empty() || relative.front() == '/' || badCharacters(relative)) return refuse();
    fs::path out = folder;
    std::size_t start = 0;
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

Result<fs::path> pathIn(Dir dir, std::string_view relative) { return safeJoinRelative(directory(dir), relative); }

}  // namespace engine::store
