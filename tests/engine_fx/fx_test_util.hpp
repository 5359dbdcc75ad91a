// Shared helpers of the effects and emitter tests: fixture paths, captured warnings, small images.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/display/renderer.hpp"

namespace fxtest {

inline std::string fixture(const std::string& name) { return std::string(FX_FIXTURES) + "/" + name; }

// Collects warnings while alive and puts the previous log sink back.
struct Warnings {
    std::vector<std::string> lines;
    engine::log::Sink previous;
    Warnings() {
        previous = engine::log::setSink([this](engine::log::Level level, std::string_view text) {
            if (level != engine::log::Level::Info) lines.emplace_back(text);
        });
    }
    ~Warnings() { engine::log::setSink(previous); }
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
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
