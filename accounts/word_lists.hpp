// The user-name word lists: `adjectives` and `nouns` make generated names, `badList` holds what a chosen
// name may not contain. Loaded on first use and kept for the process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::accounts {

const std::vector<std::string>& adjectives();
const std::vector<std::string>& nouns();
const std::vector<std::string>& badList();

// An adjective and a noun, each drawn uniformly by position with shell::randomInt, joined.
std::string generateUserName();

// True when any entry of badList occurs anywhere in the lower-cased name.
bool containsBadWord(std::string_view name);

}  // namespace qv::accounts
