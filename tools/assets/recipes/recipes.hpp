// Every recipe file adds its assets to the registry through one of these.
#pragma once

#include <string>

#include "tools/assets/src/registry.hpp"

namespace assets::recipes {

void addCars(Registry& r);
void addWheelsDecalsRanks(Registry& r);
void addButtons(Registry& r);
void addLevelButtons(Registry& r);
void addPanels(Registry& r);
void addBackgrounds(Registry& r);
// The control-scheme pictures, from the race's scheme table.
void addControlPictures(Registry& r);
void addHud(Registry& r);
void addRaceItems(Registry& r);
void addEffectSheets(Registry& r);
void addCreatures(Registry& r);
void addLevelPictures(Registry& r);
void addSoundEffects(Registry& r);
void addMusic(Registry& r);
void addEmitters(Registry& r);
void addFonts(Registry& r);
void addMenuLogo(Registry& r);
// Reads the level data under `root` for the backdrops and furniture pictures it names.
void addLevelDataPictures(Registry& r, const std::string& root);

}  // namespace assets::recipes
