// The menu's screen-free rules: ages, spans, stars, orders and the checks on other players' writes.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "menu/menu_rules.hpp"

namespace qv::menu {
namespace {

// Checks the menu's screen-free rules by calling them on hand-made values, with no scene, server
// or save file. Many tests are tables of inputs with the expected result, chosen at the edges
// where a rule changes its answer; others fill a Globals and look at what the rule makes of it.
// Data from other players is fed in with wrong types, missing parts and values out of range, which
// must give a plain default or a refusal. dateOf turns seconds into local calendar fields with
// months from 1, the form a stored date has, so a rule that reads them back as local time returns
// the same instant in any time zone.
Json dateOf(double t) {
    const std::time_t s = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&s, &tm);
    return {{"year", tm.tm_year + 1900}, {"month", tm.tm_mon + 1}, {"day", tm.tm_mday},
            {"hour", tm.tm_hour},        {"min", tm.tm_min},       {"sec", tm.tm_sec}};
}

TEST(MenuRules, ChallengeAgeTexts) {
    // The age is given in the largest whole unit and rounded down: 7 days and 23 hours is still "7
    // days", and 59 seconds is "0 minutes". A negative age, as from a clock that runs ahead,
    // counts as 0. Past 8 days the challenge is expired.
    const struct {
        double age;
        const char* text;
    } cases[] = {
        {8 * 86400 + 1, "is expired"},     {7 * 86400 + 23 * 3600, "was created 7 days ago"},
        {86400, "was created 1 day ago"},  {3600 * 5, "was created 5 hours ago"},
        {3600, "was created 1 hour ago"},  {60, "was created 1 minute ago"},
        {59, "was created 0 minutes ago"}, {-500, "was created 0 minutes ago"},
    };
    for (const auto& c : cases) EXPECT_EQ(challengeAgeText(c.age), c.text) << c.age;
}

TEST(MenuRules, FriendSpanTexts) {
    // Spans round down as well: 119 s is 1 minute and 47 hours is 1 day, while 48 hours makes 2.
    // The unit takes its plural "s" for anything but 1, so 0 reads "0 minutes".
    const struct {
        double elapsed;
        const char* text;
    } cases[] = {{0, "0 minutes"},     {59, "0 minutes"},     {-3600, "0 minutes"},
                 {60, "1 minute"},     {119, "1 minute"},     {25 * 3600, "1 day"},
                 {47 * 3600, "1 day"}, {48 * 3600, "2 days"}, {2 * 3600, "2 hours"}};
    for (const auto& c : cases) EXPECT_EQ(friendSpanText(c.elapsed), c.text) << c.elapsed;
}

TEST(MenuRules, StarsAreStrictlyBelowTheThresholdsOfTheNormalTime) {
    Globals g;
    g.records = defaultRecords();
    g.recordStarTable = std::vector<StarThresholds>(kLevelCount);
    for (auto& t : g.recordStarTable) {
        t.a = 30;
        t.b = 40;
        t.c = 50;
    }
    g.records[0].a = 30;  // equal to the tightest: two stars only
    g.records[1].a = 29.99;
    g.records[2].a = kNoTimeA;
    // 45 is above 30 and 40 but below 50, so only the third star is earned.
    g.records[3].a = 45;
    // Level 5 keeps its default time, which stands for "no time yet". The comparison is a plain
    // "below", so a threshold of 1000 still gives the star.
    g.recordStarTable[4].c = 1000;  // a threshold above the placeholder counts
    rebuildRecordStars(g);
    const auto& s = *g.collectTable.recordStars;
    ASSERT_EQ(s.size(), 18u);
    EXPECT_EQ((std::array{*s[0].a, *s[0].b, *s[0].c}), (std::array{false, true, true}));
    EXPECT_EQ((std::array{*s[1].a, *s[1].b, *s[1].c}), (std::array{true, true, true}));
    EXPECT_EQ((std::array{*s[2].a, *s[2].b, *s[2].c}), (std::array{false, false, false}));
    EXPECT_EQ((std::array{*s[3].a, *s[3].b, *s[3].c}), (std::array{false, false, true}));
    EXPECT_TRUE(*s[4].c);
}

TEST(MenuRules, ChallengesSortByTheirWholeCreationInstant) {
    Json march = {
        {"objectId", "march"},
        {"createdAt", {{"year", 2026}, {"month", 3}, {"day", 30}, {"hour", 12}, {"min", 0}, {"sec", 0}}}};
    Json april = {
        {"objectId", "april"},
        {"createdAt", {{"year", 2026}, {"month", 4}, {"day", 2}, {"hour", 1}, {"min", 0}, {"sec", 0}}}};
    // Carries both forms of date. createdAtTime wins, so the record sorts at instant 100 and comes
    // first in spite of its April date.
    Json stamped = {{"objectId", "stamped"}, {"createdAtTime", 100.0}, {"createdAt", april["createdAt"]}};
    Json none = {{"objectId", "none"}};
    Json list = Json::array({none, april, march, stamped});
    sortChallenges(list);
    std::vector<std::string> order;
    for (const auto& r : list) order.push_back(r["objectId"]);
    // March 30 comes before April 2, which comparing the day numbers alone would turn round. The
    // record without a date goes last.
    EXPECT_EQ(order, (std::vector<std::string>{"stamped", "march", "april", "none"}));
    EXPECT_EQ(*challengeCreatedInstant(stamped), 100.0);
    // A whole number of seconds, since dateOf drops fractions and the instant has to come back
    // equal.
    const double t = 1780000000;
    EXPECT_EQ(*challengeCreatedInstant(Json{{"createdAt", dateOf(t)}}), t);
    // An unusable date gives no instant at all. It is not bent into a nearby one, so month 13 does
    // not become January.
    EXPECT_FALSE(challengeCreatedInstant(Json{{"createdAt", {{"year", 2026}, {"month", 13}}}}));
    EXPECT_FALSE(challengeCreatedInstant(Json{{"createdAtTime", "soon"}}));
    // The backend's own stamp when the game stored none.
    EXPECT_EQ(*challengeCreatedInstant(Json{{"createdAt", "2026-01-01T00:00:10.000Z"}}), 1767225610.0);
    FriendEntry f;
    f.updatedAt = "2026-01-01T00:00:10.000Z";
    EXPECT_EQ(*friendSavedInstant(f), 1767225610.0);
    // A date that the game saved in `extra` goes before the backend's updatedAt.
    f.extra["updatedAt"] = dateOf(t);
    EXPECT_EQ(*friendSavedInstant(f), t);
}

TEST(MenuRules, OtherPlayersFieldsAreShownAsCutText) {
    EXPECT_EQ(shownText(Json("  Ann")), "  Ann");
    EXPECT_EQ(shownText(Json(12)), "");
    EXPECT_EQ(shownText(Json::object()), "");
    // The limit counts characters and not bytes: these four letters take 8 bytes in UTF-8, and a
    // cut by bytes would leave only two.
    EXPECT_EQ(shownText(Json("äöüäöü"), 4), "äöüä");
    EXPECT_EQ(shownText(Json("a\nb")), "a b");
    EXPECT_EQ(shownRank(Json(7)), 7);
    // Ranks run from 1 to 20 in whole numbers. Anything else, the text "7" included, is shown as
    // rank 1.
    for (const Json& bad : {Json(0), Json(21), Json(3.5), Json("7"), Json()})
        EXPECT_EQ(shownRank(bad), 1) << bad;
    EXPECT_EQ(shownCount(Json(-3)), 0);
    EXPECT_EQ(shownCount(Json("2")), 0);
    EXPECT_EQ(timeText(12.345), "12.35");
    // A placeholder time and 0 both mean that there is no time, so a dash is shown in place of a
    // number.
    EXPECT_EQ(timeText(kNoTimeB), "-");
    EXPECT_EQ(timeText(0), "-");
}

TEST(MenuRules, PackageReferenceMustBeTheDownloadAddressAndSingleNames) {
    const std::string base = "http://127.0.0.1:8787/files/";
    Json good = {
        {"downloadLink", base + "abc_pkg.zip"}, {"fileName", "u1u2001.zip"}, {"txtFileName", "u1u2001.txt"}};
    auto ref = packageRef(good, base);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->url, base + "abc_pkg.zip");
    // The link must be the base address followed by one plain name: another host, a further slash,
    // a query or an empty name is refused. The file names must have their own ending, no folder
    // part and something before the ending, so ".txt" alone does not pass.
    const struct {
        const char* field;
        Json value;
    } bad[] = {
        {"downloadLink", "http://elsewhere.example/files/abc.zip"},
        {"downloadLink", base + "../backend.db3"},
        {"downloadLink", base + "a/b.zip"},
        {"downloadLink", base + "a.zip?x=1"},
        {"downloadLink", base},
        {"fileName", "../save.db3"},
        {"fileName", "pkg.txt"},
        {"fileName", "/tmp/pkg.zip"},
        {"fileName", 7},
        {"txtFileName", "pkg.zip"},
        {"txtFileName", "sub/pkg.txt"},
        {"txtFileName", ".txt"},
    };
    for (const auto& c : bad) {
        // Starts from the good record and spoils one field, so a refusal can only be due to that
        // field.
        Json r = good;
        r[c.field] = c.value;
        EXPECT_FALSE(packageRef(r, base)) << c.field << " " << c.value;
    }
}

