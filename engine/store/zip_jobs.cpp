// Zip work on a worker thread that lives while there is work; completions go to the loop through
// engine::MainQueue.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/main_queue.hpp"
#include "engine/store/zip.hpp"

namespace engine::store {

namespace {

class ZipWorker {
  public:
    static ZipWorker& instance() {
        static ZipWorker worker;
        return worker;
    }

    void submit(std::function<ZipEvent()> job, ZipListener listener) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({std::move(job), std::move(listener)});
        ++outstanding_;
        if (!running_) {
            // The last thread has left its loop; it ends on its own, so the join is short. A thread that
            // ends when idle also frees the per-thread state libzip's OpenSSL keeps.
            if (thread_.joinable()) thread_.join();
            running_ = true;
            thread_ = std::thread([this] { loop(); });
        }
    }

    void waitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] { return outstanding_ == 0; });
    }

    ~ZipWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.clear();  // at exit nobody waits for them any more
        }
        if (thread_.joinable()) thread_.join();
    }

  private:
    struct Job {
        std::function<ZipEvent()> run;
        ZipListener listener;
    };

    // The queue must outlive this worker, so it is made first.
    ZipWorker() : queue_(MainQueue::instance()) {}

    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            ZipEvent event = job.run();
            if (job.listener) queue_.post([listener = std::move(job.listener), event] { listener(event); });
            lock.lock();
            --outstanding_;
            idle_.notify_all();
        }
        running_ = false;
    }

    MainQueue& queue_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::size_t outstanding_ = 0;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace

void unzipAsync(UnzipDef def, ZipListener listener) {
    ZipWorker::instance().submit(
        [def = std::move(def)] {
            auto done = unzip(def);
            if (!done) return ZipEvent{true, done.error().message, {}};
            return ZipEvent{false, "", std::move(done).value()};
        },
        std::move(listener));
}

void unpackFolderOnceAsync(UnzipDef def, ZipListener listener) {
    ZipWorker::instance().submit(
        [def = std::move(def)] {
            auto done = unpackFolderOnce(def);
            if (!done) return ZipEvent{true, done.error().message, {}};
            ZipEvent event;
            event.alreadyInPlace = done.value() == UnpackOutcome::AlreadyInPlace;
            return event;
        },
        std::move(listener));
}

void zipFilesAsync(ZipDef def, ZipListener listener) {
    ZipWorker::instance().submit(
        [def = std::move(def)] {
            auto done = zipFiles(def);
            if (!done) return ZipEvent{true, done.error().message, {}};
            return ZipEvent{false, "", {def.archive.string()}};
        },
        std::move(listener));
}

void waitForZipJobs() {
    ZipWorker::instance().waitIdle();
}

}  // namespace engine::store
