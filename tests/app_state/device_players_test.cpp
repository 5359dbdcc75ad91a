// Refreshing one account's entry in the device account list.
#include "app/state/device_players.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Exercises the list of accounts kept on a device: refreshing an entry, appending an unknown one,
// finding one by email and reading its online flag. This helper builds the entries, with the flag
// held as the text "true" or "false" and the verifier optional.
PlayerEntry entry(const char* e, std::optional<std::string> p, const char* u) {
    return PlayerEntry{e, std::move(p), "N", u, Json::object()};
}

TEST(DevicePlayers, OnlyTheExactEmailIsReplacedAndItsVerifierKept) {
    // The first email contains the second in full, so a match on part of the text would hit the
    // wrong account.
    std::vector<PlayerEntry> list = {entry("xann@example.com", "$argon2id$other", "false"),
                                     entry("ann@example.com", "$argon2id$ann", "false"),
                                     entry("bo@example.com", std::nullopt, "true")};
    list[1].extra["later"] = 1;
    refreshDevicePlayer(list, "ann@example.com", "Ann", true);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].e, "xann@example.com");
    EXPECT_EQ(list[0].p, "$argon2id$other");
    // The refreshed entry moves from index 1 to the end of the list, taking its verifier and extra
    // keys with it.
    EXPECT_EQ(list[2].e, "ann@example.com");
    EXPECT_EQ(list[2].p, "$argon2id$ann");
    EXPECT_EQ(list[2].n, "Ann");
    EXPECT_EQ(list[2].u, "true");
    EXPECT_EQ(list[2].extra["later"], 1);
    EXPECT_EQ(devicePlayerOnline(list[2]), true);
}

TEST(DevicePlayers, AnUnknownEmailIsAppended) {
    std::vector<PlayerEntry> list = {entry("bo@example.com", std::nullopt, "true")};
    refreshDevicePlayer(list, "cy@example.com", "Cy", false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[1].p.has_value());
    EXPECT_EQ(list[1].u, "false");
    refreshDevicePlayer(list, "di@example.com", "Di", true, "$argon2id$di");
    EXPECT_EQ(list[2].p, "$argon2id$di");
    // The result points into the vector, so it holds only until the list grows or is reordered.
    EXPECT_EQ(findDevicePlayer(list, "cy@example.com"), &list[1]);
    EXPECT_EQ(findDevicePlayer(list, "example.com"), nullptr);
    // Text other than the two known flags gives no answer instead of counting as offline.
    EXPECT_FALSE(devicePlayerOnline(entry("x", std::nullopt, "yes")).has_value());
}

}  // namespace
}  // namespace qv
