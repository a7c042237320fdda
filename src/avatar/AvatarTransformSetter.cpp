/*
 * Keeps one record per node, made by the first call that names it. Position and scale are separate
 * optionals, so either can be overridden alone, and recording one again replaces its earlier
 * value.
 */
#include "avatar/AvatarTransformSetter.h"

#include "engine/scene/Node.h"

#include <algorithm>

void AvatarTransformSetter::recordLocalPosition(const Handle<Node>& node, Vec3 position) {
    if (AvatarTransformData* data = getData(node))
        data->m_local_position = position;
}

void AvatarTransformSetter::recordLocalScale(const Handle<Node>& node, Vec3 scale) {
    if (AvatarTransformData* data = getData(node))
        data->m_local_scale = scale;
}

void AvatarTransformSetter::apply() {
    // Has to come before the loop, which dereferences every node without a test.
    std::erase_if(m_datas, [](const AvatarTransformData& data) { return !data.node; });
    for (const AvatarTransformData& data : m_datas) {
        if (data.m_local_position)
            data.node->setLocalPosition(*data.m_local_position);
        if (data.m_local_scale)
            data.node->setLocalScale(*data.m_local_scale);
    }
}

AvatarTransformSetter::AvatarTransformData* AvatarTransformSetter::getData(const Handle<Node>& node) {
    if (!node)
        return nullptr;
    // The pointer is good only until the next new record, since emplace_back may move the vector's
    // contents; the callers write through it at once.
    const auto existing = std::ranges::find(m_datas, node, &AvatarTransformData::node);
    return existing != m_datas.end() ? &*existing : &m_datas.emplace_back(AvatarTransformData{node});
}
