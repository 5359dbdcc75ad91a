// The one libcurl thread behind engine::net::request: a multi handle runs every transfer side by side.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/net/http.hpp"

namespace engine::net::detail {

struct Transfer;

class HttpWorker {
  public:
    // Every event of a request, on the worker thread; `last` marks the Ended event.
    using Sink = std::function<void(HttpEvent event, bool last)>;

    explicit HttpWorker(Sink sink);
    ~HttpWorker();

    void start(RequestId id, RequestDef def);
    void cancel(RequestId id);

  private:
    void run();
    void admit(std::unique_ptr<Transfer> t);
    void finish(Transfer* t, int curlCode);
    void drop(RequestId id);

    Sink sink_;
    void* multi_ = nullptr;  // CURLM*
    std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> incoming_;
    std::vector<RequestId> cancels_;
    bool stopping_ = false;
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> running_;
    std::thread thread_;
};

}  // namespace engine::net::detail
