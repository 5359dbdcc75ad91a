// A texture of the SDL backends: its pixels, and the scaled copies that the surface's blit draws.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/display/renderer.hpp"
#include "engine/display/sdl/big_surface.hpp"
#include "engine/display/sdl/raster.hpp"

namespace engine {

using raster::CopyRuns;

// What places a tinted quad's pixels: its corners (position and texture coordinates), its tint and its
// clip, compared bit for bit.
struct PlacedKey {
    float corners[16]{};
    std::uint32_t tint = 0;
    SDL_Rect clip{};
    bool operator==(const PlacedKey& o) const {
        return std::memcmp(corners, o.corners, sizeof corners) == 0 && tint == o.tint && clip.x == o.clip.x &&
               clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h;
    }
    bool operator!=(const PlacedKey& o) const { return !(*this == o); }
};

// SDL's software blitter is fast only for plain, unscaled copies; so a texture keeps its pixels and makes
// (once) a copy at each size it is drawn at, and untinted axis-aligned quads are drawn as such copies.
class SdlTexture : public Texture {
  public:
    SdlTexture(SDL_Texture* t, SDL_Surface* source, int w, int h)
        : Texture(w, h), texture(t), source_(source) {
        sized_.reserve(kMaxSizes);  // sized() hands out pointers into it
    }
    ~SdlTexture() override {
        for (auto& a : ahead_) freeCopySurface(a.made.get().pixels);  // waits for one still being made
        for (auto& s : sized_) {
            if (s.texture) SDL_DestroyTexture(s.texture);
            freeCopySurface(s.pixels);
        }
        for (auto& p : placed_) SDL_FreeSurface(p.table);
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(source_);
    }

