// The reconnect scene `refresh`.
#pragma once

namespace qv::menu {
void registerRefreshScene();
}  // namespace qv::menu
