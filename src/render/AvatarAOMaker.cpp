/*
 * Binds the maker to an avatar, builds the baking material only when both bundle and shader are
 * found, and clears the dirty mark.
 */
#include "render/AvatarAOMaker.h"

#include "content/assets/BasicResourceBundle.h"
#include "engine/graphics/Material.h"

void AvatarAOMaker::initMaker(const Handle<AvatarEx>& avatar) {
    m_avatar_ex = avatar;
    if (const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance()) {
        if (const Handle<engine::Shader> shader = bundle->TryLoadShader("vaneth/Global/Making/MakingAOTexture"))
            m_making_material = engine::Create<engine::Material>(shader);
    }
    m_is_dirty = false;
}
