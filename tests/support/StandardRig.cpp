/*
 * Builds a bare skeleton from the table of base bones and finds its nodes by name hash. Create()
 * calls Rebuild(), after which references from bone() to the former nodes no longer hold.
 */
#include "tests/support/StandardRig.h"

#include "avatar/animation/VNAnimator.h"
#include "engine/base/NameHash.h"
#include "engine/scene/Node.h"
#include "shaping/BodyFormBones.h"

#include <filesystem>

namespace test {

Handle<StandardRig> StandardRig::Create() {
    const Handle<StandardRig> rig = Node::Create("Avatar")->AddComponent<StandardRig>();
    rig->Rebuild();
    return rig;
}

Node& StandardRig::bone(std::string_view name) const {
    return *m_bones.at(engine::NameHash(name));
}

Handle<VNAnimator> StandardRig::animator() const {
    return node()->GetComponent<VNAnimator>();
}

void StandardRig::Rebuild() {
    engine::DestroyImmediate(m_root);
    m_root = Node::Create("Root", node());
    // Drops the handles of the old nodes, which the loop below would otherwise take for existing
    // bones.
    m_bones = {{engine::NameHash("Root"), m_root}};
    for (const BodyFormBones::BaseBone& base : BodyFormBones::baseBones()) {
        if (base.name == "Root")
            continue;
        Handle<Node> parent = m_root;
        for (const std::filesystem::path& step : std::filesystem::path(BodyFormBones::PathOf(base.name))) {
            // A missing step is entered as an empty handle and then filled, so bones with a common
            // ancestor share its node.
            Handle<Node>& child = m_bones[engine::NameHash(step.native())];
            if (!child)
                child = Node::Create(step, parent);
            parent = child;
        }
        parent->setLocalPosition(base.position);
    }
}

} // namespace test
