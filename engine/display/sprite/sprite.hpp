// Sprites: frames of an image sheet played as named sequences on the virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/listener_list.hpp"
#include "engine/display/display_object.hpp"
#include "engine/display/sprite/image_sheet.hpp"

namespace engine {

enum class LoopDirection {
    Forward,  // 1, 2, .. n, then again from 1
    Bounce,   // 1, 2, .. n, n-1, .. 2, then again from 1; the last run ends on frame 1 (n > 2)
};

struct SpriteSequence {
    std::string name;
    int start = 1;            // first sheet frame (numbered from 1)
    int count = 1;            // frames from `start`
    std::vector<int> frames;  // sheet frames in play order; used instead of start and count when not empty
    double time = 0;          // ms for the sequence's frames once through; 0: one frame per display frame
    int loopCount = 0;        // runs before it ends; 0 = for ever
    LoopDirection loopDirection = LoopDirection::Forward;
};

class Sprite;

enum class SpritePhase { Began, Next, Bounce, Loop, Ended };

struct SpriteEvent {
    SpritePhase phase;
    Sprite* target;
    const char* phaseName() const;
};

class Sprite : public DisplayObject {
  public:
    using Listener = std::function<void(const SpriteEvent&)>;

    // No sequences: one sequence "default" of every sheet frame. Starts on frame 1 of the first sequence,
    // not playing. Frames that the sheet lacks warn once and draw the placeholder.
    static std::shared_ptr<Sprite> create(ImageSheetPtr sheet, std::vector<SpriteSequence> sequences = {});

    // Switches to the named sequence at its first frame, stopped (play() starts it). Unknown names warn and
    // change nothing.
    bool setSequence(const std::string& name);
    // Gives the named sequence frames of another sheet (a creature whose poses come in several pictures);
    // null gives it the sprite's own again. Unknown names warn and change nothing.
    bool setSequenceSheet(const std::string& name, ImageSheetPtr sheet);
    // Starts or continues where it paused; a sequence that has ended starts again from its first frame.
    void play();
    void pause();
    // Shows frame `index` (1-based, within the sequence, clamped) and restarts that frame's time.
    void setFrame(int index);

    const std::string& sequence() const;
    int frame() const { return static_cast<int>(index_) + 1; }
    int sheetFrame() const;
    int numFrames() const { return static_cast<int>(order_.size()); }
    bool isPlaying() const { return playing_; }
    // Speed of play: 2 plays twice as fast.
    double timeScale = 1;

    ListenerId addSpriteListener(Listener fn);
    void removeSpriteListener(ListenerId id);

    // Moves the animation on by `ms` of virtual time; the frame loop does this for every playing sprite.
    void advance(double ms);

    double width() const override;
    double height() const override;
    Bounds localBounds() const override;
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "sprite"; }
    void describe(std::ostream& out) const override;

  protected:
    Sprite(ImageSheetPtr sheet, std::vector<SpriteSequence> sequences);
    void onRemoved() override { playing_ = false; }

  private:
    void select(std::size_t sequence);
    void step();
    void tell(SpritePhase phase);
    double frameTime() const;
    const SheetFrame* currentFrame() const;
    // The sheet the current sequence draws from.
    const ImageSheetPtr& currentSheet() const;

    ImageSheetPtr sheet_;
    std::vector<SpriteSequence> sequences_;
    std::vector<ImageSheetPtr> sheets_;  // per sequence: its own sheet, or null for the sprite's
    std::size_t current_ = 0;
    std::vector<int> order_;  // sheet frames of the current sequence
    std::size_t index_ = 0;   // into order_
    int direction_ = 1;       // bounce: +1 out, -1 back
    int runs_ = 0;            // completed runs of the current sequence
    double elapsed_ = 0;      // ms spent on the current frame
    bool playing_ = false;
    bool ended_ = false;
    std::uint64_t generation_ = 0;  // changes when a listener switches sequence or frame mid-advance
    ListenerList<Listener> listeners_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine
