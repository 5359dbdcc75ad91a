// Text fields: the look (box, text or placeholder, caret), tap to focus, typing filtered by keyboard type.
#include "engine/native/text_field.hpp"

#include <algorithm>
#include <ostream>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/stage.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/clip_group.hpp"
#include "engine/widget/theme.hpp"

namespace engine::native {
namespace {
// Builds an editable text field from a background, a clip area, a text and a caret, and turns taps
// and keyboard input into edits of text_. A tap that ends inside an editable field asks for the
// keyboard focus; insertText, deleteBackward and pressReturn then change text_, redraw through
// refresh and report the edit through send. refresh derives the string, colour and position from
// text_ and def_, so a change to anything it draws must be followed by a call to it. The listener
// runs last in an edit, when text and drawing already agree.
constexpr double kPadX = 6, kPadY = 3;
constexpr const char* kDot = "\u2022";

// What a keyboard of this type can type; control characters never reach the text.
std::string filtered(InputType type, const std::string& typed, const std::string& current) {
    std::string out;
    // A point already in the text counts too: for Decimal, current "1.5" and typed "2.3" give
    // "23".
    bool hasPoint = current.find('.') != std::string::npos;
    for (char ch : typed) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) continue;
        bool digit = c >= '0' && c <= '9';
        // Inside this switch, continue skips the byte for the loop, while break goes on to the
        // append. Bytes of multi-byte characters are neither digits nor phone signs, so Number,
        // Decimal and Phone drop such characters whole.
        switch (type) {
            case InputType::Number:
                if (!digit) continue;
                break;
            case InputType::Decimal:
                if (c == '.' && !hasPoint)
                    hasPoint = true;
                else if (!digit)
                    continue;
                break;
            case InputType::Phone:
                if (!digit && std::string("+-() *#").find(ch) == std::string::npos) continue;
                break;
            default:
                break;
        }
        out += ch;
    }
    return out;
}
}  // namespace

TextFieldPtr TextField::create(const TextFieldDef& def, bool multiline) {
    TextFieldPtr f(new TextField(def, multiline));
    f->name = def.id;
    f->x = def.x;
    f->y = def.y;
    // build() ends in refresh(), which reads text_, so the text has to be set before it.
    f->text_ = validUtf8(def.text);
    f->build();
    // The field holds this listener itself, so the lambda takes a raw pointer; a shared one would
    // keep the field alive through its own listener.
    TextField* raw = f.get();
    f->addTouchListener([raw](const TouchEvent& e) { return raw->onTouch(e); });
    return f;
}

TextFieldPtr newTextField(Group* parent, const TextFieldDef& def) {
    return display::place(parent, TextField::create(def));
}
TextFieldPtr newTextBox(Group* parent, const TextFieldDef& def) {
    return display::place(parent, TextField::create(def, true));
}

TextField::~TextField() {
    releaseTextInput(this);
}

void TextField::onRemoved() {
    endEditingOf(this);
    dropFocusOf(this);
    Group::onRemoved();
}

void TextField::build() {
    const double w = def_.width, h = def_.height;
    background_ = RoundedRect::create(w, h, 4);
    background_->fill = def_.hasBackground ? Paint::solid(Color::grey(0.97)) : Paint::none();
    background_->strokeWidth = def_.hasBackground ? 1 : 0;
    background_->strokeColor = widget::theme::kStroke;
    insert(background_);
    // The field's origin is its centre, so the clip area starts half the size to the left and up,
    // plus the padding. A 200 by 30 field gets a 188 by 24 area at (-94, -12). The lower bound of
    // 1 keeps a tiny field from a zero or negative size.
    clip_ = widget::ClipGroup::create(std::max(1.0, w - 2 * kPadX), std::max(1.0, h - 2 * kPadY));
    clip_->x = -w / 2 + kPadX;
    clip_->y = -h / 2 + kPadY;
    insert(clip_);
    TextDef t;
    t.font = def_.font;
    // Without a given size, a single-line font follows the height: 30 gives 16.5, while 10 gives 8
    // instead of 5.5.
    t.fontSize = def_.fontSize > 0 ? def_.fontSize : (multiline_ ? 14 : std::max(8.0, h * 0.55));
    if (multiline_) t.width = clip_->clipWidth;
    shown_ = Text::create(t);
    shown_->anchorX = 0;
    shown_->anchorY = multiline_ ? 0 : 0.5;
    clip_->insert(shown_);
    caret_ = Rect::create(1.5, t.fontSize * 1.15);
    caret_->fill = Paint::solid(widget::theme::kAccent);
    caret_->isVisible = false;
    clip_->insert(caret_);
    refresh();
}

bool TextField::hasFocus() const {
    return keyboardFocus() == this;
}

namespace {
// One dot for a character, not for a byte: "é1" is three bytes long and shows two dots.
std::string dotsFor(const std::string& text) {
    std::string dots;
    for (int i = utf8Length(text); i > 0; --i) dots += kDot;
    return dots;
}
}  // namespace

std::string TextField::shownText() const {
    if (text_.empty()) return def_.placeholder;
    return def_.isSecure ? dotsFor(text_) : text_;
}

