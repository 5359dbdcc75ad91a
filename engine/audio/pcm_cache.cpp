// A small least-recently-used cache of decoded sounds, keyed by file and checked against its stamp.
#include "engine/audio/pcm_cache.hpp"

#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace engine::audio {

namespace {

// Keeps decoded sounds in memory so that repeated requests for an unchanged file skip decoding. A
// list holds the entries in order of use and a map finds them by normalised path; a mutex guards
// both. A request compares the file's stamp with the stored one, and decodes and stores on a
// mismatch.
struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const Stamp&) const = default;
};

struct Kept {
    std::string key;
    Stamp stamp;
    std::shared_ptr<const Pcm> pcm;
    std::size_t bytes = 0;
};

struct Cache {
    std::mutex mutex;
    std::list<Kept> order;  // most recently used first
    std::unordered_map<std::string, std::list<Kept>::iterator> byKey;
    std::size_t bytes = 0;

    // Call with the mutex held. The map entry goes first because its key is read from the list
    // node.
    void drop(std::list<Kept>::iterator it) {
        bytes -= it->bytes;
        byKey.erase(it->key);
        order.erase(it);
    }
};

Cache& cache() {
    static Cache c;
    return c;
}

bool stampOf(const std::filesystem::path& path, Stamp& out) {
    std::error_code ec;
    out.size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    out.written = std::filesystem::last_write_time(path, ec);
    return !ec;
}

}  // namespace

std::shared_ptr<const Pcm> decodeWholeCached(const std::filesystem::path& path, std::string& error) {
    const std::string key = path.lexically_normal().string();
    Stamp stamp;
    // Taken before decoding, so if the file changes meanwhile the stored stamp is the old one and
    // the next request decodes again.
    const bool stamped = stampOf(path, stamp);
    Cache& c = cache();
    if (stamped) {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (auto found = c.byKey.find(key); found != c.byKey.end()) {
            if (found->second->stamp == stamp) {
                // Splicing moves the node without invalidating the iterator held in byKey.
                c.order.splice(c.order.begin(), c.order, found->second);
                return found->second->pcm;
            }
            c.drop(found->second);  // the file changed since
        }
    }
    // Decoded without the lock, so other threads are not held up; two may decode the same file,
    // and the later one replaces the earlier entry below.
    auto pcm = std::make_shared<Pcm>(decodeWhole(path, error));
    if (pcm->samples.empty()) return nullptr;
    const std::size_t bytes = pcm->samples.size() * sizeof(std::int16_t);
    if (!stamped || bytes > kPcmCacheBytes) return pcm;
    std::lock_guard<std::mutex> lock(c.mutex);
    if (auto found = c.byKey.find(key); found != c.byKey.end()) c.drop(found->second);
    while (!c.order.empty() && c.bytes + bytes > kPcmCacheBytes) c.drop(std::prev(c.order.end()));
    c.order.push_front(Kept{key, stamp, pcm, bytes});
    c.byKey[key] = c.order.begin();
    c.bytes += bytes;
    return pcm;
}

}  // namespace engine::audio
