// The save order `saveProgress` and the backend half of saving: `nubixPush` and `nubixPull`.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/online.hpp"
#include "app/save/save_store.hpp"

namespace qv {

// The device's local date and time as the backend keeps it: year, month, day, hour, min, sec,
// wday (1 = Sunday), yday (1 = 1 January) and isdst.
Json localDateRecord(double secondsSinceEpoch);

// The user record update of a push. The device account list never leaves the device: it is taken out
// of `collectibles`. While `playedOffline` is 1 (merging offline progress) the backend keeps its own
// `fb_user_id`, `pushplayerId` and `FriendsList`.
Json buildUserUpdate(const Globals& g, const Json& updatedAt);
// The `userData` update; first copies the holo counters into `winLossRecord` [4] to [6].
Json buildUserDataUpdate(Globals& g, const Json& updatedAt);

class ProgressSync {
  public:
    using Done = std::function<void(bool accepted)>;
    using OsTime = std::function<double()>;  // seconds since the epoch

    ProgressSync(Globals& g, const Settings& settings, SaveStore& store, ModNubix& client,
                 SaveAlertSink alerts = {}, OsTime osTime = {});

    void setAlertSink(SaveAlertSink alerts) { alerts_ = std::move(alerts); }

    // The account file, then the backend when online, else the device file with the marker that the
    // backend is behind (`playedOffline` 1), which the next online sign-in merges.
    void saveProgress();

    // A new record's ghost for the next saveProgress, which writes it in the account file's transaction
    // with the save record; it waits on through a failed save.
    struct PendingGhost {
        int level = 0;
        RaceStyle style = RaceStyle::Normal;
        Json samples, samples2, car;
    };
    void setPendingGhost(PendingGhost ghost) { pendingGhost_ = std::move(ghost); }
    bool hasPendingGhost() const { return pendingGhost_.has_value(); }
    void dropPendingGhost() { pendingGhost_.reset(); }

    // Sends the progress and, once the backend took it, the statistics. Pushes finish in the order they
    // were asked for: while one is under way, later ones wait and then go as one push of the state of
    // that moment. A push the backend does not take marks the progress as played offline, on the
    // device too, so the next online sign-in merges it. `done` hears whether the user record was taken.
    void nubixPush(Done done = {});

    // Sends only the friends list (`FriendsList`), in the same line as the pushes, so that whichever
    // write of the user record starts last carries the newest list.
    void sendFriendsList(Done done = {});

    // Reads the user record back into the progress fields (the device account list stays).
    void nubixPull(Done done = {});

    // Runs after each push the backend took (the results send waiting challenge settles from it).
    void setAfterAcceptedPush(std::function<void()> fn) { afterAcceptedPush_ = std::move(fn); }

    // A push or friends-list update is under way or waiting.
    bool pushing() const { return inFlight_ || !queue_.empty(); }

  private:
    enum class JobKind { Push, FriendsList };
    struct Job {
        JobKind kind;
        std::vector<Done> done;
    };
    void enqueue(JobKind kind, Done done);
    void startNext();
    void startPush();
    void startFriendsList();
    void finishJob(bool accepted);
    void markBehind();

    Globals& g_;
    const Settings& settings_;
    SaveStore& store_;
    ModNubix& client_;
    SaveAlertSink alerts_;
    OsTime osTime_;
    // One write of the user record at a time, each built from the state at its start; waiting jobs
    // of the same kind go as one.
    std::optional<PendingGhost> pendingGhost_;
    std::function<void()> afterAcceptedPush_;
    bool inFlight_ = false;
    std::vector<Done> current_;
    std::vector<Job> queue_;
    // Answers that arrive after this object is gone are dropped.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The sync of this process, on globals(), appSettings(), saveStore() and the client `nubix`.
ProgressSync& progressSync();

}  // namespace qv
