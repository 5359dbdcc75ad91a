// The start-up steps of the command line that set a screen up (the screenshot script's and the screen
// checks' way to reach each state): once start-up has decided between sign-in and menu, a scene to go to,
// then controls to tap in turn.
#pragma once

#include <string>
#include <vector>

namespace qv::shell {

// --scene NAME: go to NAME at the first `login` or `menu`.
void goToSceneAfterStartUp(const std::string& name);
// --tap NAME...: each control in turn once it is on screen and nothing moves over it; "@SCENE" changes
// scene, "!shake" shakes until the race's pause menu shows.
void tapInTurn(std::vector<std::string> names);

}  // namespace qv::shell
