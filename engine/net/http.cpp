// HTTP requests on libcurl.
#include "engine/net/http.hpp"

#include "engine/core/main_queue.hpp"

namespace engine::net {

const char* phaseName(Phase phase) {
    switch (phase) {
        case Phase::Began: return "began";
        case Phase::Progress: return "progress";
        case Phase::Ended: return "ended";
    }
    return "ended";
}

RequestId request(RequestDef, HttpListener listener) {
    static RequestId next = 0;
    RequestId id = ++next;
    MainQueue::instance().post([listener, id] {
        HttpEvent e;
        e.requestId = id;
        e.isError = true;
        e.errorMessage = "HTTP is not available yet";
        listener(e);
    });
    return id;
}
RequestId download(std::string url, std::filesystem::path file, HttpListener listener, int timeoutMs) {
    RequestDef d;
    d.url = std::move(url);
    d.responseFile = std::move(file);
    d.timeoutMs = timeoutMs;
    return request(std::move(d), std::move(listener));
}
RequestId upload(std::string url, std::string method, std::filesystem::path file,
                 std::vector<std::pair<std::string, std::string>> headers, HttpListener listener, int timeoutMs) {
    RequestDef d;
    d.url = std::move(url);
    d.method = std::move(method);
    d.bodyFile = std::move(file);
    d.headers = std::move(headers);
    d.timeoutMs = timeoutMs;
    d.progress = ProgressKind::Upload;
    return request(std::move(d), std::move(listener));
}
void cancel(RequestId) {}
std::size_t pendingRequests() { return 0; }

}  // namespace engine::net
