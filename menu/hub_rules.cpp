// The hub's rules: checked challenge results, the progress percentage, the profile texts, the log-out.
#include "menu/hub_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/save/online.hpp"
#include "app/state/settings.hpp"
#include "engine/native/utf8.hpp"
#include "engine/store/json_text.hpp"

namespace qv::menu {

// Turns challenge results written by other accounts into bounded values, and derives the hub's
// figures and texts from the shared `Globals`. Both result readers go through `checkedMessages`
// and `checkedResultCount`, so the account's own data and its copy in the shared table meet the
// same limits. The text and status functions read `Globals` without changing it, while
// `computeProgress` may raise `collectAll` and `resetAfterLogout` replaces the whole object.
// Missing optional values count as nothing achieved.
std::string plainText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The byte is read as unsigned so that the parts of multi-byte UTF-8 characters, 0x80 and up,
    // pass the test; as signed values they would be negative and dropped.
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
    return out;
}

namespace {

int flag(const std::optional<bool>& b) {
    return b.value_or(false) ? 1 : 0;
}
int num(const std::optional<int>& v) {
    return v.value_or(0);
}

}  // namespace

std::vector<std::string> checkedMessages(const Json& value) {
    Json list = value;
    // The list may arrive as JSON text inside a string. Text that does not parse to an array ends
    // at the same empty result as a wrong type.
    if (value.is_string())
        list = engine::store::parseJsonText(value.get_ref<const std::string&>(), "challenge messages");
    std::vector<std::string> out;
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        // The limit counts kept texts, not entries: 25 entries of which 5 are numbers still give
        // 20 messages.
        if (out.size() == kMaxResultMessages) break;
        if (!entry.is_string()) continue;
        // Control characters go first, so they use up none of the 300 characters.
        out.push_back(
            engine::native::utf8Prefix(plainText(entry.get<std::string>()), kMaxResultMessageChars));
    }
    return out;
}

int checkedResultCount(const Json& value) {
    if (!value.is_number()) return 0;
    const double v = value.get<double>();
    // An invalid count becomes 0 rather than the nearest limit: 3.0 gives 3, but 2.5, -1 and 21
    // give 0. The range is tested before the cast because converting a double outside int's range
    // is undefined.
    if (!std::isfinite(v) || v < 0 || v > kMaxResultCount || v != std::floor(v)) return 0;
    return static_cast<int>(v);
}

// The three fields are read independently, so a malformed one falls back to its default without
// discarding the others.
ChallengeResults checkedResults(const Json& userData) {
    ChallengeResults r;
    if (!userData.is_object()) return r;
    if (auto it = userData.find("messages"); it != userData.end()) r.messages = checkedMessages(*it);
    if (auto it = userData.find("newWins"); it != userData.end()) r.wins = checkedResultCount(*it);
    if (auto it = userData.find("newLosses"); it != userData.end()) r.losses = checkedResultCount(*it);
    return r;
}

ChallengeResults sharedResults(const Globals& g) {
    ChallengeResults r;
    if (g.messages) r.messages = checkedMessages(*g.messages);
    r.wins = checkedResultCount(g.newWins);
    r.losses = checkedResultCount(g.newLosses);
    return r;
}

Progress computeProgress(Globals& g) {
    auto& t = g.collectTable;
    // Must run before the `collectAll` row below, which turns 2 into its one point.
    if (t.gotQuorBall.value_or(false)) t.collectAll = 2;
    Progress p;
    // `total` must not be negative, since std::clamp requires its low bound not to exceed the high
    // one.
    auto add = [&p](int done, int total) {
        // Each row is held to its total, so a damaged save never counts above it.
        p.done += std::clamp(done, 0, total);
        p.total += total;
    };
    for (const auto& r : g.levelLockTable)
        add(flag(r.a) + flag(r.b) + flag(r.c) + flag(r.d) + flag(r.e) + flag(r.f) + flag(r.g), 7);
    // Mode rows have no `g` or `h` in the sum, hence 9. The total passed must match the number of
    // flags added, or a finished row would not count as full.
    for (const auto& r : g.modeLockTable)
        add(flag(r.a) + flag(r.b) + flag(r.c) + flag(r.d) + flag(r.e) + flag(r.f) + flag(r.i) + flag(r.j) +
                flag(r.k),
            9);
    for (const auto& r : g.holoLockTable)
        add(flag(r.a) + flag(r.b) + flag(r.c) + flag(r.d) + flag(r.e) + flag(r.f) + flag(r.g) + flag(r.h) +
                flag(r.i) + flag(r.j) + flag(r.k),
            11);
    add(flag(t.red9BossBattleFirst) + flag(t.red18BossBattleFirst) + flag(t.blue9BossBattleFirst) +
            flag(t.blue18BossBattleFirst) + flag(t.white9BossBattleFirst) + flag(t.white18BossBattleFirst),
        6);
    const int catalogues = static_cast<int>(g.wheelTable.size() + g.colorTable.size() + g.decalTable.size());
    // Six unlocks are taken off both sides, so they earn nothing: 10 unlocked of 60 entries count
    // as 4 of 54.
    add(num(t.wheelsUnlocked) + num(t.colorsUnlocked) + num(t.decalsUnlocked) - 6, catalogues - 6);
    add(std::clamp(num(t.car1Unlock), 0, 1) + std::clamp(num(t.car3Unlock), 0, 1) +
            std::clamp(num(t.car5Unlock), 0, 1),
        3);
    add(t.collectAll.value_or(1) - 1, 1);
    add(g.rank - 1, static_cast<int>(g.rankTable.size()) - 2);
    int tanks = 0;
    for (int car = 1; car <= 5; ++car) tanks += std::clamp(g.carTable(car).NITRO_TANK.value_or(1) - 1, 0, 5);
    add(tanks, 25);
    for (int car = 1; car <= 5; ++car) {
        const auto& c = g.carTable(car);
        // Levels 1-25 become 0-24 points, and five attributes make 120 per car. A missing level
        // counts as 1, so it adds 0.
        auto lv = [](const std::optional<int>& v) { return std::clamp(v.value_or(1) - 1, 0, 24); };
        add(lv(c.SPEED_MAX) + lv(c.JUMP_MAX) + lv(c.GRIP_MAX) + lv(c.WEIGHT_MAX) + lv(c.ACCEL_MAX), 120);
    }
    // The loop runs 18 times whatever the list's length; levels without a row add 0 of 3, which
    // keeps this part's total at 54.
    const std::size_t levels = std::max<std::size_t>(18, t.recordStars ? t.recordStars->size() : 0);
    for (std::size_t i = 0; i < std::min<std::size_t>(levels, 18); ++i) {
        int stars = 0;
        if (t.recordStars && i < t.recordStars->size()) {
            const auto& s = (*t.recordStars)[i];
            stars = flag(s.a) + flag(s.b) + flag(s.c);
        }
        add(stars, 3);
    }
    add(t.quorBallFound.value_or(false) || t.gotQuorBall.value_or(false) ? 25 : 0, 25);

    const bool raced = t.tutorialComplete.value_or(false) || t.firstRaceComplete.value_or(false);
    const int xtreme = std::max(0, t.extremeLevel.value_or(0));
    // 300 of 1200 at Xtreme level 2 gives 25 + 200 = 225. The 100.0 comes first so that the
    // division is not done in integers.
    p.percent = raced && p.total > 0 ? 100.0 * p.done / p.total + xtreme * 100.0 : 0;
    return p;
}

