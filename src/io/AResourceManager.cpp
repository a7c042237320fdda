/*
 * Adds and removes archives in the native library, and keeps the names of those added without
 * autoRemove so that Shutdown can remove them. Archives added with autoRemove are known to the
 * native library alone.
 */
#include "io/AResourceManager.h"

#include "io/Stream.h"
#include "tessil/api/assets.h"

#include <set>

namespace AModules::AResourceManager {

namespace {

struct Archives {
    std::set<std::string> _AddedResourceArchives;
};

// A function, not a Global: it outlasts the engine, like the code that installs it.
void (*standardDataRelease)() = nullptr;

} // namespace

void AddResourceArchive(const std::string& archiveName, const AIO::Stream& dataStream, bool autoRemove) {
    std::set<std::string>& added = Global<Archives>()._AddedResourceArchives;
    if (!autoRemove && added.contains(archiveName))
        return;
    // A name is recorded only after the native library has accepted the archive, so a refused one
    // can be tried again under the same name.
    if (AModules_ResourceManager_AddArchive(archiveName.c_str(), dataStream.natvieHandle(), autoRemove) && !autoRemove)
        added.insert(archiveName);
}

bool IsResourceArchiveAdded(const std::string& archiveName) {
    // The native query also finds archives added with autoRemove, which the set does not hold.
    return Global<Archives>()._AddedResourceArchives.contains(archiveName) ||
           AModules_ResourceManager_HasArchive(archiveName.c_str());
}

void RemoveResourceArchive(const std::string& archiveName) {
    Global<Archives>()._AddedResourceArchives.erase(archiveName);
    AModules_ResourceManager_RemoveArchive(archiveName.c_str());
}

void Shutdown(bool clearEverything) {
    // The exchange empties the set before the loop, so a second Shutdown finds no names to remove.
    for (const std::string& name : std::exchange(Global<Archives>()._AddedResourceArchives, {}))
        AModules_ResourceManager_RemoveArchive(name.c_str());
    if (clearEverything && standardDataRelease)
        standardDataRelease();
}

void SetStandardDataRelease(void (*release)()) {
    standardDataRelease = release;
}

} // namespace AModules::AResourceManager
