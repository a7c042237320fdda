/*
 * Turns one list of fields into either a read or a write of a binary record. The caller's function
 * hands its fields to a reader or a writer object, and overload choice on each field's type picks
 * the stored form. Nested records go back through their own ReadFrom and WriteTo on the same
 * stream, so the stream position is the only state that passes between them.
 */
#pragma once

#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "io/VNSerializationExtensions.h"

#include <optional>
#include <type_traits>
#include <vector>

/// A hair record lists its fields once, in a function that takes either of these two, so that its reader and its
/// writer cannot drift apart.
namespace HairRecord {

using AIO::VNSerializationExtensions::OptionalCurve;

// Holds only a reference, so the binary reader must outlive it. For a type that fits both, the
// plain overloads win over the templates, which is how a list of curves avoids the list of raw
// numbers.
class FieldReader {
public:
    explicit FieldReader(AIO::ABinaryReader& reader) : m_reader(reader) {}

    // The comma fold runs from left to right, so the order of the arguments is the order in the
    // stream.
    template <class... Fields>
    void operator()(Fields&... fields) const {
        (Read(fields), ...);
    }

    /// Reads a record's version where only 0 can be understood.
    void RequireVersionZero(const char* record) const {
        if (const std::int32_t version = m_reader.ReadInt32(); version > 0)
            throw engine::FormatError(fmt::format("{} has the unknown version {}.", record, version));
    }

private:
    void Read(bool& value) const { value = m_reader.ReadBoolean(); }
    void Read(std::int32_t& value) const { value = m_reader.ReadInt32(); }
    void Read(float& value) const { value = m_reader.ReadSingle(); }
    void Read(std::string& value) const { value = m_reader.ReadString(); }
    void Read(Vec3& value) const { value = m_reader.ReadVector3(); }
    void Read(Vec4& value) const { value = m_reader.ReadVector4(); }
    void Read(Mat4& value) const { value = m_reader.ReadMatrix4x4(); }
    void Read(OptionalCurve& value) const { value = AIO::VNSerializationExtensions::ReadAnimationCurve(m_reader); }
    void Read(std::vector<OptionalCurve>& values) const {
        values = AIO::VNSerializationExtensions::ReadAnimationCurveArray(m_reader);
    }
    /// Every element is made of 4-byte numbers.
    template <class T>
    void Read(std::vector<T>& values) const {
        // The element is described as a count of 4-byte numbers: a struct of three floats takes 12
        // bytes, which gives 3 numbers of 4.
        values = m_reader.ReadPrimitiveStructArray<T>(sizeof(T) / 4, 4);
    }
    template <class Record>
    void Read(std::optional<Record>& record) const {
        // Cleared first, so a false flag leaves none and a stored record starts from its type's
        // defaults, not from old values.
        record.reset();
        if (m_reader.ReadBoolean())
            record.emplace().ReadFrom(m_reader);
    }
    template <class T>
    void Read(T& value) const {
        if constexpr (std::is_enum_v<T>)
            value = static_cast<T>(m_reader.ReadInt32());
        else
            value.ReadFrom(m_reader);
    }

    AIO::ABinaryReader& m_reader;
};

class FieldWriter {
public:
    explicit FieldWriter(AIO::ABinaryWriter& writer) : m_writer(writer) {}

    template <class... Fields>
    void operator()(const Fields&... fields) const {
        (Write(fields), ...);
    }

private:
    void Write(const OptionalCurve& value) const { AIO::VNSerializationExtensions::Write(m_writer, value); }
    void Write(const std::vector<OptionalCurve>& values) const {
        AIO::VNSerializationExtensions::Write(m_writer, values);
    }
    template <class T>
    void Write(const std::vector<T>& values) const {
        m_writer.WritePrimitiveStructArray(values, sizeof(T) / 4, 4);
    }
    template <class Record>
    void Write(const std::optional<Record>& record) const {
        m_writer.Write(record.has_value());
        if (record)
            record->WriteTo(m_writer);
    }
    template <class T>
    void Write(const T& value) const {
        // Enums go out as 32-bit integers, as the reader expects them. A type with its own WriteTo
        // comes next, and what is left must be a type that the binary writer takes directly.
        if constexpr (std::is_enum_v<T>)
            m_writer.Write(static_cast<std::int32_t>(value));
        else if constexpr (requires { value.WriteTo(m_writer); })
            value.WriteTo(m_writer);
        else
            m_writer.Write(value);
    }

    AIO::ABinaryWriter& m_writer;
};

/// For a record that begins with a version of 0, which readers ignore.
template <class Transfer>
void IgnoredVersion(const Transfer& transfer) {
    // A reader overwrites this local and drops it; a writer sends the 0.
    std::int32_t version = 0;
    transfer(version);
}

} // namespace HairRecord