// The package the tests below start from and then damage. Both ghost tables are JSON lists kept as
// text and must have the same number of samples, here two. Host must be the creator id given to
// the reader, "creatorA".
Json goodPackage() {
    Json samples = Json::array({{{"t", 0.1}, {"x", 1.0}, {"y", 2.0}, {"j", 0}, {"g", 1}},
                                {{"t", 0.2}, {"x", 1.5}, {"y", 2.0}, {"j", 0}, {"g", 1}}});
    Json samples2 = Json::array({{{"r", 0.0}, {"b", 0.1}, {"f", 0.1}, {"a", 1}, {"m", true}},
                                 {{"r", 0.1}, {"b", 0.2}, {"f", 0.2}, {"a", 1}, {"m", true}}});
    return {{"prize", 500},
            {"Level", 13},
            {"ghostTable", samples.dump()},
            {"ghostTable2", samples2.dump()},
            {"TimeComplete", 42.5},
            {"carSelection", 2},
            {"carColor", 3},
            {"carWheel", 4},
            {"carDecal", 5},
            {"Host", "creatorA"},
            {"hostName", "Ann"},
            {"hostpushplayerId", "p"},
            {"raceStyle", "Mirror"}};
}

TEST(MenuRules, ASoundPackageIsRead) {
    Globals g;
    setPaintCatalogues(g);
    auto p = readChallengePackage(goodPackage(), "creatorA", g);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->level, 13);
    EXPECT_EQ(p->raceStyle, "Mirror");
    EXPECT_EQ(p->timeComplete, 42.5);
    EXPECT_EQ(p->ghostTable.size(), 2u);
    EXPECT_EQ(p->carDecal, 5);
    // A package without a decal is valid and reads as decal 1. A decal that is present but 0 is
    // refused in the next test.
    Json noDecal = goodPackage();
    noDecal.erase("carDecal");
    auto plain = readChallengePackage(noDecal, "creatorA", g);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->carDecal, 1);
}

