// Table views: lazy row drawing, row touch phases, swipes, sticky categories, reload, delete and scrolling.
#include "engine/widget/table_view.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/testing/harness.hpp"
#include "engine/widget/button.hpp"

using namespace engine;
using namespace engine::widget;

namespace {

// A 300 x 200 table centred at (240, 160): rows span x 90..390, the view y 60..260.
struct Fixture {
    // The harness is declared first so that it is built before the table and destroyed after it.
    engine::testing::Harness h;
    TableViewPtr table;
    std::map<int, int> renders;  // row index -> times drawn
    std::vector<std::pair<std::string, int>> touches;

    explicit Fixture(int rows, double rowHeight = 40, std::vector<int> categories = {}) {
        TableViewDef d;
        d.id = "table";
        d.x = 240;
        d.y = 160;
        d.width = 300;
        d.height = 200;
        // Both handlers capture this, so a Fixture has to stay at the address where it was built;
        // a copy's table would go on reporting to the first one.
        d.onRowRender = [this](const RowRenderEvent& e) {
            ++renders[e.row->index()];
            TextDef t;
            t.text = "row " + std::to_string(e.row->index());
            auto label = display::newText(e.row->view(), t, 10, 10);
            label->name = "label" + std::to_string(e.row->index());
        };
        d.onRowTouch = [this](const RowTouchEvent& e) { touches.emplace_back(e.phase, e.row->index()); };
        table = newTableView(nullptr, d);
        // Row numbers start at 1. Each row carries ten times its number as its params, so row 3
        // holds 30, which shows later that a row kept its own data.
        for (int i = 1; i <= rows; ++i) {
            RowDef r;
            r.rowHeight = rowHeight;
            r.isCategory = std::find(categories.begin(), categories.end(), i) != categories.end();
            r.params = i * 10;
            table->insertRow(r);
        }
    }
    // The screen y of the middle of row `index` when the list is not scrolled.
    double rowMiddle(int index, double rowHeight = 40) const { return 60 + (index - 0.5) * rowHeight; }
};

}  // namespace

TEST(WidgetTable, RowsAreDrawnWhenTheyComeIntoView) {
    Fixture f(50);
    // The map is asked with count() because operator[] would add a zero entry for a row not drawn,
    // and the loop at the end expects 1 for each entry.
    EXPECT_EQ(f.renders.count(1), 1u);
    EXPECT_EQ(f.renders.count(40), 0u) << "far rows wait until they show";
    EXPECT_EQ(f.table->row(40)->view(), nullptr);
    // Row 40 starts at 39 * 40 = 1560, which can be brought to the top. Row 50 starts at 1960, but
    // the 2000-high content allows no offset above 2000 - 200 = 1800, so the list stops there.
    f.table->scrollToIndex(40, 0);
    EXPECT_EQ(f.renders[40], 1);
    ASSERT_NE(f.table->row(40)->view(), nullptr);
    EXPECT_DOUBLE_EQ(f.table->contentOffset(), 39 * 40);
    f.table->scrollToIndex(50, 0);
    EXPECT_DOUBLE_EQ(f.table->contentOffset(), 50 * 40 - 200) << "the last rows cannot go above the bottom";
    // Scrolling on must not draw a row a second time.
    for (const auto& [index, times] : f.renders) EXPECT_EQ(times, 1) << "row " << index;
}

TEST(WidgetTable, ATapOnARowPressesReleasesAndTaps) {
    Fixture f(5);
    f.h.touchAt(200, f.rowMiddle(3), TouchPhase::Began);
    TableRow* row = f.table->row(3);
    EXPECT_EQ(std::any_cast<int>(row->params()), 30);
    f.h.touchAt(200, f.rowMiddle(3), TouchPhase::Ended);
    EXPECT_EQ(f.touches,
              (std::vector<std::pair<std::string, int>>{{"press", 3}, {"release", 3}, {"tap", 3}}));
}

TEST(WidgetTable, AVerticalDragCancelsTheRowAndScrolls) {
    Fixture f(20);
    // The finger moves up three rows, 3 * 40 = 120, which is the offset expected before any throw.
    // The press goes to row 4 first and is taken back once the move turns into a scroll.
    f.h.drag({200, f.rowMiddle(4)}, {200, f.rowMiddle(1)}, 6);
    ASSERT_GE(f.touches.size(), 2u);
    EXPECT_EQ(f.touches[0], (std::pair<std::string, int>{"press", 4}));
    EXPECT_EQ(f.touches[1], (std::pair<std::string, int>{"cancelled", 4}));
    EXPECT_EQ(f.touches.size(), 2u) << "no release or tap after a scroll";
    EXPECT_NEAR(f.table->contentOffset(), 120, 1e-9);
    f.h.advance(3000);
    EXPECT_FALSE(f.table->isMoving());
    EXPECT_GT(f.table->contentOffset(), 120);
}

