#pragma once

#include "tessil/core/Object.h"
#include "tessil/io/Frame.h"

namespace tessil {

class BinaryReader;
class BinaryWriter;
class DataChunk;

/// An object of the library that is stored as a frame. Its handle is what the `AIO_Serialization_*`
/// and `*NativeObject` entry points take.
class Serializable : public Object {
public:
    virtual FileTag tag() const = 0;
    /// The version that `WriteBody` writes; newer frames are refused before `ReadBody`.
    virtual uint32_t latestVersion() const = 0;

    virtual void WriteBody(BinaryWriter& writer) const = 0;
    /// Reads past the end give zeros and fail the load by themselves. Values that make no sense
    /// are refused with `reader.Fail()` or by throwing.
    virtual void ReadBody(BinaryReader& reader, uint32_t version) = 0;
};

/// The object as a complete file; null if it could not be written.
Ptr<DataChunk> Save(const Serializable& object, Compression compression = Compression::None,
                    std::endian byteOrder = std::endian::little, uint16_t platform = 0);

/// Fills the object from a complete file. After a failure it may be partly filled.
bool Load(Serializable& object, const DataChunk& file);

} // namespace tessil
