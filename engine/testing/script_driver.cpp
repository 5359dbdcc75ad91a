// Script play-back and recording.
#include "engine/testing/script_driver.hpp"

#include <sstream>

namespace engine::testing {

namespace {

// Turns input scripts into harness calls and harness calls back into scripts. parseScript reads
// the text into a list of steps, and playScript takes that list, runs the harness up to each
// step's frame and hands the step to apply. ScriptRecorder goes the other way: each input goes to
// the harness and is noted as a step at the current frame_, and formatScript writes the list as
// text. The words for phases and steps must stay the same in the reading and writing halves, or a
// recorded script no longer parses.
bool touchPhaseFrom(const std::string& s, TouchPhase& p) {
    static const std::pair<const char*, TouchPhase> names[] = {{"began", TouchPhase::Began},
                                                               {"moved", TouchPhase::Moved},
                                                               {"ended", TouchPhase::Ended},
                                                               {"cancelled", TouchPhase::Cancelled}};
    for (const auto& [n, v] : names)
        if (s == n) return p = v, true;
    return false;
}

// The inverse of touchPhaseFrom; Cancelled has no case of its own and comes out of the default.
const char* touchPhaseText(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        default:
            return "cancelled";
    }
}

bool fail(std::string* error, int line, const std::string& why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// Only a touch by name can fail here. Its message gives the frame, because a step does not keep
// the number of the script line it came from.
bool apply(Harness& h, const ScriptStep& s, std::string* error) {
    switch (s.kind) {
        case ScriptStep::Kind::Touch:
            if (!h.touch(s.name, s.phase, s.finger)) {
                if (error) *error = "frame " + std::to_string(s.frame) + ": no object \"" + s.name + "\"";
                return false;
            }
            return true;
        case ScriptStep::Kind::TouchAt:
            h.touchAt(s.x, s.y, s.phase, s.finger);
            return true;
        case ScriptStep::Kind::Key:
            h.key(s.name, s.keyPhase);
            return true;
        case ScriptStep::Kind::Shake:
            h.shake();
            return true;
        // Nothing to do: an end step works through its frame number alone, and playScript has
        // already run the frames up to it.
        case ScriptStep::Kind::End:
            return true;
    }
    return true;
}

}  // namespace

// Reading stops at the first bad line, and `steps` then holds those read before it. Words beyond
// the ones a step needs are not looked at.
bool parseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string* error) {
    steps.clear();
    std::istringstream in(text);
    std::string line;
    // `n` counts blank and comment lines too, so the number in a message is the line's place in
    // the text. `last` starts at 0, the lowest frame allowed.
    int n = 0, last = 0;
    while (std::getline(in, line)) {
        ++n;
        // "\r" is in the set so that an empty line with a Windows line ending still counts as
        // blank.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        ScriptStep s;
        std::string kind, phase;
        if (!(ls >> s.frame >> kind) || s.frame < 0) return fail(error, n, "expected a frame and a step");
        // Equal frames are allowed, which lets several steps act in one frame: 12 after 12 passes,
        // 11 after 12 fails.
        if (s.frame < last) return fail(error, n, "frames go back");
        last = s.frame;
        if (kind == "touch") {
            s.kind = ScriptStep::Kind::Touch;
            // `>>` stops at white space, so an object name in a script is a single word.
            if (!(ls >> s.name >> phase >> s.finger) || !touchPhaseFrom(phase, s.phase))
                return fail(error, n, "touch NAME PHASE FINGER");
        } else if (kind == "touchAt") {
            s.kind = ScriptStep::Kind::TouchAt;
            if (!(ls >> s.x >> s.y >> phase >> s.finger) || !touchPhaseFrom(phase, s.phase))
                return fail(error, n, "touchAt X Y PHASE FINGER");
        } else if (kind == "key") {
            s.kind = ScriptStep::Kind::Key;
            if (!(ls >> s.name >> phase) || (phase != "down" && phase != "up"))
                return fail(error, n, "key NAME down|up");
            // The check above let through just "down" and "up", so whatever is not "down" is "up".
            s.keyPhase = phase == "down" ? KeyPhase::Down : KeyPhase::Up;
        } else if (kind == "shake") {
            s.kind = ScriptStep::Kind::Shake;
        } else if (kind == "end") {
            s.kind = ScriptStep::Kind::End;
        } else {
            return fail(error, n, "unknown step \"" + kind + "\"");
        }
        steps.push_back(s);
    }
    return true;
}

