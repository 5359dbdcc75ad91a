// The menu module's load: catalogue tables, progress fields older save records lack, clamps to the
// catalogues, the reset of the last race's hand-over state, this account's device entry and the
// connection re-test. The menu scene runs it each time its module is loaded.
#pragma once

#include <string>

#include "app/state/globals.hpp"

namespace qv::shell {

// What the menu keeps from its load; its log-out puts the records back.
struct MenuModuleValues {
    long long startCurrency = 0;
    int carSelection = 0;
    CollectTable menuCollectTable;
    CarStats menuCar1Table, menuCar2Table, menuCar3Table, menuCar4Table, menuCar5Table;
    std::string previousScene;
};

// Runs the whole load on the shared table, the save store and the backend client.
MenuModuleValues menuModuleLoad();

// The fill-ins, clamps and resets alone (steps that touch neither files nor the network).
void fillAndClampProgress(Globals& g);

}  // namespace qv::shell
