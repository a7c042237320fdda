#pragma once

#include "io/DataChunk.h"
#include "io/IVNSerialization.h"

namespace AIO {

/// What holds a stored object once it is read: Ref for a counted class, otherwise std::shared_ptr.
template <class T>
using Stored = std::conditional_t<std::derived_from<T, ABase::RefTarget>, Ref<T>, std::shared_ptr<T>>;

/// Reads what ABinaryWriter wrote; outside a frame, numbers are little-endian. A number read past the end is 0 and
/// makes the stream read-bad, which ReadObject reports at its end. Bad strings and counts throw InvalidDataError.
class ABinaryReader {
public:
    /// Puts the stream in mode Read. The stream stays open.
    explicit ABinaryReader(Stream& stream);
    ABinaryReader(const ABinaryReader&) = delete;
    ABinaryReader& operator=(const ABinaryReader&) = delete;
    ~ABinaryReader() { Close(); }

    /// Logs when a read has failed.
    void Close();
    TessilHandle nativeHandle() const { return _NativeHandle; }

    /// Reads one framed file. Throws FormatError for another tag, a newer version or damaged data, and may leave the
    /// object partly filled then.
    void ReadObject(IVNSerialization& object);

    bool ReadBoolean();
    std::uint8_t ReadByte();
    std::uint16_t ReadUInt16();
    std::uint32_t ReadUInt32();
    std::uint64_t ReadUInt64();
    std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadUInt16()); }
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
    std::int64_t ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }
    float ReadSingle();
    double ReadDouble();
    /// Fewer bytes when the stream ends first.
    Bytes ReadBytes(int count);

    /// Characters and decimals have no stored form: these throw NotSupportedError.
    [[noreturn]] static void Read() { ReadChar(); }
    [[noreturn]] static void Read(std::span<char16_t> buffer);
    [[noreturn]] static void ReadChar();
    [[noreturn]] static void ReadChars(int count);
    [[noreturn]] static void ReadDecimal();

    std::string ReadString();
    std::string ReadStringObsolete();
    std::vector<std::string> ReadStringArray();
    std::vector<std::string> ReadStringArrayObsolete();

    Vec3 ReadVector3();
    Vec4 ReadVector4();
    Quat ReadQuaternion();
    Color ReadColor() { return ReadVector4(); }
    Mat4 ReadMatrix4x4();
    /// w, x, y, z.
    Vec4 ReadVector4Obsolete();
    /// w, x, y, z.
    Quat ReadQuaternionObsolete();
    /// a, b, g, r.
    Color ReadColorObsolete();

    std::vector<std::int32_t> ReadIntArray() { return ReadPrimitiveArray<std::int32_t>(); }
    std::vector<std::uint32_t> ReadUIntArray() { return ReadPrimitiveArray<std::uint32_t>(); }
    std::vector<float> ReadFloatArray() { return ReadPrimitiveArray<float>(); }
    std::vector<Vec3> ReadVector3Array() { return ReadPrimitiveStructArray<Vec3>(3, 4); }
    std::vector<Vec4> ReadVector4Array() { return ReadPrimitiveStructArray<Vec4>(4, 4); }
    std::vector<Mat4> ReadMatrix4x4Array() { return ReadPrimitiveStructArray<Mat4>(16, 4); }

    template <class T>
    std::vector<T> ReadPrimitiveArray(int primitiveTypeSize = sizeof(T)) {
        return ReadArray<T>(1, primitiveTypeSize, "ReadPrimitiveArray wrong array in file.");
    }
    /// Structures of `fieldCount` numbers of `primitiveTypeSize` bytes each.
    template <class T>
    std::vector<T> ReadPrimitiveStructArray(int fieldCount, int primitiveTypeSize) {
        return ReadArray<T>(fieldCount, primitiveTypeSize, "ReadPrimitiveStructArray wrong array in file.");
    }

    /// The 32-bit count of a list whose items take at least `minItemSize` bytes each. Throws InvalidDataError(`error`)
    /// when it is negative or that many cannot follow, so it is safe to loop to and to allocate for.
    std::size_t ReadCount(std::size_t minItemSize = 1, const char* error = "ReadCount wrong array in file.");

    /// None for an empty chunk.
    Ref<DataChunk> ReadDataChunk();

    /// None when it was written missing.
    template <class T>
    Stored<T> ReadEmbededObject() {
        if (!ReadBoolean())
            return nullptr;
        Stored<T> object = std::make_shared<T>();
        ReadObject(*object);
        return object;
    }
    /// The same for a class of engine objects.
    template <class T>
    Owned<T> ReadEmbededDataAsset() {
        if (!ReadBoolean())
            return nullptr;
        Owned<T> asset = engine::Create<T>();
        ReadObject(*asset);
        return asset;
    }
    template <class T>
    std::vector<Stored<T>> ReadEmbededObjectArray() {
        std::vector<Stored<T>> objects;
        for (std::size_t left = ReadCount(1, "ReadEmbededObjectArray wrong array in file."); left > 0; --left)
            objects.push_back(ReadEmbededObject<T>());
        return objects;
    }
    /// The same for an object whose body the native library reads.
    template <class T>
    Ref<T> ReadNativeEmbededObject() {
        if (!ReadBoolean())
            return nullptr;
        Ref<T> object = MakeRef<T>();
        ReadNativeObject(*object);
        return object;
    }

private:
    class FileBeginEndGuard;

    template <class T>
    std::vector<T> ReadArray(int fieldCount, int fieldSize, const char* error) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::vector<T> items(ReadCount(sizeof(T), error));
        ReadItems(items.data(), items.size(), sizeof(T), fieldCount, fieldSize, error);
        return items;
    }
    void ReadItems(void* items, std::size_t count, std::size_t itemSize, int fieldCount, int fieldSize,
                   const char* error);
    void ReadNativeObject(ABase::AObject& object);
    void ReadCompressed(IVNSerialization& object);
    std::string CopyLastString(int length, const char* error);

    TessilHandle _NativeHandle = nullptr;
    ABase::NativeRef _Stream;
    /// How many compressed files lie around the one that this reader reads.
    int m_compressionDepth = 0;
};

} // namespace AIO
