#pragma once

// The account service. The module's own flows do not use it: the host hands the login record over.

#include "net/operations/NetOperation.h"
#include "net/schema/AccountDef.h"

class NetRequireRegister final : public NetOperation<com::corvantad::qn::RespondRegister> {
public:
    NetRequireRegister() : NetOperation(ServicePathEnum::AccountManagerService, 10000) {}

    std::string accountName;
    std::string password0;
    std::string password1;
    std::string deviceCode;
    std::string verificationCode;
    int accountType = 0;

private:
    Ref<AIO::Stream> BuildMessage() override;
};

/// The two logins send the same three values.
template <class Body, class Response>
class NetLoginOperation : public NetOperation<Response> {
public:
    std::string accountName;
    std::string password;
    std::string deviceCode;

protected:
    using NetOperation<Response>::NetOperation;

private:
    Ref<AIO::Stream> BuildMessage() override {
        return NetMessage::WriteToStream(
            Body::CreateBuilder().SetAccountName(accountName).SetPassword(password).SetDeviceCode(deviceCode).Build());
    }
};

class NetRequireLogin final
    : public NetLoginOperation<com::corvantad::qn::RequestLogin, com::corvantad::qn::RespondLogin> {
public:
    NetRequireLogin() : NetLoginOperation(ServicePathEnum::AccountManagerService, 10001) {}
};

class NetRequireLoginToken final
    : public NetLoginOperation<com::corvantad::qn::RequestLoginToken, com::corvantad::qn::RespondLoginToken> {
public:
    NetRequireLoginToken() : NetLoginOperation(ServicePathEnum::AvatarLoginService, 13000) {}
};
