#pragma once

#include "avatar/strand/HairSimHelper.h"
#include "engine/graphics/ComputeShader.h"

#include <memory>

namespace HairSim {

class HairSimData;
class HairSimPartAsset;
class HairSimRandomWind;

/// A buffer of some runtime data, under the name by which the kernels read it.
template <class Data>
struct HairSimNamedBuffer {
    const char* name;
    Owned<engine::ComputeBuffer> Data::*buffer;
};

/// The entry of a runtime data's buffer that the kernels read under the field's own name.
#define HAIR_SIM_NAMED_BUFFER(Data, field)                                                                             \
    HairSim::HairSimNamedBuffer<Data> {                                                                                \
#field, &Data::field                                                                                           \
    }

/// What the runtime data of every part kind keep: the hair's working set, the part's asset and the hair's wind (none
/// for the kinds that are not simulated), and the buffers, each under the name that the kernels give it, so that a
/// kernel binds whichever of them it declares. Main thread only.
class HairSimRuntimeData {
public:
    HairSimRuntimeData() = default;
    virtual ~HairSimRuntimeData() = default;
    HairSimRuntimeData(const HairSimRuntimeData&) = delete;
    HairSimRuntimeData& operator=(const HairSimRuntimeData&) = delete;

    /// Releases every buffer; the references stay.
    virtual void Clear() = 0;
    /// Sets every buffer on `kernel` under its name; the kernel reads those that it declares, and one that has not been
    /// made reads as zeros.
    virtual void BindBuffers(engine::ComputeShader& shader, int kernel) const = 0;

    std::shared_ptr<HairSimRandomWind> m_random_wind;
    std::shared_ptr<HairSimData> m_data;
    std::shared_ptr<HairSimPartAsset> m_part_asset;

protected:
    /// The start of every Initialize: keeps the three and clears. Gives the part's asset, or none.
    HairSimPartAsset* Restart(const std::shared_ptr<HairSimData>& data,
                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                              const std::shared_ptr<HairSimRandomWind>& random_wind = {}) {
        m_data = data;
        m_part_asset = part_asset;
        m_random_wind = random_wind;
        Clear();
        return m_part_asset.get();
    }

    template <class Data, std::size_t N>
    static void ReleaseAll(Data& data, const HairSimNamedBuffer<Data> (&buffers)[N]) {
        for (const HairSimNamedBuffer<Data>& entry : buffers)
            HairSimHelper::UnitializeBuffer(data.*entry.buffer);
    }

    template <class Data, std::size_t N>
    static void BindAll(const Data& data, const HairSimNamedBuffer<Data> (&buffers)[N], engine::ComputeShader& shader,
                        int kernel) {
        for (const HairSimNamedBuffer<Data>& entry : buffers)
            shader.SetBuffer(kernel, entry.name, data.*entry.buffer);
    }
};

} // namespace HairSim
