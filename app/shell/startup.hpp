// The entry module `main`: prepares the platform and the shared state, installs the app-wide services, holds
// every use of the save store back until storage is usable, and takes the sign-in decision (`login`, an
// online sign-in, or an offline start that ends in `menu`).
#pragma once

#include <string>
#include <vector>

#include "app/save/save_store.hpp"
#include "app/state/settings.hpp"

namespace qv::shell {

// Timeline of the sign-in decision, in ms.
constexpr double kFirstStoragePollMs = 350;
constexpr double kStoragePollMs = 100;
// The poll gives up after this many tries (about 30 s) and says why; a later resume that finds storage
// usable goes on from there.
constexpr int kStoragePollLimit = 300;
constexpr double kDeviceReadDelayMs = 500;
constexpr double kSignInStepMs = 300;

// Runs the load sequence once on the running engine with these settings (they become appSettings()).
// The scenes `login` and `menu` must be registered by then; the restart scenes are registered here.
void main(const Settings& settings);

// True when `value` equals any entry of `list`.
bool isValueInTable(const std::vector<std::string>& list, const std::string& value);
// False only when the platform reports the granted permissions and "Storage" is not among them.
bool hasStoragePermission();
// The storage gate; start-up runs it at load, the resume handler on every resume.
void recheckStorage();
void onPermissionResult();
// The timed steps of the sign-in decision.
void waitForStorage();
void readDeviceAccount();
void signInAtStart();

// Shows an alert of the save and sync layer; closing one that leads to `login` goes there.
void showSaveAlert(const SaveAlert& alert);

}  // namespace qv::shell
