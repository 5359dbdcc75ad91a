// Music decoded ahead of playback on a decoder thread and handed to the channel that plays it in pieces.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/ogg_decoder.hpp"

namespace engine::audio {

// The decoder runs through the file again and again; each pass's last frame is marked so the channel can
// count loops. The channel decides when to stop taking pieces.
class Stream {
  public:
    explicit Stream(std::unique_ptr<OggDecoder> decoder);

    int channels() const { return channels_; }
    int rate() const { return rate_; }
    std::int64_t totalFrames() const { return totalFrames_; }

    struct Pull {
        std::size_t frames = 0;
        bool endOfPass = false;  // the last frame taken ends a pass through the file
        bool dead = false;       // nothing more will ever come (damaged or empty file)
    };
    // Loop thread. Takes up to `maxFrames` frames, never across the end of a pass. With `decodeIfShort` it
    // decodes on the caller's thread whatever the read-ahead lacks, so headless playback never waits on the
    // decoder thread's timing.
    Pull pull(std::int16_t* out, std::size_t maxFrames, bool decodeIfShort);

    // Back to the first frame; read-ahead is dropped. Does nothing if nothing was taken since the last
    // restart.
    void restart();

    // Decoder thread: decodes one piece when the read-ahead is short. False when there was nothing to do.
    bool topUp();
    // Whether the read-ahead has fallen to half its aim, so the decoder thread is worth waking.
    bool runningLow() const;

  private:
    struct Piece {
        std::vector<std::int16_t> pcm;
        bool endOfPass = false;
    };
    void decodePieceLocked();

    std::mutex mutex_;
    std::unique_ptr<OggDecoder> decoder_;
    std::deque<Piece> pieces_;
    std::size_t frontOffset_ = 0;  // frames of the first piece already taken
    // Written under the mutex; atomic so runningLow() can look without waiting on a piece being decoded.
    std::atomic<std::size_t> bufferedFrames_ = 0;
    std::atomic<bool> dead_ = false;
    bool passHadFrames_ = false;
    bool touched_ = false;
    const int channels_;
    const int rate_;
    const std::int64_t totalFrames_;
};

// One thread that keeps every live stream's read-ahead filled.
class StreamWorker {
  public:
    StreamWorker();
    ~StreamWorker();
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    void add(const std::shared_ptr<Stream>& stream);
    void wake();
    // Wakes the thread only when a stream runs low: the loop calls this every frame, and waking a sleeping
    // thread costs a system call and a switch of threads.
    void wakeIfLow();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::weak_ptr<Stream>> streams_;
    bool stopping_ = false;
    bool woken_ = false;
    std::thread thread_;
};

}  // namespace engine::audio
