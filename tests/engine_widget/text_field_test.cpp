// Text fields and boxes: focus by tap, typing, submit, focus hand-over, secure entry and bad input.
#include "engine/native/text_field.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/testing/harness.hpp"
#include "engine/testing/ui_driver.hpp"
#include "engine/widget/button.hpp"

using namespace engine;
using namespace engine::native;
namespace ui = engine::testing::ui;

namespace {

struct Log {
    std::vector<std::string> events;  // "phase:text"
    // The returned handler refers to this very Log, so events do not reach a copy of it.
    std::function<void(const UserInputEvent&)> listener() {
        return [this](const UserInputEvent& e) { events.push_back(e.phase + ":" + e.text); };
    }
};

TextFieldDef field(const std::string& id, double y) {
    TextFieldDef d;
    d.id = id;
    d.x = 240;
    d.y = y;
    d.width = 200;
    d.height = 30;
    d.placeholder = " email";
    return d;
}

}  // namespace

TEST(NativeTextField, TypingAndSubmittingSendsEachPhase) {
    engine::testing::Harness h;
    Log log;
    TextFieldDef d = field("email", 100);
    d.listener = log.listener();
    auto f = newTextField(nullptr, d);
    EXPECT_EQ(f->shownText(), " email") << "the placeholder shows while empty";
    // Typing into a field focuses it first, which sends "began" with empty text, and then enters
    // the whole string as one edit. That is why "ab" gives one editing event and not two.
    ASSERT_TRUE(ui::typeInto(h, "email", "ab"));
    ui::type(h, "c");
    ui::backspace(h);
    // Submitting alone does not end the editing; "ended" comes only when the keyboard is
    // dismissed. After that, typed text has no receiver and type() returns false.
    ASSERT_TRUE(ui::submit(h));
    ui::dismissKeyboard(h);
    EXPECT_EQ(log.events, (std::vector<std::string>{"began:", "editing:ab", "editing:abc", "editing:ab",
                                                    "submitted:ab", "ended:ab"}));
    EXPECT_EQ(f->text(), "ab");
    EXPECT_FALSE(ui::type(h, "x")) << "no field has the keyboard now";
    EXPECT_EQ(f->text(), "ab");
}

TEST(NativeTextField, EditingEventsTellWhatChanged) {
    engine::testing::Harness h;
    std::vector<UserInputEvent> events;
    TextFieldDef d = field("name", 100);
    d.listener = [&](const UserInputEvent& e) { events.push_back(e); };
    // The returned pointer is dropped on purpose: the field is on the display, which keeps it
    // alive, and the test reaches it by its id.
    newTextField(nullptr, d);
    ui::typeInto(h, "name", "h\xC3\xA9");  // "hé"
    ui::backspace(h);
    // The three events are "began", the typing and the deletion. The é is two bytes in UTF-8 but
    // counts as one deleted character, and position 1 is where it began, just after the h.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].newCharacters, "h\xC3\xA9");
    EXPECT_EQ(events[1].oldText, "");
    EXPECT_EQ(events[2].text, "h") << "a deletion takes the whole character";
    EXPECT_EQ(events[2].numDeleted, 1);
    EXPECT_EQ(events[2].startPosition, 1);
}

TEST(NativeTextField, ASubmitThatMovesTheFocusSendsTheRestToTheNextField) {
    engine::testing::Harness h;
    // Declared before the first field because that field's handler captures it by reference; it is
    // filled in before any typing starts.
    TextFieldPtr password;
    Log passwordLog;
    TextFieldDef e = field("email", 100);
    e.listener = [&](const UserInputEvent& ev) {
        if (ev.phase == "submitted") setKeyboardFocus(password.get());
    };
    auto email = newTextField(nullptr, e);
    TextFieldDef p = field("password", 150);
    p.isSecure = true;
    p.listener = passwordLog.listener();
    password = newTextField(nullptr, p);
    // In a single-line field the line break acts as submit. Its handler moves the focus in the
    // middle of the string, so the characters after the break must go to whichever field has the
    // focus by then.
    ui::typeInto(h, "email", "a@b.c\nsecret");
    EXPECT_EQ(email->text(), "a@b.c");
    EXPECT_EQ(password->text(), "secret");
    EXPECT_EQ(ui::focusedField(h), "password");
    EXPECT_EQ(passwordLog.events.front(), "began:");
}

TEST(NativeTextField, SecureEntryShowsDotsAndKeepsTheSecretOutOfDumps) {
    engine::testing::Harness h;
    TextFieldDef d = field("password", 100);
    d.isSecure = true;
    auto f = newTextField(nullptr, d);
    // This is six characters in seven bytes, so counting bytes would show a dot too many.
    ui::typeInto(h, "password", "s3cr\xC3\xA9t");
    EXPECT_EQ(f->shownText(), "\u2022\u2022\u2022\u2022\u2022\u2022") << "one dot per character";
    // The dump must not contain the typed text, while fieldText() still gives the test the real
    // content.
    EXPECT_EQ(h.dump().find("s3cr"), std::string::npos);
    EXPECT_EQ(ui::fieldText(h, "password"), "s3cr\xC3\xA9t");
}