TEST(WidgetTable, SidewaysMovesAreSwipes) {
    // The sideways movement of 80 far outweighs the 5 down, so the list stays at 0. One swipe
    // event replaces the release and tap, although the drag comes in 4 steps.
    struct Case {
        double dx;
        const char* phase;
    } cases[] = {{-80, "swipeLeft"}, {80, "swipeRight"}};
    for (const auto& c : cases) {
        Fixture f(5);
        f.h.drag({240, f.rowMiddle(2)}, {240 + c.dx, f.rowMiddle(2) + 5}, 4);
        EXPECT_EQ(f.touches, (std::vector<std::pair<std::string, int>>{{"press", 2}, {c.phase, 2}}));
        EXPECT_DOUBLE_EQ(f.table->contentOffset(), 0);
    }
}

TEST(WidgetTable, ACategoryStaysAtTheTopUntilTheNextPushesItOff) {
    Fixture f(30, 40, {1, 11});
    // A row's view sits inside a holder, and it is the holder's y in the content that moves when a
    // header is pinned.
    auto y = [&](int index) { return f.table->row(index)->view()->parent()->y; };
    f.table->scrollToOffset(100, 0);
    EXPECT_DOUBLE_EQ(y(1), 100) << "header 1 is pinned to the top";
    // Row 11, the next header, starts at 10 * 40 = 400. A 40-high header above it can go no lower
    // than 400 - 40 = 360, although the top of the view is already at 380.
    f.table->scrollToOffset(380, 0);
    EXPECT_DOUBLE_EQ(y(1), 360) << "header 2 (at 400) pushes it up";
    f.table->scrollToOffset(500, 0);
    EXPECT_DOUBLE_EQ(y(11), 500);
    EXPECT_DOUBLE_EQ(y(1), 0) << "back in its place, out of view";
    // The pinned header takes the touch at the top of the view, not the row scrolled under it.
    f.touches.clear();
    // Screen y 70 is 10 below the top of the view, so content y 510. That is inside row 13, which
    // spans 480 to 520, yet the pinned row 11 lies over it and must get the touch.
    f.h.touchAt(200, 70, TouchPhase::Began);
    f.h.touchAt(200, 70, TouchPhase::Ended);
    ASSERT_FALSE(f.touches.empty());
    EXPECT_EQ(f.touches.front().second, 11);
}

TEST(WidgetTable, ReloadDrawsTheDrawnRowsAgain) {
    Fixture f(30);
    // The counts are copied before the reload, which changes the originals. Rows drawn earlier
    // must gain exactly one, and row 30, not drawn before, must stay undrawn.
    auto drawn = f.renders;
    // This reference does not keep the old label alive, so the test can tell afterwards whether it
    // was destroyed or at least removed from the display.
    DisplayObjectRef oldLabel = f.table->row(1)->view()->child(0)->self();
    f.table->reloadData();
    for (const auto& [index, times] : drawn) EXPECT_EQ(f.renders[index], times + 1);
    EXPECT_TRUE(oldLabel.expired() || oldLabel.lock()->isRemoved());
    EXPECT_EQ(f.renders.count(30), 0u);
}

TEST(WidgetTable, DeletingARowFromItsOwnReleaseRenumbersTheRest) {
    engine::testing::Harness h;
    std::vector<std::string> phases;
    TableViewDef d;
    d.x = 240;
    d.y = 160;
    d.width = 300;
    d.height = 200;
    // The handler has to name the table before it exists, so it captures this pointer by reference
    // and the pointer is filled in after creation.
    TableView* raw = nullptr;
    d.onRowTouch = [&](const RowTouchEvent& e) {
        phases.push_back(e.phase);
        // The row is deleted while the table is still handling its touch. The table must notice
        // this and leave out the tap that would otherwise follow the release.
        if (e.phase == "release") raw->deleteRow(e.row->index());
    };
    auto t = newTableView(nullptr, d);
    raw = t.get();
    for (int i = 1; i <= 3; ++i) {
        RowDef r;
        r.id = "r" + std::to_string(i);
        t->insertRow(r);
    }
    // The rows take the default height; at 40 each, 60 + 1.5 * 40 = 120 is the middle of row 2.
    h.touchAt(200, 60 + 1.5 * 40, TouchPhase::Began);
    h.touchAt(200, 60 + 1.5 * 40, TouchPhase::Ended);
    EXPECT_EQ(phases, (std::vector<std::string>{"press", "release"})) << "a deleted row gets no tap";
    ASSERT_EQ(t->numRows(), 2u);
    // The third row moves up into the gap, so both its place and its own index must become 2. An
    // index outside the list is refused with false.
    EXPECT_EQ(t->row(2)->id(), "r3");
    EXPECT_EQ(t->row(2)->index(), 2);
    EXPECT_FALSE(t->deleteRow(7));
    t->deleteAllRows();
    EXPECT_EQ(t->numRows(), 0u);
    EXPECT_DOUBLE_EQ(t->contentHeight(), 0);
}

