// quorvex_assetgen: makes every picture, sound, particle file and font of the game from its recipe.
//   quorvex_assetgen --root <resource folder> [--only <path part>] [--jobs N]
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tools/assets/recipes/recipes.hpp"

int main(int argc, char** argv) {
    std::string root, only;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--root")
            root = argv[i + 1];
        else if (flag == "--only")
            only = argv[i + 1];
        else if (flag == "--jobs")
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
        else {
            std::cerr << "unknown option " << flag << "\n";
            return 2;
        }
    }
    if (root.empty()) {
        std::cerr << "usage: quorvex_assetgen --root <folder> [--only <path part>] [--jobs N]\n";
        return 2;
    }
    using namespace assets::recipes;
    assets::Registry reg;
    for (auto add : {addCars, addWheelsDecalsRanks, addButtons, addLevelButtons, addPanels, addBackgrounds,
                     addControlPictures, addHud, addRaceItems, addEffectSheets, addCreatures,
                     addLevelPictures, addSoundEffects, addMusic, addEmitters, addFonts, addMenuLogo}) {
        add(reg);
    }
    addLevelDataPictures(reg, root);
    int failures = reg.generate(root, only, jobs);
    cairo_debug_reset_static_data();  // drops cairo's font caches, so leak checks see a clean exit
    return failures == 0 ? 0 : 1;
}
