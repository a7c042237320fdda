/* tessil: requests that run in the background. Main thread only.
 *
 * Starting one returns its handle, or null if it is refused. It holds whatever it was given until its work has ended.
 */
#pragma once

#include "tessil/api/core.h"

/* The one callback that reports the end of every request. A shutdown forgets it. */
TESSIL_API void AsyncRequest_AsyncRequestBase_SetDefaultFinishCallback(void (*callback)(TessilHandle request));
/* True unless the request has run to its end and succeeded. */
TESSIL_API bool AsyncRequest_AsyncRequestBase_HasError(TessilHandle request);
/* Waits for the work if it is running and keeps it from starting if it is not. Its end is not reported. */
TESSIL_API void AsyncRequest_AsyncRequestBase_Abandon(TessilHandle request);

TESSIL_API TessilHandle AsyncRequest_InitializeBeautyEditorRequest(void);
TESSIL_API TessilHandle AsyncRequest_InitializeDetectionRequest(TessilHandle generator, const char* modelFolder);
TESSIL_API TessilHandle AsyncRequest_FrontFaceAnalyseExRequest_New(TessilHandle generator, TessilHandle requestBlock,
                                                                   TessilHandle responseBlock);
TESSIL_API TessilHandle AsyncRequest_SideFaceAnalyseExRequest_New(TessilHandle generator, TessilHandle requestBlock,
                                                                  TessilHandle responseBlock);
TESSIL_API TessilHandle AsyncRequest_GenFinalFaceTexRequest(TessilHandle generator);
