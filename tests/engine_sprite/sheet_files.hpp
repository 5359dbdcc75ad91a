// Small sheet pictures written to a fresh temporary folder: solid-coloured frames side by side.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

class SheetFiles {
  public:
    // `columns` x `rows` cells of cellW x cellH pixels; cell i (row by row) has colours[i % size].
    std::string write(const std::string& name, int columns, int rows, int cellW, int cellH,
                      const std::vector<std::uint32_t>& colours) {
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, columns * cellW, rows * cellH, 32, SDL_PIXELFORMAT_RGBA32);
        for (int i = 0; i < columns * rows; ++i) {
            SDL_Rect r{(i % columns) * cellW, (i / columns) * cellH, cellW, cellH};
            std::uint32_t c = colours[static_cast<std::size_t>(i) % colours.size()];
            SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c >> 24, (c >> 16) & 255, (c >> 8) & 255, c & 255));
        }
        std::string path = (dir_ / name).string();
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return path;
    }

    std::string missing() const { return (dir_ / "nothing-here.png").string(); }

  private:
    testsupport::TempDir scratch_{"quorvex-sprite"};
    const std::filesystem::path& dir_ = scratch_.path();
};

inline constexpr std::uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF,
                               kWhite = 0xFFFFFFFF;
