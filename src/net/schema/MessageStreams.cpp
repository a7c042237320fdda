// Messages to and from the module's byte streams.

#include "io/Stream.h"
#include "net/schema/BinaryInput.h"
#include "net/schema/Message.h"
#include "tessil/api/io.h"

namespace wire {

void MessageBase::WriteTo(AIO::Stream& output) const {
    output.Write(ToByteArray());
}

void BuilderBase::Merge(AIO::Stream& input) {
    input.setReadWriteMode(AIO::ReadWriteMode::Read);
    const auto left = static_cast<std::size_t>(std::max<std::int64_t>(input.Length() - input.Position(), 0));
    BinaryInput::CheckSize(left);
    // An avatar is megabytes: copying it first would take several times as long as parsing it.
    if (const std::uint8_t* lent = AIO_Stream_ReadInPlace(input.natvieHandle(), static_cast<std::int32_t>(left))) {
        Merge(ByteView(lent, left));
        return;
    }
    Bytes bytes(left);
    if (input.Read(bytes) != std::ssize(bytes))
        throw InvalidMessageError("The message could not be read to its end.");
    Merge(ByteView(bytes));
}

} // namespace wire
