// An image file drawn at a given size; a file that cannot be loaded shows a checker placeholder.
#pragma once

#include <memory>
#include <string>

#include "engine/display/shapes.hpp"

namespace engine {

class Image : public SizedObject {
  public:
    // `path` is a resource path. Size 0 takes the file's own size (a missing file then gets 64 by 64).
    static std::shared_ptr<Image> create(const std::string& path, double w = 0, double h = 0);
    const std::string& path() const { return path_; }
    bool loaded() const { return loaded_; }
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "image"; }
    void describe(std::ostream& out) const override;

  protected:
    Image(std::string path, double w, double h, bool loaded)
        : SizedObject(w, h), path_(std::move(path)), loaded_(loaded) {}

  private:
    std::string path_;
    bool loaded_;
    std::shared_ptr<const void> decoded_;  // keeps the picture decoded at creation in the cache
};

// Size of an image file in pixels, remembered per path; false (with one warning per path) when it cannot be
// read. A path that failed is looked at again only once its file exists.
bool imageFileSize(const std::string& path, int& width, int& height);

// Forgets what imageFileSize learnt (the engine calls it when it stops: the next one may have other
// resources).
void forgetImageFiles();

// Decodes an image file to RGBA; an empty image when it cannot.
struct PixelImage;
PixelImage loadImagePixels(const std::string& path);

}  // namespace engine
