// Zip work on one worker thread; completions go to the loop through engine::MainQueue.
#include "engine/store/zip.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/main_queue.hpp"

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
        wake_.notify_all();
    }

    void waitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] { return outstanding_ == 0; });
    }

    ~ZipWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            jobs_.clear();  // at exit nobody waits for them any more
            wake_.notify_all();
        }
        thread_.join();
    }

private:
    struct Job {
        std::function<ZipEvent()> run;
        ZipListener listener;
    };

    // The queue must outlive this worker, so it is made first.
    ZipWorker() : queue_(MainQueue::instance()), thread_([this] { loop(); }) {}

    void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            ZipEvent event = job.run();
            if (job.listener) queue_.post([listener = std::move(job.listener), event] { listener(event); });
            std::lock_guard<std::mutex> lock(mutex_);
            --outstanding_;
            idle_.notify_all();
        }
    }

    MainQueue& queue_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    std::size_t outstanding_ = 0;
    bool stopping_ = false;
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

void zipFilesAsync(ZipDef def, ZipListener listener) {
    ZipWorker::instance().submit(
        [def = std::move(def)] {
            auto done = zipFiles(def);
            if (!done) return ZipEvent{true, done.error().message, {}};
            return ZipEvent{false, "", {def.archive.string()}};
        },
        std::move(listener));
}

void waitForZipJobs() { ZipWorker::instance().waitIdle(); }

}  // namespace engine::store
