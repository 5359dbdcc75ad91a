// A game at the placeholder menu with a local account stored and a backend on loopback, from which the
// tests enter the garage with the shared state they need.
#pragma once

#include <functional>
#include <string>

#include "garage/garage_scene.hpp"
#include "tests/support/signed_in_start.hpp"

namespace qv::garagetest {

class GarageTest : public testsupport::SignedInTest {
  protected:
    // Start-up to the menu (a local account, so saving goes to the files), unless already there.
    void startAtMenu();
    // Sets the shared state, enters the garage the way the menu does (or at once, with no effect) and lets
    // its slides end unless `settle` is false. The tutorial is taken as seen unless the setup says otherwise.
    void enter(const std::function<void(Globals&)>& setup = {}, bool settle = true,
               const std::string& effect = "slideRight");
    // Leaves with Cancel and lets the change end.
    void leaveWithCancel();

    garage::GarageScene& garage();
    std::string textOf(const std::string& name) const;
    // Taps and reports whether the tap sound played.
    bool tapSounds(const std::string& name);
    // Every car open, each stat at `level` with maximum `max`, the Surge Tank given.
    static void allCars(Globals& g, int level, int max);
};

}  // namespace qv::garagetest
