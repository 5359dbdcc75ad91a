// The answer text of a stored record, written from the stored JSON text without building a tree of it.
// Parsing each record into a tree and writing the tree out again cost a query more than finding the
// records did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

// The text of the record as a tree would write it (nlohmann's compact dump): the stored fields, without
// the private ones when `hidePrivate`, with `objectId`, and with `createdAt` and `updatedAt` as ISO times
// where the fields hold none. Nothing when the stored text is not exactly in the form such a dump has
// (keys in order, compact, its escapes, whole numbers that fit), which is how the backend stores every
// record: the caller then builds the record as a tree.
std::optional<std::string> recordText(std::string_view data, bool hidePrivate, std::string_view objectId,
                                      std::int64_t createdAt, std::int64_t updatedAt);

}  // namespace backend
