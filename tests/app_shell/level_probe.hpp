// Reads and sets a level layout's gravity for the tests (the level headers and the shared table's headers
// cannot meet in one file).
#pragma once

#include <string>

namespace qv::shelltest {

std::string layoutGravity(int level);
void setLayoutGravity(int level, const std::string& gravity);

}  // namespace qv::shelltest
