// Scaled copies' pixels in large pages.
#include "engine/display/sdl/big_surface.hpp"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kMinMapped = 4 * kLargePage;  // smaller copies stay with SDL's allocator

// The mapping behind a large copy: its start (before alignment) and length, freed with the surface.
struct Mapping {
    void* start;
    std::size_t length;
};

}  // namespace

SDL_Surface* newCopySurface(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
#if defined(__linux__)
    if (bytes >= kMinMapped) {
        const std::size_t length = (bytes + kLargePage - 1) / kLargePage * kLargePage + kLargePage;
        void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (start != MAP_FAILED) {
            auto* aligned = reinterpret_cast<std::uint8_t*>(
                (reinterpret_cast<std::uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1));
            madvise(aligned, length - kLargePage, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
            SDL_Surface* s =
                SDL_CreateRGBSurfaceWithFormatFrom(aligned, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
            if (s) {
                s->userdata = new Mapping{start, length};
                return s;
            }
            munmap(start, length);
        }
    }
#endif
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
}

void freeCopySurface(SDL_Surface* surface) {
    if (!surface) return;
#if defined(__linux__)
    if ((surface->flags & SDL_PREALLOC) != 0 && surface->userdata) {
        auto* m = static_cast<Mapping*>(surface->userdata);
        SDL_FreeSurface(surface);
        munmap(m->start, m->length);
        delete m;
        return;
    }
#endif
    SDL_FreeSurface(surface);
}

}  // namespace engine
