// Resource and data folders: environment, XDG defaults and the --data-dir override.
#include "engine/core/paths.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/log.hpp"

#ifndef QUORVEX_RESOURCE_DIR
#define QUORVEX_RESOURCE_DIR "."
#endif

namespace engine {
namespace fs = std::filesystem;

namespace {
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

std::string xdg(const char* var, const char* fallbackUnderHome) {
    std::string base = env(var);
    if (base.empty()) {
        std::string home = env("HOME");
        base = (home.empty() ? fs::temp_directory_path().string() : home) + "/" + fallbackUnderHome;
    }
    return base + "/quorvex";
}
}  // namespace

Paths Paths::defaults(const std::string& dataDir, const std::string& resourceDir) {
    Paths p;
    p.resource = !resourceDir.empty()                   ? resourceDir
                 : !env("QUORVEX_RESOURCE_DIR").empty() ? env("QUORVEX_RESOURCE_DIR")
                                                        : QUORVEX_RESOURCE_DIR;
    if (!dataDir.empty()) {
        p.documents = dataDir + "/documents";
        p.temporary = dataDir + "/tmp";
    } else {
        p.documents = xdg("XDG_DATA_HOME", ".local/share");
        p.temporary = xdg("XDG_CACHE_HOME", ".cache");
    }
    return p;
}

// The database refuses links on its path, so the folders are taken by their real paths: a linked home
// or data folder is the player's set-up, a link inside the folder is not.
void Paths::ensureFolders() {
    for (std::string* dir : {&documents, &temporary}) {
        std::error_code ec;
        fs::create_directories(*dir, ec);
        if (ec) {
            log::error("cannot create folder " + *dir + ": " + ec.message());
            continue;
        }
        fs::path real = fs::canonical(*dir, ec);
        if (!ec) *dir = real.string();
    }
}

std::string Paths::resolveResource(const std::string& path) const {
    if (path.empty() || path.front() == '/') return path;
    return resource + "/" + path;
}

Paths& Paths::current() {
    static Paths p = defaults();
    return p;
}

}  // namespace engine
