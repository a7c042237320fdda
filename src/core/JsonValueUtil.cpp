/*
 * Parses JSON text and reads typed values from it, and builds JSON from vectors and floats. The
 * scalar getters look up the key with Find and pass the value to a converter, which throws through
 * Refuse on a bad value; Get catches that, logs it and returns the default. Dictionaries and lists
 * are returned by reference, with one shared null value standing in for an absent one, so lookups
 * can be chained without checks.
 */
#include "core/JsonValueUtil.h"

#include "core/Types.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace JsonValueUtil {

namespace {

// GetDictionary and GetList return references to this, so it must not be a local or a temporary.
const Json kNull;

// Copying and writing a value recurse, so outside text must not nest without limit.
constexpr int kMaxDepth = 128;

/// A pass of its own, because the parser takes quadratic time over a list of objects once it is given a callback.
bool NestsTooDeeply(std::string_view text) {
    // Signed, because unmatched closing brackets can take it below 0; the parser rejects such text
    // anyway. Brackets inside quotes do not count, so ["[["] only reaches depth 1, and skipping
    // the character after a backslash keeps an escaped quote from ending the string.
    std::ptrdiff_t depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size() && depth <= kMaxDepth; ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted && c == '\\')
            ++i;
        else if (!quoted && (c == '[' || c == '{'))
            ++depth;
        else if (!quoted && (c == ']' || c == '}'))
            --depth;
    }
    return depth > kMaxDepth;
}

// On a value that is not an object, find gives end(), so callers need no type check of their own.
const Json* Find(const Json& object, std::string_view key) {
    const auto entry = object.find(std::string(key));
    return entry == object.end() ? nullptr : &*entry;
}

void LogFailure() {
    const engine::ErrorReport report = engine::Describe();
    Log::Error("{} stack:{}", report.message, report.stack);
}

// The value itself stays out of the message: it may be a token.
[[noreturn]] void Refuse(const char* target) {
    throw engine::InvalidCastError(fmt::format("The value cannot be read as {}.", target));
}

// The view points into the value's own string and must not outlive it. For all blanks the first
// search finds nothing, min cuts the prefix to the whole length, and npos + 1 wraps to 0, which
// leaves an empty view.
std::string_view Trimmed(const Json& text) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    std::string_view view = text.get_ref<const std::string&>();
    view.remove_prefix(std::min(view.find_first_not_of(kBlanks), view.size()));
    return view.substr(0, view.find_last_not_of(kBlanks) + 1);
}

// from_chars does not accept a leading plus, so one is dropped; "+-5" keeps its plus and is
// refused instead of being read as -5. The whole text must be used up: "12px" fails, and so does
// "3.5" for an integer. The finite test refuses "inf" and "nan", which from_chars accepts for
// floats.
template <class Number>
Number ParseNumber(const Json& value, const char* target) {
    std::string_view text = Trimmed(value);
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        Refuse(target);
    return number;
}

/// A number, a boolean or null.
double ToDouble(const Json& value, const char* target) {
    if (value.is_structured())
        Refuse(target);
    // Null is neither a number nor a boolean, so the second half gives false, that is 0.
    return value.is_number() ? value.get<double>() : value.is_boolean() && value.get<bool>();
}

int ToInt(const Json& value) {
    if (value.is_string())
        return ParseNumber<int>(value, "an integer");
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The range test must come before the cast, which is undefined for a double outside int.
    const double rounded = std::nearbyint(ToDouble(value, "an integer"));
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        Refuse("a 32-bit integer");
    return static_cast<int>(rounded);
}

float ToFloat(const Json& value) {
    return value.is_string() ? ParseNumber<float>(value, "a number") : static_cast<float>(ToDouble(value, "a number"));
}

// The number 1 counts as true, but the text "1" is refused: a text must spell true or false, in
// any letter case.
bool ToBool(const Json& value) {
    if (!value.is_string())
        return ToDouble(value, "a boolean") != 0;
    std::string text(Trimmed(value));
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text != "true" && text != "false")
        Refuse("a boolean");
    return text == "true";
}

std::string ToString(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
    case Json::value_t::number_float: return fmt::format("{}", value.get<double>());
    case Json::value_t::object: return "[object]";
    case Json::value_t::array: return "[list]";
    default: return value.dump();
    }
}

