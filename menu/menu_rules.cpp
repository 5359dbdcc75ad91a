// The menu's screen-free rules.
#include "menu/menu_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/save/ghost_rows.hpp"
#include "app/state/seconds_text.hpp"
#include "engine/store/json_text.hpp"
#include "engine/store/paths.hpp"

namespace qv::menu {
namespace {

// Reads loosely typed JSON about challenges, friends and records into checked numbers, instants
// and texts, and puts lists into display order. The number test here comes first in the numeric
// readers: it checks the type before asking for a double, so a text or null yields false instead
// of an exception, and non-finite values stop before comparisons and casts. Dates in several forms
// are reduced to seconds since 1970, which the sorting relies on. Display helpers replace bad
// input with a harmless default, whereas package readers reject the whole package at the first bad
// field. `rebuildRecordStars` is the one function here that writes to `Globals`.
bool isFinite(const Json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

// Rejects instead of clamping: with limits 1-5, 3.0 gives 3, while 3.5 and 6 give nothing. Callers
// choose their own fallback or refuse the input.
std::optional<int> wholeIn(const Json& v, int low, int high) {
    if (!isFinite(v)) return std::nullopt;
    const double d = v.get<double>();
    if (d != std::floor(d) || d < low || d > high) return std::nullopt;
    return static_cast<int>(d);
}

bool endsWith(const std::string& s, std::string_view tail) {
    // The size must be strictly greater, so a bare ".zip" without a name before it does not pass.
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One plain file name: what safeJoin accepts, without URL-special characters.
bool isSingleName(const std::string& name) {
    // Refusing a leading dot rules out "." and ".." as well as hidden files.
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    if (!engine::store::safeJoin("/x", name)) return false;
    // With "%" refused, an escaped separator such as "%2F" cannot slip through as an ordinary
    // name.
    return name.find_first_of("?#%&:;\"'<> ") == std::string::npos;
}

}  // namespace

void rebuildRecordStars(Globals& g) {
    std::vector<RecordStars> stars(kLevelCount);
    // The flags are set to false outright, so levels skipped below still have a complete row
    // without stars.
    for (auto& s : stars) s.a = s.b = s.c = false;
    for (int L = 0; L < kLevelCount; ++L) {
        if (L >= static_cast<int>(g.records.size()) || L >= static_cast<int>(g.recordStarTable.size()))
            continue;
        // For a level without a time to earn no star, `kNoTimeA` must not lie below any threshold.
        const double t = g.records[L].a.value_or(kNoTimeA);
        const auto& th = g.recordStarTable[L];
        // A better star brings the lesser ones with it, and a time equal to the threshold does not
        // earn it. With thresholds 30, 40 and 50, a time of 35 sets `b` and `c`, while 40 sets `c`
        // alone.
        if (th.a && t < *th.a) stars[L].a = stars[L].b = stars[L].c = true;
        if (th.b && t < *th.b) stars[L].b = stars[L].c = true;
        if (th.c && t < *th.c) stars[L].c = true;
    }
    g.collectTable.recordStars = std::move(stars);
}

// Picks the largest unit that has fully passed: 90000 seconds is 25 hours, shown as "1 day". The
// age must be finite, because the casts to whole numbers are undefined otherwise.
std::string challengeAgeText(double age) {
    const long long days = static_cast<long long>(std::floor(age / 86400));
    const long long hours = static_cast<long long>(std::floor(age / 3600));
    const long long minutes = static_cast<long long>(std::floor(age / 60));
    auto created = [](long long n, const char* unit) {
        return "was created " + std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
    };
    // Expiry starts at eight full days, 691200 seconds; 7 days and 23 hours still reads "7 days".
    if (days > 7) return "is expired";
    if (days >= 1) return created(days, "day");
    if (hours >= 1) return created(hours, "hour");
    // A creation time ahead of the device's clock gives a negative age: -5 seconds floors to -1
    // minute and is shown as 0.
    if (minutes < 0) return "was created 0 minutes ago";
    return created(minutes, "minute");
}

// Uses the same units and rounding as `challengeAgeText`, but has no expiry, so 30 days stays "30
// days".
std::string friendSpanText(double elapsed) {
    const long long days = static_cast<long long>(std::floor(elapsed / 86400));
    const long long hours = static_cast<long long>(std::floor(elapsed / 3600));
    const long long minutes = static_cast<long long>(std::floor(elapsed / 60));
    auto span = [](long long n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (days >= 1) return span(days, "day");
    if (hours >= 1) return span(hours, "hour");
    if (minutes < 0) return "0 minutes";
    return span(minutes, "minute");
}

std::optional<double> localDateInstant(const Json& d) {
    if (!d.is_object()) return std::nullopt;
    auto part = [&](const char* k, int low, int high) {
        // A missing part and one out of range both come back empty, and one empty part rejects the
        // whole date.
        return d.contains(k) ? wholeIn(d[k], low, high) : std::nullopt;
    };
    auto year = part("year", 1970, 3000), month = part("month", 1, 12), day = part("day", 1, 31);
    auto hour = part("hour", 0, 23), min = part("min", 0, 59), sec = part("sec", 0, 61);
    if (!year || !month || !day || !hour || !min || !sec) return std::nullopt;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    tm.tm_year = *year - 1900;
    tm.tm_mon = *month - 1;
    tm.tm_mday = *day;
    tm.tm_hour = *hour;
    tm.tm_min = *min;
    tm.tm_sec = *sec;
    // -1 lets mktime work out whether summer time applied on that date; 0 would put summer dates
    // off by the zone's summer-time shift.
    tm.tm_isdst = -1;
    // Reads the parts in the device's time zone. A day its month lacks is carried over, so 31
    // April becomes 1 May.
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<double>(t);
}

namespace {
// The backend's own time stamp ("2026-12-26T14:58:00.000Z"), in UTC.
std::optional<double> isoInstant(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    // All six numbers must be read. What follows the seconds is ignored, so ".000Z" has no effect
    // on the result.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &se) != 6)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    // timegm takes the parts as UTC; mktime would shift the result by the device's zone offset.
    return static_cast<double>(timegm(&tm));
}
}  // namespace

std::optional<double> challengeCreatedInstant(const Json& r) {
    if (!r.is_object()) return std::nullopt;
    // A numeric `createdAtTime` takes precedence. If it is not a finite number, `createdAt` is
    // tried, as a UTC stamp when it is text and as local date parts otherwise.
    if (r.contains("createdAtTime") && isFinite(r["createdAtTime"])) return r["createdAtTime"].get<double>();
    if (!r.contains("createdAt")) return std::nullopt;
    if (r["createdAt"].is_string()) return isoInstant(r["createdAt"].get<std::string>());
    return localDateInstant(r["createdAt"]);
}

std::optional<double> friendSavedInstant(const FriendEntry& f) {
    // Once `extra` holds this key its result is final: an unreadable date there is not replaced by
    // `f.updatedAt`.
    if (f.extra.contains("updatedAt")) return localDateInstant(f.extra["updatedAt"]);
    if (!f.updatedAt) return std::nullopt;
    // The text may hold a JSON date object or a plain time stamp. A stamp does not parse to an
    // object, so it goes on to `isoInstant`.
    const Json asJson = engine::store::parseJsonText(*f.updatedAt, "a friend's save date");
    if (asJson.is_object()) return localDateInstant(asJson);
    return isoInstant(*f.updatedAt);
}

void sortChallenges(Json& list) {
    if (!list.is_array()) return;
    std::vector<Json> items(list.begin(), list.end());
    std::stable_sort(items.begin(), items.end(), [](const Json& x, const Json& y) {
        auto a = challengeCreatedInstant(x), b = challengeCreatedInstant(y);
        // Undated challenges go last. Two undated ones compare as equal, which std::stable_sort
        // needs for a consistent order and which keeps them in their given sequence.
        if (!a || !b) return a.has_value() && !b.has_value();
        return *a < *b;
    });
    list = Json(items);
}

std::string shownText(const Json& value, std::size_t maxChars) {
    if (!value.is_string()) return "";
    std::string out;
    // Control characters become blanks here, unlike in `plainText`, so "one\ntwo" reads "one two"
    // rather than "onetwo". The unsigned cast keeps UTF-8 bytes from counting as negative and
    // being blanked.
    for (char c : value.get<std::string>()) out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    return utf8Prefix(out, maxChars);
}

int shownRank(const Json& value) {
    return wholeIn(value, kMinRank, kMaxRank).value_or(1);
}

int shownCount(const Json& value) {
    if (!isFinite(value)) return 0;
    const double d = value.get<double>();
    // The cap applies before the cast, so the value fits an int; fractions are cut off, making
    // 12.9 into 12.
    return d < 0 ? 0 : d > 1e9 ? 1000000000 : static_cast<int>(d);
}

double numberOr(const Json& value, double fallback) {
    return isFinite(value) ? value.get<double>() : fallback;
}

std::string timeText(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0 || isTimePlaceholder(seconds)) return "-";
    return secondsText(seconds);
}

std::optional<PackageRef> packageRef(const Json& r, const std::string& downloadAddress) {
    // An empty address has to be refused here, because every link begins with an empty prefix and
    // would pass the test below.
    if (!r.is_object() || downloadAddress.empty()) return std::nullopt;
    auto text = [&](const char* k) {
        return r.contains(k) && r[k].is_string() ? r[k].get<std::string>() : std::string();
    };
    PackageRef ref{text("downloadLink"), text("fileName"), text("txtFileName")};
    if (ref.url.rfind(downloadAddress, 0) != 0) return std::nullopt;
    // What follows the address must itself be a plain name, so a link with a query or fragment is
    // refused.
    if (!isSingleName(ref.url.substr(downloadAddress.size()))) return std::nullopt;
    if (!isSingleName(ref.zipName) || !endsWith(ref.zipName, ".zip")) return std::nullopt;
    if (!isSingleName(ref.txtName) || !endsWith(ref.txtName, ".txt")) return std::nullopt;
    return ref;
}

std::optional<Json> checkedGhostList(const Json& value, std::initializer_list<const char*> required) {
    Json list = value;
    if (value.is_string()) {
        list = engine::store::parseJsonText(value.get_ref<const std::string&>(), "a challenge ghost list");
        if (list.is_discarded()) return std::nullopt;
    }
    if (!list.is_array() || list.empty() || list.size() > kMaxGhostSamples) return std::nullopt;
    for (const auto& row : list) {
        if (!row.is_object() || row.empty()) return std::nullopt;
        for (const auto& [k, v] : row.items())
            if (!(isFinite(v) || v.is_boolean())) return std::nullopt;
        // Booleans pass the general test above, so the required keys are tested again to make sure
        // they hold numbers.
        for (const char* k : required)
            if (!row.contains(k) || !isFinite(row[k])) return std::nullopt;
    }
    return list;
}

std::optional<ChallengePackage> readChallengePackage(const Json& p, const std::string& creatorObjId,
                                                     const Globals& g, std::string* why) {
    // The first failed check sets the reason; `why` may be null when the caller does not need it.
    auto fail = [&](const char* reason) -> std::optional<ChallengePackage> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (!p.is_object()) return fail("not a JSON object");
    // A missing key reads as null, so the type checks below treat it like a wrong value.
    auto field = [&](const char* k) { return p.contains(k) ? p[k] : Json(); };
    ChallengePackage c;
    auto level = wholeIn(field("Level"), 1, kLevelCount);
    if (!level) return fail("Level outside 1-18");
    c.level = *level;
    const Json style = field("raceStyle");
    if (!style.is_string() || !raceStyleFromName(style.get<std::string>())) return fail("unknown race style");
    c.raceStyle = style.get<std::string>();
    const Json time = field("TimeComplete");
    if (!isFinite(time) || time.get<double>() <= 0) return fail("TimeComplete not a positive time");
    c.timeComplete = time.get<double>();
    auto car = wholeIn(field("carSelection"), 1, 5);
    // At least 1, so that value 1 remains valid with an empty table; a range of 1-0 would refuse
    // everything.
    const int colours = std::max<int>(1, static_cast<int>(g.colorTable.size()));
    const int wheels = std::max<int>(1, static_cast<int>(g.wheelTable.size()));
    const int decals = static_cast<int>(g.decalTable.size());
    auto colour = wholeIn(field("carColor"), 1, colours);
    auto wheel = wholeIn(field("carWheel"), 1, wheels);
    // Decals are 1-20 like the garage's; a package of a game that wrote none races with the plain decal 1.
    auto decal = field("carDecal").is_null() ? std::optional<int>(1) : wholeIn(field("carDecal"), 1, decals);
    if (!car || !colour || !wheel || !decal) return fail("car or looks outside their tables");
    c.carSelection = *car;
    c.carColor = *colour;
    c.carWheel = *wheel;
    c.carDecal = *decal;
    auto g1 = checkedGhostList(field("ghostTable"), {"t", "x", "y"});
    auto g2 = checkedGhostList(field("ghostTable2"), {"r", "b", "f"});
    // With equal lengths, an index valid in one ghost list is valid in the other.
    if (!g1 || !g2 || g1->size() != g2->size()) return fail("ghost lists malformed or of unequal length");
    c.ghostTable = std::move(*g1);
    c.ghostTable2 = std::move(*g2);
    const Json host = field("Host");
    // The empty creator id is refused separately, since an empty `Host` would otherwise match it.
    if (!host.is_string() || creatorObjId.empty() || host.get<std::string>() != creatorObjId)
        return fail("Host is not the challenge's creator");
    c.host = host.get<std::string>();
    c.hostName = shownText(field("hostName"));
    // Keeps the package as received, so its fields have not been narrowed to the checked values
    // above.
    c.backup = p;
    return c;
}

std::string clippedSearchText(std::string_view text) {
    return utf8Prefix(text, kMaxSearchChars);
}

bool searchCandidateAllowed(const Json& u, const Globals& g, const std::string& refusedUserId) {
    if (!u.is_object() || !u.contains("myObjectId") || !u["myObjectId"].is_string()) return false;
    const std::string id = u["myObjectId"].get<std::string>();
    // Leaves out the player and, when one is given, the refused user; an empty `refusedUserId`
    // excludes nobody.
    if (id.empty() || (g.userId && id == *g.userId) || (!refusedUserId.empty() && id == refusedUserId))
        return false;
    for (const auto& f : g.friendsList)
        if (f.friendsObjectId && *f.friendsObjectId == id) return false;
    auto listed = [&](const Json& list, const char* key) {
        if (!list.is_array()) return false;
        for (const auto& r : list)
            if (r.is_object() && r.contains(key) && r[key] == id) return true;
        return false;
    };
    // The other person's id sits under a different key in each direction, so a pending request
    // hides the candidate whichever side sent it.
    return !listed(g.sentFriendRequests, "newFriendObjectId") &&
           !listed(g.receivedFriendRequests, "requesterObjectId");
}

double recordTimeA(const Json& row, int level) {
    const Json recs = row.is_object() && row.contains("records") ? row["records"] : Json();
    // Levels count from 1 and the array from 0, so level 1 reads entry 0. A missing row, list or
    // entry gives `kNoTimeA`.
    if (!recs.is_array() || level < 1 || level > static_cast<int>(recs.size())) return kNoTimeA;
    const Json& r = recs[level - 1];
    if (!r.is_object() || !r.contains("a")) return kNoTimeA;
    const double t = numberOr(r["a"], kNoTimeA);
    // Zero and negative times count as no time; otherwise they would sort ahead of real records.
    return t <= 0 ? kNoTimeA : t;
}

void sortRecordRows(std::vector<Json>& rows, int level) {
    auto name = [](const Json& r) {
        return r.contains("name") && r["name"].is_string() ? r["name"].get<std::string>() : "";
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Json& x, const Json& y) {
        const double a = recordTimeA(x, level), b = recordTimeA(y, level);
        // Equal times, including rows that both lack one, are ordered by name in byte order, so
        // "Z" comes before "a".
        if (a != b) return a < b;
        return name(x) < name(y);
    });
}

std::vector<double> winLossList(const Json& value) {
    // The result has `kWinLossSize` entries whatever the input: missing or invalid ones stay 0,
    // negatives become 0 and extra ones are ignored.
    std::vector<double> out(kWinLossSize, 0);
    Json list = value;
    if (value.is_string())
        list = engine::store::parseJsonText(value.get_ref<const std::string&>(), "a challenge list");
    if (!list.is_array()) return out;
    for (std::size_t i = 0; i < list.size() && i < out.size(); ++i)
        out[i] = std::max(0.0, numberOr(list[i], 0));
    return out;
}

double percentOf(const Json& value) {
    if (value.is_string()) {
        char* end = nullptr;
        const std::string s = value.get<std::string>();
        const double d = std::strtod(s.c_str(), &end);
        // strtod reads the leading number, so "45.5%" gives 45.5. If `end` has not moved there was
        // no number, and the result is 0.
        return (end && end != s.c_str() && std::isfinite(d)) ? d : 0;
    }
    return numberOr(value, 0);
}

}  // namespace qv::menu