TEST(MenuRules, BadPackagesAreRefused) {
    Globals g;
    setPaintCatalogues(g);
    // One sample against the two in ghostTable, so the two tables no longer match.
    Json unequal = Json::array({{{"r", 0.0}}});
    // Numbers are tried just outside their range, such as levels 0 and 19, and also as text, which
    // is refused even when it reads "13". Samples need a numeric x, so both a text x and a missing
    // one fail.
    const struct {
        const char* field;
        Json value;
    } cases[] = {
        {"Level", 19},
        {"Level", 0},
        {"Level", "13"},
        {"raceStyle", "Sideways"},
        {"TimeComplete", 0},
        {"TimeComplete", -1},
        {"TimeComplete", "NaN"},
        {"TimeComplete", Json()},
        {"carSelection", 6},
        {"carColor", 26},
        {"carWheel", 0},
        {"carDecal", 21},
        {"carDecal", 0},
        {"ghostTable2", unequal.dump()},
        {"ghostTable", "[]"},
        {"ghostTable", "not json"},
        {"ghostTable", Json::array({{{"x", "1"}}}).dump()},
        {"ghostTable", Json::array({{{"t", 0.1}, {"y", 1.0}}, {{"t", 0.2}, {"y", 1.0}}}).dump()},  // no x
        {"Host", "someoneElse"},
        {"Host", Json()},
    };
    for (const auto& c : cases) {
        Json p = goodPackage();
        p[c.field] = c.value;
        // A refusal also has to give its reason through this optional argument.
        std::string why;
        EXPECT_FALSE(readChallengePackage(p, "creatorA", g, &why)) << c.field << " " << c.value;
        EXPECT_FALSE(why.empty());
    }
    // A NaN cannot be written as JSON; a huge number parsed as infinity stands in for it.
    Json inf = goodPackage();
    inf["TimeComplete"] = Json::parse("1e999", nullptr, false);
    EXPECT_FALSE(readChallengePackage(inf, "creatorA", g));
    EXPECT_FALSE(readChallengePackage(Json::array(), "creatorA", g));
    // The package itself is sound here. Without a creator id there is nothing to match Host
    // against, so it is refused.
    EXPECT_FALSE(readChallengePackage(goodPackage(), "", g));
}

