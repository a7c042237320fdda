#pragma once

#include "core/Json.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace SdkInvokes {

/// A command from the host or a call to it. A fresh object serves each; a callback that replies later keeps it alive
/// through `self`.
class SdkInvokeBase : public std::enable_shared_from_this<SdkInvokeBase> {
public:
    virtual ~SdkInvokeBase() = default;

    virtual std::string_view typeName() const { return m_typeName; }
    virtual std::string_view methodName() const { return m_methodName; }
    /// For a call: whether it waits for the host's answer.
    virtual bool needReturn() const { return m_needReturn; }
    /// The body of the reply or call; {} unless overridden.
    virtual Json BuildInvokeBody() const;
    /// Runs the command, or takes the host's answer to the call. `body` is an object or null.
    virtual void HandleInvoke(const Json& body);

    /// The host's id for a command. For a call, 0 until it is sent and negative from then on.
    std::int32_t instanceId = 0;
    /// Set by the dispatcher.
    bool isHostCommand = false;

protected:
    /// The names must be literals.
    SdkInvokeBase(std::string_view typeName, std::string_view methodName, bool needReturn)
        : m_typeName(typeName), m_methodName(methodName), m_needReturn(needReturn) {}

    /// Sends this command's reply.
    void Reply();

    template <class T>
    static std::shared_ptr<T> self(T* object) {
        return std::static_pointer_cast<T>(object->shared_from_this());
    }

private:
    std::string_view m_typeName;
    std::string_view m_methodName;
    bool m_needReturn;
};

} // namespace SdkInvokes
