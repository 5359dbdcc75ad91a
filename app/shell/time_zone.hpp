// The time-zone table `timeZone`: abbreviations and their offsets from UTC in hhmm form.
#pragma once

#include <string>
#include <vector>

namespace qv::shell {

struct TimeZoneEntry {
    std::string abbreviation;
    int offset;  // hours * 100 + minutes, the sign for the whole: 1030 is +10:30, -930 is -9:30
};

// 182 entries; "ACT" stands twice (-500, then 900).
const std::vector<TimeZoneEntry>& timeZone();

}  // namespace qv::shell