TEST(MenuRules, SearchFilterLeavesOutFriendsSelfPendingAndRefused) {
    Globals g;
    g.userId = "me";
    FriendEntry f;
    f.friendsObjectId = "friend1";
    g.friendsList.push_back(f);
    // The two lists name the other player in different fields: newFriendObjectId in requests sent,
    // requesterObjectId in requests received.
    g.sentFriendRequests = Json::array({{{"newFriendObjectId", "asked"}}});
    g.receivedFriendRequests = Json::array({{{"requesterObjectId", "asking"}}});
    // Each id is ruled out by a different source: the player's own id, the friends list, the sent
    // requests, the received requests and the id passed as the last argument.
    for (const char* id : {"me", "friend1", "asked", "asking", "refused0"})
        EXPECT_FALSE(searchCandidateAllowed({{"myObjectId", id}}, g, "refused0")) << id;
    EXPECT_TRUE(searchCandidateAllowed({{"myObjectId", "stranger"}}, g, "refused0"));
    EXPECT_FALSE(searchCandidateAllowed({{"name", "no id"}}, g, "refused0"));
    EXPECT_EQ(utf8Length(clippedSearchText(std::string(100, 'x'))), kMaxSearchChars);
}

TEST(MenuRules, RecordRowsSortByTimeThenNameWithNoTimeLast) {
    // Only the entry at index 2 gets the given time. Levels are numbered from 1, so this is the
    // level 3 that sortRecordRows is asked for.
    auto row = [](const char* name, double t) {
        Json recs = Json::array();
        for (int i = 0; i < 18; ++i) recs.push_back({{"a", i == 2 ? t : 999.111}});
        return Json{{"name", name}, {"records", recs}};
    };
    std::vector<Json> rows = {row("zed", 999.111), row("bob", 40),
                              row("Amy", 40),      row("al", 30),
                              row("amy", 999.111), Json{{"name", "broken"}, {"records", "x"}}};
    sortRecordRows(rows, 3);
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r["name"]);
    // al leads with 30, then Amy and bob share 40 and go by name. The last three have no time and
    // go by name too; "broken" is among them because its records are not a list.
    EXPECT_EQ(names, (std::vector<std::string>{"al", "Amy", "bob", "amy", "broken", "zed"}));
}

TEST(MenuRules, WinLossAndProgressOfOtherPlayersTolerateMissingParts) {
    // Six numbers are filled up to seven with a 0 at the end. Text that is not a list gives seven
    // zeros, and a part that is not a number becomes 0 in its place.
    EXPECT_EQ(winLossList(Json("[1,2,3,4,5,6]"))[6], 0);
    EXPECT_EQ(winLossList(Json("[1,2,3,4,5,6,77]"))[6], 77);
    EXPECT_EQ(winLossList(Json("garbage")), std::vector<double>(7, 0));
    EXPECT_EQ(winLossList(Json::array({1, "x", -4}))[1], 0);
    EXPECT_EQ(percentOf(Json()), 0);
    // The percentage may come as text or as a number. What cannot be read as either counts as 0.
    EXPECT_EQ(percentOf(Json("12.50")), 12.5);
    EXPECT_EQ(percentOf(Json(33)), 33);
    EXPECT_EQ(percentOf(Json("abc")), 0);
}

}  // namespace
}  // namespace qv::menu
