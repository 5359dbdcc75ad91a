// What a player sees and can tap, checked over the whole display tree of the screen as it stands:
// every tappable object can be reached by a touch at its centre, and no text is hidden under an opaque
// picture or shape drawn above it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/testing/harness.hpp"

namespace engine::testing {

struct ScreenFinding {
    std::string object;  // the tappable object or the text, by name (or its text)
    std::string over;    // what took the touch or covers the text
    double covered = 0;  // the share of the object's box that is covered (0: its centre is)
    std::string describe() const;
};

// Whether a pair (object, the one over it) is placed so on purpose: the caller's exception table.
using ScreenException = std::function<bool(const DisplayObject& object, const DisplayObject& over)>;

// Every shown, enabled button and every other shown object with a touch or tap listener (the full-screen
// covers that swallow touches aside), touched at the centre of its box clipped to the screen: the first
// object there that listens must be the object or one of its children; and no other listening object may
// take the touches of more than a fifth of its box. What lies behind the front-most full-screen cover (a
// popup's backdrop) is left out of both checks.
std::vector<ScreenFinding> unreachableTaps(Harness& h, const ScreenException& expected = {});

// Every shown, non-empty text: the share of its box under an opaque image (by the image's pixel alpha) or
// an opaque filled shape drawn above it, where that share exceeds `tolerance`.
std::vector<ScreenFinding> coveredTexts(Harness& h, double tolerance, const ScreenException& expected = {});

// The object's name, else its kind and text, for messages.
std::string screenLabel(const DisplayObject& o);

}  // namespace engine::testing
