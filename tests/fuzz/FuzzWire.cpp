// Wire messages, as the servers answer them, parsed as every message that the module reads.
#include "net/schema/AccountDef.h"
#include "net/schema/AvatarDef.h"
#include "net/schema/ECDef.h"

namespace {

using namespace com::corvantad::qn;

template <class Message>
void Parse(wire::ByteView bytes) {
    Message message;
    try {
        message = Message::ParseFrom(bytes);
    } catch (const wire::InvalidMessageError&) {
        return;
    }
    // A message that was read can be shown and written, and what is written reads back as the same message.
    (void)message.ToString();
    if (!(Message::ParseFrom(message.ToByteArray()) == message))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const wire::ByteView bytes(data, size);
    Parse<AvatarData>(bytes);
    Parse<AvatarBodilyFormParam>(bytes);
    Parse<ResponseGetAvatar>(bytes);
    Parse<ResponseCreateAvatar>(bytes);
    Parse<ResponseUpdateAvatar>(bytes);
    Parse<ResponseDeleteAvatar>(bytes);
    Parse<SKU>(bytes);
    Parse<SKUAdapter>(bytes);
    Parse<ResponseClosetItems>(bytes);
    Parse<ResponseClosetItem>(bytes);
    Parse<ResponseDeleteClosetItem>(bytes);
    Parse<ResponseGenClosetItemFromProduct>(bytes);
    Parse<ResponseIsClosetItemsExist>(bytes);
    Parse<PlainResponseSKU>(bytes);
    Parse<PlainResponseBrandInfoList>(bytes);
    Parse<PlainResponseSPUInfoList>(bytes);
    Parse<PlainResponseSKUInfoListForSPU>(bytes);
    Parse<RespondRegister>(bytes);
    Parse<RespondLogin>(bytes);
    Parse<RespondLoginToken>(bytes);
    return 0;
}
