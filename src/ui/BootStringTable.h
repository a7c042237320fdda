#pragma once

#include <string>

/// Maps message keys to texts. The table is empty: the host gets the key and owns the wording.
namespace BootStringTable {

/// The key's text, or the key itself when it has none.
std::string Get(const std::string& key);

} // namespace BootStringTable