void TextField::refresh() {
    bool placeholder = text_.empty();
    shown_->setText(shownText());
    shown_->fill = Paint::solid(placeholder ? def_.placeholderColor : def_.textColor);
    const double innerW = clip_->clipWidth, innerH = clip_->clipHeight;
    double textW = placeholder ? 0 : shown_->width();
    if (multiline_) {
        shown_->x = 0;
        // A box fuller than it is tall shows its last lines, where the typing is.
        shown_->y = std::min(0.0, innerH - shown_->height());
        caret_->isVisible = false;
        return;
    }
    // x is the left edge of the text within the clip area. With an inner width of 188, centred
    // text 100 wide starts at 44. Right-aligned, it first gets 88 and then 85, as the overflow
    // test keeps 3 free for the caret. Text 250 wide starts at -65; in these last two cases the
    // caret stands at 186.
    double x = 0;
    if (def_.align == TextAlign::Center)
        x = (innerW - shown_->width()) / 2;
    else if (def_.align == TextAlign::Right)
        x = innerW - shown_->width();
    // Text longer than the field shows its end, where the caret is.
    if (x + textW + 3 > innerW) x = innerW - textW - 3;
    if (placeholder && def_.align == TextAlign::Left) x = 0;
    shown_->x = x;
    shown_->y = innerH / 2;
    caret_->x = (placeholder ? (def_.align == TextAlign::Left ? 0 : innerW / 2) : shown_->x + textW) + 1;
    caret_->y = innerH / 2;
}

void TextField::setText(const std::string& text) {
    text_ = validUtf8(text);
    // A single line cannot show a line break, so "a\nb" becomes "a b" and the number of characters
    // stays the same.
    if (!multiline_) std::replace(text_.begin(), text_.end(), '\n', ' ');
    refresh();
}

void TextField::setPlaceholder(const std::string& placeholder) {
    def_.placeholder = validUtf8(placeholder);
    refresh();
}

void TextField::setSecure(bool secure) {
    def_.isSecure = secure;
    refresh();
}

void TextField::setTextColor(Color color) {
    def_.textColor = color;
    refresh();
}

void TextField::send(UserInputEvent e) {
    if (!def_.listener) return;
    e.target = this;
    // The listener may remove the field; this reference keeps it alive until the call returns.
    auto keep = self();
    def_.listener(e);
}

// A phase that carries only the field's text.
void TextField::sendPhase(const char* phase) {
    UserInputEvent e;
    e.phase = phase;
    e.text = text_;
    send(e);
}

void TextField::insertText(const std::string& utf8) {
    if (!def_.isEditable || isRemoved()) return;
    // Validation comes first because the filter works byte by byte. If no character passes,
    // nothing is redrawn or sent.
    std::string typed = filtered(def_.inputType, validUtf8(utf8), text_);
    if (typed.empty()) return;
    UserInputEvent e;
    e.phase = "editing";
    e.oldText = text_;
    // Counted before the append, so typing "d" after "abc" reports position 3.
    e.startPosition = utf8Length(text_);
    text_ += typed;
    e.newCharacters = typed;
    e.text = text_;
    refresh();
    send(e);
}

void TextField::deleteBackward() {
    if (!def_.isEditable || isRemoved() || text_.empty()) return;
    UserInputEvent e;
    e.phase = "editing";
    e.oldText = text_;
    text_ = dropLastCharacter(text_);
    // Counted after the cut, so deleting from "abc" reports position 2, where the removed
    // character stood.
    e.startPosition = utf8Length(text_);
    e.numDeleted = 1;
    e.text = text_;
    refresh();
    send(e);
}

// In a text box, return is an edit that appends a line break, so the box must be editable. In a
// single-line field it only reports "submitted" and leaves the text unchanged.
void TextField::pressReturn() {
    if (isRemoved()) return;
    if (multiline_) {
        if (!def_.isEditable) return;
        UserInputEvent e;
        e.phase = "editing";
        e.oldText = text_;
        e.startPosition = utf8Length(text_);
        text_ += "\n";
        e.newCharacters = "\n";
        e.text = text_;
        refresh();
        send(e);
        return;
    }
    sendPhase("submitted");
}

void TextField::focusGained() {
    background_->strokeColor = widget::theme::kAccent;
    if (!multiline_) {
        caret_->isVisible = true;
        caret_->alpha = 1;
        if (Transitions::exists()) transition::blink(caret_, 1000);
    }
    sendPhase("began");
}

void TextField::focusLost() {
    background_->strokeColor = widget::theme::kStroke;
    if (Transitions::exists()) transition::cancel(caret_.get());
    caret_->isVisible = false;
    sendPhase("ended");
}

bool TextField::onTouch(const TouchEvent& e) {
    switch (e.phase) {
        case TouchPhase::Began:
            tracking_ = true;
            Stage::current().setFocus(this, e.id);
            return true;
        case TouchPhase::Moved:
            return tracking_;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!tracking_) return false;
            tracking_ = false;
            // Local coordinates start at the centre, hence the half sizes: a 200 by 30 field
            // accepts x from -100 to 100 and y from -15 to 15. A touch that is cancelled or ends
            // outside clears tracking_ without asking for focus.
            Vec2 p = contentToLocal({e.x, e.y});
            bool inside = std::abs(p.x) <= def_.width / 2 && std::abs(p.y) <= def_.height / 2;
            if (e.phase == TouchPhase::Ended && inside && def_.isEditable) setKeyboardFocus(this);
            return true;
        }
    }
    return false;
}

void TextField::describe(std::ostream& out) const {
    // A secure field's dump shows dots: tree dumps end up in test logs.
    out << " text=\"" << (def_.isSecure ? dotsFor(text_) : text_) << "\"";
    if (text_.empty()) out << " placeholder=\"" << def_.placeholder << "\"";
    if (hasFocus()) out << " focused";
}

}  // namespace engine::native
