// Scripts of per-frame input for the harness: play one back, or record what a per-frame callback did.
//
// A script is text, one step a line, each line starting with the frame it acts on (counted from 0, the
// frame the script starts on); steps act before their frame runs, in the order written:
//   12 touch gasButton began 1        a touch at the centre of the named object (phase, finger)
//   40 touchAt 240 160 ended 2        a touch at a content point
//   55 key right down                 a key (down or up)
//   90 shake                          the device shaken
//   600 end                           the frame count: playing runs frames up to here
// Blank lines and lines starting with # are skipped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/display/touch_event.hpp"
#include "engine/input/events.hpp"
#include "engine/testing/harness.hpp"

namespace engine::testing {

struct ScriptStep {
    enum class Kind { Touch, TouchAt, Key, Shake, End };
    int frame = 0;
    Kind kind = Kind::End;
    std::string name;  // object or key name
    double x = 0, y = 0;
    TouchPhase phase = TouchPhase::Began;
    KeyPhase keyPhase = KeyPhase::Down;
    int finger = 0;
};

// False (with the line and the reason in `error`) for a line it cannot read or frames that go back.
bool parseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string* error = nullptr);
std::string formatScript(const std::vector<ScriptStep>& steps);

// Plays a script headless, frame by frame, without drawing. False when it cannot be read or a touch names
// an object that is not there at its frame (the frames before it have run).
bool playScript(Harness& h, const std::string& script, std::string* error = nullptr);

// Runs `perFrame` before each frame and writes what it did through the recorder as a script. The callback
// returns false to stop; the script then ends with that frame.
class ScriptRecorder {
  public:
    explicit ScriptRecorder(Harness& h) : h_(h) {}

    bool touch(const std::string& name, TouchPhase phase, int finger = 0);
    void touchAt(double x, double y, TouchPhase phase, int finger = 0);
    bool tap(const std::string& name, int finger = 0);  // began and ended in the same frame
    void key(const std::string& name, KeyPhase phase);
    void shake();

    void run(int maxFrames, const std::function<bool(int frame, ScriptRecorder&)>& perFrame);
    std::string script() const { return formatScript(steps_); }
    const std::vector<ScriptStep>& steps() const { return steps_; }
    int frame() const { return frame_; }

  private:
    Harness& h_;
    std::vector<ScriptStep> steps_;
    int frame_ = 0;
};

}  // namespace engine::testing
