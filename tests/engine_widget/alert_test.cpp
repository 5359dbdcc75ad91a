// Alerts: answering calls the listener with the button's index at the next async phase; modal; in front.
#include "engine/native/alert.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/display/display.hpp"
#include "engine/display/text.hpp"
#include "engine/testing/harness.hpp"
#include "engine/testing/ui_driver.hpp"
#include "engine/widget/button.hpp"

using namespace engine;
using namespace engine::native;
namespace ui = engine::testing::ui;

// The loop builds a new harness for each index, so each answer starts from a screen without
// alerts. Index 1 is "Yes" and 2 is "No": the listener gets the button's place in the list counted
// from 1.
TEST(NativeAlert, AnsweringCallsTheListenerWithTheButtonIndex) {
    for (int index : {1, 2}) {
        engine::testing::Harness h;
        std::vector<AlertEvent> answers;
        showAlert("Account created successfully.", "Would you like to login now?", {"Yes", "No"},
                  [&](const AlertEvent& e) { answers.push_back(e); });
        auto open = ui::alerts(h);
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0].title, "Account created successfully.");
        EXPECT_EQ(open[0].buttons, (std::vector<std::string>{"Yes", "No"}));
        // The driver's answer is followed by no h.frames call, yet the listener has run by the
        // next line, so this helper steps the frame itself. The native answerAlert used in the
        // next test does not.
        ASSERT_TRUE(ui::answerAlert(h, index));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].action, "clicked");
        EXPECT_EQ(answers[0].index, index);
        EXPECT_TRUE(ui::alerts(h).empty());
        EXPECT_EQ(h.find("alert"), nullptr);
    }
}

TEST(NativeAlert, TheListenerRunsAtTheNextAsyncPhase) {
    engine::testing::Harness h;
    int calls = 0;
    AlertHandle a = showAlert("Network Connection", "Error Connecting to Server\n\nPlaying Offline", {"Okay"},
                              [&](const AlertEvent&) { ++calls; });
    // The call accepts the answer at once and returns true, but the listener is only queued. That
    // is why the count is still 0 on the next line and reaches 1 after one frame.
    ASSERT_TRUE(answerAlert(a, 1));
    EXPECT_EQ(calls, 0) << "not inside the click";
    h.frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(answerAlert(a, 1)) << "an answered alert is gone";
    // Two spare frames give a listener queued twice the chance to show itself; the count has to
    // stay at 1.
    h.frames(2);
    EXPECT_EQ(calls, 1);
}

TEST(NativeAlert, WrongAnswersAndCancelling) {
    engine::testing::Harness h;
    std::vector<AlertEvent> answers;
    AlertHandle a = showAlert("Sorry", "Try", {}, [&](const AlertEvent& e) { answers.push_back(e); });
    EXPECT_EQ(ui::alerts(h).front().buttons, std::vector<std::string>{"OK"}) << "no buttons means one OK";
    // With the single default button only index 1 is valid, so 0 and 2 fall just outside on either
    // side. A refused answer returns false and leaves the alert open, which the successful cancel
    // further down depends on.
    EXPECT_FALSE(answerAlert(a, 0));
    EXPECT_FALSE(answerAlert(a, 2));
    EXPECT_FALSE(answerAlert(AlertHandle{999}, 1));
    EXPECT_FALSE(ui::answerAlert(h, 3));
    ASSERT_TRUE(cancelAlert(a));
    h.frames(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].action, "cancelled");
    // Buttons count from 1, so index 0 cannot be mistaken for a button when the alert was
    // cancelled.
    EXPECT_EQ(answers[0].index, 0);
    EXPECT_FALSE(cancelAlert(a));
    EXPECT_FALSE(ui::answerAlert(h, 1)) << "nothing left to answer";
}

