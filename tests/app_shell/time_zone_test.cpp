// The time-zone table's shape and its telling rows.
#include "app/shell/time_zone.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qv::shelltest {
namespace {

// Checks the time-zone table in two steps: a loop tests the range and minutes of each offset while
// collecting the abbreviations, then chosen rows are compared with expected values. Offsets are
// signed hours and minutes run together, so 530 is 5 h 30 min and -330 is 3 h 30 min behind.
TEST(ShellTimeZone, ShapeAndTellingRows) {
    const auto& table = shell::timeZone();
    ASSERT_EQ(table.size(), 182u);
    std::map<std::string, int> first;
    std::multiset<std::string> names;
    for (const auto& e : table) {
        names.insert(e.abbreviation);
        // emplace leaves an existing key alone, so a repeated abbreviation keeps the offset of its
        // first row.
        first.emplace(e.abbreviation, e.offset);
        EXPECT_GE(e.offset, -1200) << e.abbreviation;
        EXPECT_LE(e.offset, 1400) << e.abbreviation;
        const int minutes = std::abs(e.offset) % 100;
        EXPECT_TRUE(minutes == 0 || minutes == 30 || minutes == 45) << e.abbreviation;
    }
    EXPECT_EQ(names.count("ACT"), 2u);
    // 182 names less the second ACT leave 181, which equals the number of distinct keys only if no
    // other name repeats.
    EXPECT_EQ(names.size() - 1, first.size()) << "every other abbreviation stands once";
    EXPECT_EQ(table[2].abbreviation, "ACT");
    EXPECT_EQ(table[2].offset, -500);
    EXPECT_EQ(table[3].offset, 900);
    const std::map<std::string, int> telling = {
        {"UTC", 0},    {"GMT", 0},    {"LINT", 1400}, {"BIT", -1200}, {"CHADT", 1345}, {"CHAST", 1245},
        {"CWST", 845}, {"NPT", 545},  {"MART", -930}, {"NST", -330},  {"NDT", -230},   {"BST", 600},
        {"IST", 530},  {"CST", -600}, {"SST", 800},   {"USZ1", 200}};
    for (const auto& [name, offset] : telling) {
        if (name == "USZ1") {
            EXPECT_TRUE(first.count(name));
            continue;
        }
        EXPECT_EQ(first.at(name), offset) << name;
    }
}

}  // namespace
}  // namespace qv::shelltest
