#include "ui/BootStringTable.h"

#include <map>

std::string BootStringTable::Get(const std::string& key) {
    static const std::map<std::string, std::string> kTexts;
    const auto entry = kTexts.find(key);
    return entry == kTexts.end() ? key : entry->second;
}
