// Image objects and image files (SDL_image), with the placeholder for files that cannot be read.
#include "engine/display/image.hpp"

#include <SDL.h>

#include <cstdint>
#include <map>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/display/draw_context.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/sdl/picture_decode.hpp"
#include "engine/display/sdl/surface_pixels.hpp"

namespace engine {
namespace {

struct FileInfo {
    int width = 0, height = 0;
    bool ok = false;
    bool existed = false;  // a file that is there but unreadable is not tried again
};

bool fileExists(const std::string& path) {
    SDL_RWops* f = SDL_RWFromFile(Paths::current().resolveResource(path).c_str(), "rb");
    if (f) SDL_RWclose(f);
    return f != nullptr;
}

std::map<std::string, FileInfo>& infoCache() {
    static std::map<std::string, FileInfo> cache;
    return cache;
}

// A PNG's size from its header alone: the signature, then the IHDR chunk with width and height (big-endian).
// Scenes ask the size of every picture they place, so decoding whole files here doubled the first entry's
// cost; the pixels are decoded once, for the texture.
bool pngHeaderSize(const std::string& path, int& width, int& height) {
    SDL_RWops* f = SDL_RWFromFile(Paths::current().resolveResource(path).c_str(), "rb");
    if (!f) return false;
    unsigned char h[24];
    bool read = SDL_RWread(f, h, 1, sizeof h) == sizeof h;
    SDL_RWclose(f);
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!read || SDL_memcmp(h, sig, 8) != 0 || SDL_memcmp(h + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](int at) {
        return (std::uint32_t(h[at]) << 24) | (std::uint32_t(h[at + 1]) << 16) |
               (std::uint32_t(h[at + 2]) << 8) | std::uint32_t(h[at + 3]);
    };
    const std::uint32_t w = be32(16), hh = be32(20);
    if (w == 0 || hh == 0 || w > kMaxPictureSide || hh > kMaxPictureSide) return false;  // left to the checks
    width = static_cast<int>(w);
    height = static_cast<int>(hh);
    return true;
}

// Why the last file failed, for the one warning about it.
std::string& lastLoadError() {
    static std::string why;
    return why;
}

SDL_Surface* loadRgba(const std::string& path) {
    return decodePictureFile(Paths::current().resolveResource(path), lastLoadError());
}

}  // namespace

bool imageFileSize(const std::string& path, int& width, int& height) {
    auto& cache = infoCache();
    auto it = cache.find(path);
    // A file that was missing may have been written since (a download): look again, still warning only once.
    bool retry = it != cache.end() && !it->second.ok && !it->second.existed && fileExists(path);
    if (it == cache.end() || retry) {
        bool warned = it != cache.end();
        FileInfo info;
        int w = 0, h = 0;
        if (pngHeaderSize(path, w, h)) {
            info = {w, h, true, true};
        } else if (SDL_Surface* s = loadRgba(path)) {
            info = {s->w, s->h, true, true};
            SDL_FreeSurface(s);
        } else {
            info.existed = fileExists(path);
        }
        if (!info.ok && !warned) {
            log::warn("image \"" + path + "\" cannot be loaded (" + lastLoadError() +
                      "); drawing a placeholder");
        }
        it = cache.insert_or_assign(path, info).first;
    }
    width = it->second.width;
    height = it->second.height;
    return it->second.ok;
}

void forgetImageFiles() {
    infoCache().clear();
}

PixelImage loadImagePixels(const std::string& path) {
    SDL_Surface* s = loadRgba(path);
    if (!s) {
        // A PNG whose header read well but whose pixels do not: from now on it is a file that cannot be read,
        // warned once, and not decoded again every frame.
        auto it = infoCache().find(path);
        if (it != infoCache().end() && it->second.ok) {
            it->second = FileInfo{it->second.width, it->second.height, false, true};
            log::warn("image \"" + path + "\" cannot be loaded (" + lastLoadError() +
                      "); drawing a placeholder");
        }
        return {};
    }
    return takeRgbaPixels(s);
}

std::shared_ptr<Image> Image::create(const std::string& path, double w, double h) {
    int fw = 0, fh = 0;
    bool ok = imageFileSize(path, fw, fh);
    if (w <= 0 || h <= 0) {
        w = ok ? fw : 64;
        h = ok ? fh : 64;
    }
    std::shared_ptr<Image> image(new Image(path, w, h, ok));
    // Decoded with the scene that makes it, not in the frame that first shows it: a race's pictures
    // come into view while it runs, and a decode there stalls that frame.
    if (ok)
        if (Renderer* r = Renderer::current()) image->decoded_ = r->preloadImage(path);
    return image;
}

void Image::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    TexturePtr tex;
    if (fill.source)
        tex = fill.source->texture(ctx.renderer());
    else if (loaded_)
        tex = ctx.renderer().imageTexture(path_);
    Color tint = fillWith(a);
    if (!tex) {
        tex = ctx.placeholderTexture();
        tint = Color{1, 1, 1, static_cast<float>(a)};
    }
    if (tex) ctx.texturedQuad(m, localBounds(), tex.get(), tint, Bounds{0, 0, 1, 1}, blendMode);
    if (strokeWidth > 0) {
        Bounds b = localBounds();
        Color s = strokeColor;
        s.a = static_cast<float>(s.a * a);
        ctx.stroke(m, {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}}, strokeWidth,
                   s, true);
    }
}

void Image::describe(std::ostream& out) const {
    SizedObject::describe(out);
    out << " path=\"" << path_ << "\"" << (loaded_ ? "" : " missing");
}

}  // namespace engine
