#pragma once

#include "core/AObject.h"
#include "core/Types.h"
#include "io/IVNSerialization.h"

#include <algorithm>

class ContentBase;

namespace AAsyncRequest {
class AsyncResultBox;
}
namespace ABase {
class WaitCounter;
}

using ResultBoxPtr = std::shared_ptr<AAsyncRequest::AsyncResultBox>;
using WaitCounterPtr = std::shared_ptr<ABase::WaitCounter>;

/// The stored form of a piece of avatar data. An entity is either framed (it has a tag and writes its own fields; see
/// Framed) or native-backed (the native library holds and stores it; see NativeDataEntity). It may be read on a worker
/// and then handed to the main thread, but is never used by two threads at once.
class AvatarAccessoryDataEntityBase : public ABase::AObject, public AIO::IVNSerialization {
public:
    TessilHandle nativeHandle() const override { return nullptr; }

    AIO::FileTag headerTag() const override { return {}; }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& /*writer*/) const override {}
    void ReadFrom(AIO::ABinaryReader& /*reader*/, const AIO::FileInfo& /*header*/) override {}

    /// Whether the entity names other content that it has not loaded yet.
    virtual bool NeedLoadDependency() const { return false; }
    /// Loads that content for `dependent`, keeping a count on `waitCounter` meanwhile.
    virtual void AsyncLoadDependencyFromContents(const ResultBoxPtr& /*resultBox*/, ContentBase& /*dependent*/,
                                                 const WaitCounterPtr& /*waitCounter*/) {}
};

namespace ADE {

/// A tag as a template argument: exactly eight characters.
struct TagLiteral {
    consteval TagLiteral(const char (&word)[9]) { std::copy_n(word, sizeof characters, characters); }

    char characters[8]{};
};

/// Gives a stored class its tag and latest version: `class Hat : public Framed<"hat_____", 2>`.
template <TagLiteral Tag, std::uint32_t Version, class Base = AvatarAccessoryDataEntityBase>
class Framed : public Base {
public:
    AIO::FileTag headerTag() const override { return {Tag.characters, sizeof Tag.characters}; }
    std::uint32_t latestVersion() const override { return Version; }
};

/// An entity that holds one reference on an object of the native library, until it is destroyed.
class NativeDataEntity : public AvatarAccessoryDataEntityBase {
public:
    TessilHandle nativeHandle() const override { return _NativeHandle.get(); }

protected:
    /// Takes over the handle's reference; a null handle raises OutOfMemoryError(`failure`).
    NativeDataEntity(TessilHandle handle, const char* failure)
        : _NativeHandle(ABase::NativeRef::Adopt(handle, failure)) {}

    void OnDestroy() override {
        AvatarAccessoryDataEntityBase::OnDestroy();
        _NativeHandle.Reset();
    }

private:
    ABase::NativeRef _NativeHandle;
};

} // namespace ADE
