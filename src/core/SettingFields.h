/*
 * Binds setting names to member fields and writes checked JSON values into them. Each `with` call
 * stores a setter made for the type of its field. Apply looks up the setter for each name and
 * hands it the value, together with a dotted path that the error text uses. Fields are written one
 * at a time, so those set before a refused value keep their new contents.
 */
#pragma once

#include "core/Json.h"
#include "engine/base/Error.h"
#include "engine/math/Math.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

/// The public fields of a component that the scene's settings may override, each under its own name. Settings are a
/// JSON object; a name that is not listed, or a value of another type, throws a FormatError.
template <class T>
class SettingFields {
public:
    // Callable on an rvalue only, so a list is built in one chained expression. Returning by value
    // lets the result outlive the temporary that began the chain.
    template <class Field>
    SettingFields with(const char* name, Field T::*field) && {
        m_fields.emplace_back(name, [field](T& object, const Json& value, const std::string& where) {
            object.*field = Read<Field>(value, where);
        });
        return std::move(*this);
    }

    void Apply(T& object, const Json& settings, std::string_view owner) const {
        if (!settings.is_object())
            throw engine::FormatError(fmt::format("The settings of {} are an object.", owner));
        for (const auto& [name, value] : settings.items()) {
            // The first match counts, so a name listed twice reaches only the field listed first.
            const auto field = std::ranges::find(m_fields, name, &Entry::first);
            if (field == m_fields.end())
                throw engine::FormatError(fmt::format("{} has no setting \"{}\".", owner, name));
            field->second(object, value, fmt::format("{}.{}", owner, name));
        }
    }

private:
    using Entry = std::pair<std::string, std::function<void(T&, const Json&, const std::string&)>>;

    template <class Field>
    static Field Read(const Json& value, const std::string& where) {
        const auto refuse = [&](const char* kind) {
            return engine::FormatError(fmt::format("{} is {}.", where, kind));
        };
        // bool is an integral type too, so its branch must come before the whole-number one, which
        // would refuse true and accept 1.
        if constexpr (std::is_same_v<Field, bool>) {
            if (!value.is_boolean())
                throw refuse("true or false");
            return value.get<bool>();
        } else if constexpr (std::is_integral_v<Field> || std::is_enum_v<Field>) {
            // An enumeration is given by its number, which the component itself checks.
            if (!value.is_number_integer())
                throw refuse("a whole number");
            return static_cast<Field>(value.get<long long>());
        } else if constexpr (std::is_floating_point_v<Field>) {
            // Whole numbers pass as well, so a float field accepts 2 as readily as 2.5.
            if (!value.is_number())
                throw refuse("a number");
            return value.get<Field>();
        } else {
            // What remains must be a vector type with a static length() and an index operator. For
            // a length of 3, [0, 1, 2] is accepted and [0, 1] is refused.
            constexpr int kCount = Field::length();
            if (!value.is_array() || value.size() != kCount || !std::ranges::all_of(value, &Json::is_number))
                throw refuse(fmt::format("a list of {} numbers", kCount).c_str());
            Field result{};
            for (int i = 0; i < kCount; ++i)
                result[i] = value.at(i).template get<float>();
            return result;
        }
    }

    std::vector<Entry> m_fields;
};
