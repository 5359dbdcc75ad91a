// The list of every asset the generator makes, and the manifest that describes them.
#pragma once

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace assets {

// A regular sheet: frames of w x h laid row by row on a sheet of sheetW x sheetH (content units).
struct FrameLayout {
    double w = 0, h = 0;
    int count = 0;
    double sheetW = 0, sheetH = 0;
};

struct FrameRect {
    double x, y, w, h;
};

struct Picture {
    std::string path;  // relative to the resource folder
    int pixelW = 0, pixelH = 0;
    double unitW = 0, unitH = 0;  // the space the recipe draws in; scaled onto the pixels
    std::optional<FrameLayout> frames;
    std::vector<FrameRect> rects;  // irregular frames, in units
    std::string recipe;
    std::function<void(cairo_t*)> draw;            // whole picture, in units
    std::function<void(cairo_t*, int)> drawFrame;  // frame i (0-based) of a regular sheet, in frame units
};

struct Sound {
    std::string path;
    std::string kind;  // "sound" or "music"
    int rate = 22050;
    float quality = 0.1f;
    double minSeconds = 0, maxSeconds = 0;  // the length the manifest promises
    std::string recipe;
    std::function<std::vector<float>(int rate)> render;  // mono samples in [-1, 1]
};

struct Emitter {
    std::string path;
    std::string texture;  // as written in the file: relative to the file's folder
    std::string recipe;
    std::function<std::string(const std::string& texture)> xml;
};

struct Font {
    std::string path;
    std::string source;  // the installed font file it is copied from
    std::string role;
    std::string licence;
};

class Registry {
  public:
    void add(Picture p);
    void add(Sound s);
    void add(Emitter e);
    void add(Font f);
    // Whether some asset already has this path (recipes fed by outside data check before adding).
    bool has(const std::string& path) const;

    // Writes every asset whose path contains `filter` (all when empty) under `root`,
    // using `jobs` threads, then rewrites assets/manifest.json when no filter was given.
    // Returns the number of failures.
    int generate(const std::string& root, const std::string& filter, unsigned jobs) const;

    // Pictures single and sheet with a pixel scale over their units.
    static Picture image(std::string path, double unitW, double unitH, double scale, std::string recipe,
                         std::function<void(cairo_t*)> draw);
    static Picture sheet(std::string path, FrameLayout layout, std::string recipe,
                         std::function<void(cairo_t*, int)> drawFrame);

  private:
    std::vector<Picture> pictures_;
    std::vector<Sound> sounds_;
    std::vector<Emitter> emitters_;
    std::vector<Font> fonts_;
};

}  // namespace assets
