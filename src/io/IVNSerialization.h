#pragma once

#include "io/FileInfo.h"

namespace AIO {

class ABinaryReader;
class ABinaryWriter;

/// A class that is stored as a framed file.
class IVNSerialization {
public:
    virtual ~IVNSerialization() = default;

    virtual FileTag headerTag() const = 0;
    /// The version that WriteTo writes; newer files are refused before ReadFrom.
    virtual std::uint32_t latestVersion() const = 0;
    /// Writes the fields; the frame around them is the caller's.
    virtual void WriteTo(ABinaryWriter& writer) const = 0;
    /// Reads the fields in the layout of `header.ver`.
    virtual void ReadFrom(ABinaryReader& reader, const FileInfo& header) = 0;
};

} // namespace AIO
