// The test harness: a headless engine in a temporary data folder, driven by name.
#include "engine/testing/harness.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"
#include "engine/input/input.hpp"

namespace engine::testing {
namespace fs = std::filesystem;

namespace {
// Runs an engine without a window on a data folder and a fixed starting wall clock, finds display
// objects by name and feeds made-up input events to the engine. A named touch is turned into a
// content point by centreOf and sent through touchAt, the path that tap, touch and drag share.
// Events are dispatched within the call itself, while frames run when a test asks for them or
// drags. A data folder made here goes with the harness; one passed in stays.
std::string makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvex-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable
    // buffer, which then holds the finished path.
    if (!mkdtemp(pattern.data())) {
        log::error("cannot create a temporary data folder");
        return {};
    }
    return pattern;
}
}  // namespace

// Ownership is judged from the options, not from dataDir_, which makeTempDir has already filled by
// then.
Harness::Harness(const HarnessOptions& options)
    : dataDir_(options.dataDir.empty() ? makeTempDir() : options.dataDir),
      ownsDataDir_(options.dataDir.empty()) {
    EngineConfig config;
    config.headless = true;
    config.pixelWidth = options.pixelWidth;
    config.pixelHeight = options.pixelHeight;
    config.dataDir = dataDir_;
    config.resourceDir = options.resourceDir;
    config.backendUrl = options.backendUrl;
    config.osTimeBase = 1'700'000'000;  // a fixed wall clock, so runs repeat exactly
    engine_ = std::make_unique<Engine>(config);
}

Harness::~Harness() {
    extensions_.clear();
    // Members would be destroyed only after this body, so the engine is ended by hand to be gone
    // before its data folder is deleted.
    engine_.reset();
    if (ownsDataDir_ && !dataDir_.empty()) {
        // With an error code remove_all reports a file system failure instead of throwing, which
        // in a destructor would end the program.
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

void Harness::advance(double ms) {
    engine_->advance(ms);
}

void Harness::frames(int count) {
    for (int i = 0; i < count; ++i) engine_->frame();
}

double Harness::now() const {
    return engine_->clock().nowMs();
}

DisplayObject* Harness::find(const std::string& name) const {
    return engine_->stage().find(name);
}

bool Harness::isShown(const std::string& name) const {
    DisplayObject* o = find(name);
    return o && o->isShownUnder(&engine_->stage().root());
}

namespace {
// A hidden text with the wanted words yields false for itself only, so the search goes on and can
// still find a shown one elsewhere.
bool findText(const DisplayObject& o, const std::string& text, const DisplayObject* root) {
    if (auto* t = dynamic_cast<const Text*>(&o)) return t->text() == text && t->isShownUnder(root);
    if (const Group* g = o.asGroup()) {
        for (const auto& c : g->children())
            if (findText(*c, text, root)) return true;
    }
    return false;
}
}  // namespace

bool Harness::showsText(const std::string& text) const {
    const Group& root = engine_->stage().root();
    return findText(root, text, &root);
}

bool Harness::centreOf(const std::string& name, Vec2& centre) const {
    DisplayObject* o = find(name);
    if (!o) return false;
    // The centre of the object's own box, mapped through its transform, lies on it even when rotated.
    Bounds b = o->localBounds();
    centre = o->localToContent({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
    return true;
}

bool Harness::tap(const std::string& name, int finger) {
    Vec2 c;
    // The centre is taken once: the touch ends where it began even if the began event moved or
    // removed the object.
    if (!centreOf(name, c)) return false;
    touchAt(c.x, c.y, TouchPhase::Began, finger);
    touchAt(c.x, c.y, TouchPhase::Ended, finger);
    return true;
}

bool Harness::touch(const std::string& name, TouchPhase phase, int finger) {
    Vec2 c;
    if (!centreOf(name, c)) return false;
    touchAt(c.x, c.y, phase, finger);
    return true;
}

void Harness::touchAt(double x, double y, TouchPhase phase, int finger) {
    engine_->input().dispatch(RawTouch{phase, x, y, finger});
}

void Harness::drag(Vec2 from, Vec2 to, int steps, int finger) {
    touchAt(from.x, from.y, TouchPhase::Began, finger);
    for (int i = 1; i <= steps; ++i) {
        engine_->frame();
        // From x 0 to 100 in 5 steps the moves land on 20, 40, 60, 80 and 100, so the last one is
        // already at the end point. With 0 steps the loop and its division are skipped.
        double t = static_cast<double>(i) / steps;
        touchAt(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, TouchPhase::Moved, finger);
    }
    touchAt(to.x, to.y, TouchPhase::Ended, finger);
}

bool Harness::key(const std::string& keyName) {
    bool down = key(keyName, KeyPhase::Down);
    // Sent as its own statement, since calling both inside the || would skip the up phase whenever
    // the down phase was handled.
    bool up = key(keyName, KeyPhase::Up);
    return down || up;
}

bool Harness::key(const std::string& keyName, KeyPhase phase) {
    KeyEvent e;
    e.phase = phase;
    e.keyName = keyName;
    return engine_->input().dispatch(e);
}

void Harness::accelerometer(double xGravity, double yGravity, double zGravity, bool isShake) {
    AccelerometerEvent e;
    e.xGravity = xGravity;
    e.yGravity = yGravity;
    e.zGravity = zGravity;
    e.isShake = isShake;
    e.deltaTime = Clock::kFrameMs / 1000.0;
    engine_->input().dispatch(e);
}

void Harness::system(SystemEventType type) {
    engine_->input().dispatch(SystemEvent{type});
}

void Harness::resize(int pixelWidth, int pixelHeight) {
    engine_->resize(pixelWidth, pixelHeight);
}

std::string Harness::dump() const {
    return engine_->stage().dump();
}

bool Harness::screenshot(const std::string& path) {
    return engine_->screenshot(path);
}

}  // namespace engine::testing
