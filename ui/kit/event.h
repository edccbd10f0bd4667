#pragma once
// Input and state events a control receives, and the notifications a window's handler gets.

#include <string>

#include "ui/kit/geometry.h"

namespace ui::kit {

class Control;

enum class EventType {
    MouseEnter,
    MouseLeave,
    MouseMove,
    ButtonDown,
    ButtonUp,
    DoubleClick,
    SetFocus,
    KillFocus,
    Timer,
};

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

// The keys a window answers; other keys stay with the native entries.
enum class Key { Tab, BackTab, Enter, Space, Escape };

struct Event {
    EventType type;
    Point point;
    MouseButton button = MouseButton::Left;
    int timerId = 0;
};

// "click", "selectchanged", "killfocus", "timer", "textchanged" … with the control that sent it.
struct Notification {
    std::string type;
    Control* sender = nullptr;
    std::string senderName;
};

}  // namespace ui::kit
