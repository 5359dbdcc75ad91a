// The code-made fills and the calls that attach them; every texture is made once under a key naming its
// inputs.
#include "engine/fx/paints.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/display/image.hpp"
#include "engine/display/renderer.hpp"
#include "engine/fx/pixels.hpp"

namespace engine::fx {
namespace {

// Four fixed decimals, so inputs that agree after rounding build the same key and share one
// texture: 0.5 and 0.50001 both give "0.5000".
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// Alpha is part of the key too, so two tints that differ only in alpha get separate textures.
std::string colorKey(Color c) {
    return num(c.r) + "," + num(c.g) + "," + num(c.b) + "," + num(c.a);
}

// Generated fills are one texture pixel per content unit, within what any renderer can hold.
int texSize(double contentSize) {
    // Rounds to the nearest pixel, then clamps: a width of 0.3 rounds to 0 and becomes 1, so an
    // object without size still gets a one-pixel texture, and 3000 becomes 2048.
    return std::clamp(static_cast<int>(std::lround(contentSize)), 1, 2048);
}

// The image an object shows: an image object's file, else a shape's image fill; empty when it has none.
std::string imagePathOf(const DisplayObject& object) {
    if (auto* image = dynamic_cast<const Image*>(&object)) return image->path();
    return object.fill.image;
}

}  // namespace

FilteredImagePaint::FilteredImagePaint(std::string path, std::vector<Filter> filters, double drawnWidth)
    : path_(std::move(path)), filters_(std::move(filters)), drawnWidth_(drawnWidth) {}

// Builds the cache key and the pixel block sizes from the filter list first, then has the pixels
// made under that key. The file's width is needed before any pixels are loaded, because the key
// holds the scaled block size.
std::shared_ptr<Texture> FilteredImagePaint::texture(Renderer& renderer) {
    int w = 0, h = 0;
    if (!imageFileSize(path_, w, h)) return nullptr;  // warned once there; the object draws its placeholder
    // One entry per Pixelate filter, in filter order. The lambda below takes them in the same
    // order, so the key and the pixels use the same numbers.
    std::vector<int> blocks;
    std::string key = "fx:filter:" + path_;
    // The key names the filters in order because order changes the result: a tint before an invert
    // is not the same picture as a tint after it. A new filter kind needs a case here and in the
    // lambda.
    for (const Filter& f : filters_) {
        switch (f.kind) {
            case Filter::Kind::Invert:
                key += "|invert";
                break;
            case Filter::Kind::Greyscale:
                key += "|grey";
                break;
            case Filter::Kind::Tint:
                key += "|tint" + colorKey(f.color);
                break;
            case Filter::Kind::Pixelate: {
                // File pixels per content unit. A file 200 pixels wide drawn 100 units wide has
                // scale 2, so a block of 8 units covers 16 file pixels. A drawn width of zero or
                // less falls back to scale 1.
                double scale = drawnWidth_ > 0 ? w / drawnWidth_ : 1;
                int block = std::max(1, static_cast<int>(std::lround(f.numPixels * scale)));
                blocks.push_back(block);
                // Holds the rounded block rather than the asked size, so objects that end up with
                // the same block share a texture.
                key += "|pixelate" + std::to_string(block);
                break;
            }
        }
    }
    // The lambda captures `blocks` and this paint by reference, so it must not run after this call
    // has returned.
    return renderer.cached(key, [&] {
        PixelImage img = loadImagePixels(path_);
        std::size_t nextBlock = 0;
        for (const Filter& f : filters_) {
            switch (f.kind) {
                case Filter::Kind::Invert:
                    img = invert(img);
                    break;
                case Filter::Kind::Greyscale:
                    img = greyscale(img);
                    break;
                case Filter::Kind::Tint:
                    img = tint(img, f.color);
                    break;
                case Filter::Kind::Pixelate:
                    // Advances on pixelate steps alone, which keeps it level with `blocks` when
                    // other filters stand between them.
                    img = pixelate(img, blocks[nextBlock++]);
                    break;
            }
        }
        return img;
    });
}

CompositePaint::CompositePaint(std::string basePath, std::string blendPath, double alpha)
    : base_(std::move(basePath)), blend_(std::move(blendPath)), alpha_(alpha) {}

std::shared_ptr<Texture> CompositePaint::texture(Renderer& renderer) {
    int w = 0, h = 0;
    if (!imageFileSize(base_, w, h)) return nullptr;
    // A missing blend image warns (once, there) and leaves the base as it is.
    int bw = 0, bh = 0;
    bool hasBlend = imageFileSize(blend_, bw, bh);
    // Without a blend image its place in the key stays empty, so a base-only texture is not taken
    // for the full composite once the blend file can be read.
    std::string key =
        "fx:vividLight:" + base_ + "|" + (hasBlend ? blend_ : std::string()) + "|" + num(alpha_);
    return renderer.cached(key, [&] {
        PixelImage base = loadImagePixels(base_);
        return hasBlend ? vividLightComposite(base, loadImagePixels(blend_), alpha_) : base;
    });
}

std::shared_ptr<Texture> SunbeamsPaint::texture(Renderer& renderer) {
    // Every input of sunbeams() is in the key, the size included. A new setting that changes the
    // pixels has to be added here, or paints that differ in it would share a texture.
    std::string key = "fx:sunbeams:" + std::to_string(width_) + "x" + std::to_string(height_) + "|" +
                      num(def_.posX) + "," + num(def_.posY) + "," + num(def_.aspectRatio) + "," +
                      num(def_.seed);
    return renderer.cached(key, [&] { return sunbeams(width_, height_, def_); });
}

RadialGradientPaint::RadialGradientPaint(int width, int height, const RadialGradientDef& def)
    : width_(width), height_(height), def_(def) {
    // Numbers start at 1 and are not shared between paints, even paints made on different threads.
    static std::atomic<std::uint64_t> next{0};
    id_ = ++next;
}

// The id keeps two gradients with equal settings under different keys, so one that forgets its old
// texture cannot drop the other's.
std::string RadialGradientPaint::key() const {
    return "fx:radial#" + std::to_string(id_) + ":" + colorKey(def_.color1) + "|" + colorKey(def_.color2) +
           "|" + num(def_.centerX) + "," + num(def_.centerY) + "," + num(def_.outerRadius) + "," +
           num(def_.innerRadius) + "," + num(def_.aspectRatio);
}

// Cache keys of gradients that are gone, let go at the next gradient draw.
std::vector<std::string>& orphanedGradients() {
    // One list for the whole process, filled by destructors and emptied by texture(). It has no
    // lock, so gradients must be drawn and destroyed on the same thread.
    static std::vector<std::string> keys;
    return keys;
}

RadialGradientPaint::~RadialGradientPaint() {
    // A gradient that was never drawn has no key here and leaves nothing to forget.
    if (!made_.empty()) orphanedGradients().push_back(made_);
}

void RadialGradientPaint::set(const RadialGradientDef& def) {
    // Changes the settings alone; the next texture() sees that key() differs from `made_` and
    // swaps textures. Setting equal values leaves the key, and so the texture, as it was.
    def_ = def;
}

std::shared_ptr<Texture> RadialGradientPaint::texture(Renderer& renderer) {
    for (const std::string& orphan : orphanedGradients()) renderer.forget(orphan);
    orphanedGradients().clear();
    std::string k = key();
    // The old key must be forgotten before `made_` is overwritten, since nothing else remembers
    // it.
    if (!made_.empty() && made_ != k) renderer.forget(made_);
    made_ = k;
    return renderer.cached(k, [&] { return radialGradient(width_, height_, def_); });
}

bool setFilter(DisplayObject& object, std::vector<Filter> filters) {
    std::string path = imagePathOf(object);
    if (path.empty()) {
        log::warn(std::string("a fill effect needs an image; the ") + object.kind() + " \"" + object.name +
                  "\" has none, so it is left as it is");
        return false;
    }
    // The width is read once, here. If the object is resized later, the pixelate blocks keep the
    // scale of the old width until setFilter() is called again.
    object.fill.source = std::make_shared<FilteredImagePaint>(path, std::move(filters), object.width());
    return true;
}

bool setFilter(DisplayObject& object, Filter filter) {
    return setFilter(object, std::vector<Filter>{filter});
}

void setComposite(DisplayObject& object, const std::string& basePath, const std::string& blendPath,
                  double alpha) {
    object.fill.source = std::make_shared<CompositePaint>(basePath, blendPath, alpha);
    // Shows the composite even if the object's fill had been hidden.
    object.fill.visible = true;
}

void setSunbeams(DisplayObject& object, const SunbeamsDef& def) {
    // The pixel size is fixed at this moment; resizing the object later does not remake the beams.
    object.fill.source =
        std::make_shared<SunbeamsPaint>(texSize(object.width()), texSize(object.height()), def);
    object.fill.visible = true;
}

std::shared_ptr<RadialGradientPaint> setRadialGradient(DisplayObject& object, const RadialGradientDef& def) {
    auto paint =
        std::make_shared<RadialGradientPaint>(texSize(object.width()), texSize(object.height()), def);
    object.fill.source = paint;
    object.fill.visible = true;
    // The object and the caller share this paint, so calling set() on the result changes what the
    // object draws.
    return paint;
}

void clearEffect(DisplayObject& object) {
    // Drops the source alone: `visible` stays as the effect left it, and a gradient the caller
    // still holds lives on.
    object.fill.source.reset();
}

}  // namespace engine::fx
