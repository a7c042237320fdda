/*
 * Looks keys up in a map that is deliberately left allocated, so lookups during process exit still
 * work.
 */
#include "ui/BootStringTable.h"

#include <map>

std::string BootStringTable::Get(const std::string& key) {
    static const auto& kTexts = *new std::map<std::string, std::string>;
    const auto entry = kTexts.find(key);
    return entry == kTexts.end() ? key : entry->second;
}
