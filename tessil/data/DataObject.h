#pragma once

#include "tessil/data/Checks.h"
#include "tessil/data/FieldIO.h"

#include <atomic>

namespace tessil {

/// A number that no earlier call returned.
inline std::uint64_t NextRevision() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

/// Gives a plain structure a handle and a file. The structure has a `kTag`, lists its members in `Fields`, and throws
/// from `Validate`, if it has one, when they contradict each other. What was loaded or assigned has passed that check.
template <class T>
class DataObject final : public Serializable {
public:
    DataObject() = default;
    explicit DataObject(T value) { Assign(std::move(value)); }

    const T& value() const { return m_value; }
    /// For changes that keep the value valid.
    T& edit() {
        m_revision = NextRevision();
        return m_value;
    }
    /// Throws, and changes nothing, when `value` is not valid.
    void Assign(T value) {
        Check(value);
        m_value = std::move(value);
        m_revision = NextRevision();
    }
    /// Changes whenever the value may have: for what is worked out from it and kept. No two objects share one, so a
    /// revision also tells an object from another that was later made at the same address.
    std::uint64_t revision() const { return m_revision; }

    FileTag tag() const override {
        FileTag result{};
        static_assert(T::kTag.size() == result.size());
        std::ranges::copy(T::kTag, result.begin());
        return result;
    }
    uint32_t latestVersion() const override { return 0; }

    void WriteBody(BinaryWriter& writer) const override {
        // An object that this one shares may have changed since the last check.
        Check(m_value);
        FieldWriter io(writer);
        T::Fields(m_value, io);
    }
    void ReadBody(BinaryReader& reader, uint32_t /*version*/) override {
        T loaded;
        FieldReader io(reader);
        T::Fields(loaded, io);
        if (reader.ok())
            Assign(std::move(loaded));
    }

private:
    static void Check([[maybe_unused]] const T& value) {
        if constexpr (requires { value.Validate(); })
            value.Validate();
    }

    T m_value;
    std::uint64_t m_revision = NextRevision();
};

/// The value behind a caller's handle; throws for a null handle or another type.
template <class T>
const T& ValueOf(TessilHandle handle) {
    return Cast<DataObject<T>>(handle).value();
}

/// The same, for changes that keep it valid.
template <class T>
T& Edit(TessilHandle handle) {
    return Cast<DataObject<T>>(handle).edit();
}

} // namespace tessil
