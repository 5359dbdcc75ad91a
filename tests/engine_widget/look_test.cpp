// The spinner's steps, the window's text input path, and every widget on one screen, checked as drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "engine/display/display.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/native/text_field.hpp"
#include "engine/testing/harness.hpp"
#include "engine/testing/ui_driver.hpp"
#include "engine/widget/button.hpp"
#include "engine/widget/progress_view.hpp"
#include "engine/widget/scroll_view.hpp"
#include "engine/widget/slider.hpp"
#include "engine/widget/spinner.hpp"
#include "engine/widget/switch.hpp"
#include "engine/widget/table_view.hpp"
#include "engine/widget/wheel.hpp"

using namespace engine;
using namespace engine::widget;
namespace ui = engine::testing::ui;

TEST(WidgetSpinner, TurnsOneStepPerIntervalWhileRunning) {
    engine::testing::Harness h;
    SpinnerDef d;
    d.deltaAngle = 30;
    d.incrementEvery = 100;
    auto s = newSpinner(nullptr, d);
    h.advance(1000);
    EXPECT_DOUBLE_EQ(s->angle(), 0) << "still until started";
    s->start();
    h.advance(500);
    EXPECT_TRUE(s->isSpinning());
    // 500 ms at one step per 100 ms makes five steps of 30 degrees, or 150. The tolerance is one
    // step either way, since the frames need not line up with the intervals.
    EXPECT_NEAR(s->angle(), 150, 30);
    s->stop();
    double stopped = s->angle();
    h.advance(500);
    EXPECT_DOUBLE_EQ(s->angle(), stopped);
    // The spinner is started again and removed without a stop, so the final check covers only what
    // removal does by itself.
    s->start();
    s->removeSelf();
    h.advance(200);  // a removed spinner stops by itself
    EXPECT_FALSE(s->isSpinning());
}

// In a window the characters come as SDL text input events; here they are pushed as SDL would queue them.
TEST(NativeTextField, TheWindowsTextInputReachesTheFocusedField) {
    engine::testing::Harness h;
    // SDL counts these calls, so each one needs the matching SDL_QuitSubSystem at the end of the
    // test.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    native::TextFieldDef d;
    d.id = "email";
    d.x = 240;
    d.y = 100;
    auto f = native::newTextField(nullptr, d);
    ASSERT_TRUE(ui::focusField(h, "email"));
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    SDL_strlcpy(ev.text.text, "hi", sizeof ev.text.text);
    SDL_PushEvent(&ev);
    // The backspace is queued behind "hi" and both wait for the same frame. A result of "h" shows
    // that text and keys are applied in the order they came; the other way round would leave "hi".
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&key);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window would read them; the field already has them
    EXPECT_EQ(f->text(), "") << "applied at the frame's input phase";
    h.frames(1);
    EXPECT_EQ(f->text(), "h");
    native::setKeyboardFocus(nullptr);
    // The same "hi" is pushed again with the focus cleared. Had the field still been listening, it
    // would now hold "hhi".
    SDL_PushEvent(&ev);
    h.frames(1);
    EXPECT_EQ(f->text(), "h") << "no text input without a focused field";
    // This empties the queue so that the last event cannot reach a later test in the same process.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// The channels are plain ints, so differences can go negative and the sampler can return -1 for a
// point outside the picture.
struct Rgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}
bool blue(Rgb c) {
    return c.b > 180 && c.b > c.r + 80;
}
// There is no upper limit, so white passes as well as mid grey. The lower limit on red keeps the
// black background out.
bool grey(Rgb c) {
    return c.r > 40 && std::abs(c.r - c.g) < 25 && std::abs(c.g - c.b) < 30;
}
bool light(Rgb c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}
bool black(Rgb c) {
    return c.r < 12 && c.g < 12 && c.b < 12;
}
// The sum runs from 0 to 765 and serves to compare two samples as a ratio, such as a disabled face
// against an enabled one.
int brightness(Rgb c) {
    return c.r + c.g + c.b;
}

