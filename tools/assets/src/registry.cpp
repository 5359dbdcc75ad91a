// Writes the listed assets to disk in parallel and describes them in assets/manifest.json.
#include "tools/assets/src/registry.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <thread>

#include "tools/assets/src/vorbis_out.hpp"

namespace fs = std::filesystem;

namespace assets {

// Collects descriptions of pictures, sounds, emitters and fonts, and turns them into files only
// when generate() runs. That method first builds a list of jobs on the calling thread, then lets a
// pool of workers run them, and joins the pool before it writes the manifest. The jobs refer to
// the elements stored in the four vectors instead of copying them, so nothing may be added while
// generate() is running. An asset that fails is logged and counted without stopping the others.
void Registry::add(Picture p) {
    pictures_.push_back(std::move(p));
}
void Registry::add(Sound s) {
    sounds_.push_back(std::move(s));
}
void Registry::add(Emitter e) {
    emitters_.push_back(std::move(e));
}
void Registry::add(Font f) {
    fonts_.push_back(std::move(f));
}

// The generic lambda works on all four types because each has a path member. add() makes no such
// check, and a duplicate only surfaces when generate() throws.
bool Registry::has(const std::string& path) const {
    auto same = [&path](const auto& a) { return a.path == path; };
    return std::any_of(pictures_.begin(), pictures_.end(), same) ||
           std::any_of(sounds_.begin(), sounds_.end(), same) ||
           std::any_of(emitters_.begin(), emitters_.end(), same) ||
           std::any_of(fonts_.begin(), fonts_.end(), same);
}

Picture Registry::image(std::string path, double unitW, double unitH, double scale, std::string recipe,
                        std::function<void(cairo_t*)> draw) {
    Picture p;
    p.path = std::move(path);
    p.unitW = unitW;
    p.unitH = unitH;
    p.pixelW = static_cast<int>(std::lround(unitW * scale));
    p.pixelH = static_cast<int>(std::lround(unitH * scale));
    p.recipe = std::move(recipe);
    p.draw = std::move(draw);
    return p;
}

// One unit is one pixel here, apart from rounding. Setting frames is what makes writePicture()
// call drawFrame for each frame instead of draw, which stays empty.
Picture Registry::sheet(std::string path, FrameLayout layout, std::string recipe,
                        std::function<void(cairo_t*, int)> drawFrame) {
    Picture p;
    p.path = std::move(path);
    p.unitW = layout.sheetW;
    p.unitH = layout.sheetH;
    p.pixelW = static_cast<int>(std::lround(layout.sheetW));
    p.pixelH = static_cast<int>(std::lround(layout.sheetH));
    p.frames = layout;
    p.recipe = std::move(recipe);
    p.drawFrame = std::move(drawFrame);
    return p;
}

// Creates every missing level of the path; folders that already exist are not an error, so writers
// call it without checking first.
static void ensureParent(const fs::path& file) {
    fs::create_directories(file.parent_path());
}

static void writePicture(const Picture& p, const fs::path& file) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.pixelW, p.pixelH);
    cairo_t* cr = cairo_create(s);
    // The scale is taken from the rounded pixel size, separately for each axis, so the drawing
    // fills the surface exactly even when rounding changed its proportions a little.
    cairo_scale(cr, p.pixelW / p.unitW, p.pixelH / p.unitH);
    if (p.frames) {
        const FrameLayout& f = *p.frames;
        // The small addition stops a quotient just under a whole number from losing a column: 0.3
        // / 0.1 comes out as 2.9999999999999996, which floor alone would turn into 2.
        int cols = static_cast<int>(std::floor(f.sheetW / f.w + 1e-6));
        for (int i = 0; i < f.count; ++i) {
            // Save and restore undo both the translation and the clip, so each frame starts from
            // the sheet's own coordinates.
            cairo_save(cr);
            // Frames run left to right, then down: with 4 columns, frame 5 lands in column 1 of
            // row 1.
            cairo_translate(cr, (i % cols) * f.w, (i / cols) * f.h);
            cairo_rectangle(cr, 0, 0, f.w, f.h);
            // Clipping keeps a frame's drawing from spilling into its neighbours.
            cairo_clip(cr);
            cairo_new_path(cr);
            p.drawFrame(cr, i);
            cairo_restore(cr);
        }
    } else {
        p.draw(cr);
    }
    // Cairo keeps the first error in the context, so one check after all the drawing covers every
    // call; it has to be read before the context is destroyed.
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    ensureParent(file);
    // A failed drawing skips the file, and the surface is released before the error is thrown.
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(st));
}

static void writeText(const fs::path& file, const std::string& body) {
    ensureParent(file);
    // Binary mode keeps line ends as "\n" on every platform.
    std::ofstream out(file, std::ios::binary);
    out << body;
    if (!out) throw std::runtime_error("cannot write");
}

