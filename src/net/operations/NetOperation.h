#pragma once

#include "net/NetMessage.h"
#include "net/operations/ServicePathEnum.h"

#include <optional>

/// A request that is answered with one wire message. A subclass adds its inputs and writes its body.
template <class Response>
class NetOperation : public NetMessage {
public:
    /// Set once the server has answered with code OK.
    std::optional<Response> resp;

    MessageType messageType() const override { return m_type; }
    int MsgId() const override { return m_messageId; }
    std::string ServicePath() const override { return m_servicePath; }

protected:
    /// An enveloped request.
    NetOperation(const char* servicePath, int messageId) : m_servicePath(servicePath), m_messageId(messageId) {}
    /// A plain request.
    explicit NetOperation(const char* servicePath) : m_servicePath(servicePath), m_type(MessageType::PlainBinary) {}

    void OnResponsed(ErrorCode errorCode, AIO::Stream& response) override {
        resp.reset();
        if (errorCode == ErrorCode::OK)
            resp = Response::ParseFrom(response);
    }

private:
    const char* m_servicePath;
    int m_messageId = 0;
    MessageType m_type = MessageType::EncryptPB;
};