TEST(NativeTextField, TheKeyboardTypeAndBadBytesLimitWhatIsTyped) {
    engine::testing::Harness h;
    struct Case {
        InputType type;
        std::string typed;
        std::string expected;
    } cases[] = {
        {InputType::Number, "12ab3", "123"},
        {InputType::Decimal, "1.5.2x", "1.52"},
        {InputType::Phone, "+1 (555) 12a", "+1 (555) 12"},
        {InputType::Email, "A@b.C", "A@b.C"},
        {InputType::Default, "ok\xFF\xC3(\x01tab\t", "ok(tab"},  // malformed UTF-8 and control bytes dropped
    };
    // Characters that do not fit are dropped one at a time and the rest is kept. In "1.5.2x" the
    // second point and the x go, leaving 1.52. In the last case the byte C3 opens a two-byte
    // character, but the bracket after it cannot continue one, so C3 goes and the bracket stays.
    for (const auto& c : cases) {
        TextFieldDef d = field("f", 100);
        d.inputType = c.type;
        auto f = newTextField(nullptr, d);
        ui::typeInto(h, "f", c.typed);
        EXPECT_EQ(f->text(), c.expected) << c.typed;
        // The next case uses the same id, so this field must be gone before typeInto() looks for
        // it.
        f->removeSelf();
    }
}

TEST(NativeTextField, ARemovedFieldEndsItsEditingBeforeLettingGo) {
    engine::testing::Harness h;
    Log log;
    TextFieldDef d = field("email", 100);
    d.listener = log.listener();
    auto f = newTextField(nullptr, d);
    ui::typeInto(h, "email", "typed");
    // Removing a focused field must first send "ended" with the current text and then give up the
    // keyboard, so a listener that stores the text on "ended" still gets it.
    f->removeSelf();
    EXPECT_EQ(keyboardFocus(), nullptr);
    EXPECT_EQ(log.events, (std::vector<std::string>{"began:", "editing:typed", "ended:typed"}))
        << "what was typed is taken, not lost";
    EXPECT_FALSE(ui::type(h, "more"));
}

TEST(NativeTextField, ATouchElsewhereEndsTheEditingBeforeItArrives) {
    engine::testing::Harness h;
    Log log;
    TextFieldDef d = field("email", 100);
    d.listener = log.listener();
    newTextField(nullptr, d);
    std::string seenAtPress;
    engine::widget::ButtonDef b;
    b.id = "go";
    b.x = 240;
    b.y = 250;
    // Copies the latest field event at the moment of the press, which records the order of the
    // two. The log is not empty by then because the typing comes before the tap.
    b.onPress = [&](const engine::widget::ButtonEvent&) { seenAtPress = log.events.back(); };
    engine::widget::newButton(nullptr, b);
    ui::typeInto(h, "email", "ab");
    ASSERT_TRUE(h.tap("go"));
    EXPECT_EQ(seenAtPress, "ended:ab") << "the button's press comes after the field's end";
    EXPECT_EQ(keyboardFocus(), nullptr);
    // A touch on the field itself keeps the keyboard.
    ui::typeInto(h, "email", "c");
    ASSERT_TRUE(h.tap("email"));
    EXPECT_EQ(ui::focusedField(h), "email");
}

TEST(NativeTextField, TappingAnotherFieldEndsTheFirst) {
    engine::testing::Harness h;
    Log a, b;
    TextFieldDef da = field("a", 100);
    da.listener = a.listener();
    TextFieldDef db = field("b", 160);
    db.listener = b.listener();
    newTextField(nullptr, da);
    newTextField(nullptr, db);
    ui::typeInto(h, "a", "1");
    // Focusing the second field needs no dismissal in between. The first gets its "ended" with the
    // text it held, and the second starts with a "began" of its own.
    ASSERT_TRUE(ui::focusField(h, "b"));
    EXPECT_EQ(a.events.back(), "ended:1");
    EXPECT_EQ(b.events, std::vector<std::string>{"began:"});
}

TEST(NativeTextField, ACoverInFrontKeepsTheFieldFromFocusing) {
    engine::testing::Harness h;
    newTextField(nullptr, field("email", 100));
    auto cover = display::newRect(nullptr, 240, 160, 480, 320);
    cover->isHitTestable = true;
    // The cover is almost invisible, but it still takes touches, and its listener returns true to
    // keep them. The touch therefore does not get through to the field, and focusField() reports
    // false.
    cover->alpha = 0.01;
    cover->addTouchListener([](const TouchEvent&) { return true; });
    EXPECT_FALSE(ui::focusField(h, "email"));
}

TEST(NativeTextBox, ReturnStartsANewLineAndSetTextSendsNothing) {
    engine::testing::Harness h;
    Log log;
    TextFieldDef d = field("notes", 100);
    d.height = 80;
    d.listener = log.listener();
    auto box = newTextBox(nullptr, d);
    // In a box the line break is kept as text, so no submit may be sent when it is typed after
    // "one".
    ui::typeInto(h, "notes", "one\ntwo");
    EXPECT_EQ(box->text(), "one\ntwo");
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "submitted:one"), 0);
    std::size_t before = log.events.size();
    // Text set from code replaces the content without an event; only the user's typing is
    // reported.
    box->setText("reset");
    EXPECT_EQ(log.events.size(), before);
    EXPECT_EQ(box->text(), "reset");
}
