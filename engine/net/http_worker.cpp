// libcurl transfers: set-up from a RequestDef, the multi loop, downloads through a temporary file.
#include "engine/net/http_worker.hpp"

#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace engine::net::detail {
namespace fs = std::filesystem;

// Runs HTTP transfers on one thread around a libcurl multi handle. start and cancel only fill
// queues under mutex_ and wake the thread; run empties the queues, sets up new transfers through
// admit, drives them, and passes completed ones to finish and then drop. Events leave through
// sink_, whose second argument marks the last one for a request. Transfer owns a request's
// handles, files and temporary path, and its destructor releases them on success, failure and
// cancellation alike. running_ is used without a lock, so the destructor touches it only after the
// thread has been joined.
constexpr std::size_t kErrorBodyLimit = 1 << 20;

struct Transfer {
    RequestId id = 0;
    RequestDef def;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string response;
    std::vector<std::pair<std::string, std::string>> headers;
    FILE* out = nullptr;  // download: the temporary file
    std::string outTemp;
    FILE* in = nullptr;  // upload: the body file
    curl_off_t lastReported = -1;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    HttpWorker::Sink* sink = nullptr;

    // The easy handle goes first because it still refers to the header list. A path left in
    // outTemp means the download was not put in place, so its temporary file is deleted.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        if (!outTemp.empty()) ::unlink(outTemp.c_str());
    }

    HttpEvent event(Phase phase) const {
        HttpEvent e;
        e.requestId = id;
        e.phase = phase;
        return e;
    }
};

namespace {

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // A short write returns fewer bytes than libcurl offered, which makes it fail the transfer.
    if (t->out) return std::fwrite(data, 1, n, t->out);
    t->response.append(data, n);
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        t->headers.clear();  // a new answer (after a redirect or a 100 Continue)
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        t->headers.emplace_back(line.substr(0, colon), value);
    }
    return n;
}

size_t onUploadRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = std::fread(buffer, 1, size * count, t->in);
    // Zero bytes mean end of file to libcurl, so a read error needs the abort code to be told
    // apart from it.
    if (n == 0 && std::ferror(t->in)) return CURL_READFUNC_ABORT;
    return n;
}

int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    if (t->def.progress == ProgressKind::None) return 0;
    bool upload = t->def.progress == ProgressKind::Upload;
    curl_off_t now = upload ? ulNow : dlNow, total = upload ? ulTotal : dlTotal;
    // libcurl calls this repeatedly, even when nothing has moved, so repeated counts are left out.
    // lastReported starts at -1: a first 0 of 5000 is reported once, while a first 0 with no known
    // total is not. Returning 0 lets the transfer go on.
    if (now == t->lastReported || (now == 0 && t->lastReported < 0 && total == 0)) return 0;
    t->lastReported = now;
    HttpEvent e = t->event(Phase::Progress);
    e.bytesTransferred = now;
    e.bytesEstimated = total > 0 ? total : -1;
    (*t->sink)(std::move(e), false);
    return 0;
}

