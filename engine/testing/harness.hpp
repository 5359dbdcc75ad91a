// Drives the engine headless for tests: time, touches, keys, device events, the tree and screenshots.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/core/engine.hpp"
#include "engine/display/display_object.hpp"
#include "engine/input/events.hpp"

namespace engine::testing {

struct HarnessOptions {
    int pixelWidth = 960;
    int pixelHeight = 640;
    std::string resourceDir;  // empty: the repository
    std::string backendUrl;
    // Empty: a fresh temporary data folder, removed with the harness. Given: that folder, kept, so a second
    // harness on it starts as the game does again on the same player's files.
    std::string dataDir;
};

class Harness {
  public:
    // Starts a headless engine with a fresh temporary data folder, removed again on destruction (or on the
    // options' own folder, which stays).
    explicit Harness(const HarnessOptions& options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    Engine& engine() { return *engine_; }
    const std::string& dataDir() const { return dataDir_; }

    // Time: whole frames until `ms` have passed; or a number of frames.
    void advance(double ms);
    void frames(int count);
    double now() const;
    // Sets the wall clock the game reads (os time, seconds); virtual time runs on from there.
    void setOsTime(double secondsSinceEpoch) { engine_->clock().setOsTimeBase(secondsSinceEpoch); }

    // The front-most object of that name anywhere (stage layer included); nullptr when none.
    DisplayObject* find(const std::string& name) const;
    // Whether the object is drawn: found, visible with alpha above 0 here and in every parent.
    bool isShown(const std::string& name) const;
    // Whether a shown text object reads exactly `text`.
    bool showsText(const std::string& text) const;
    // The content point at the centre of the object's own box; false when no such object exists.
    bool centreOf(const std::string& name, Vec2& centre) const;

    // Touches go through hit testing, so whatever covers the object gets them first.
    // tap: began and ended at the object's centre (a tap event follows); false when it is not there.
    bool tap(const std::string& name, int finger = 0);
    bool touch(const std::string& name, TouchPhase phase, int finger = 0);
    void touchAt(double x, double y, TouchPhase phase, int finger = 0);
    // A touch that begins at one point, moves in `steps` frames and ends at the other.
    void drag(Vec2 from, Vec2 to, int steps = 5, int finger = 0);

    // A key: phase "down" and "up" unless one is given. Returns whether a listener handled it.
    bool key(const std::string& keyName);
    bool key(const std::string& keyName, KeyPhase phase);
    void accelerometer(double xGravity, double yGravity, double zGravity, bool isShake = false);
    void shake() { accelerometer(0, 0, -1, true); }
    void system(SystemEventType type);
    void resize(int pixelWidth, int pixelHeight);

    // The tree as text, one object a line; contains() looks for a name or a text in it.
    std::string dump() const;
    bool screenshot(const std::string& path);

    // Extension point for later drivers (typing into a text field, answering an alert): a driver is a free
    // function of its own concern taking the harness; state it must keep per harness lives here, made on
    // first use and destroyed before the engine.
    template <class T>
    T& extension() {
        auto& slot = extensions_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *std::static_pointer_cast<T>(slot);
    }

  private:
    std::string dataDir_;
    bool ownsDataDir_ = true;
    std::unique_ptr<Engine> engine_;
    std::map<std::type_index, std::shared_ptr<void>> extensions_;
};

}  // namespace engine::testing