// The frame as drawn, read back, sampled at content points.
class Drawn {
  public:
    // The pixels are read between render and present, so they are those of the frame just drawn.
    // The object keeps that picture, which lets a later one be compared with it.
    explicit Drawn(engine::testing::Harness& h) : h_(h) {
        h.engine().stage().render(h.engine().renderer(), false);
        image_ = h.engine().renderer().readPixels();
        h.engine().renderer().present();
    }
    Rgb at(double x, double y) const {
        Vec2 p = h_.engine().stage().content().contentToScreen({x, y});
        int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
        // A point outside the picture gives -1 in each channel, which no real pixel has, instead
        // of reading past the buffer.
        if (px < 0 || py < 0 || px >= image_.width || py >= image_.height) return {-1, -1, -1};
        // Each pixel takes four bytes, row after row: in a picture 960 wide, pixel (2, 1) starts
        // at byte (960 + 2) * 4 = 3848. The fourth byte, alpha, is ignored.
        const std::uint8_t* c = &image_.rgba[(static_cast<std::size_t>(py) * image_.width + px) * 4];
        return {c[0], c[1], c[2]};
    }

  private:
    engine::testing::Harness& h_;
    PixelImage image_;
};

}  // namespace

// Every widget on one screen, checked where each must show its state; QUORVEX_WIDGET_SHOT names a file
// to write the pictures to for a look.
TEST(WidgetLook, EveryWidgetShowsItsState) {
    engine::testing::Harness h;
    ButtonDef b;
    b.id = "b";
    b.x = 80;
    b.y = 40;
    b.label = "Submit";
    newButton(nullptr, b);
    // The same definition is changed and used again, so anything not set here, such as x, carries
    // over from the button before.
    b.id = "g";
    b.y = 90;
    b.defaultFile = "images/greenButton.png";
    b.overFile = "images/greenButtonOver.png";
    b.label = "Okay";
    newButton(nullptr, b);
    // Resetting the definition drops the two picture files. The disabled button then has the same
    // drawn face as "Submit", which the brightness comparison below needs.
    b = {};
    b.id = "off";
    b.x = 80;
    b.y = 140;
    b.label = "Disabled";
    b.isEnabled = false;
    newButton(nullptr, b);
    for (auto [style, y, on] :
         {std::tuple{SwitchStyle::OnOff, 190.0, true}, std::tuple{SwitchStyle::Checkbox, 230.0, true},
          std::tuple{SwitchStyle::Radio, 270.0, true}}) {
        SwitchDef s;
        s.style = style;
        s.x = 60;
        s.y = y;
        s.initialSwitchState = on;
        newSwitch(nullptr, s);
        // Each style appears twice in its row, switched on at x = 60 and off at x = 140, so the
        // samples can compare both states.
        s.x = 140;
        s.initialSwitchState = false;
        newSwitch(nullptr, s);
    }
    SliderDef sl;
    sl.x = 240;
    sl.y = 40;
    sl.length = 120;
    sl.value = 65;
    newSlider(nullptr, sl);
    ProgressViewDef p;
    p.x = 240;
    p.y = 80;
    p.width = 120;
    newProgressView(nullptr, p)->setProgress(0.4);
    SpinnerDef sp;
    sp.x = 240;
    sp.y = 130;
    newSpinner(nullptr, sp)->start();
    native::TextFieldDef t;
    t.id = "email";
    t.x = 240;
    t.y = 180;
    t.width = 140;
    t.placeholder = " email";
    native::newTextField(nullptr, t);
    t.id = "password";
    t.y = 220;
    t.isSecure = true;
    t.placeholder = " Password";
    native::newTextField(nullptr, t);
    // Six characters are typed, to be matched by six bullets below. The email field stays empty so
    // that its placeholder shows.
    ui::typeInto(h, "password", "secret");
    TableViewDef tv;
    tv.x = 400;
    tv.y = 160;
    tv.width = 140;
    tv.height = 280;
    tv.onRowRender = [](const RowRenderEvent& e) {
        TextDef td;
        td.text = e.row->isCategory() ? "Header" : "Row " + std::to_string(e.row->index());
        td.fontSize = 12;
        auto text = display::newText(e.row->view(), td, 10, e.row->height() / 2);
        // Anchoring at the left edge makes every row's text begin at x = 10, whatever its length.
        // The samples at x = 460 are near the table's right edge, clear of the text.
        text->anchorX = 0;
    };
    auto table = newTableView(nullptr, tv);
    for (int i = 1; i <= 20; ++i) {
        RowDef r;
        r.isCategory = i == 1 || i == 8;
        // Scaled to 255, these parts come to 5, 23 and 33, the category colour searched for in the
        // picture.
        if (r.isCategory) r.rowColorDefault = Color::rgb(0.02, 0.09, 0.13);
        table->insertRow(r);
    }
    table->scrollToOffset(100, 0);
    h.advance(250);
    // The result is null when the variable is unset. No files are written then, but all the checks
    // still run.
    const char* path = std::getenv("QUORVEX_WIDGET_SHOT");
    if (path) {
        EXPECT_TRUE(h.screenshot(path));
    }
    // This picture is taken before the alert opens and is used again at the end as the "before"
    // side of the comparison.
    Drawn shown(h);
    EXPECT_TRUE(grey(shown.at(30, 40))) << "the shape button's face: " << shown.at(30, 40);
    Rgb green = shown.at(30, 90);
    EXPECT_TRUE(green.g > green.r + 60 && green.g > green.b + 60) << "the image button's picture: " << green;
    // Both samples lie 50 left of their button's centre, so they compare the same part of the
    // face; the disabled one must have less than 60% of the brightness.
    EXPECT_LT(brightness(shown.at(30, 140)), brightness(shown.at(30, 40)) * 6 / 10) << "disabled draws faint";
    for (const char* label : {"Submit", "Okay", "Disabled"}) EXPECT_TRUE(h.showsText(label)) << label;

    // On and off: the on/off switch's knob sits on the far side of a coloured track; a checkbox shows its
    // tick and a radio button its dot only when on.
    EXPECT_TRUE(blue(shown.at(46, 190)));
    EXPECT_TRUE(light(shown.at(75, 190))) << shown.at(75, 190);
    EXPECT_TRUE(light(shown.at(124, 190))) << shown.at(124, 190);
    EXPECT_TRUE(grey(shown.at(155, 190))) << shown.at(155, 190);
    // The points 52 and 132 are both 8 left of their box's centre, so the tick alone makes the
    // difference.
    EXPECT_TRUE(blue(shown.at(52, 230))) << shown.at(52, 230);
    EXPECT_FALSE(blue(shown.at(132, 230))) << shown.at(132, 230);
    EXPECT_TRUE(blue(shown.at(60, 270))) << shown.at(60, 270);
    EXPECT_FALSE(blue(shown.at(140, 270))) << shown.at(140, 270);

    // The slider at 65 of 180..300 has its handle at 258 and the fill up to it; progress 0.4 fills to 228.
    EXPECT_TRUE(blue(shown.at(200, 40)));
    EXPECT_TRUE(light(shown.at(258, 40))) << shown.at(258, 40);
    EXPECT_TRUE(grey(shown.at(290, 40))) << shown.at(290, 40);
    EXPECT_TRUE(blue(shown.at(200, 80)));
    // The samples at 224 and 232 lie four units either side of the fill's end, so a fill that is
    // off by more than that fails one of them.
    EXPECT_TRUE(blue(shown.at(224, 80))) << shown.at(224, 80);
    EXPECT_TRUE(grey(shown.at(232, 80))) << shown.at(232, 80);
    // The spinner's ring: a dot every 30 degrees at radius 16.8.
    EXPECT_GT(brightness(shown.at(256.8, 130)), 60) << shown.at(256.8, 130);
    EXPECT_GT(brightness(shown.at(240, 113.2)), 60) << shown.at(240, 113.2);

    EXPECT_TRUE(light(shown.at(240, 180))) << "a text field's box";
    EXPECT_TRUE(h.showsText(" email")) << "the placeholder of the empty field";
    EXPECT_TRUE(h.showsText("\u2022\u2022\u2022\u2022\u2022\u2022")) << h.dump();
    EXPECT_FALSE(h.showsText("secret")) << "secure entry shows dots only";

    // Scrolled by 100: the first category row sticks at the top, the second has come up to 200, and the
    // rows below the view's bottom edge (300) are clipped away.
    Rgb category{5, 23, 33};
    // The distance is the sum of the three channel differences, which leaves room for rounding.
    // Black is 5 + 23 + 33 = 61 away from the category colour and so cannot pass for it.
    auto near = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 12;
    };
    EXPECT_TRUE(near(shown.at(460, 30), category)) << shown.at(460, 30);
    // The table's top is at 20, so y = 100 shows offset 100 - 20 + 100 = 180. With rows 40 tall
    // that is the middle of row 5, an ordinary row.
    EXPECT_TRUE(grey(shown.at(460, 100))) << shown.at(460, 100);
    // Seven rows come before the second category, so its top is at 20 + 7 * 40 - 100 = 200 and
    // this samples its middle.
    EXPECT_TRUE(near(shown.at(460, 220), category)) << shown.at(460, 220);
    EXPECT_TRUE(black(shown.at(400, 305))) << shown.at(400, 305);
    EXPECT_TRUE(h.showsText("Header"));
    EXPECT_TRUE(h.showsText("Row 5"));

    native::showAlert("Network Connection", "Error Connecting to Server\n\nPlaying Offline",
                      {"Okay", "Retry"});
    h.frames(1);
    if (path) {
        // The suffix is added to the whole name, so "shot.png" is joined by "shot.png.alert.png"
        // and the first picture is kept.
        EXPECT_TRUE(h.screenshot(std::string(path) + ".alert.png"));
    }
    // The alert's panel over the middle, its buttons, and a dimming cover over everything else.
    Drawn alert(h);
    EXPECT_TRUE(ui::hasAlert(h, "Network Connection"));
    for (const char* text : {"Network Connection", "Error Connecting to Server\n\nPlaying Offline", "Retry"})
        EXPECT_TRUE(h.showsText(text)) << text;
    // This point was black before the alert, so the brightness found there next can only come from
    // the panel.
    EXPECT_TRUE(black(shown.at(240, 95)));
    EXPECT_GT(brightness(alert.at(240, 95)), 90) << alert.at(240, 95);
    EXPECT_LT(brightness(alert.at(30, 40)), brightness(shown.at(30, 40)) * 7 / 10) << alert.at(30, 40);
}