std::string percentText(double percent) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", percent);
    return buf;
}

std::string cutName(const std::string& name, double maxWidth,
                    const std::function<double(const std::string&)>& width) {
    std::size_t limit = 28;
    std::string test = name;
    // The width tested is that of the prefix without the dots. If no prefix fits, the limit
    // reaches 0 and "..." alone is returned. A name over 28 characters is cut even when its full
    // width fits.
    while (limit > 0 && width(test) > maxWidth) {
        --limit;
        test = engine::native::utf8Prefix(name, limit);
    }
    return engine::native::utf8Length(name) > limit ? engine::native::utf8Prefix(name, limit) + "..." : name;
}

std::string humanWinLossText(const Globals& g) {
    return std::to_string(g.collectTable.winRecord.value_or(0)) + " - " +
           std::to_string(g.collectTable.lossRecord.value_or(0));
}

std::string aiWinLossText(const Globals& g) {
    return std::to_string(g.collectTable.AiWinRecord.value_or(0)) + " - " +
           std::to_string(g.collectTable.AiLossRecord.value_or(0));
}

// The first match wins: a local account without a network reports NoNetwork, and a session that
// `isOnline` accepts is Connected whatever `internetAvailable` says.
OnlineStatus onlineStatus(const Globals& g) {
    if (isOnline(g)) return OnlineStatus::Connected;
    if (g.internetAvailable == 0) return OnlineStatus::NoNetwork;
    if (!g.collectTable.onlineAccount.value_or(false)) return OnlineStatus::LocalAccount;
    return OnlineStatus::Disconnected;
}

std::string logoutNotice(const Globals& g) {
    // Only the account's own drawn password is ever named; one the player chose is not known in the clear
    // after sign-in and is never shown.
    const bool drawn = g.generatedPassword && !g.password.empty() && g.password != "0";
    // `plainText` removes line breaks from the e-mail and password, so neither can disturb the
    // notice's layout.
    return "This is a temporary account\n\nTo Log Back In to this account, you will need:\n\nemail  -  " +
           plainText(g.email) + "\npassword  -  " +
           (drawn ? plainText(g.password) : std::string("the password you chose")) +
           "\n\nYou might want to screenshot this.";
}

// Starts from a default `Globals` and copies back what survives, so a field added to `Globals`
// itself is reset unless it is listed here.
void resetAfterLogout(Globals& g) {
    Globals fresh;
    // What belongs to the device, the session of the app or the final step of the log-out.
    fresh.email = g.email;
    fresh.sessionToken = g.sessionToken;
    fresh.pushplayerId = g.pushplayerId;
    // These three assignments copy whole base classes, so a field added to one of them survives
    // the log-out without a change here.
    static_cast<BackendSettings&>(fresh) = static_cast<const BackendSettings&>(g);
    static_cast<CatalogueTables&>(fresh) = static_cast<const CatalogueTables&>(g);
    static_cast<MenuSessionFields&>(fresh) = static_cast<const MenuSessionFields&>(g);
    fresh.collectTable.playerTable = g.collectTable.playerTable;
    fresh.systemStartTime = g.systemStartTime;
    fresh.systemStartTime2 = g.systemStartTime2;
    fresh.localPlay = g.localPlay;
    fresh.cameFromMain = g.cameFromMain;
    fresh.internetAvailable = 0;
    fresh.checkConnect = true;
    fresh.autoFBLogin = 0;
    // Has to stay last, because the lines above still read the old values from `g`.
    g = std::move(fresh);
}

}  // namespace qv::menu