// The menu button spans 40 to 440 across and 10 to 310 down, so the touch at (60, 40) lies on it
// but beside the alert's box. If the alert let touches through, the button's count would rise.
TEST(NativeAlert, ItIsModalAndStaysInFrontOfLaterOverlays) {
    engine::testing::Harness h;
    int below = 0;
    widget::ButtonDef b;
    b.id = "menuButton";
    b.x = 240;
    b.y = 160;
    b.width = 400;
    b.height = 300;
    b.onRelease = [&](const widget::ButtonEvent&) { ++below; };
    widget::newButton(nullptr, b);
    int answered = 0;
    showAlert("Quorvex Racing", "Thanks", {"Understood"}, [&](const AlertEvent&) { ++answered; });
    // An overlay put up after the alert, as a loading screen would be.
    auto overlay = display::newRect(nullptr, 240, 160, 480, 320);
    overlay->isHitTestable = true;
    // Returning true consumes the touch, so an overlay lying in front of the alert would keep the
    // answer from ever reaching the alert's button.
    overlay->addTouchListener([](const TouchEvent&) { return true; });
    h.frames(1);
    h.touchAt(60, 40, TouchPhase::Began);
    h.touchAt(60, 40, TouchPhase::Ended);
    EXPECT_EQ(below, 0) << "the alert's cover takes touches beside the box";
    ASSERT_TRUE(ui::answerAlert(h, "Understood"));
    EXPECT_EQ(answered, 1) << "the alert's button is reached over the later overlay";
    // The overlay covers the menu button and consumes touches, so it has to go before the tap can
    // show that the answered alert no longer blocks anything.
    overlay->removeSelf();
    h.tap("menuButton");
    EXPECT_EQ(below, 1);
}

TEST(NativeAlert, AlertsStackNewestInFrontAndKeepLineBreaks) {
    engine::testing::Harness h;
    std::vector<int> order;
    showAlert("First", "one line", {"OK"}, [&](const AlertEvent&) { order.push_back(1); });
    showAlert("Second", "line\n\nthree", {"OK"}, [&](const AlertEvent&) { order.push_back(2); });
    auto open = ui::alerts(h);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].title, "Second");
    EXPECT_EQ(open[0].message, "line\n\nthree");
    // Two alerts are open here, and the lookup by id has to give the message of the one in front.
    // The cast yields null if the object found is not a text.
    auto* message = dynamic_cast<Text*>(h.find("alertMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "line\n\nthree");
    EXPECT_GT(message->height(), 2 * 13) << "three lines tall";
    // Each answer goes to the front alert, so the second alert is answered first and the first one
    // after it, giving the order 2, 1.
    ui::answerAlert(h, 1);
    ui::answerAlert(h, 1);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

// The new alert is opened from inside the first one's listener, so the code that delivers answers
// must cope with the set of alerts growing while it runs.
TEST(NativeAlert, AListenerMayShowTheNextAlert) {
    engine::testing::Harness h;
    bool second = false;
    showAlert("Error", "All fields required", {"Try Again"}, [&](const AlertEvent&) {
        showAlert("Again", "", {"OK"}, [&](const AlertEvent&) { second = true; });
    });
    ui::answerAlert(h, 1);
    ASSERT_TRUE(ui::hasAlert(h, "Again"));
    ui::answerAlert(h, 1);
    EXPECT_TRUE(second);
}

TEST(NativeAlert, AVeryLongMessageKeepsItsButtonsOnScreen) {
    engine::testing::Harness h;
    std::string message;
    // Three lines already stand more than 26 units tall in the stacking test, so sixty would push
    // the button below the screen if the box simply grew with its text.
    for (int i = 0; i < 60; ++i) message += "db error message = disk I/O error\n";
    bool answered = false;
    showAlert("Error Accessing DB", message, {"OK"}, [&](const AlertEvent&) { answered = true; });
    Vec2 centre;
    ASSERT_TRUE(h.centreOf("alertButton1", centre));
    EXPECT_LT(centre.y, display::contentHeight());
    EXPECT_GT(centre.y, 0);
    ASSERT_TRUE(ui::answerAlert(h, 1));
    EXPECT_TRUE(answered);
}
