// Read-ahead decoding of streamed music.
#include "engine/audio/stream.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace engine::audio {

namespace {
// Decodes music ahead of playback in pieces of up to 4096 frames. topUp() fills a stream's queue
// from the worker thread and pull() drains it, decoding itself when asked; both hold the stream's
// mutex around decodePieceLocked(). StreamWorker keeps weak references and gives each live stream
// one piece per round until none needs more, then sleeps until woken or 50 ms have passed.
constexpr std::size_t kPieceFrames = 4096;
}

// The decoder must not be null. decoder_ is declared before the three values read through it, so
// it is already set when they are initialised.
Stream::Stream(std::unique_ptr<OggDecoder> decoder)
    : decoder_(std::move(decoder)),
      channels_(decoder_->channels()),
      rate_(decoder_->rate()),
      totalFrames_(decoder_->totalFrames()) {}

// The caller holds mutex_. One call either queues one piece or handles the end of the file, so
// pull() may need several calls before it has frames.
void Stream::decodePieceLocked() {
    Piece piece;
    piece.pcm.resize(kPieceFrames * channels_);
    std::size_t got = decoder_->read(piece.pcm.data(), kPieceFrames);
    // A read may come back short, and pull() works out a piece's length from pcm.size(), so the
    // unused tail must go.
    piece.pcm.resize(got * channels_);
    if (got > 0) {
        passHadFrames_ = true;
        bufferedFrames_ += got;
        pieces_.push_back(std::move(piece));
        return;
    }
    // End of the file. A pass that gave nothing means the data is unusable: looping it would spin for ever.
    if (!passHadFrames_ || !decoder_->rewind()) {
        // Pieces already queued still play: pull() reports dead only once the queue is empty.
        dead_ = true;
        if (!passHadFrames_) return;
    }
    passHadFrames_ = false;
    // pull() may have taken the last piece before the end was found; an empty piece then carries
    // the mark, and pull() pops it with n = 0.
    if (pieces_.empty())
        pieces_.push_back(Piece{{}, true});
    else
        pieces_.back().endOfPass = true;
}

Stream::Pull Stream::pull(std::int16_t* out, std::size_t maxFrames, bool decodeIfShort) {
    std::lock_guard<std::mutex> lock(mutex_);
    touched_ = true;
    Pull result;
    while (result.frames < maxFrames) {
        if (pieces_.empty()) {
            if (dead_) {
                result.dead = true;
                break;
            }
            if (!decodeIfShort) break;
            decodePieceLocked();
            continue;
        }
        Piece& front = pieces_.front();
        std::size_t pieceFrames = front.pcm.size() / channels_;
        // With 1024 frames wanted and 3584 of 4096 already taken, n is 512; the piece is popped
        // and the next one supplies the other 512.
        std::size_t n = std::min(maxFrames - result.frames, pieceFrames - frontOffset_);
        if (n > 0)
            std::memcpy(out + result.frames * channels_, front.pcm.data() + frontOffset_ * channels_,
                        n * channels_ * sizeof(std::int16_t));
        result.frames += n;
        frontOffset_ += n;
        bufferedFrames_ -= n;
        if (frontOffset_ < pieceFrames) break;
        bool passEnds = front.endOfPass;
        pieces_.pop_front();
        frontOffset_ = 0;
        if (passEnds) {
            result.endOfPass = true;
            break;
        }
    }
    return result;
}

void Stream::restart() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps the read-ahead of a stream that was filled but not yet pulled from, so its first play
    // starts without decoding again.
    if (!touched_) return;
    touched_ = false;
    pieces_.clear();
    frontOffset_ = 0;
    bufferedFrames_ = 0;
    passHadFrames_ = false;
    if (!dead_ && !decoder_->rewind()) dead_ = true;
}

bool Stream::topUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    // About one second ahead: enough to ride out a slow frame, little memory per stream.
    if (dead_ || bufferedFrames_ >= static_cast<std::size_t>(rate_)) return false;
    // At a rate of 44100, ten full pieces (40960 frames) still ask for an eleventh; at 45056 the
    // stream is full.
    decodePieceLocked();
    return true;
}

bool Stream::runningLow() const {
    return !dead_.load(std::memory_order_relaxed) &&
           bufferedFrames_.load(std::memory_order_relaxed) < static_cast<std::size_t>(rate_) / 2;
}

// thread_ is the last member declared, so the mutex, list and flags exist before run() uses them.
StreamWorker::StreamWorker() : thread_([this] { run(); }) {}

StreamWorker::~StreamWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void StreamWorker::add(const std::shared_ptr<Stream>& stream) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_.push_back(stream);
        // The flag outlives the notification: a wake sent while the thread is decoding is seen by
        // the next wait.
        woken_ = true;
    }
    cv_.notify_all();
}

void StreamWorker::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

void StreamWorker::wakeIfLow() {
    bool low = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& w : streams_)
            if (auto s = w.lock(); s && s->runningLow()) {
                low = true;
                break;
            }
        if (!low) return;
        woken_ = true;
    }
    cv_.notify_all();
}

void StreamWorker::run() {
    for (;;) {
        // Strong references let the decoding run without the worker's mutex, so add() and wake()
        // need not wait for it.
        std::vector<std::shared_ptr<Stream>> live;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            std::erase_if(streams_, [](const std::weak_ptr<Stream>& w) { return w.expired(); });
            for (auto& w : streams_)
                if (auto s = w.lock()) live.push_back(std::move(s));
        }
        bool busy = false;
        // topUp() stands left of the ||, otherwise the first busy stream would keep the rest from
        // being filled.
        for (auto& s : live) busy = s->topUp() || busy;
        live.clear();  // the last owner may be the mixer's dispose; do not keep streams alive while waiting
        if (busy) continue;
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_ || woken_; });
        woken_ = false;
    }
}

}  // namespace engine::audio
