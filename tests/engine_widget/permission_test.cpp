// The permission request and the phone settings on the desktop.
#include <gtest/gtest.h>

#include <vector>

#include "engine/native/device.hpp"
#include "engine/native/permissions.hpp"
#include "engine/testing/harness.hpp"
#include "engine/testing/ui_driver.hpp"

using namespace engine;
using namespace engine::native;
namespace ui = engine::testing::ui;

namespace {
// The listener holds a reference to the caller's vector, so that vector must still exist when a
// later frame delivers the answer.
PermissionRequest storageRequest(std::vector<PermissionResult>& results) {
    PermissionRequest r;
    r.appPermission = {"Storage"};
    r.urgency = "Critical";
    r.rationaleTitle = "Quorvex Racing needs permissions!";
    r.rationaleDescription = "Quorvex Racing needs Storage Permission to save and recall game progress.";
    r.listener = [&results](const PermissionResult& p) { results.push_back(p); };
    return r;
}
}  // namespace

TEST(NativePermission, TheDesktopGrantsStorageAndTheListenerStillRuns) {
    engine::testing::Harness h;
    auto granted = grantedAppPermissions();
    ASSERT_TRUE(granted.has_value());
    EXPECT_EQ(*granted, std::vector<std::string>{"Storage"});
    EXPECT_TRUE(canRequestPermissions());
    std::vector<PermissionResult> results;
    ASSERT_TRUE(requestAppPermission(storageRequest(results)));
    EXPECT_TRUE(results.empty()) << "answered at the next async phase";
    // The request only queues its answer, even though the policy already grants Storage; running
    // one frame delivers it. The size is asserted first because the lines below index results[0].
    h.frames(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].grantedAppPermissions, std::vector<std::string>{"Storage"});
    EXPECT_TRUE(results[0].deniedAppPermissions.empty());
}

TEST(NativePermission, ARefusalPolicyWalksTheDialogBothWays) {
    engine::testing::Harness h;
    // This is a reference to the live policy, so both edits apply to the next request. Clearing
    // the grants takes Storage away, and askWithDialog makes the request raise an alert instead of
    // answering by itself.
    PermissionPolicy& policy = permissionPolicy();
    policy.granted.clear();
    policy.askWithDialog = true;
    std::vector<PermissionResult> results;
    ASSERT_TRUE(requestAppPermission(storageRequest(results)));
    ASSERT_TRUE(ui::hasAlert(h, "Quorvex Racing needs permissions!"));
    ASSERT_TRUE(ui::answerAlert(h, "Deny"));
    h.frames(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].deniedAppPermissions, std::vector<std::string>{"Storage"});
    EXPECT_TRUE(grantedAppPermissions()->empty());

    // An earlier refusal does not block a second request. Allow adds a second result and puts
    // Storage into the granted list, which the Deny had left empty.
    requestAppPermission(storageRequest(results));
    ui::answerAlert(h, "Allow");
    h.frames(1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].grantedAppPermissions, std::vector<std::string>{"Storage"});
    EXPECT_EQ(*grantedAppPermissions(), std::vector<std::string>{"Storage"});
}

// The inner block destroys the first harness before the second is built, so the changed policy has
// to be back at its defaults by then.
TEST(NativePermission, NoRequestWhenItCannotBeShownAndEachEngineStartsAfresh) {
    {
        engine::testing::Harness h;
        permissionPolicy().canRequest = false;
        permissionPolicy().reportsGrantedList = false;
        std::vector<PermissionResult> results;
        EXPECT_FALSE(requestAppPermission(storageRequest(results)));
        EXPECT_FALSE(grantedAppPermissions().has_value());
        PermissionRequest empty;
        // Requests are allowed again here, so the refusal that follows can only come from the
        // request naming no permission.
        permissionPolicy().canRequest = true;
        EXPECT_FALSE(requestAppPermission(empty)) << "a request for nothing";
        // Two frames give a wrongly queued answer time to arrive; a refused request must not call
        // its listener at all.
        h.frames(2);
        EXPECT_TRUE(results.empty());
    }
    engine::testing::Harness next;
    EXPECT_TRUE(canRequestPermissions());
    EXPECT_TRUE(grantedAppPermissions().has_value());
}

TEST(NativeDevice, PhoneSettingsAreAcceptedAndRemembered) {
    engine::testing::Harness h;
    setStatusBar(StatusBar::Hidden);
    setNavigationBar("immersiveSticky");
    setIdleTimer(false);
    // Vibrations are counted rather than kept as a flag, so two calls must read back as 2.
    vibrate();
    vibrate();
    const DeviceState& s = deviceState();
    EXPECT_EQ(s.statusBar, StatusBar::Hidden);
    EXPECT_EQ(s.navigationBar, "immersiveSticky");
    EXPECT_FALSE(s.idleTimer);
    EXPECT_EQ(s.vibrations, 2);
}
