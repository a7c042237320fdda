#include "net/operations/AccountRequests.h"

Ref<AIO::Stream> NetRequireRegister::BuildMessage() {
    return WriteToStream(com::corvantad::qn::RequestRegister::CreateBuilder()
                             .SetDeviceCode(deviceCode)
                             .SetAccountName(accountName)
                             .SetPassword0(password0)
                             .SetPassword1(password1)
                             .SetAccountType(accountType)
                             .SetVerificationCode(verificationCode)
                             .Build());
}
