// Permissions on the desktop: a policy stands in for the system, so the request flow runs as on a phone.
#include "engine/native/permissions.hpp"

#include <algorithm>

#include "engine/native/alert.hpp"
#include "engine/native/engine_state.hpp"

namespace engine::native {
namespace {

// Answers permission requests from a per-engine policy instead of asking the system.
// requestAppPermission refuses, answers at once or shows an alert; the last two end in answer,
// which updates the policy and posts the result to the listener.
bool has(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Grants or refuses what was asked, remembers grants, and hands the listener the outcome.
void answer(const PermissionRequest& request, bool allow) {
    PermissionPolicy& policy = permissionPolicy();
    PermissionResult result;
    for (const auto& p : request.appPermission) {
        // A permission already held stays granted even on a refusal: asking for A and B while
        // holding A, then denying, reports A granted and B denied.
        if (allow || has(policy.granted, p)) {
            if (!has(policy.granted, p)) policy.granted.push_back(p);
            result.grantedAppPermissions.push_back(p);
        } else {
            result.deniedAppPermissions.push_back(p);
        }
    }
    if (request.listener) postToLoop([listener = request.listener, result] { listener(result); });
}

}  // namespace

PermissionPolicy& permissionPolicy() {
    return perEngine<PermissionPolicy>();
}

std::optional<std::vector<std::string>> grantedAppPermissions() {
    const PermissionPolicy& policy = permissionPolicy();
    // No value means the list is not reported, which differs from an empty list.
    if (!policy.reportsGrantedList) return std::nullopt;
    return policy.granted;
}

bool canRequestPermissions() {
    return permissionPolicy().canRequest;
}

bool requestAppPermission(const PermissionRequest& request) {
    PermissionPolicy& policy = permissionPolicy();
    // On this path the listener is not called; the return value is the only sign.
    if (!policy.canRequest || request.appPermission.empty()) return false;
    bool allGranted = std::all_of(request.appPermission.begin(), request.appPermission.end(),
                                  [&](const std::string& p) { return has(policy.granted, p); });
    if (allGranted || !policy.askWithDialog) {
        answer(request, policy.grantOnRequest);
        return true;
    }
    std::string title = request.rationaleTitle.empty() ? "Permission" : request.rationaleTitle;
    std::string text = request.rationaleDescription;
    showAlert(title, text, {"Deny", "Allow"},
              [request](const AlertEvent& e) { answer(request, e.index == 2); });
    return true;
}

}  // namespace engine::native
