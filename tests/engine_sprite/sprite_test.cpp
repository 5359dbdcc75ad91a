// Sprite sequences at exact frames of virtual time: timing, loop counts, bounce, events and control.
#include "engine/display/sprite/sprite.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/group.hpp"
#include "tests/engine_sprite/sheet_files.hpp"

namespace {

using engine::LoopDirection;
using engine::Sprite;
using engine::SpritePhase;
using engine::SpriteSequence;

class SpriteTest : public ::testing::Test {
  protected:
    SpriteTest() {
        sheet = engine::ImageSheet::create(files.write("grid.png", 5, 5, 44, 44, {kRed, kGreen, kBlue}),
                                           engine::SheetLayout{44, 44, 25, 220, 220, {}});
    }

    std::shared_ptr<Sprite> make(std::vector<SpriteSequence> sequences) {
        auto s = Sprite::create(sheet, std::move(sequences));
        s->addSpriteListener([this, s = s.get()](const engine::SpriteEvent& e) {
            log.push_back(std::to_string(frameNo) + ":" + e.phaseName() + ":" + std::to_string(s->frame()));
        });
        return s;
    }

    // Display frames of 1/60 s, numbered from 1 as they run.
    void frames(Sprite& s, int n) {
        for (int i = 0; i < n; ++i) {
            ++frameNo;
            s.advance(engine::Clock::kFrameMs);
        }
    }