bool unsafeHeaderText(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// Returns an error message, or "" when the transfer is ready to run.
std::string setUp(Transfer& t) {
    const RequestDef& d = t.def;
    if (d.url.empty()) return "no URL given";
    // The method is put into the request line as it is, where a space or line break would split
    // it.
    if (d.method.empty() || d.method.find_first_of(" \r\n\t") != std::string::npos)
        return "bad method \"" + d.method + "\"";
    t.easy = curl_easy_init();
    if (!t.easy) return "cannot start a transfer";
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, d.url.c_str());
    // Lets run() get from a finished easy handle back to its Transfer. The address stays valid
    // because the Transfer is held by a unique_ptr, which can move without moving the object.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // Keeps libcurl from using signals for timeouts, which would not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    if (d.timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(d.timeoutMs));
    // Connecting has its own limit of at most 30 seconds: a timeout of 5000 gives 5000, while
    // 60000 or 0 gives 30000. A request without an overall timeout can therefore still fail while
    // connecting.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     d.timeoutMs > 0 && d.timeoutMs < 30000 ? long(d.timeoutMs) : 30000L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    // libcurl calls the progress function only when NOPROGRESS is off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    for (const auto& [name, value] : d.headers) {
        if (name.empty() || unsafeHeaderText(name) || unsafeHeaderText(value) ||
            name.find(':') != std::string::npos)
            return "refused header \"" + name + "\": names hold no ':' and neither holds a line break";
        // libcurl reads "Name:" with nothing after it as an order to leave the header out; "Name;"
        // sends it with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    t.headerList = curl_slist_append(t.headerList, "Expect:");  // no 100-continue round trip before a body
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    if (d.bodyFile) {
        t.in = std::fopen(d.bodyFile->c_str(), "rb");
        std::error_code ec;
        auto size = fs::file_size(*d.bodyFile, ec);
        if (!t.in || ec) return "cannot read upload file \"" + d.bodyFile->string() + "\"";
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, onUploadRead);
        curl_easy_setopt(e, CURLOPT_READDATA, &t);
        // The size is told in advance, so it is taken from the file before the transfer begins.
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, d.method.c_str());
    } else if (d.method == "GET" && d.body.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (d.method == "HEAD") {
        // Without this libcurl would wait for a body that a HEAD answer does not carry.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // Any verb with a body, GET included: the body goes as it is, under the given method.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(d.body.size()));
        // The size has to be set before this call, because libcurl then copies that many bytes;
        // otherwise it would stop at the first zero byte of the body.
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, d.body.c_str());
        if (d.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, d.method.c_str());
    }

    if (d.responseFile) {
        fs::path target = *d.responseFile;
        if (target.filename().empty()) return "download target \"" + target.string() + "\" names no file";
        std::error_code ec;
        // The error code is not looked at here: if the directory is missing, mkstemp fails next
        // and its message is returned.
        if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
        // The temporary file lies in the target's own directory so that the final rename stays
        // within one file system. For "data/a.zip" the template is "data/.a.zip.XXXXXX", and
        // mkstemp replaces the X characters in place.
        std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        int fd = ::mkstemp(temp.data());
        if (fd < 0) return "cannot write download \"" + target.string() + "\": " + std::strerror(errno);
        // Recorded before fdopen, so the Transfer's destructor deletes the file even if fdopen
        // fails. The descriptor must then be closed by hand, as no FILE owns it yet.
        t.outTemp = temp;
        t.out = ::fdopen(fd, "wb");
        if (!t.out) {
            ::close(fd);
            return "cannot write download \"" + target.string() + "\"";
        }
    }
    return "";
}

}  // namespace

HttpWorker::HttpWorker(Sink sink) : sink_(std::move(sink)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The multi handle has to exist before the thread starts, since run() reads it at once.
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
}

HttpWorker::~HttpWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Ends a poll that could otherwise last up to a second before stopping_ is seen.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    thread_.join();
    // Handles leave the multi handle before clear() destroys their transfers, and the multi handle
    // is cleaned up after them. Transfers still running here send no Ended event.
    for (auto& [id, t] : running_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    running_.clear();
    incoming_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_global_cleanup();
}

void HttpWorker::start(RequestId id, RequestDef def) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->def = std::move(def);
    t->sink = &sink_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.push_back(std::move(t));
    }
    // Woken after the push, so the next round of the loop finds the transfer in the queue.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpWorker::cancel(RequestId id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancels_.push_back(id);
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// Runs on the worker thread and takes ownership. A transfer that cannot be set up reports the
// problem as its last event and is destroyed on return, without entering running_.
void HttpWorker::admit(std::unique_ptr<Transfer> t) {
    std::string problem = setUp(*t);
    if (problem.empty() && curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy) != CURLM_OK)
        problem = "cannot start the transfer";
    if (!problem.empty()) {
        HttpEvent e = t->event(Phase::Ended);
        e.isError = true;
        e.errorMessage = problem;
        sink_(std::move(e), true);
        return;
    }
    // Sent before run() next drives the multi handle, so Began comes ahead of any Progress event.
    if (t->def.progress != ProgressKind::None) sink_(t->event(Phase::Began), false);
    // Read before the move, because t is empty once it has been handed to the map.
    RequestId id = t->id;
    running_.emplace(id, std::move(t));
}

void HttpWorker::drop(RequestId id) {
    auto it = running_.find(id);
    // A cancel can arrive after its transfer has finished, so an unknown id is normal here.
    if (it == running_.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    running_.erase(it);  // the destructor removes a half-done download
}

void HttpWorker::finish(Transfer* t, int curlCode) {
    HttpEvent e = t->event(Phase::Ended);
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t down = 0, up = 0;
    curl_easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(t->easy, CURLINFO_SIZE_UPLOAD_T, &up);
    e.bytesTransferred = t->def.progress == ProgressKind::Upload ? up : down;
    e.responseHeaders = std::move(t->headers);
    if (curlCode != CURLE_OK) {
        e.isError = true;
        e.status = -1;
        // The error buffer holds the more detailed text when libcurl filled it; otherwise the
        // general text for the code is used.
        e.errorMessage =
            t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    } else {
        e.status = status > 0 ? static_cast<int>(status) : -1;
        e.response = std::move(t->response);
    }
    if (t->out) {
        bool complete = !e.isError && status >= 200 && status < 300;
        // The data is forced to disk before the rename, so the target name never appears ahead of
        // a failed write that these calls would report.
        bool flushed = std::fflush(t->out) == 0 && ::fsync(::fileno(t->out)) == 0;
        std::fclose(t->out);
        t->out = nullptr;
        // For a 404, say, onBody has put the error page into the temporary file, so it is read
        // back into response. Reading goes in steps of 16 KiB and stops at 1 MiB, which is 64 full
        // steps. outTemp stays set, so the file is deleted with the Transfer.
        if (!e.isError && !complete) {
            // An error answer to a download: its (small) body tells the caller why; no file is kept.
            if (FILE* back = std::fopen(t->outTemp.c_str(), "rb")) {
                char buffer[16 * 1024];
                size_t n;
                while (e.response.size() < kErrorBodyLimit &&
                       (n = std::fread(buffer, 1, sizeof buffer, back)) > 0)
                    e.response.append(buffer, n);
                std::fclose(back);
            }
        } else if (complete && !flushed) {
            e.isError = true;
            e.errorMessage = "cannot write download \"" + t->def.responseFile->string() + "\"";
        } else if (complete) {
            std::error_code ec;
            fs::rename(t->outTemp, *t->def.responseFile, ec);
            if (ec) {
                e.isError = true;
                e.errorMessage = "cannot put download in place: " + ec.message();
            } else {
                // Clearing the path stops the destructor from unlinking it; the file now belongs
                // to the caller under its final name.
                t->outTemp.clear();
                e.responseFile = *t->def.responseFile;
            }
        }
    }
    sink_(std::move(e), true);
}

void HttpWorker::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        std::vector<RequestId> cancels;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            // Swapping keeps the lock short: setting up transfers and calling the sink happen
            // outside it, so start and cancel are not held up.
            fresh.swap(incoming_);
            cancels.swap(cancels_);
        }
        // Cancels are handled before anything is admitted, so a request started and cancelled
        // within the same round is destroyed without touching the network or sending an event.
        for (RequestId id : cancels) {
            drop(id);
            for (auto& t : fresh)
                if (t && t->id == id) t.reset();
        }
        for (auto& t : fresh)
            if (t) admit(std::move(t));

        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            // Copied out first, because msg is no longer valid once drop() removes the handle.
            // finish() must also come before drop(), which destroys the Transfer it reads.
            int code = msg->data.result;
            finish(t, code);
            drop(t->id);
        }
        // Waits for socket activity, a wakeup or at most a second. A wakeup sent before the poll
        // begins is not lost: the poll then returns at once.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace engine::net::detail