static nlohmann::json describe(const Picture& p) {
    // Width and height are in pixels, whereas the frame sizes and rectangles below stay in content
    // units. A picture with only irregular rectangles also counts as a sheet, though it is drawn
    // in one go by draw.
    nlohmann::json j{{"path", p.path},
                     {"kind", p.frames || !p.rects.empty() ? "sheet" : "image"},
                     {"width", p.pixelW},
                     {"height", p.pixelH},
                     {"recipe", p.recipe}};
    if (p.frames) {
        j["frames"] = {{"width", p.frames->w},
                       {"height", p.frames->h},
                       {"count", p.frames->count},
                       {"sheetWidth", p.frames->sheetW},
                       {"sheetHeight", p.frames->sheetH}};
    }
    if (!p.rects.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const FrameRect& r : p.rects)
            list.push_back({{"x", r.x}, {"y", r.y}, {"width", r.w}, {"height", r.h}});
        j["frameRects"] = list;
    }
    return j;
}

int Registry::generate(const std::string& rootDir, const std::string& filter, unsigned jobs) const {
    const fs::path root(rootDir);
    std::vector<std::function<void()>> work;
    std::vector<std::string> names;
    std::set<std::string> seen;
    // The duplicate check comes before the filter, so a path listed twice throws even on a run
    // that would skip it, and before any thread has started. names and work grow together, so
    // index i means the same asset in both.
    auto take = [&](const std::string& path, std::function<void()> job) {
        if (!seen.insert(path).second) throw std::logic_error("listed twice: " + path);
        if (!filter.empty() && path.find(filter) == std::string::npos) return;
        names.push_back(path);
        work.push_back(std::move(job));
    };
    for (const Picture& p : pictures_) take(p.path, [&root, &p] { writePicture(p, root / p.path); });
    for (const Sound& s : sounds_) {
        take(s.path, [&root, &s] {
            std::vector<float> pcm = s.render(s.rate);
            double seconds = static_cast<double>(pcm.size()) / s.rate;
            // Checked before anything is written, so a sound of the wrong length leaves no new
            // file. For example, 11025 samples at rate 22050 last 0.5 seconds.
            if (seconds < s.minSeconds || seconds > s.maxSeconds)
                throw std::runtime_error("length out of its range");
            ensureParent(root / s.path);
            writeOggVorbis((root / s.path).string(), pcm, s.rate, s.quality);
        });
    }
    for (const Emitter& e : emitters_)
        take(e.path, [&root, &e] { writeText(root / e.path, e.xml(e.texture)); });
    for (const Font& f : fonts_) {
        take(f.path, [&root, &f] {
            ensureParent(root / f.path);
            // Without the overwrite option, a second run would fail on the copy left by the first.
            fs::copy_file(f.source, root / f.path, fs::copy_options::overwrite_existing);
        });
    }

    std::atomic<size_t> nextJob{0};
    std::atomic<int> failures{0};
    std::mutex logMutex;
    auto worker = [&] {
        // The atomic increment hands each index to exactly one worker. A worker stops when it
        // draws an index past the end, so the counter finishes above work.size().
        for (size_t i; (i = nextJob++) < work.size();) {
            // An exception leaving a thread's function would end the whole program, so it is
            // caught here and turned into a logged failure.
            try {
                work[i]();
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(logMutex);
                std::cerr << names[i] << ": " << e.what() << "\n";
                ++failures;
            }
        }
    };
    std::vector<std::thread> pool;
    // With jobs at 0, one worker still runs.
    for (unsigned t = 0; t < std::max(1u, jobs); ++t) pool.emplace_back(worker);
    // The workers use local variables of this method, so they must finish before it goes on to
    // read the failure count or returns.
    for (std::thread& t : pool) t.join();

    if (filter.empty()) {
        // Entries come from the registered lists, not from the finished jobs, so an asset that
        // failed to write is still described.
        nlohmann::json list = nlohmann::json::array();
        for (const Picture& p : pictures_) list.push_back(describe(p));
        for (const Sound& s : sounds_) {
            list.push_back({{"path", s.path},
                            {"kind", s.kind},
                            {"format", "ogg-vorbis"},
                            {"rate", s.rate},
                            {"minSeconds", s.minSeconds},
                            {"maxSeconds", s.maxSeconds},
                            {"recipe", s.recipe}});
        }
        for (const Emitter& e : emitters_) {
            // Emitters name their texture relative to their own folder, while the manifest gives
            // it from the root: "fx/a/b.pex" with "../c.png" becomes "fx/c.png".
            fs::path tex = fs::path(e.path).parent_path() / e.texture;
            list.push_back({{"path", e.path},
                            {"kind", "emitter"},
                            {"texture", tex.lexically_normal().string()},
                            {"recipe", e.recipe}});
        }
        for (const Font& f : fonts_) {
            nlohmann::json j{{"path", f.path},
                             {"kind", f.role == "licence" ? "licence" : "font"},
                             {"recipe", "copied from " + f.source}};
            // A licence text is listed under its own kind, without the role and licence keys that
            // a font gets.
            if (f.role != "licence") {
                j["role"] = f.role;
                j["licence"] = f.licence;
            }
            list.push_back(j);
        }
        // Sorting by path makes the manifest independent of the order in which assets were added.
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a["path"] < b["path"]; });
        nlohmann::json manifest{{"generator", "tools/assets/generate.sh"}, {"assets", list}};
        writeText(root / "assets/manifest.json", manifest.dump(1) + "\n");
    }
    // The totals cover only assets that passed the filter; the manifest itself is not counted.
    std::cout << work.size() - failures << " of " << work.size() << " assets written\n";
    return failures;
}

}  // namespace assets
