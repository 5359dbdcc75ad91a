// Shared helpers of the effects and emitter tests: fixture paths, captured warnings, small images.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/display/renderer.hpp"
#include "tests/support/log_capture.hpp"

namespace fxtest {

inline std::string fixture(const std::string& name) {
    return std::string(FX_FIXTURES) + "/" + name;
}

// Collects warnings and errors while alive.
struct Warnings : testsupport::LogCapture {
    Warnings() : LogCapture(Keep::WarningsAndErrors) {}
};

using Px = std::array<int, 4>;

inline engine::PixelImage image(int w, int h, std::initializer_list<Px> pixels) {
    engine::PixelImage img;
    img.width = w;
    img.height = h;
    for (const Px& p : pixels)
        for (int c : p) img.rgba.push_back(static_cast<std::uint8_t>(c));
    return img;
}

inline Px at(const engine::PixelImage& img, int x, int y) {
    const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace fxtest