    SheetFiles files;
    engine::ImageSheetPtr sheet;
    std::vector<std::string> log;
    int frameNo = 0;
};

TEST_F(SpriteTest, FrameChangesLandOnTheFrameWhereTheirTimeIsReached) {
    // 25 frames in 1500 ms: 60 ms a frame, so frame k + 1 shows from display frame ceil(3.6 k).
    auto s = make({{"fireBall", 1, 25, {}, 1500, 0, LoopDirection::Forward}});
    s->play();
    for (int f = 1; f <= 200; ++f) {
        frames(*s, 1);
        int expected = (f * 5 / 18) % 25 + 1;  // floor(f * 1000 / 60 / 60), exact in whole numbers
        ASSERT_EQ(s->frame(), expected) << "display frame " << f;
    }
    EXPECT_TRUE(s->isPlaying());  // loopCount 0 plays for ever
}

// A sequence played for some display frames: the events it sends ("frame:phase:frame of the sequence"),
// and where it stands afterwards.
struct PlayCase {
    const char* name;
    std::vector<SpriteSequence> sequences;
    const char* play;  // the sequence to play; empty: the first
    int frames;
    std::vector<std::string> events;
    bool playingAfter;
    int sheetFrameAfter;
};

class SpritePlay : public SpriteTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(SpritePlay, SendsItsEventsOnTheirFrames) {
    const PlayCase& c = GetParam();
    auto s = make(c.sequences);
    if (*c.play) {
        ASSERT_TRUE(s->setSequence(c.play));
    }
    s->play();
    frames(*s, c.frames);
    EXPECT_EQ(log, c.events);
    EXPECT_EQ(s->isPlaying(), c.playingAfter);
    EXPECT_EQ(s->sheetFrame(), c.sheetFrameAfter);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SpritePlay,
                         ::testing::Values(
                             // 4 frames in 200 ms (50 ms each), twice: changes at 50, 100, 150 ms; a run ends
                             // every 200 ms, and the last ends on the last frame.
                             PlayCase{"loopCountEndsOnTheLastFrame",
                                      {{"run", 3, 4, {}, 200, 2, LoopDirection::Forward}},
                                      "",
                                      30,
                                      {"0:began:1", "3:next:2", "6:next:3", "9:next:4", "12:loop:1",
                                       "15:next:2", "18:next:3", "21:next:4", "24:ended:4"},
                                      false,
                                      6},
                             // The switches: one frame of 10 ms, played once, ends at the next display frame.
                             PlayCase{"oneFramePlayedOnce",
                                      {{"switchOff", 1, 1, {}, 10, 1, LoopDirection::Forward},
                                       {"switchOn", 2, 1, {}, 10, 1, LoopDirection::Forward}},
                                      "switchOn",
                                      2,
                                      {"0:began:1", "1:ended:1"},
                                      false,
                                      2},
                             // Time zero: one sequence frame per display frame, for ever.
                             PlayCase{"timeZeroStepsEveryDisplayFrame",
                                      {{"stay", 1, 2, {}, 0, 0, LoopDirection::Forward}},
                                      "",
                                      3,
                                      {"0:began:1", "1:next:2", "2:loop:1", "3:next:2"},
                                      true,
                                      2},
                             // Bounce goes there and back, and ends on the first frame.
                             PlayCase{"bounceEndsOnTheFirstFrame",
                                      {{"swing", 1, 3, {}, 0, 2, LoopDirection::Bounce}},
                                      "",
                                      10,
                                      {"0:began:1", "1:next:2", "2:next:3", "3:bounce:2", "4:loop:1",
                                       "5:next:2", "6:next:3", "7:bounce:2", "8:ended:1"},
                                      false,
                                      1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteTest, AnEndedSequencePlaysAgainFromItsFirstFrame) {
    auto s = make({{"run", 3, 4, {}, 200, 2, LoopDirection::Forward}});
    s->play();
    frames(*s, 30);
    ASSERT_FALSE(s->isPlaying());
    s->play();
    EXPECT_EQ(s->frame(), 1);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(SpriteTest, FrameListPlaysInItsOwnOrder) {
    auto s = make({{"mixed", 1, 1, {7, 3, 9}, 300, 0, LoopDirection::Forward}});
    EXPECT_EQ(s->numFrames(), 3);
    std::vector<int> shown;
    s->play();
    for (int i = 0; i < 4; ++i) {
        shown.push_back(s->sheetFrame());
        frames(*s, 6);  // 100 ms
    }
    EXPECT_EQ(shown, (std::vector<int>{7, 3, 9, 7}));
}

TEST_F(SpriteTest, PauseKeepsTheFrameAndItsTimeAndSetSequenceStops) {
    auto s = make(
        {{"a", 1, 4, {}, 400, 0, LoopDirection::Forward}, {"b", 10, 2, {}, 100, 0, LoopDirection::Forward}});
    s->play();
    frames(*s, 4);  // 66.7 ms into frame 1 of 100 ms
    s->pause();
    frames(*s, 30);
    EXPECT_EQ(s->frame(), 1);
    s->play();
    frames(*s, 2);  // 100 ms reached
    EXPECT_EQ(s->frame(), 2);
    s->setFrame(4);
    EXPECT_EQ(s->sheetFrame(), 4);
    s->setFrame(99);  // clamped
    EXPECT_EQ(s->frame(), 4);

    EXPECT_TRUE(s->setSequence("b"));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->sequence(), "b");
    EXPECT_EQ(s->sheetFrame(), 10);
    EXPECT_FALSE(s->setSequence("nope"));
    EXPECT_EQ(s->sequence(), "b");
}

TEST_F(SpriteTest, TimeScaleSpeedsPlayUp) {
    auto s = make({{"a", 1, 4, {}, 400, 0, LoopDirection::Forward}});
    s->timeScale = 2;
    s->play();
    frames(*s, 3);  // 50 ms of clock, 100 ms of sprite time
    EXPECT_EQ(s->frame(), 2);
}

TEST_F(SpriteTest, ListenersMaySwitchSequenceOrRemoveTheSprite) {
    // The portal: "portalGo" once, then back to "portalStay" from its ended event.
    auto s = make({{"portalStay", 1, 2, {}, 30, 0, LoopDirection::Forward},
                   {"portalGo", 1, 12, {}, 1000, 1, LoopDirection::Forward}});
    s->addSpriteListener([s = s.get()](const engine::SpriteEvent& e) {
        if (e.phase == SpritePhase::Ended && s->sequence() == "portalGo") {
            s->setSequence("portalStay");
            s->play();
        }
    });
    s->setSequence("portalGo");
    s->play();
    frames(*s, 61);
    EXPECT_EQ(s->sequence(), "portalStay");
    EXPECT_TRUE(s->isPlaying());

    auto doomed = make({{"a", 1, 3, {}, 0, 0, LoopDirection::Forward}});
    auto group = engine::Group::create();
    group->insert(doomed);
    doomed->addSpriteListener([d = doomed.get()](const engine::SpriteEvent& e) {
        if (e.phase == SpritePhase::Next) d->removeSelf();
    });
    doomed->play();
    engine::Sprite* raw = doomed.get();
    doomed.reset();  // the group holds the last reference until removal
    raw->advance(engine::Clock::kFrameMs);
    EXPECT_EQ(group->numChildren(), 0u);
}

TEST_F(SpriteTest, FramesTheSheetLacksWarnOnce) {
    int warnings = 0;
    auto previous = engine::log::setSink(
        [&](engine::log::Level l, std::string_view) { warnings += l == engine::log::Level::Warning; });
    auto s = Sprite::create(sheet, {{"far", 24, 4, {}, 0, 0, LoopDirection::Forward}});
    engine::log::setSink(previous);
    EXPECT_EQ(warnings, 1);
    s->play();
    EXPECT_DOUBLE_EQ(s->width(), 44);
    s->advance(engine::Clock::kFrameMs);
    s->advance(engine::Clock::kFrameMs);
    EXPECT_EQ(s->sheetFrame(), 26);
    EXPECT_DOUBLE_EQ(s->width(), 0);  // no frame rectangle to size by
}

TEST_F(SpriteTest, NoSequencesPlaysEveryFrame) {
    auto s = Sprite::create(sheet);
    EXPECT_EQ(s->sequence(), "default");
    EXPECT_EQ(s->numFrames(), 25);
    EXPECT_DOUBLE_EQ(s->width(), 44);
}

TEST_F(SpriteTest, TheFrameLoopMovesPlayingSpritesAtTheTransitionsPhase) {
    engine::Clock clock;
    engine::Loop loop(clock);
    auto s = make({{"a", 1, 4, {}, 200, 0, LoopDirection::Forward}});
    s->play();
    for (int i = 0; i < 9; ++i) loop.frame();
    EXPECT_EQ(s->frame(), 4);  // 150 ms
    s->pause();
    for (int i = 0; i < 9; ++i) loop.frame();
    EXPECT_EQ(s->frame(), 4);
}

}  // namespace
