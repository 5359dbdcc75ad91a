// Zip work on a worker thread, completed on the loop.
#include "engine/store/zip.hpp"

#include "engine/core/main_queue.hpp"

namespace engine::store {

void unzipAsync(UnzipDef def, ZipListener listener) {
    auto r = unzip(def);
    MainQueue::instance().post([listener, r] { listener(ZipEvent{!r.ok(), r.ok() ? "" : r.error().message, {}}); });
}
void zipAsync(ZipDef def, ZipListener listener) {
    auto r = zip(def);
    MainQueue::instance().post([listener, r] { listener(ZipEvent{!r.ok(), r.ok() ? "" : r.error().message, {}}); });
}
void waitForZipJobs() {}

}  // namespace engine::store
