// HTTP requests on libcurl worker threads; every answer reaches the loop through engine::MainQueue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

using RequestId = std::uint64_t;

enum class Phase { Began, Progress, Ended };
const char* phaseName(Phase phase);  // "began", "progress", "ended"

enum class ProgressKind { None, Download, Upload };

struct HttpEvent {
    RequestId requestId = 0;
    Phase phase = Phase::Ended;
    // True only when no answer came (refused, timed out, bad address, certificate refused, file error).
    // An HTTP error status is an answer: isError stays false and `status` tells.
    bool isError = false;
    int status = -1;       // -1 without an answer
    std::string response;  // the body; for a download only that of an error answer
    std::optional<std::filesystem::path> responseFile;  // set when a download's file is in place
    std::string errorMessage;                           // why isError
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    std::int64_t bytesTransferred = 0;  // of the direction `progress` asked for
    std::int64_t bytesEstimated = -1;   // -1 when unknown
};
using HttpListener = std::function<void(const HttpEvent&)>;

struct RequestDef {
    std::string url;
    std::string method = "GET";  // any verb; a GET may carry a body
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<std::filesystem::path> bodyFile;      // upload: the body is this file's bytes
    std::optional<std::filesystem::path> responseFile;  // download: the body goes into this file
    int timeoutMs = 30000;                              // whole request; 0 = none
    ProgressKind progress = ProgressKind::None;         // Began + Progress events when set
};

// Starts a request. The listener gets Began and Progress events when asked for, then exactly one Ended
// event, unless the request is cancelled first (then nothing more). Safe from any thread; the listener
// always runs on the loop thread.
// A download writes a temporary file beside `responseFile` and renames it into place only for a
// complete 2xx answer, so a failed download never leaves a file (an error answer's body is in `response`).
// https URLs verify the server's certificate and name; only http and https are followed.
RequestId request(RequestDef def, HttpListener listener);

// Shorthands for the two file transfers.
RequestId download(std::string url, std::filesystem::path file, HttpListener listener, int timeoutMs = 0);
RequestId upload(std::string url, std::string method, std::filesystem::path file,
                 std::vector<std::pair<std::string, std::string>> headers, HttpListener listener,
                 int timeoutMs = 60000);

// Stops a request; its listener is not called again. Unknown or finished ids are ignored.
void cancel(RequestId id);

// Percent-encoding of everything but unreserved characters (RFC 3986), and its inverse.
std::string urlEscape(std::string_view text);
std::string urlUnescape(std::string_view text);

// Requests still running (started and without their Ended event delivered or cancelled).
std::size_t pendingRequests();

}  // namespace engine::net
