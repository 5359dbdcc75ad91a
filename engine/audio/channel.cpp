// Driving one OpenAL source: queueing whole sounds and stream pieces, loops, pause, rewind and stop.
#include "engine/audio/channel.hpp"

#include <AL/al.h>

namespace engine::audio {

namespace {
constexpr std::size_t kStreamBufferFrames = 4096;  // about 93 ms at 44.1 kHz
constexpr std::size_t kStreamBuffers = 6;          // about half a second queued ahead
constexpr int kMaxQueuedLoops = 1000;              // finite loops of a whole sound are queued copies

ALenum formatOf(int channels) {
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}
}  // namespace

SoundData::~SoundData() {
    if (buffer) alDeleteBuffers(1, &buffer);
}

Channel::Channel(int n) : number(n) {
    alGenSources(1, &source_);
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
}

Channel::~Channel() {
    detachAll();
    alDeleteSources(1, &source_);
    if (!streamBuffers_.empty())
        alDeleteBuffers(static_cast<ALsizei>(streamBuffers_.size()), streamBuffers_.data());
}

void Channel::detachAll() {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    freeBuffers_ = streamBuffers_;
}

void Channel::queueStatic() {
    if (loops < 0) {
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(sound->buffer));
        alSourcei(source_, AL_LOOPING, AL_TRUE);
        return;
    }
    // Queued copies end exactly after the last pass, so the end is seen by the source state alone.
    std::vector<ALuint> queue(static_cast<std::size_t>(std::min(loops, kMaxQueuedLoops)) + 1, sound->buffer);
    alSourceQueueBuffers(source_, static_cast<ALsizei>(queue.size()), queue.data());
}

void Channel::reclaimProcessed() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buf = 0;
        alSourceUnqueueBuffers(source_, 1, &buf);
        freeBuffers_.push_back(buf);
    }
}

void Channel::fillQueue(bool headless) {
    Stream& stream = *sound->stream;
    const std::size_t ch = static_cast<std::size_t>(stream.channels());
    scratch_.resize(kStreamBufferFrames * ch);
    while (!freeBuffers_.empty() && !lastPassQueued_) {
        // On a sound card the decoder thread keeps ahead; decode here only when the source would go silent.
        bool decode = headless || freeBuffers_.size() == streamBuffers_.size();
        std::size_t got = 0;
        bool dry = false;
        while (got < kStreamBufferFrames && !lastPassQueued_) {
            Stream::Pull r = stream.pull(scratch_.data() + got * ch, kStreamBufferFrames - got, decode);
            got += r.frames;
            if (r.endOfPass) {
                if (passesLeft_ > 0 && --passesLeft_ == 0) lastPassQueued_ = true;
                continue;
            }
            if (r.dead) {
                lastPassQueued_ = true;
                break;
            }
            if (got < kStreamBufferFrames) {  // the read-ahead ran out
                dry = true;
                break;
            }
        }
        if (got > 0) {
            ALuint buf = freeBuffers_.back();
            freeBuffers_.pop_back();
            alBufferData(buf, formatOf(stream.channels()), scratch_.data(),
                         static_cast<ALsizei>(got * ch * sizeof(std::int16_t)), stream.rate());
            alSourceQueueBuffers(source_, 1, &buf);
        }
        if (dry) break;
    }
}

void Channel::start(bool headless) {
    detachAll();
    applyPitch();
    if (sound->stream) {
        if (streamBuffers_.empty()) {
            streamBuffers_.resize(kStreamBuffers);
            alGenBuffers(static_cast<ALsizei>(kStreamBuffers), streamBuffers_.data());
            freeBuffers_ = streamBuffers_;
        }
        queueStreamFromStart(headless);
    } else {
        queueStatic();
    }
    alSourcePlay(source_);
}

void Channel::queueStreamFromStart(bool headless) {
    sound->stream->restart();
    passesLeft_ = loops < 0 ? -1 : loops + 1;
    lastPassQueued_ = false;
    fillQueue(headless);
}

void Channel::refill(bool headless) {
    if (!sound || !sound->stream) return;
    reclaimProcessed();
    fillQueue(headless);
    ALint state = 0, queued = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    if (state == AL_STOPPED && !lastPassQueued_ && queued > 0) alSourcePlay(source_);  // ran dry: go on
}

bool Channel::finished() {
    if (sound && sound->stream && !lastPassQueued_) return false;
    ALint state = 0, queued = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    return state == AL_STOPPED || queued == 0;
}

void Channel::pauseSource() {
    alSourcePause(source_);
}

void Channel::resumeSource() {
    alSourcePlay(source_);
}

void Channel::rewindSource(bool headless) {
    if (sound->stream) {
        detachAll();
        queueStreamFromStart(headless);
    } else {
        alSourceRewind(source_);
    }
    // A rewound source waits in its initial state; a paused channel starts it again on resume.
    if (state == State::Playing) alSourcePlay(source_);
}

void Channel::halt() {
    detachAll();
    state = State::Idle;
    handle = {};
    path.clear();
    sound.reset();
    loops = 0;
    envelope = 1.0f;
    envelopeFade.running = false;
    fadingOut = false;
    durationLeft = -1;
    onComplete = nullptr;
}

void Channel::applyGain() {
    // The audio step gives the gain after every block it mixes; OpenAL recomputes a source's mix
    // parameters on each change it is told of, even to the same value, so only a new value is sent.
    const float gain = volume * envelope;
    if (gain == sentGain_) return;
    sentGain_ = gain;
    alSourcef(source_, AL_GAIN, gain);
}

void Channel::applyPitch() {
    alSourcef(source_, AL_PITCH, pitch);
}

}  // namespace engine::audio