// The window's wheel events, pushed as SDL would queue them over a (hidden, dummy) window.
TEST(WidgetScrollView, TheMouseWheelScrollsTheViewUnderThePointer) {
    engine::testing::Harness h;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The wheel event names its window by id, so a real window has to exist, though it need not be
    // seen.
    SDL_Window* window = SDL_CreateWindow("wheel", 0, 0, 960, 640, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        TableViewDef d;
        d.x = 240;
        d.y = 160;
        d.width = 300;
        d.height = 200;
        auto table = newTableView(nullptr, d);
        // Twenty rows are taller than the 200 high view, which leaves room for the two steps of
        // scrolling below.
        for (int i = 0; i < 20; ++i) table->insertRow(RowDef{});
        // The event carries the pointer's place in screen units, so the view's centre is converted
        // from content units first.
        Vec2 over = h.engine().stage().content().contentToScreen({240, 160});
        auto notch = [&](int x, int y, float amount) {
            SDL_Event ev{};
            ev.type = SDL_MOUSEWHEEL;
            ev.wheel.windowID = SDL_GetWindowID(window);
            ev.wheel.mouseX = x;
            ev.wheel.mouseY = y;
            // SDL has a whole and a precise amount for the wheel. Both are set so that they agree,
            // the whole one losing any fraction.
            ev.wheel.y = static_cast<Sint32>(amount);
            ev.wheel.preciseY = amount;
            SDL_PushEvent(&ev);
            // As in the text input test, the event has been seen by the time it is pushed, so
            // clearing the queue loses nothing. The frame that follows applies it.
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            h.frames(1);
        };
        notch(static_cast<int>(over.x), static_cast<int>(over.y), -2);
        EXPECT_DOUBLE_EQ(table->contentOffset(), 2 * kWheelStep) << "wheel down scrolls on";
        // Five notches up from two steps down would give -3 steps, which is held at 0.
        notch(static_cast<int>(over.x), static_cast<int>(over.y), 5);
        EXPECT_DOUBLE_EQ(table->contentOffset(), 0) << "and never past the start";
        // The direction is down, which would move the view from 0 if it were accepted, so an
        // unchanged offset shows that the pointer's place was checked.
        notch(5, 5, -2);
        EXPECT_DOUBLE_EQ(table->contentOffset(), 0) << "only the view under the pointer scrolls";
    }
    // The window goes before the video subsystem that it belongs to is shut down.
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
