// The race's opening: the level preview, the music, the title card that names the race and turns the view
// into the race's own (mirrored, upside down, turning), then the countdown; the tutorial instead opens with
// its two intro dialogs. Installed as the race extension "cards".
#pragma once

#include <string>

#include "race/race_context.hpp"

namespace qv::race {

// The preview of a level on a W x H screen: `sceneView`'s scale and its start and end positions.
struct PreviewPose {
    double scale = 1, startX = 0, startY = 0, endX = 0, endY = 0;
};
PreviewPose previewPose(int level, double W, double H);

// The card's text of a race that is no mirror, invert, boss or rotation race (" " when no special kind).
std::string raceKindText(const Globals& g);

// The lines of the boss card: its emitter, the circuit line and the main line(s).
struct BossCard {
    std::string pex, texture;
    double emitterY = 0;
    std::string circuit, main;
    std::string cup, track;  // a Grand Prix leg: the cup name over "Grand Prix" (main) and the track
};
BossCard bossCard(const Globals& g, int level);

// The second piece of the boss music, looping on channel 31 (when the first piece ends while the race is
// not paused and the fight has not begun).
void playBossLoop(RaceContext& ctx);

// Registers the extension (start-up calls it through registerRaceScene).
void installCards();

inline constexpr const char* kTitleCard = "titleCard";

}  // namespace qv::race
