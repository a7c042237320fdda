#include "tessil/assets/ResourceArchive.h"
#include "tessil/io/FaceRequests.h"

namespace tessil {

namespace {

/// The beauty editor reads its data from its archive as it needs it, so it is ready if the archive is still there when
/// the request ends.
Ptr<Request> StartBeautyEditor() {
    return Request::Start([] { return true; }, [] { return static_cast<bool>(FindArchive("be")); });
}

const struct Registration {
    Registration() noexcept { SetBeautyEditorInitializer(StartBeautyEditor); }
} g_registration;

} // namespace

} // namespace tessil
