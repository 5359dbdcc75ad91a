// Channel choice, playback control, fades and the per-frame audio step.
#include "engine/audio/mixer.hpp"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/pcm_cache.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

namespace engine::audio {

namespace {
// Turns load, play and volume calls into work on numbered channels, and moves playback on by the
// elapsed time each frame. A load stores an entry under a new handle; play looks it up, picks a
// channel and shares the entry's sound data with it. Playbacks end through finish, which queues
// the completion callback, and frame delivers the queue after its audio work. Headless, frame
// renders the samples itself in short blocks, with a step of fades and endings after each;
// otherwise it makes one step for the whole frame.
constexpr std::size_t kRenderBlock = 256;  // frames mixed between bookkeeping steps (about 6 ms)

float clampVolume(float v) {
    // std::clamp hands NaN back unchanged, so non-finite volumes are caught first and become full
    // volume.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}
}  // namespace

Mixer::Mixer(std::unique_ptr<AlDevice> device, std::filesystem::path resourceRoot)
    : device_(std::move(device)), worker_(std::make_unique<StreamWorker>()), root_(std::move(resourceRoot)) {
    for (int n = 1; n <= kChannels; ++n) channels_.push_back(std::make_unique<Channel>(n));
    alListenerf(AL_GAIN, master_);
}

Mixer::~Mixer() {
    // Sources let go of their buffers before any buffer is deleted, and all of it before the context goes.
    for (auto& ch : channels_) ch->halt();
    pending_.clear();
    sounds_.clear();
    kept_.clear();
    placeholder_.reset();
    channels_.clear();
    worker_.reset();
}

Channel* Mixer::channelAt(int channel) const {
    if (channel < 1 || channel > kChannels) return nullptr;
    return channels_[static_cast<std::size_t>(channel - 1)].get();
}

template <class F>
void Mixer::forChannels(int channel, F&& fn) {
    if (channel == 0) {
        for (auto& ch : channels_) fn(*ch);
    } else if (Channel* ch = channelAt(channel)) {
        fn(*ch);
    }
}

std::shared_ptr<SoundData> Mixer::placeholder() {
    if (!placeholder_) {
        auto data = std::make_shared<SoundData>();
        data->placeholder = true;
        data->rate = 8000;
        data->frames = static_cast<std::int64_t>(kPlaceholderMs * data->rate / 1000.0);
        std::vector<std::int16_t> silence(static_cast<std::size_t>(data->frames), 0);
        alGenBuffers(1, &data->buffer);
        alBufferData(data->buffer, AL_FORMAT_MONO16, silence.data(),
                     static_cast<ALsizei>(silence.size() * sizeof(std::int16_t)), data->rate);
        placeholder_ = std::move(data);
    }
    return placeholder_;
}

std::shared_ptr<SoundData> Mixer::decodeSound(const std::filesystem::path& file, std::string& error) {
    const std::string key = file.lexically_normal().string();
    // A live sound from the same file is shared, along with its OpenAL buffer. The map holds weak
    // pointers, so it keeps no sound alive; after the last owner lets go, a new buffer is filled.
    if (auto it = decoded_.find(key); it != decoded_.end())
        if (auto data = it->second.lock()) return data;
    std::shared_ptr<const Pcm> decodedPcm = decodeWholeCached(file, error);
    if (!decodedPcm) return nullptr;
    const Pcm& pcm = *decodedPcm;
    auto data = std::make_shared<SoundData>();
    data->channels = pcm.channels;
    data->rate = pcm.rate;
    data->frames = static_cast<std::int64_t>(pcm.frames());
    // Clears an error left by earlier calls, so that the check below answers only for this buffer.
    alGetError();
    alGenBuffers(1, &data->buffer);
    alBufferData(data->buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                 static_cast<ALsizei>(pcm.samples.size() * sizeof(std::int16_t)), pcm.rate);
    if (alGetError() != AL_NO_ERROR) {
        error = "OpenAL refused the decoded samples";
        return nullptr;
    }
    decoded_[key] = data;
    return data;
}

SoundHandle Mixer::load(const std::string& path, bool streamed) {
    std::filesystem::path file(path);
    if (root_.empty())
        file = Paths::current().resolveResource(path);
    else if (file.is_relative())
        file = root_ / file;
    std::string error;
    std::shared_ptr<SoundData> data;
    if (!path.empty()) {
        if (!streamed) {
            data = decodeSound(file, error);
        } else if (auto decoder = OggDecoder::open(file, error)) {
            // Each streamed load opens its own decoder and so has its own read position; streams
            // are not entered in decoded_.
            data = std::make_shared<SoundData>();
            data->channels = decoder->channels();
            data->rate = decoder->rate();
            data->frames = decoder->totalFrames();
            data->stream = std::make_shared<Stream>(std::move(decoder));
            worker_->add(data->stream);
        }
    } else {
        error = "no file name";
    }
    // A failed load still returns a handle that can be played; soundInfo shows it as a
    // placeholder.
    if (!data) {
        log::warn("sound \"" + path + "\": " + error + "; it plays as silence");
        data = placeholder();
    }
    SoundHandle handle{++nextId_};
    sounds_[handle.id] = Entry{path, std::move(data), streamed};
    return handle;
}

SoundHandle Mixer::loadKept(const std::string& path) {
    SoundHandle handle = load(path, false);
    auto& kept = kept_[path];
    // This extra reference lets the samples outlive dispose of the handle. A placeholder kept from
    // a failed load gives way to a later load that succeeds.
    if (!kept || kept == placeholder_) kept = sounds_.at(handle.id).data;
    return handle;
}

void Mixer::dispose(SoundHandle sound) {
    auto it = sounds_.find(sound.id);
    if (it == sounds_.end()) return;
    // Channels share ownership of the sound data, so erasing the entry alone would not end their
    // playback.
    for (auto& ch : channels_)
        if (ch->state != Channel::State::Idle && ch->handle == sound) finish(*ch, false);
    sounds_.erase(it);
    std::erase_if(decoded_, [](const auto& kv) { return kv.second.expired(); });
}

SoundInfo Mixer::soundInfo(SoundHandle sound) const {
    auto it = sounds_.find(sound.id);
    if (it == sounds_.end()) return {};
    const SoundData& data = *it->second.data;
    return SoundInfo{it->second.path, it->second.streamed, data.placeholder, data.durationMs()};
}

void Mixer::finish(Channel& ch, bool completed) {
    // The event and callback are taken out before halt, which forgets the playback they describe.
    // The callback is only queued, so play and dispose can go on using their iterators into
    // sounds_ after this returns.
    CompletionEvent event{ch.number, ch.handle, completed};
    auto callback = std::move(ch.onComplete);
    ch.halt();
    if (callback) pending_.emplace_back(std::move(callback), event);
}

int Mixer::play(SoundHandle sound, const PlayDef& def) {
    auto it = sounds_.find(sound.id);
    if (it == sounds_.end()) return 0;
    // Only the automatic choice keeps off the reserved channels. A named channel is taken even
    // when reserved or busy, and its old playback is reported as not completed.
    int number = def.channel == 0 ? findFreeChannel(0) : def.channel;
    Channel* ch = channelAt(number);
    if (!ch) return 0;
    const auto& data = it->second.data;
    if (ch->state != Channel::State::Idle) finish(*ch, false);
    if (data->stream)  // a stream has one read position, so it plays on one channel at a time
        for (auto& other : channels_)
            if (other->state != Channel::State::Idle && other->sound == data) finish(*other, false);
    ch->handle = sound;
    ch->path = it->second.path;
    ch->sound = data;
    ch->loops = def.loops < 0 ? -1 : def.loops;
    ch->onComplete = def.onComplete;
    ch->durationLeft = def.duration > 0 ? def.duration : -1;
    ch->fadingOut = false;
    if (def.fadein > 0) {
        ch->envelope = 0.0f;
        ch->envelopeFade.start(0.0f, 1.0f, def.fadein);
    } else {
        ch->envelope = 1.0f;
        ch->envelopeFade.running = false;
    }
    // The gain is set before the source starts, so that a fade-in begins at silence and not at the
    // level of the last play.
    ch->applyGain();
    ch->state = Channel::State::Playing;
    ch->start(headless());
    worker_->wake();
    return number;
}

int Mixer::stop(int channel) {
    int stopped = 0;
    forChannels(channel, [&](Channel& ch) {
        if (ch.state == Channel::State::Idle) return;
        finish(ch, false);
        ++stopped;
    });
    return stopped;
}

void Mixer::pause(int channel) {
    forChannels(channel, [](Channel& ch) {
        if (ch.state != Channel::State::Playing) return;
        ch.pauseSource();
        ch.state = Channel::State::Paused;
    });
}

void Mixer::resume(int channel) {
    forChannels(channel, [](Channel& ch) {
        if (ch.state != Channel::State::Paused) return;
        ch.resumeSource();
        ch.state = Channel::State::Playing;
    });
}

void Mixer::rewind(int channel) {
    forChannels(channel, [this](Channel& ch) {
        if (ch.state != Channel::State::Idle) ch.rewindSource(headless());
    });
}

void Mixer::rewindSound(SoundHandle sound) {
    for (auto& ch : channels_)
        if (ch->state != Channel::State::Idle && ch->handle == sound) ch->rewindSource(headless());
}

void Mixer::setVolume(int channel, float volume) {
    volume = clampVolume(volume);
    forChannels(channel, [volume](Channel& ch) {
        ch.volumeFade.running = false;
        ch.volume = volume;
        ch.applyGain();
    });
}

float Mixer::getVolume(int channel) const {
    Channel* ch = channelAt(channel);
    return ch ? ch->volume : 0.0f;
}

void Mixer::setMasterVolume(float volume) {
    master_ = clampVolume(volume);
    alListenerf(AL_GAIN, master_);
}

void Mixer::fade(int channel, double ms, float volume) {
    // Written as a negation so that NaN also takes the immediate path, where setVolume ends any
    // earlier fade too.
    if (!(ms > 0)) return setVolume(channel, volume);
    volume = clampVolume(volume);
    forChannels(channel, [&](Channel& ch) { ch.volumeFade.start(ch.volume, volume, ms); });
}

void Mixer::fadeOut(int channel, double ms) {
    forChannels(channel, [&](Channel& ch) {
        if (ch.state == Channel::State::Idle) return;
        if (!(ms > 0)) return finish(ch, false);
        // Starts from the present envelope, so a fade-in cut short at 0.4 falls from 0.4 and does
        // not jump to 1 first. The channel's volume is left alone for the next play. On a paused
        // channel the ramp waits for resume.
        ch.envelopeFade.start(ch.envelope, 0.0f, ms);
        ch.fadingOut = true;
    });
}

void Mixer::setPitch(int channel, float pitch) {
    // OpenAL takes no pitch of 0 or below; a few octaves either way is all any sound here needs.
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.01f, 16.0f) : 1.0f;
    forChannels(channel, [pitch](Channel& ch) {
        ch.pitch = pitch;
        ch.applyPitch();
    });
}

float Mixer::getPitch(int channel) const {
    Channel* ch = channelAt(channel);
    return ch ? ch->pitch : 0.0f;
}

int Mixer::findFreeChannel(int start) const {
    // With 4 channels reserved, a start of 0 searches from 5, while a start of 2 searches from 2
    // and may return a reserved channel.
    for (int n = start <= 0 ? reserved_ + 1 : start; n <= kChannels; ++n)
        if (channelAt(n)->state == Channel::State::Idle) return n;
    return 0;
}

int Mixer::freeChannels() const {
    return static_cast<int>(std::count_if(channels_.begin(), channels_.end(),
                                          [](const auto& ch) { return ch->state == Channel::State::Idle; }));
}

int Mixer::reserveChannels(int count) {
    reserved_ = std::clamp(count, 0, kChannels);
    return reserved_;
}

ChannelInfo Mixer::channelInfo(int channel) const {
    Channel* ch = channelAt(channel);
    if (!ch) return {};
    ChannelInfo info;
    info.active = ch->state != Channel::State::Idle;
    info.paused = ch->state == Channel::State::Paused;
    info.sound = ch->handle;
    info.path = ch->path;
    info.volume = ch->volume;
    // The master volume sits on the listener, not on the channel, so it is multiplied in here:
    // master 0.5, volume 0.8 and envelope 0.5 give 0.2.
    info.gain = info.active ? master_ * ch->volume * ch->envelope : 0.0f;
    info.pitch = ch->pitch;
    info.loops = ch->loops;
    return info;
}

void Mixer::advance(double ms) {
    for (auto& chp : channels_) {
        Channel& ch = *chp;
        // The volume outlasts a playback, so its fade runs on while the channel is idle or paused;
        // the envelope and the duration move only while playing.
        if (ch.volumeFade.running) ch.volume = ch.volumeFade.advance(ms);
        if (ch.state == Channel::State::Playing) {
            if (ch.envelopeFade.running) {
                ch.envelope = ch.envelopeFade.advance(ms);
                if (!ch.envelopeFade.running && ch.fadingOut) {
                    finish(ch, false);
                    continue;
                }
            }
            // A negative value means no limit and is not counted down. With 10 ms left, steps of 6
            // ms give 4, then -2, and the playback ends as completed, unlike one that was faded
            // out.
            if (ch.durationLeft >= 0 && (ch.durationLeft -= ms) <= 0) {
                finish(ch, true);
                continue;
            }
            // Refilling comes before the end test, so that a stream whose source has only run dry
            // is not taken for finished.
            ch.refill(headless());
            if (ch.finished()) {
                finish(ch, true);
                continue;
            }
        }
        if (ch.state != Channel::State::Idle) ch.applyGain();
    }
}

void Mixer::frame(double ms) {
    // NaN, infinite, zero and negative times count as no time passed; waiting callbacks are still
    // delivered below.
    if (!(ms > 0) || !std::isfinite(ms)) ms = 0;
    if (headless()) {
        // Whole samples only; the fraction carries to the next frame so time never drifts.
        pendingFrames_ += ms * device_->sampleRate() / 1000.0;
        // At 44100 Hz a 16 ms frame is 705.6 samples: 705 are mixed now and 0.6 is carried, so the
        // next such frame has 706.2 and mixes 706.
        auto frames = static_cast<std::size_t>(pendingFrames_);
        pendingFrames_ -= static_cast<double>(frames);
        lastFrame_.resize(frames * 2);
        for (std::size_t done = 0; done < frames;) {
            // 705 frames go in blocks of 256, 256 and 193. Advancing after each lets fades and
            // endings take effect inside a long frame.
            std::size_t block = std::min(frames - done, kRenderBlock);
            device_->render(lastFrame_.data() + done * 2, block);
            advance(static_cast<double>(block) * 1000.0 / device_->sampleRate());
            done += block;
        }
    } else {
        advance(ms);
    }
    worker_->wakeIfLow();
    // Callbacks may play, stop or dispose; anything they cause is reported in a later frame.
    auto ready = std::move(pending_);
    // A moved-from vector has no promised contents, so it is emptied here. Callbacks can then add
    // to pending_ while the loop walks ready.
    pending_.clear();
    for (auto& [callback, event] : ready) callback(event);
}

}  // namespace engine::audio