TEST(WidgetTable, PressedRowsShowTheirOverColour) {
    Fixture f(3);
    TableRow* row = f.table->row(2);
    // The first colour is for rest and the second for a pressed row. They differ only in alpha,
    // 0.4 and 0.1, so alpha is what the checks read.
    row->setRowColor(Color::rgb(0.8, 0, 0, 0.4), Color::rgb(0.8, 0, 0, 0.1));
    // The background is the first child of the holder around the row's view, not a part of the
    // view itself.
    auto* background = row->view()->parent()->child(0);
    f.h.touchAt(200, f.rowMiddle(2), TouchPhase::Began);
    EXPECT_FLOAT_EQ(background->fill.color.a, 0.1f);
    f.h.touchAt(200, f.rowMiddle(2), TouchPhase::Ended);
    EXPECT_FLOAT_EQ(background->fill.color.a, 0.4f);
}

TEST(WidgetTable, AButtonInARowHandsAVerticalDragToTheTable) {
    Fixture f(20);
    int releases = 0;
    ButtonDef b;
    b.id = "cancel";
    b.x = 250;
    b.y = 20;
    b.width = 50;
    b.height = 30;
    b.onRelease = [&](const ButtonEvent&) { ++releases; };
    f.table->row(2)->view()->insert(Button::create(b));
    // The button's x of 250 counts from the row's left edge, so on screen it is at 90 + 250 = 340,
    // and its y of 20 is the row's middle. Lifting the finger 60 higher must scroll by 60 and not
    // release the button.
    f.h.drag({90 + 250, f.rowMiddle(2)}, {90 + 250, f.rowMiddle(2) - 60}, 5);
    EXPECT_EQ(releases, 0);
    EXPECT_NEAR(f.table->contentOffset(), 60, 1e-9);
    // The list goes back to the top so that the button is where it started. The touch log is then
    // emptied so that only events caused by the tap can appear in it.
    f.table->scrollToOffset(0, 0);
    f.touches.clear();
    ASSERT_TRUE(f.h.tap("cancel"));
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(f.touches.empty()) << "the button's tap is not the row's";
}

TEST(WidgetTable, ScrollToIndexEasesAndCallsBack) {
    Fixture f(30);
    int done = 0;
    // Row 10 starts at 9 * 40 = 360. Half way through the 400 ms the offset lies strictly between
    // 0 and 360 and the callback has not run.
    f.table->scrollToIndex(10, 400, [&] { ++done; });
    f.h.advance(200);
    EXPECT_GT(f.table->contentOffset(), 0);
    EXPECT_LT(f.table->contentOffset(), 360);
    EXPECT_EQ(done, 0);
    f.h.advance(300);
    EXPECT_EQ(done, 1);
    EXPECT_DOUBLE_EQ(f.table->contentOffset(), 360);
    // Callers may wait for the callback, so it must also run when there is no such row to scroll
    // to.
    f.table->scrollToIndex(99, 0, [&] { ++done; });
    EXPECT_EQ(done, 2) << "an unknown row still answers";
}

TEST(WidgetTable, ARowHandlerMayCloseTheWholeList) {
    engine::testing::Harness h;
    std::vector<std::string> phases;
    int scrollEvents = 0;
    TableViewDef d;
    d.x = 240;
    d.y = 160;
    d.width = 300;
    d.height = 200;
    TableViewPtr t;
    d.onRowTouch = [&](const RowTouchEvent& e) {
        phases.push_back(e.phase);
        // The handler takes the list off the display in the middle of its own touch. The variable
        // t still holds the object, which is why numRows() can be asked afterwards.
        if (e.phase == "release") t->removeSelf();  // a popup closed from its own row
    };
    d.listener = [&](const ScrollEvent&) { ++scrollEvents; };
    t = newTableView(nullptr, d);
    t->insertRow(RowDef{});
    h.touchAt(200, 80, TouchPhase::Began);
    // The count is taken between press and release, so only events sent during or after the
    // removal can change it.
    int before = scrollEvents;
    h.touchAt(200, 80, TouchPhase::Ended);
    EXPECT_EQ(phases, (std::vector<std::string>{"press", "release"}));
    EXPECT_EQ(scrollEvents, before) << "a removed list reports nothing more";
    EXPECT_EQ(t->numRows(), 0u);
    // This gives up the test's own hold on the table. The frames that follow show that no work
    // left over from the touch still reaches it.
    t.reset();
    h.frames(2);
}
