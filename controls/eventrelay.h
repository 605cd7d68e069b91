#pragma once
// What the controls with pointer and key events share: the events their
// logic raises, a relay that raises them as the widget's signals of the same
// names, and the hand-over of key events to the logic.
#include <QKeyEvent>
#include <QString>

#include "controls/zvcomctl.h"

namespace zvcomctl {

// The Windows virtual-key code for a Qt key (13 Enter, 32 Space,
// 65..90 letters, ...); 0 for a key without one.
ZVCOMCTL_EXPORT short KeyCodeOf(int qtKey);

// Events. Key codes are passed by reference: a handler may change them.
class ZVCOMCTL_EXPORT ControlEvents {
public:
    virtual ~ControlEvents() = default;
    virtual void RaiseClick() = 0;
    virtual void RaiseMouseEnter() = 0;
    virtual void RaiseMouseExit() = 0;
    virtual void RaiseKeyDown(short& keyCode, short shift) = 0;
    virtual void RaiseKeyPress(short& keyAscii) = 0;
    virtual void RaiseKeyUp(short& keyCode, short shift) = 0;
    virtual void RaiseMouseDown(short button, short shift, float x, float y) = 0;
    virtual void RaiseMouseUp(short button, short shift, float x, float y) = 0;
    virtual void RaiseMouseMove(short button, short shift, float x, float y) = 0;
    virtual void RaisePropertyChanged(const QString& name) = 0;
};

// A Host (derived from ControlEvents) whose events come out as widget W's
// signals Click, MouseEnter, MouseExit, KeyDown, KeyPress, KeyUp, MouseDown,
// MouseUp, MouseMove and PropertyChanged.
template <typename W, typename Host>
class EventRelay : public Host {
public:
    explicit EventRelay(W* widget) : w_(widget) {}
    void RaiseClick() override { emit w_->Click(); }
    void RaiseMouseEnter() override { emit w_->MouseEnter(); }
    void RaiseMouseExit() override { emit w_->MouseExit(); }
    void RaiseKeyDown(short& k, short s) override { emit w_->KeyDown(k, s); }
    void RaiseKeyPress(short& k) override { emit w_->KeyPress(k); }
    void RaiseKeyUp(short& k, short s) override { emit w_->KeyUp(k, s); }
    void RaiseMouseDown(short b, short s, float x, float y) override { emit w_->MouseDown(b, s, x, y); }
    void RaiseMouseUp(short b, short s, float x, float y) override { emit w_->MouseUp(b, s, x, y); }
    void RaiseMouseMove(short b, short s, float x, float y) override { emit w_->MouseMove(b, s, x, y); }
    void RaisePropertyChanged(const QString& name) override { emit w_->PropertyChanged(name); }

private:
    W* w_;
};

// A key press as KeyDown (not for auto-repeats) and KeyPress for a typed
// character. True for Space and Enter, which the control keeps for itself.
template <typename Logic>
bool RelayKeyPress(QKeyEvent* e, Logic& logic) {
    const short code = KeyCodeOf(e->key());
    if (!e->isAutoRepeat()) logic.KeyDown(code, ShiftCode(e->modifiers()));
    const QString text = e->text();
    if (text.size() == 1 && text[0].unicode() < 0x8000) logic.KeyPress(short(text[0].unicode()));
    return code == 32 || code == 13;
}

template <typename Logic>
void RelayKeyRelease(QKeyEvent* e, Logic& logic) {
    if (!e->isAutoRepeat()) logic.KeyUp(KeyCodeOf(e->key()), ShiftCode(e->modifiers()));
}

}  // namespace zvcomctl
