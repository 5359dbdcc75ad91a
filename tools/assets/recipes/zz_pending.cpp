/*
 * Defines recipe steps with empty bodies, so calling one leaves the registry it is given unchanged
 * and contributes nothing to generate.
 */
#include "tools/assets/recipes/recipes.hpp"
namespace assets::recipes {
void addPanels(Registry&) {}
void addBackgrounds(Registry&) {}
void addHud(Registry&) {}
void addRaceItems(Registry&) {}
void addEffectSheets(Registry&) {}
void addCreatures(Registry&) {}
void addLevelPictures(Registry&) {}
void addSoundEffects(Registry&) {}
void addMusic(Registry&) {}
void addEmitters(Registry&) {}
void addFonts(Registry&) {}
}
