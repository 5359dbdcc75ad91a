// The public request calls: listeners live here, keyed by request id, and only ever run on the loop.
#include "engine/net/http.hpp"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/core/main_queue.hpp"
#include "engine/net/http_worker.hpp"

namespace engine::net {

namespace {

// Ties each request id to its listener and carries events from the worker thread to the loop.
// start stores the listener and hands the request to the worker; the worker's events go through
// post into the main queue, and deliver looks the listener up again when the loop runs them. The
// map is shared between threads and guarded by mutex_, and an entry's absence is what silences a
// cancelled request.
class Requests {
  public:
    static Requests& instance() {
        static Requests requests;
        return requests;
    }

    RequestId start(RequestDef def, HttpListener listener) {
        RequestId id = ++nextId_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stored before the worker starts, so even an immediate failure finds its listener.
            listeners_[id] = std::move(listener);
        }
        worker_.start(id, std::move(def));
        return id;
    }

    void cancel(RequestId id) {
        bool known;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The erase decides: an id that is unknown, finished or already cancelled never
            // reaches the worker.
            known = listeners_.erase(id) > 0;
        }
        if (known) worker_.cancel(id);
    }

    std::size_t pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return listeners_.size();
    }

  private:
    // The queue is made first so that it outlives the worker that posts to it.
    Requests()
        : queue_(MainQueue::instance()),
          worker_([this](HttpEvent e, bool last) { post(std::move(e), last); }) {}

    void post(HttpEvent event, bool last) {
        queue_.post([this, event = std::move(event), last] { deliver(event, last); });
    }

    // Runs on the loop: a cancelled request has no listener any more, so its late events fall away.
    void deliver(const HttpEvent& event, bool last) {
        HttpListener listener;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = listeners_.find(event.requestId);
            if (it == listeners_.end()) return;
            // Earlier events copy the listener because later ones still need it; the last one
            // takes it and removes the entry, so pending() no longer counts the request while its
            // Ended listener runs.
            listener = last ? std::move(it->second) : it->second;
            if (last) listeners_.erase(it);
        }
        // Called without the lock, since the listener may itself start or cancel a request, which
        // locks the same mutex.
        if (listener) listener(event);
    }

    MainQueue& queue_;
    std::atomic<RequestId> nextId_{0};
    std::mutex mutex_;
    std::unordered_map<RequestId, HttpListener> listeners_;
    detail::HttpWorker worker_;  // last: stopped before the listeners go
};

}  // namespace

const char* phaseName(Phase phase) {
    switch (phase) {
        case Phase::Began:
            return "began";
        case Phase::Progress:
            return "progress";
        case Phase::Ended:
            return "ended";
    }
    return "ended";
}

RequestId request(RequestDef def, HttpListener listener) {
    return Requests::instance().start(std::move(def), std::move(listener));
}

RequestId download(std::string url, std::filesystem::path file, HttpListener listener, int timeoutMs) {
    RequestDef def;
    def.url = std::move(url);
    def.responseFile = std::move(file);
    def.timeoutMs = timeoutMs;
    // Asking for progress also turns on the Began event.
    def.progress = ProgressKind::Download;
    return request(std::move(def), std::move(listener));
}

RequestId upload(std::string url, std::string method, std::filesystem::path file,
                 std::vector<std::pair<std::string, std::string>> headers, HttpListener listener,
                 int timeoutMs) {
    RequestDef def;
    def.url = std::move(url);
    def.method = std::move(method);
    def.bodyFile = std::move(file);
    def.headers = std::move(headers);
    def.timeoutMs = timeoutMs;
    def.progress = ProgressKind::Upload;
    return request(std::move(def), std::move(listener));
}

void cancel(RequestId id) {
    Requests::instance().cancel(id);
}

std::size_t pendingRequests() {
    return Requests::instance().pending();
}

}  // namespace engine::net
