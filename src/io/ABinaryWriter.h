#pragma once

#include "io/DataChunk.h"
#include "io/IVNSerialization.h"

#include <string_view>

namespace AIO {

/// Writes the framed binary format, or plain messages when no file is begun. A failed write shows only when the
/// writer is closed, so end with Close: the destructor releases the writer without reporting.
class ABinaryWriter {
public:
    /// Puts the stream in mode Write. Unless `leaveOnOpen`, closing the writer closes the stream too.
    explicit ABinaryWriter(Stream& stream, bool isLittleEndian = true,
                           ResourcePlatform resourcePlatform = ResourcePlatform::Any, bool leaveOnOpen = true);
    ABinaryWriter(const ABinaryWriter&) = delete;
    ABinaryWriter& operator=(const ABinaryWriter&) = delete;
    ~ABinaryWriter() { Release(); }

    /// Throws IOError when a write has failed.
    void Close();
    TessilHandle nativeHandle() const { return _NativeHandle; }

    /// Frames nest; EndFile completes the innermost.
    void BeginFile(std::string_view tag, std::uint32_t latestVersion,
                   FileInfo::EncryptMethod encryptMethod = FileInfo::EncryptMethod::None);
    void EndFile();
    /// The object's fields in a frame of their own.
    void WriteObject(const IVNSerialization& object,
                     FileInfo::EncryptMethod encryptMethod = FileInfo::EncryptMethod::None);

    void Write(bool value) { Write(static_cast<std::uint8_t>(value)); }
    void Write(std::uint8_t value);
    void Write(std::uint16_t value);
    void Write(std::uint32_t value);
    void Write(std::uint64_t value);
    void Write(std::int8_t value) { Write(static_cast<std::uint8_t>(value)); }
    void Write(std::int16_t value) { Write(static_cast<std::uint16_t>(value)); }
    void Write(std::int32_t value) { Write(static_cast<std::uint32_t>(value)); }
    void Write(std::int64_t value) { Write(static_cast<std::uint64_t>(value)); }
    void Write(float value);
    void Write(double value);
    /// Any other pointer would be written as a flag.
    void Write(const void*) = delete;

    /// Characters and byte arrays have no stored form: these throw NotSupportedError.
    [[noreturn]] static void Write(char value);
    [[noreturn]] static void Write(std::span<const char16_t> characters);
    [[noreturn]] static void Write(ByteView bytes);
    /// The bytes as they are, for ABinaryReader::ReadBytes.
    void WriteBytesWithoutLength(ByteView bytes) { WriteElements(bytes.data(), bytes.size(), 1, 1, 1); }

    void Write(std::string_view value);
    void Write(const char* value) { Write(std::string_view(value ? value : "")); }
    void WriteObsolete(std::string_view value);
    void WriteArray(std::span<const std::string> values);

    void Write(const Vec3& value) { WritePrimitiveStruct(value, 3, 4); }
    /// Also a colour.
    void Write(const Vec4& value) { WritePrimitiveStruct(value, 4, 4); }
    void Write(const Quat& value) { WritePrimitiveStruct(value, 4, 4); }
    void Write(const Mat4& value) { WritePrimitiveStruct(value, 16, 4); }
    /// a, b, g, r.
    void WriteColorObsolete(const Color& value) { Write(Vec4(value.a, value.b, value.g, value.r)); }
    /// w, x, y, z.
    void WriteVector4Obsolete(const Vec4& value) { Write(Vec4(value.w, value.x, value.y, value.z)); }

    void Write(std::span<const std::int32_t> values) { WritePrimitiveArray(values, 4); }
    void Write(std::span<const float> values) { WritePrimitiveArray(values, 4); }
    void Write(std::span<const double> values) { WritePrimitiveArray(values, 8); }
    void Write(std::span<const Vec3> values) { WritePrimitiveStructArray(values, 3, 4); }
    void Write(std::span<const Vec4> values) { WritePrimitiveStructArray(values, 4, 4); }
    void Write(std::span<const Mat4> values) { WritePrimitiveStructArray(values, 16, 4); }

    /// A structure of `fieldCount` numbers of `primitiveTypeSize` bytes each.
    template <class T>
    void WritePrimitiveStruct(const T& value, int fieldCount, int primitiveTypeSize) {
        static_assert(std::is_trivially_copyable_v<T>);
        WriteElements(&value, 1, sizeof(T), fieldCount, primitiveTypeSize);
    }
    /// A count, then such structures from a vector, an array or a span.
    template <class Range>
    void WritePrimitiveStructArray(const Range& values, int fieldCount, int primitiveTypeSize) {
        static_assert(std::is_trivially_copyable_v<typename Range::value_type>);
        WriteCount(values.size());
        WriteElements(values.data(), values.size(), sizeof(typename Range::value_type), fieldCount, primitiveTypeSize);
    }
    template <class Range>
    void WritePrimitiveArray(const Range& values, int primitiveTypeSize = sizeof(typename Range::value_type)) {
        WritePrimitiveStructArray(values, 1, primitiveTypeSize);
    }
    /// The 32-bit count that precedes the items of a list.
    void WriteCount(std::size_t count) { Write(static_cast<std::uint32_t>(count)); }

    /// A missing chunk is written like an empty one.
    void Write(const Ref<DataChunk>& chunk);

    /// A presence flag, then the object in a nested frame.
    void WriteEmbedObject(const IVNSerialization* object);
    template <class Holder>
    void WriteEmbedObject(const Holder& object) requires requires {
        object.get();
    }
    { WriteEmbedObject(object.get()); }
    template <class Range>
    void WriteEmbedObjectArray(const Range& objects) {
        WriteCount(static_cast<std::size_t>(objects.end() - objects.begin()));
        for (const auto& object : objects)
            WriteEmbedObject(object);
    }

    /// A presence flag, then what the native library writes for the object.
    void WriteNativeEmbededObject(const ABase::AObject* object);
    template <class T>
    void WriteNativeEmbededObject(const Ref<T>& object) {
        WriteNativeEmbededObject(object.get());
    }

private:
    void WriteElements(const void* items, std::size_t count, std::size_t itemSize, int fieldCount, int fieldSize);
    void Release();

    TessilHandle _NativeHandle = nullptr;
    ABase::NativeRef _Stream;
    /// Set unless the stream is left open.
    std::shared_ptr<Stream> m_streamToClose;
};

} // namespace AIO
