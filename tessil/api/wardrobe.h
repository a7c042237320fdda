/* tessil: the native side of a worn suit. */
#pragma once

#include "tessil/api/core.h"

/* Any thread may make one. */
TESSIL_API TessilHandle AModules_ClothesSuitInstance_New(void);
/* The family that holds the suit's skin masks. Main thread only. */
TESSIL_API TessilHandle AModules_ClothesSuitInstance_GetTextureFamily(TessilHandle suit);
