#pragma once

#include <memory>
#include <mutex>

namespace tessil {

struct FaceModel;
struct FaceTextureBasis;

/// What a face texture takes from its model alone, made by the first texture drawn with the model, on whichever
/// thread comes first. A copy of the model makes its own, since the copy may have been changed since.
class FaceTextureBasisOnce {
public:
    FaceTextureBasisOnce() = default;
    FaceTextureBasisOnce(const FaceTextureBasisOnce& /*other*/) {}
    FaceTextureBasisOnce& operator=(const FaceTextureBasisOnce& /*other*/) {
        m_made = std::make_shared<Made>();
        return *this;
    }
    ~FaceTextureBasisOnce() = default;

    const FaceTextureBasis& Of(const FaceModel& model) const;

private:
    struct Made {
        std::once_flag once;
        std::shared_ptr<const FaceTextureBasis> basis;
    };
    std::shared_ptr<Made> m_made = std::make_shared<Made>();
};

} // namespace tessil
