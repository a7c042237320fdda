#include "engine/platform/Preferences.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/platform/Application.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace engine::Preferences {

namespace {

struct Store {
    /// A missing or damaged file reads as empty.
    void Load() {
        if (values.is_object())
            return;
        path = Application::persistentDataPath() + "/preferences.json";
        std::ifstream file(path);
        values = nlohmann::json::parse(file, nullptr, false);
        if (!values.is_object())
            values = nlohmann::json::object();
    }

    std::filesystem::path path;
    nlohmann::json values;
    bool changed = false;
};

} // namespace

std::string GetString(const std::string& key, const std::string& fallback) {
    Store& store = Global<Store>();
    store.Load();
    const auto entry = store.values.find(key);
    return entry != store.values.end() && entry->is_string() ? entry->get<std::string>() : fallback;
}

void SetString(const std::string& key, std::string value) {
    Store& store = Global<Store>();
    store.Load();
    store.values[key] = std::move(value);
    store.changed = true;
}

void Save() {
    Store& store = Global<Store>();
    if (!store.changed)
        return;
    std::filesystem::create_directories(store.path.parent_path());
    // Written whole under a name of this process's own first, so that no process reads half a file and two that save
    // at once do not write into one file.
    const std::string temporary = store.path.string() + "." + std::to_string(::getpid()) + ".tmp";
    std::ofstream file(temporary);
    file << store.values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    file.close();
    std::error_code error;
    if (file)
        std::filesystem::rename(temporary, store.path, error);
    if (!file || error) {
        std::filesystem::remove(temporary, error);
        throw IOError("Cannot write " + store.path.string());
    }
    store.changed = false;
}

} // namespace engine::Preferences
