// A small two-scene demo of the engine (not the game): scene effects, a timer, a transition and a button.
#pragma once

namespace demo {

// Registers "demoMenu" and "demoPlay" with the running engine and shows "demoMenu".
void start();

}  // namespace demo
