// Placeholder until the autopilot lands: reports that the level was not driven.
#include "drive.hpp"

namespace levelgen {

DriveResult driveLevel(const Track&, const nlohmann::json&) { return {false, 0, "not driven: the autopilot is not built yet"}; }

}  // namespace levelgen
