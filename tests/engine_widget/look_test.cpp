// The spinner's steps, the window's text input path, and a picture of every widget for a look at them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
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
    EXPECT_NEAR(s->angle(), 150, 30);
    s->stop();
    double stopped = s->angle();
    h.advance(500);
    EXPECT_DOUBLE_EQ(s->angle(), stopped);
    s->start();
    s->removeSelf();
    h.advance(200);  // a removed spinner stops by itself
    EXPECT_FALSE(s->isSpinning());
}

// In a window the characters come as SDL text input events; here they are pushed as SDL would queue them.
TEST(NativeTextField, TheWindowsTextInputReachesTheFocusedField) {
    engine::testing::Harness h;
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
    SDL_PushEvent(&ev);
    h.frames(1);
    EXPECT_EQ(f->text(), "h") << "no text input without a focused field";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Writes a picture of the widgets when QUORVEX_WIDGET_SHOT names a file (for a look, not a check).
TEST(WidgetLook, EveryWidgetDrawsWithoutFault) {
    engine::testing::Harness h;
    ButtonDef b;
    b.id = "b";
    b.x = 80;
    b.y = 40;
    b.label = "Submit";
    newButton(nullptr, b);
    b.id = "g";
    b.y = 90;
    b.defaultFile = "images/greenButton.png";
    b.overFile = "images/greenButtonOver.png";
    b.label = "Okay";
    newButton(nullptr, b);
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
        text->anchorX = 0;
    };
    auto table = newTableView(nullptr, tv);
    for (int i = 1; i <= 20; ++i) {
        RowDef r;
        r.isCategory = i == 1 || i == 8;
        if (r.isCategory) r.rowColorDefault = Color::rgb(0.02, 0.09, 0.13);
        table->insertRow(r);
    }
    table->scrollToOffset(100, 0);
    h.advance(250);
    const char* path = std::getenv("QUORVEX_WIDGET_SHOT");
    if (path) {
        EXPECT_TRUE(h.screenshot(path));
    }
    native::showAlert("Network Connection", "Error Connecting to Server\n\nPlaying Offline",
                      {"Okay", "Retry"});
    h.frames(1);
    if (path) {
        EXPECT_TRUE(h.screenshot(std::string(path) + ".alert.png"));
    }
    h.engine().render();
}

// The window's wheel events, pushed as SDL would queue them over a (hidden, dummy) window.
TEST(WidgetScrollView, TheMouseWheelScrollsTheViewUnderThePointer) {
    engine::testing::Harness h;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("wheel", 0, 0, 960, 640, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        TableViewDef d;
        d.x = 240;
        d.y = 160;
        d.width = 300;
        d.height = 200;
        auto table = newTableView(nullptr, d);
        for (int i = 0; i < 20; ++i) table->insertRow(RowDef{});
        Vec2 over = h.engine().stage().content().contentToScreen({240, 160});
        auto notch = [&](int x, int y, float amount) {
            SDL_Event ev{};
            ev.type = SDL_MOUSEWHEEL;
            ev.wheel.windowID = SDL_GetWindowID(window);
            ev.wheel.mouseX = x;
            ev.wheel.mouseY = y;
            ev.wheel.y = static_cast<Sint32>(amount);
            ev.wheel.preciseY = amount;
            SDL_PushEvent(&ev);
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            h.frames(1);
        };
        notch(static_cast<int>(over.x), static_cast<int>(over.y), -2);
        EXPECT_DOUBLE_EQ(table->contentOffset(), 2 * kWheelStep) << "wheel down scrolls on";
        notch(static_cast<int>(over.x), static_cast<int>(over.y), 5);
        EXPECT_DOUBLE_EQ(table->contentOffset(), 0) << "and never past the start";
        notch(5, 5, -2);
        EXPECT_DOUBLE_EQ(table->contentOffset(), 0) << "only the view under the pointer scrolls";
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
