// Uploaded files: storing an upload under a server-chosen name, serving it for download, and the
// routine that deletes one.
#pragma once

#include "backend/context.hpp"

namespace backend::files {

Json upload(Call& call);
Json runRoutine(Call& call);  // POST code/<name>; only deleteChallenge exists

// GET /files/<name>: plain download, the address the game's download setting names.
void download(Backend& app, const httplib::Request& req, httplib::Response& res);

// A stored name: letters, digits, '.', '_' and '-', not starting with a dot, no folder part.
bool isStoredName(const std::string& name);

}  // namespace backend::files
