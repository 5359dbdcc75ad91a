// Friend challenges from the results: settling a raced challenge, and issuing the run just driven.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/state/globals.hpp"
#include "results/outcome.hpp"

namespace qv::results {

// The settle of a raced friend challenge (`challengeTable` 1): the verdict, the bonus, the counters and
// the returned surges, paid once per challenge; the challenger's push; the backend's settle, sent now
// when online or kept in the save record until a push is accepted.
void settleOutcome(Globals& g, Visit& v);

// Sends every settle the save record still holds, when online. A settle the backend refuses for good
// (already settled, not the player's, gone) leaves the list; a network failure keeps it.
void sendPendingSettles(Globals& g = globals());

// Settles waiting in the save record (challenge ids).
std::vector<std::string> pendingSettles(const Globals& g);

// Connects the waiting settles to the sync's accepted pushes (once per process).
void installSettleSender();

// The age of a friend's last saved race, from the date record `updatedAt` (the friend's local time):
// "1 day", "2 days", "1 hour", "3 minutes", "0 minutes" for the future; nothing for a bad record.
std::optional<std::string> lastRaceAge(const Json& updatedAt, double nowEpoch);

// The age text of a friend entry's last race ("   Last Race was " + age + " ago"), or nothing.
std::optional<std::string> friendAge(const FriendEntry& f, double nowEpoch);
// The entries a challenge can go to: with an objectId, names as text.
std::vector<FriendEntry> challengeableFriends(const Globals& g);

// The challenge's package (the 13 keys) and the file base: user, friend, year, day and time, and a
// random part.
Json challengePackage(const Globals& g);
std::string challengeFileBase(const std::string& userId, const std::string& friendId, double nowEpoch,
                              int random);

// Issues the run as a challenge to one friend: the `Challenges` record is made from the uploaded package,
// and only then the push goes and `done` hears "Challenge Issued!"; otherwise the text it hears says what
// failed. The local files go on every path; an upload whose record could not be made is deleted.
struct IssueResult {
    bool issued = false;
    std::string title, text;
};
void issueChallenge(Globals& g, const FriendEntry& friendEntry, std::function<void(const IssueResult&)> done);

}  // namespace qv::results
