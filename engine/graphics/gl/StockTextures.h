#pragma once

#include "engine/graphics/Texture.h"
#include "engine/graphics/gl/ShaderFile.h"

namespace engine::gl {

/// A shared texture of one colour, made again if someone destroyed it.
Handle<Texture> GetStockTexture(StockTexture kind, TextureDimension dimension);

} // namespace engine::gl