    // `replace`: a new size may take the place of an old one (see sized()).
    SDL_Texture* atSize(SDL_Renderer* renderer, int w, int h, std::uint64_t frame, bool replace) {
        Sized* s = sized(renderer, w, h, frame, replace);
        if (!s) return nullptr;
        // Made when SDL draws the copy: the surface's own blit reads the pixels alone.
        if (!s->texture && s->pixels) {
            s->texture = SDL_CreateTextureFromSurface(renderer, s->pixels);
            if (s->texture) SDL_SetTextureBlendMode(s->texture, SDL_BLENDMODE_BLEND);
        }
        return s->texture;
    }
    // The copy at that size with its rows cut into runs of clear, solid and see-through pixels, for the
    // headless blit; null as atSize.
    const CopyRuns* runsAtSize(SDL_Renderer* renderer, int w, int h, std::uint64_t frame, bool replace) {
        Sized* s = sized(renderer, w, h, frame, replace);
        if (!s || !s->pixels) return nullptr;
        if (s->runs.rowStart.empty()) s->runs = CopyRuns::of(s->pixels);
        return s->runs.rowStart.empty() ? nullptr : &s->runs;
    }
    // The pixels of the copy at that size (the source itself at its own size); null as atSize.
    SDL_Surface* pixelsAtSize(SDL_Renderer* renderer, int w, int h, std::uint64_t frame, bool replace) {
        const Sized* s = sized(renderer, w, h, frame, replace);
        return s ? s->pixels : nullptr;
    }
    SDL_Surface* source() const { return source_; }
    // The picture's texels tinted by `tint` for the normal blend (raster::overTexels), kept for a tint
    // drawn in an earlier frame too; null for one new in this frame (a fade asks a new tint every frame),
    // or when not `allowed`, which the pictures then draw texel by texel.
    const std::uint32_t* overTexels(std::uint32_t tint, std::uint64_t frame, bool allowed) {
        for (auto& o : over_)
            if (o.tint == tint) {
                o.lastFrame = frame;
                return o.texels.data();
            }
        if (!allowed || !source_) return nullptr;
        const auto asked = std::find_if(overWanted_.begin(), overWanted_.end(),
                                        [&](const auto& w) { return w.first == tint; });
        if (asked == overWanted_.end() || asked->second >= frame) {
            if (asked == overWanted_.end()) {
                if (overWanted_.size() >= kMaxOverWanted) overWanted_.erase(overWanted_.begin());
                overWanted_.push_back({tint, frame});
            }
            return nullptr;
        }
        overWanted_.erase(asked);
        Over* slot = nullptr;
        if (over_.size() < kMaxOver) {
            slot = &over_.emplace_back();
        } else {
            slot = &*std::min_element(over_.begin(), over_.end(),
                                      [](const Over& a, const Over& b) { return a.lastFrame < b.lastFrame; });
            if (slot->lastFrame >= frame) return nullptr;  // all drawn in this frame: keep them
        }
        *slot = {tint, frame, raster::overTexels(source_, tint)};
        return slot->texels.data();
    }
    // A tinted quad drawn in the same place frame after frame (a HUD control, a card) as the table of
    // pre-multiplied texels it lays on each pixel of its bounds: drawing that table over the screen gives
    // the very bytes of drawing the quad from its tinted table, without finding each pixel's texel again.
    struct Placed {
        PlacedKey key;
        std::uint64_t lastFrame = 0;
        SDL_Surface* table = nullptr;  // the bounds' pixels, (x, y) the top left
        CopyRuns runs{};
        int x = 0, y = 0;
    };
    // The table kept for `key`; null when there is none. `makeNow` is set when the same quad was drawn in
    // an earlier frame too and no table was drawn yet in this frame: the caller then makes it (keep()).
    const Placed* placed(const PlacedKey& key, std::uint64_t frame, bool& makeNow) {
        makeNow = false;
        for (auto& p : placed_)
            if (p.key == key) {
                p.lastFrame = frame;
                return &p;
            }
        if (placedWanted_.second != 0 && placedWanted_.first == key && placedWanted_.second < frame) {
            makeNow = placed_.size() < kMaxPlaced ||
                      std::any_of(placed_.begin(), placed_.end(),
                                  [&](const Placed& p) { return p.lastFrame < frame; });
            if (makeNow) placedWanted_ = {};
            return nullptr;
        }
        if (placedWanted_.first != key || placedWanted_.second == 0) placedWanted_ = {key, frame};
        return nullptr;
    }
    // Keeps a table made for `key` in the place of the one drawn longest ago, once all are taken.
    const Placed* keep(const PlacedKey& key, std::uint64_t frame, SDL_Surface* table, int x, int y) {
        Placed* slot = nullptr;
        if (placed_.size() < kMaxPlaced) {
            slot = &placed_.emplace_back();
        } else {
            slot = &*std::min_element(placed_.begin(), placed_.end(), [](const Placed& a, const Placed& b) {
                return a.lastFrame < b.lastFrame;
            });
            SDL_FreeSurface(slot->table);
        }
        *slot = {key, frame, table, CopyRuns::of(table), x, y};
        return slot;
    }
    // Starts making the copy at w x h on another thread, for a picture about to come into view: a large
    // copy (a backdrop tile drawn at four times its size) costs tens of milliseconds, which would otherwise
    // fall inside the frame that first shows it. Only while a size is free, so that the copy is certainly
    // the one sized() makes when the picture is first drawn; sized() waits for it if it is not done.
    void makeAhead(int w, int h) {
        if (!source_ || w <= 0 || h <= 0 || w > 4096 || h > 4096 || hasSize(w, h)) return;
        if (sized_.size() + ahead_.size() >= kMaxSizes || ahead_.size() >= kMaxAhead) return;
        for (const auto& a : ahead_)
            if (a.w == w && a.h == h) return;
        // The pixels are taken here: memory the allocator hands to another thread stays in that thread's
        // arena after it is freed, and the process would grow with every copy made ahead.
        SDL_Surface* into = newCopySurface(w, h);
        if (!into) return;
        SDL_Surface* from = source_;
        try {
            ahead_.push_back(
                {w, h, std::async(std::launch::async, [from, into] { return scaled(from, into); })});
        } catch (const std::system_error&) {  // no thread to be had: the copy is made when first drawn
            freeCopySurface(into);
        }
    }
    // Whether the copy at that size is there (or is the picture itself).
    bool hasSize(int w, int h) const {
        if (w == width() && h == height()) return true;
        return std::any_of(sized_.begin(), sized_.end(),
                           [&](const Sized& s) { return s.w == w && s.h == h; });
    }

    SDL_Texture* texture;

