#pragma once

#include "net/NetMessage.h"
#include "net/operations/ServicePathEnum.h"

/// Describes the device to the server, and notes in a file when the server last accepted that.
class NetReportClientInfo final : public NetMessage {
public:
    static std::string clientInfoFilePath();

    int MsgId() const override { return 11000; }
    std::string ServicePath() const override { return ServicePathEnum::AvatarStoreService; }

private:
    Ref<AIO::Stream> BuildMessage() override;
    void OnResponsed(ErrorCode errorCode, AIO::Stream& response) override;
};
