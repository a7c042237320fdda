/*
 * Gives calls and commands their defaults: an empty body, an ignored input, and a reply through
 * InvokePeer.
 */
#include "host/SdkInvokeBase.h"

#include "host/SdkClient.h"

#include <nlohmann/json.hpp>

namespace SdkInvokes {

Json SdkInvokeBase::BuildInvokeBody() const {
    return Json::object();
}

void SdkInvokeBase::HandleInvoke(const Json&) {}

void SdkInvokeBase::Reply() {
    SdkApp::SdkClient::InvokePeer(shared_from_this());
}

} // namespace SdkInvokes
