// Objects by class: create, fetch, query, merge-update and delete, with the rules of who may write what.
#pragma once

#include "backend/context.hpp"

namespace backend::objects {

Json create(Call& call);
Json get(Call& call);
Json query(Call& call);
Json update(Call& call);
Json remove(Call& call);

// Puts the fixed connectionTest and customerCount records in place on first start.
void seed(Backend& app);

}  // namespace backend::objects
