// An archive as the menu unpacks the shipped rivals: whatever its bytes, nothing lands outside the
// destination's "ais" folder and no staging folder is left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.hpp"
#include "engine/store/zip.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = engine::log::setSink([](engine::log::Level, std::string_view) {});
    (void)quiet;
    static const fs::path root =
        fs::temp_directory_path() / ("quorvex-fuzz-archive-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "out");
    const fs::path archive = root / "ais.zip";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    engine::store::UnzipDef def;
    def.archive = archive;
    def.destination = root / "out";
    def.folder = "ais";
    (void)engine::store::unpackFolderOnce(def);
    for (const auto& entry : fs::directory_iterator(root / "out"))
        if (entry.path().filename() != "ais") std::abort();  // only the folder itself, no staging left
    const fs::path inside = fs::weakly_canonical(root / "out" / "ais");
    if (fs::exists(inside))
        for (const auto& entry : fs::recursive_directory_iterator(inside)) {
            if (entry.is_symlink()) std::abort();
            const auto rel = fs::relative(fs::weakly_canonical(entry.path()), inside);
            if (rel.empty() || *rel.begin() == "..") std::abort();
        }
    fs::remove_all(root);
    return 0;
}