  private:
    struct Sized {
        int w, h;
        SDL_Texture* texture;
        SDL_Surface* pixels;
        CopyRuns runs{};
        std::uint64_t firstFrame = 0, lastFrame = 0;  // the frames it was made in and last drawn in
    };
    // The copy at w x h, made on first use. Four sizes are kept. Once they are all taken, a new size of an
    // upright copy (`replace`, given only for copies of about a screen or less, which cost little to make)
    // takes the place of the one used longest ago when that one was drawn in more than one frame and no
    // size was missing in the frame before, or when the new size is asked for in a second frame: a slow
    // zoom (the menu's drifting backdrop, a pulsing hand) stays smooth and lands on whole pixels, so its
    // frames repeat, while a zoom that asks a new size every frame makes one copy and then draws from the
    // picture itself, as before, until it settles, instead of scaling it anew each frame.
    // Only upright copies replace: their batches are placed by the copy they get (SdlRenderer::settle), so
    // a frame that repeats its batches repeats its pixels.
    Sized* sized(SDL_Renderer* renderer, int w, int h, std::uint64_t frame, bool replace) {
        if (w == width() && h == height()) {
            if (own_.texture != texture || own_.pixels != source_) own_ = {w, h, texture, source_};
            return &own_;
        }
        for (auto& s : sized_)
            if (s.w == w && s.h == h) {
                s.lastFrame = frame;
                return &s;
            }
        if (!source_ || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
        Sized* slot = nullptr;
        if (sized_.size() >= kMaxSizes) {
            if (!replace) return nullptr;
            const bool askedBefore = wantedW_ == w && wantedH_ == h && wantedFrame_ < frame;
            const bool steady = wantedFrame_ + 1 < frame;  // no size was missing in the frame before
            wantedW_ = w, wantedH_ = h, wantedFrame_ = frame;
            slot = &*std::min_element(sized_.begin(), sized_.end(), [](const Sized& a, const Sized& b) {
                return a.lastFrame < b.lastFrame;
            });
            if (slot->lastFrame >= frame) return nullptr;  // all four drawn in this frame: keep them
            if (!askedBefore && !(steady && slot->firstFrame != slot->lastFrame)) return nullptr;
        }
        (void)renderer;
        Made made;
        const auto ahead =
            std::find_if(ahead_.begin(), ahead_.end(), [&](const Ahead& a) { return a.w == w && a.h == h; });
        if (ahead != ahead_.end()) {
            made = ahead->made.get();
            ahead_.erase(ahead);
        } else {
            made = scaled(source_, newCopySurface(w, h));
        }
        if (!made.pixels) return nullptr;
        if (!slot) {
            sized_.push_back({});
            slot = &sized_.back();
        } else {
            if (slot->texture) SDL_DestroyTexture(slot->texture);
            freeCopySurface(slot->pixels);
        }
        *slot = {w, h, nullptr, made.pixels, std::move(made.runs), frame, frame};
        return slot;
    }
    struct Made {
        SDL_Surface* pixels = nullptr;
        CopyRuns runs{};
    };
    // The picture smoothly scaled into `into` (from newCopySurface; its size is the copy's) and cut into
    // runs; no pixels on failure. Reads only `from`, so it may run on another thread while the picture
    // lives.
    static Made scaled(SDL_Surface* from, SDL_Surface* into) {
        Made out;
        out.pixels = into;
        if (!out.pixels || SDL_SoftStretchLinear(from, nullptr, out.pixels, nullptr) != 0) {
            freeCopySurface(out.pixels);
            return {};
        }
        out.runs = CopyRuns::of(out.pixels);
        return out;
    }
    struct Ahead {
        int w, h;
        std::future<Made> made;
    };
    static constexpr std::size_t kMaxAhead = 2;
    std::vector<Ahead> ahead_;  // copies being made ahead of their first use (makeAhead)
    static constexpr std::size_t kMaxSizes = 4;
    struct Over {
        std::uint32_t tint;
        std::uint64_t lastFrame;
        std::vector<std::uint32_t> texels;
    };
    static constexpr std::size_t kMaxOver = 4, kMaxOverWanted = 8;
    std::vector<Over> over_;
    static constexpr std::size_t kMaxPlaced = 2;
    std::vector<Placed> placed_;
    std::pair<PlacedKey, std::uint64_t> placedWanted_{};  // the last quad without a table, and its frame
    std::vector<std::pair<std::uint32_t, std::uint64_t>> overWanted_;  // tints asked for and the frame
    SDL_Surface* source_;
    Sized own_{};
    std::vector<Sized> sized_;
    int wantedW_ = 0, wantedH_ = 0;  // the last size asked for that had no room
    std::uint64_t wantedFrame_ = 0;
};

}  // namespace engine
