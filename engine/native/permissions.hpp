// App permissions: the granted list, whether a request can be shown, and the request with its result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::native {

struct PermissionResult {
    std::vector<std::string> grantedAppPermissions;
    std::vector<std::string> deniedAppPermissions;
    bool neverAskAgain = false;
};

struct PermissionRequest {
    std::vector<std::string> appPermission;  // e.g. {"Storage"}
    std::string urgency = "Normal";          // "Normal" or "Critical"
    std::string rationaleTitle;
    std::string rationaleDescription;
    std::function<void(const PermissionResult&)> listener;
};

// How the desktop answers. By default every permission asked of it is granted and granted already; tests
// change it to walk the refusal paths.
struct PermissionPolicy {
    std::vector<std::string> granted{"Storage"};
    bool reportsGrantedList = true;  // false: the platform reports no list
    bool canRequest = true;
    bool grantOnRequest = true;
    // Show the rationale as a dialog ("Deny" / "Allow") before answering a permission not yet granted.
    bool askWithDialog = false;
};

// The running engine's policy (made afresh for each engine).
PermissionPolicy& permissionPolicy();

// The permissions granted to the app; none when the platform reports no such list.
std::optional<std::vector<std::string>> grantedAppPermissions();
bool canRequestPermissions();
// Shows the request; the listener runs at a later async phase with the outcome. False (and no listener
// call) when a request cannot be shown or asks for nothing.
bool requestAppPermission(const PermissionRequest& request);

}  // namespace engine::native
