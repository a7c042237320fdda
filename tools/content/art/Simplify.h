#pragma once

#include "tools/content/art/Model.h"

namespace Sample {

/// The model brought down to about `triangles` triangles by collapsing the edges whose loss of shape is least
/// (each plane's squared distance summed at its corners; open edges held by planes across them). An edge collapses
/// onto one of its ends, so that every kept vertex keeps its position, normal and weights. Copies that a texture
/// seam makes of one point become one vertex, so the layout is lost. The same model always gives the same result.
Model Simplified(const Model& model, int triangles);

/// Closes each hole of the model whose rim's bounds span at most `widest` corner to corner (the openings of the eyes
/// and the mouth, say) with a fan of triangles round a new vertex in the middle of the rim, facing as the triangles
/// round it do. The new vertex takes the rim's mean normal and the weights of the rim vertex nearest to it. Points are
/// told apart by position, so the copies that a texture seam makes of one point open no hole.
void FillHoles(Model& model, float widest);

/// Moves each vertex of `coarse` out along its normal as far as the vertices of `fine` within `reach` of it lie
/// outside its surface, so that where its triangles cut across the curve of `fine` they come to lie outside it.
void Enclose(Model& coarse, const Model& fine, float reach);

/// The greatest distance from a vertex of `from` to the surface of `to`, up to a few centimetres.
float FarthestDistance(const Model& from, const Model& to);

} // namespace Sample
