// The sensor rules: the tutorial's lessons, the story lines, the level-6 ice bridge, map, compass, sound
// sensors and the boss fight's start.
#include "tests/race/race_fixture.hpp"
