// A recorded rival's run file as the race reads it: refused with a reason, or a run whose rows are sound.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/save/ghost_file.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = engine::log::setSink([](engine::log::Level, std::string_view) {});
    (void)quiet;
    static const fs::path root = fs::temp_directory_path() / ("quorvex-fuzz-run-" + std::to_string(getpid()));
    fs::create_directories(root / "ais" / "1" / "normalRed");
    std::ofstream(root / "ais" / "1" / "normalRed" / "1.txt", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const qv::GhostResult got = qv::readAiGhostFile(1, "normalRed", 1, root.string());
    if (!got && got.error.empty()) std::abort();  // a refusal always says why
    if (got && got.run->timeComplete && !std::isfinite(*got.run->timeComplete)) std::abort();
    if (got && got.run->samples.size() != got.run->samples2.size())
        std::abort();  // the two lists pair row by row
    return 0;
}
