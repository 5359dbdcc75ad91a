// Where the engine finds assets (resource folder) and keeps the player's files (documents, temporary).
#pragma once

#include <string>

namespace engine {

struct Paths {
    std::string resource;   // read-only assets; relative asset paths resolve against it
    std::string documents;  // the player's files
    std::string temporary;  // scratch files

    // Resource: $QUORVEX_RESOURCE_DIR, else the build's QUORVEX_RESOURCE_DIR (the repository root).
    // Documents and temporary: <dataDir>/documents and <dataDir>/tmp when a data folder is given,
    // else $XDG_DATA_HOME/quorvex and $XDG_CACHE_HOME/quorvex (with the usual ~/.local/share and ~/.cache).
    static Paths defaults(const std::string& dataDir = "", const std::string& resourceDir = "");

    // Creates the documents and temporary folders if missing and replaces each by its real path, links
    // resolved (the database opens no path through a link).
    void ensureFolders();

    // An absolute path stays as it is; a relative one is taken from the resource folder.
    std::string resolveResource(const std::string& path) const;

    // The paths of the running engine (defaults() until an engine sets them).
    static Paths& current();
};

}  // namespace engine
