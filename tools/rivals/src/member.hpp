// The text of one archive member: the recorded run as the race's run reader takes it.
#pragma once

#include <string>

#include "run_id.hpp"

namespace rivals {

// {"ghostTable":"<rows>","ghostTable2":"<rows>","TimeComplete":t} and, with a car, "carSelection",
// "carColor", "carWheel", "carDecal" after them. The keys keep this order and the numbers are written as
// the race left them, so the same recording always gives the same bytes.
std::string memberText(const Recording& r);

}  // namespace rivals
