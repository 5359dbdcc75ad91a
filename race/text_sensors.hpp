// The boss levels' story lines: text sensors in every race, talking characters in the battle, and the
// typewriter that writes line n beside character n when the car drives through text sensor n.
#pragma once

#include <string>

#include "race/race_context.hpp"

namespace qv::race {

// Draws one typed character at (x + 10 × index, y) into the typed-text group; on level 18 speaker 1's
// lines are grey, every other line white. Null when the race has no typed-text group.
TextPtr typeLetter(RaceContext& ctx, const std::string& character, double x, double y, int index,
                   int speaker);
// Types line n (1-4) beside character n, a character every 50 ms, with the typing sound (channel 25)
// until the line has once been typed to its end, never for its last five characters.
void typeLine(RaceContext& ctx, int n);
// Whether character i (from 1) of an n-character line types with the sound: not the last five, and only
// until the line has once been typed to its end.
bool typingSound(int i, int n, bool typedBefore);
// The boss battle's closing line at the finish, typed beside the car as it stands when each character
// falls due: level 9's at once, a character every 50 ms, the last five silent; level 18's "Son?!?" 3000 ms
// later, only its first character with the typing sound.
void typeClosingLine(RaceContext& ctx);
// The typed-text group of the race now built (null outside a race or before its text sensors).
engine::Group* typedTextGroup();

// Registers the extension (once; every race then runs it).
void installTextSensors();

}  // namespace qv::race
