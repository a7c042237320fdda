#pragma once

#include <nlohmann/json_fwd.hpp>

/// A JSON value whose objects keep their key order, which the host sees. Include <nlohmann/json.hpp> to look inside.
using Json = nlohmann::ordered_json;
