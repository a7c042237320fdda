#pragma once

#include "tools/content/Shop.h"

namespace Sample {

/// The suit that a new avatar starts in, and the one closet item that holds all of it.
void WriteBornSuit(const Studio& studio, const Shop& shop, const Output& output);

void WriteAvatars(const Studio& studio, const Shop& shop, const Output& output);

} // namespace Sample
