#pragma once

#include "tools/content/Output.h"
#include "tools/content/Studio.h"

// The parts of the application package; docs/sample-content.md lists their files.
namespace Sample {

void WriteArchives(const Studio& studio, const Output& output);
void WriteBasicBundle(const Studio& studio, const Output& output);
void WriteMakeUpShapes(const Studio& studio, const Output& output);
void WriteFaceResources(const Studio& studio, const Output& output);
void WriteAnimations(const Studio& studio, const Output& output);
void WriteConfiguration(const Studio& studio, const Output& output);
/// The dissolve noise and the frame-shadow atlases.
void WriteEffectResources(const Studio& studio, const Output& output);
/// The head's expressions, clips and texture frames, the second head's part, and the panel's font.
void WriteBlendShapes(const Studio& studio, const Output& output);

/// The framed table of the head's landmarks.
Bytes NamedVertexFile(const Head& head);
/// The head's face shapes, from the recipe's "blendShapes".
Bytes BlendShapeFile(const Head& head, const Json& recipes);
/// The head's regions that are reshaped by their control vertices, from the recipe's "profileRegions".
Bytes ControlVertexFile(const Head& head, const Json& recipes);

} // namespace Sample
