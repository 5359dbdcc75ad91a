// Alerts: a modal box in the stage layer with a title, a message and buttons; the listener gets the button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine::native {

struct AlertEvent {
    std::string action;  // "clicked" or "cancelled" (closed by cancelAlert)
    int index = 0;       // the clicked button, 1 for the first; 0 when cancelled
};

struct AlertHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const AlertHandle&) const = default;
};

struct AlertInfo {
    AlertHandle handle;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

// Shows an alert above everything (also above overlays made later); touches below it are blocked until it
// closes. No buttons gives one "OK". The listener runs at the async phase of the frame after the answer.
AlertHandle showAlert(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons,
                      std::function<void(const AlertEvent&)> listener = {});
// Closes an open alert; its listener gets "cancelled". False when it is not open.
bool cancelAlert(AlertHandle handle);
// Answers as if button `index` (from 1) was clicked; false when the alert is not open or has no such button.
bool answerAlert(AlertHandle handle, int index);
// The open alerts, front-most first.
std::vector<AlertInfo> openAlerts();
// Moves the alerts in front of everything in the stage layer now (the frame does it at its transitions
// phase).
void bringAlertsToFront();

}  // namespace engine::native
