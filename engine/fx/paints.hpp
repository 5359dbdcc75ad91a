// Fills made by code: filtered images, vivid-light composites and generated fills, each made once into a
// texture that the renderer caches; and the calls that put them on display objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"
#include "engine/fx/generators.hpp"

namespace engine::fx {

// One step of an image filter.
struct Filter {
    enum class Kind { Invert, Greyscale, Pixelate, Tint };
    Kind kind = Kind::Invert;
    double numPixels = 0;  // Pixelate: block size in the object's content units
    Color color;           // Tint: multiplied in, alpha included

    static Filter invert() { return {Kind::Invert, 0, {}}; }
    static Filter greyscale() { return {Kind::Greyscale, 0, {}}; }
    static Filter pixelate(double numPixels) { return {Kind::Pixelate, numPixels, {}}; }
    static Filter tint(Color c) { return {Kind::Tint, 0, c}; }
};

// An image file through filters, in order. `drawnWidth` (content units) turns a pixelate block into texture
// pixels, so that the blocks have the asked size however large the file is.
class FilteredImagePaint : public PaintSource {
  public:
    FilteredImagePaint(std::string path, std::vector<Filter> filters, double drawnWidth);
    std::shared_ptr<Texture> texture(Renderer& renderer) override;
    const std::string& path() const { return path_; }
    const std::vector<Filter>& filters() const { return filters_; }

  private:
    std::string path_;
    std::vector<Filter> filters_;
    double drawnWidth_;
};

// Two image files, the second laid over the first in vivid light at `alpha`.
class CompositePaint : public PaintSource {
  public:
    CompositePaint(std::string basePath, std::string blendPath, double alpha);
    std::shared_ptr<Texture> texture(Renderer& renderer) override;
    const std::string& basePath() const { return base_; }
    const std::string& blendPath() const { return blend_; }
    double alpha() const { return alpha_; }

  private:
    std::string base_, blend_;
    double alpha_;
};

// Sunbeams of a fixed pixel size; equal settings share one texture.
class SunbeamsPaint : public PaintSource {
  public:
    SunbeamsPaint(int width, int height, const SunbeamsDef& def)
        : width_(width), height_(height), def_(def) {}
    std::shared_ptr<Texture> texture(Renderer& renderer) override;

  private:
    int width_, height_;
    SunbeamsDef def_;
};

// A radial gradient that can change: set() redraws it at the next draw and lets the previous texture go,
// so a gradient that pulses every few frames keeps one texture, and a scene made again does not add one.
class RadialGradientPaint : public PaintSource {
  public:
    RadialGradientPaint(int width, int height, const RadialGradientDef& def);
    // The texture outlives the paint in the renderer's cache until the next gradient is drawn, which lets
    // it go (a paint cannot hold the renderer, which may be gone by then).
    ~RadialGradientPaint() override;
    std::shared_ptr<Texture> texture(Renderer& renderer) override;
    void set(const RadialGradientDef& def);
    const RadialGradientDef& def() const { return def_; }

  private:
    std::string key() const;
    int width_, height_;
    RadialGradientDef def_;
    std::uint64_t id_;
    std::string made_;  // the cache key of the texture made last
};

// Puts filters on an image object (its file) or on a shape with an image fill; replaces any effect or
// composite it had. False, with a warning, for an object without an image.
bool setFilter(DisplayObject& object, std::vector<Filter> filters);
bool setFilter(DisplayObject& object, Filter filter);
// Makes the object's fill the vivid-light composite of two image files at `alpha`.
void setComposite(DisplayObject& object, const std::string& basePath, const std::string& blendPath,
                  double alpha);
// Generated fills at the object's size (content units, one texture pixel each).
void setSunbeams(DisplayObject& object, const SunbeamsDef& def);
std::shared_ptr<RadialGradientPaint> setRadialGradient(DisplayObject& object, const RadialGradientDef& def);
// Back to the object's own image or fill colour.
void clearEffect(DisplayObject& object);

}  // namespace engine::fx