template <class T>
T Get(const Json& object, std::string_view key, T defaultValue, T (*convert)(const Json&)) {
    try {
        // A missing key gives the default without a log entry; a null value is present, so it is
        // converted.
        if (const Json* value = Find(object, key))
            return convert(*value);
    } catch (...) {
        LogFailure();
    }
    return defaultValue;
}

} // namespace

Json Parse(std::string_view text) {
    if (NestsTooDeeply(text))
        return nullptr;
    // With exceptions switched off, the parser marks bad text by a discarded value. The text
    // "null" also gives null, so callers cannot tell it from a failure.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
        return nullptr;
    return value;
}

int GetInt(const Json& object, std::string_view key, int defaultValue) {
    return Get(object, key, defaultValue, ToInt);
}
float GetFloat(const Json& object, std::string_view key, float defaultValue) {
    return Get(object, key, defaultValue, ToFloat);
}
bool GetBool(const Json& object, std::string_view key, bool defaultValue) {
    return Get(object, key, defaultValue, ToBool);
}

std::string GetString(const Json& object, std::string_view key, std::string_view defaultValue) {
    return Get(object, key, std::string(defaultValue), ToString);
}

// A key with a null value gives the empty text here; only a missing key gives nullopt.
std::optional<std::string> GetString(const Json& object, std::string_view key, std::nullopt_t) {
    const Json* value = Find(object, key);
    return value ? std::optional(ToString(*value)) : std::nullopt;
}

// The result points into `object` and is valid only as long as that value stays unchanged.
const Json& GetDictionary(const Json& object, std::string_view key) {
    const Json* value = Find(object, key);
    return value && value->is_object() ? *value : kNull;
}

const Json& GetList(const Json& object, std::string_view key) {
    const Json* value = Find(object, key);
    return value && value->is_array() ? *value : kNull;
}

std::optional<std::vector<int>> GetIntList(const Json& object, std::string_view key) {
    const Json& list = GetList(object, key);
    // The shared null value counts as empty too, so a missing key also ends here.
    if (list.empty())
        return std::nullopt;
    try {
        std::vector<int> values;
        for (const Json& element : list) {
            // The parser stores 2.0 as a float, so it is refused, and one such element discards
            // the whole list.
            if (!element.is_number_integer())
                Refuse("an integer");
            values.push_back(static_cast<int>(element.get<std::int64_t>()));
        }
        return values;
    } catch (...) {
        LogFailure();
        return std::nullopt;
    }
}

Vec3 GetVector3(const Json& object, std::string_view key) {
    Vec3 vector(0);
    const Json* value = Find(object, key);
    if (!value)
        return vector;
    try {
        constexpr const char* kAxes[] = {"x", "y", "z"};
        // The first failure ends the loop: {"x":1,"z":3} gives (1, 0, 0), because z is never
        // reached.
        for (int axis = 0; axis < 3; ++axis)
            vector[axis] = ToFloat(Require(Find(*value, kAxes[axis]), kAxes[axis]));
    } catch (...) {
        LogFailure();
    }
    return vector;
}

// Widening 0.1f directly would show the float's rounding error. Its shortest text, "0.1", is read
// back as a double instead, which is then written as 0.1.
Json ToNumber(float value) {
    const std::string shortest = fmt::format("{}", value);
    double widened = value;
    std::from_chars(shortest.data(), shortest.data() + shortest.size(), widened);
    return widened;
}

Json ToObject(const Vec3& vector) {
    return {{"x", ToNumber(vector.x)}, {"y", ToNumber(vector.y)}, {"z", ToNumber(vector.z)}};
}
Json ToObject(const Vec2& vector) {
    return {{"x", ToNumber(vector.x)}, {"y", ToNumber(vector.y)}};
}

Json ToList(std::span<const Vec3> vectors) {
    // Starting from an array makes an empty span give [] and not null.
    Json list = Json::array();
    for (const Vec3& vector : vectors)
        list.push_back(ToObject(vector));
    return list;
}

Json ToList(std::span<const float> values) {
    Json list = Json::array();
    for (const float value : values)
        list.push_back(ToNumber(value));
    return list;
}

} // namespace JsonValueUtil