std::string formatScript(const std::vector<ScriptStep>& steps) {
    std::ostringstream out;
    // 17 significant digits are enough for a double to read back as the same value, so a recorded
    // touch point replays exactly.
    out.precision(17);
    for (const ScriptStep& s : steps) {
        out << s.frame << ' ';
        switch (s.kind) {
            case ScriptStep::Kind::Touch:
                out << "touch " << s.name << ' ' << touchPhaseText(s.phase) << ' ' << s.finger;
                break;
            case ScriptStep::Kind::TouchAt:
                out << "touchAt " << s.x << ' ' << s.y << ' ' << touchPhaseText(s.phase) << ' ' << s.finger;
                break;
            case ScriptStep::Kind::Key:
                out << "key " << s.name << ' ' << (s.keyPhase == KeyPhase::Down ? "down" : "up");
                break;
            case ScriptStep::Kind::Shake:
                out << "shake";
                break;
            case ScriptStep::Kind::End:
                out << "end";
                break;
        }
        out << '\n';
    }
    return out.str();
}

bool playScript(Harness& h, const std::string& script, std::string* error) {
    std::vector<ScriptStep> steps;
    // The whole text is parsed before anything runs, so a bad line anywhere means no frame and no
    // input has happened.
    if (!parseScript(script, steps, error)) return false;
    int frame = 0;
    for (const ScriptStep& s : steps) {
        // Runs only the frames still missing. Steps at 0, 12, 12 and 40 run 0, 12, 0 and 28 frames
        // before them, so a step at frame N acts once N frames have run. No frames follow the last
        // step.
        if (s.frame > frame) h.frames(s.frame - frame), frame = s.frame;
        if (!apply(h, s, error)) return false;
    }
    return true;
}

bool ScriptRecorder::touch(const std::string& name, TouchPhase phase, int finger) {
    ScriptStep s;
    s.frame = frame_, s.kind = ScriptStep::Kind::Touch, s.name = name, s.phase = phase, s.finger = finger;
    // The step is stored only if the harness took the touch, since a touch without its object
    // would stop play-back at that point.
    if (!h_.touch(name, phase, finger)) return false;
    steps_.push_back(s);
    return true;
}

void ScriptRecorder::touchAt(double x, double y, TouchPhase phase, int finger) {
    ScriptStep s;
    s.frame = frame_, s.kind = ScriptStep::Kind::TouchAt, s.x = x, s.y = y, s.phase = phase,
    s.finger = finger;
    h_.touchAt(x, y, phase, finger);
    steps_.push_back(s);
}

// Without a successful began no ended is sent. If only the ended fails, the began stays in the
// recording.
bool ScriptRecorder::tap(const std::string& name, int finger) {
    return touch(name, TouchPhase::Began, finger) && touch(name, TouchPhase::Ended, finger);
}

void ScriptRecorder::key(const std::string& name, KeyPhase phase) {
    ScriptStep s;
    s.frame = frame_, s.kind = ScriptStep::Kind::Key, s.name = name, s.keyPhase = phase;
    h_.key(name, phase);
    steps_.push_back(s);
}

void ScriptRecorder::shake() {
    ScriptStep s;
    s.frame = frame_, s.kind = ScriptStep::Kind::Shake;
    h_.shake();
    steps_.push_back(s);
}

// `maxFrames` is compared with the recorder's own frame_, not counted from this call, so a second
// run goes on from where the first stopped.
void ScriptRecorder::run(int maxFrames, const std::function<bool(int, ScriptRecorder&)>& perFrame) {
    for (; frame_ < maxFrames; ++frame_) {
        // The callback acts before the frame runs, the same order playScript uses. Returning false
        // at frame 30 leaves 30 frames run, and inputs made in that last call are still recorded
        // at frame 30.
        if (!perFrame(frame_, *this)) break;
        h_.frames(1);
    }
    // A new step already has the kind End, so only the frame count is filled in.
    ScriptStep end;
    end.frame = frame_;
    steps_.push_back(end);
}

}  // namespace engine::testing
