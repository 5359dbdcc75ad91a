// Zip archives through libzip.
#include "engine/store/zip.hpp"

namespace engine::store {

Result<std::vector<std::string>> unzip(const UnzipDef&) { return makeError("unzip is not available yet"); }
Result<> zip(const ZipDef&) { return makeError("zip is not available yet"); }

}  // namespace engine::store
