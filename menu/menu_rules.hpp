// The menu's rules that need no screen: stars, ages and spans, the order of challenges and records, the
// checks on other players' writes (challenge records, packages, userData) and the friend-search filter.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/globals.hpp"
#include "engine/native/utf8.hpp"

namespace qv::menu {

// collectTable.recordStars from the Normal record times against the star thresholds (strictly below).
void rebuildRecordStars(Globals& g);

// "is expired", "was created 3 days ago", ... for a challenge `ageSeconds` old (negative: ahead of the
// clock).
std::string challengeAgeText(double ageSeconds);
// "2 days", "1 hour", "0 minutes", ... for a friend's last save `elapsedSeconds` back.
std::string friendSpanText(double elapsedSeconds);

// Epoch seconds of a date record {year, month, day, hour, min, sec} read as the device's local time.
std::optional<double> localDateInstant(const Json& dateRecord);
// The creation instant of a challenge: `createdAtTime` when it is a finite number, else its whole
// `createdAt` date record.
std::optional<double> challengeCreatedInstant(const Json& record);
// When a friend last saved: the date record the friend's game wrote, or the backend's own ISO time (UTC).
std::optional<double> friendSavedInstant(const FriendEntry& f);
// Oldest first; records without an instant go last, in their order.
void sortChallenges(Json& list);

// Other players' fields as shown: text only (numbers and the rest become ""), at most `maxChars` characters.
std::string shownText(const Json& value, std::size_t maxChars = 40);
// A rank outside 1-20 (or not a number) shows rank 1.
int shownRank(const Json& value);
// A whole number >= 0 from a field that may be missing or malformed.
int shownCount(const Json& value);
// A finite number from a field, else `fallback`.
double numberOr(const Json& value, double fallback);

// "%.2f", or "-" for a placeholder / missing time.
std::string timeText(double seconds);

// Where a challenge's package is: the download address plus one stored name, and the two single names
// of the archive (".zip") and its text member (".txt"). nullopt when the record points anywhere else.
struct PackageRef {
    std::string url;
    std::string zipName;
    std::string txtName;
};
std::optional<PackageRef> packageRef(const Json& record, const std::string& downloadAddress);

// A challenge package that passed every check.
struct ChallengePackage {
    int level = 1;
    std::string raceStyle;
    double timeComplete = 0;
    int carSelection = 1, carColor = 1, carWheel = 1, carDecal = 0;
    Json ghostTable, ghostTable2;  // decoded lists
    std::string host, hostName;
    Json backup;
};
// Reads the decoded package JSON; nullopt (with the reason in `why`) unless every field is sound and
// `Host` is the record's creator.
std::optional<ChallengePackage> readChallengePackage(const Json& package, const std::string& creatorObjId,
                                                     const Globals& g, std::string* why = nullptr);
// A ghost list (`ghostSample` or `ghostSample2` rows, as JSON text or list): a non-empty list of records
// whose values are finite numbers (or booleans) and which carry every key of `required` as a number, at
// most kMaxGhostSamples long.
constexpr std::size_t kMaxGhostSamples = 50000;
std::optional<Json> checkedGhostList(const Json& value, std::initializer_list<const char*> required = {});

// The friend search: at most this many characters are searched for.
constexpr std::size_t kMaxSearchChars = 64;
std::string clippedSearchText(std::string_view text);
// Whether a found userData record may be listed: not a friend, not the player, no pending request
// either way, not the refused account.
bool searchCandidateAllowed(const Json& userData, const Globals& g, const std::string& refusedUserId);

// Records popup: the rows in the order shown for level `level` (1-18): Normal time, then name.
double recordTimeA(const Json& row, int level);
void sortRecordRows(std::vector<Json>& rows, int level);
// The seven-number win-loss list from its JSON text (or list); missing entries read 0.
std::vector<double> winLossList(const Json& value);
// calcPercent as a number (text with two decimals or a number); 0 when missing or malformed.
double percentOf(const Json& value);

// The number of UTF-8 characters and a cut to at most n of them.
using engine::native::utf8Length;
using engine::native::utf8Prefix;

}  // namespace qv::menu
