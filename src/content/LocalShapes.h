#pragma once

#include "content/LocalContentTable.h"
#include "core/AsyncResultBox.h"
#include "core/Types.h"

class AvatarAccessoryDataBase;
class MaterialData;

/// The runtime data of the table's shapes, which each row loads on request and keeps. Main thread only.
namespace AContent::LocalContentTable {

/// Gets null for an id that the table does not hold.
using ContentInfoCallback = std::function<void(const ContentInfo* row)>;

/// A TextureData, a MeshData or a MaterialData; none unless the row has loaded. Whoever keeps it takes a runtime
/// reference of their own.
Ref<AvatarAccessoryDataBase> shapeData(const ContentInfo& row);
Ref<MaterialData> shapeMaterialData(const ContentInfo& row);

/// Calls back once. Requests that overlap share the row's one load, and its failure.
void AsyncLoadContentData(const ContentInfo& row, const ResultBoxPtr& resultBox, ContentInfoCallback callback);
void AsyncLoadContent(const ResultBoxPtr& resultBox, std::string_view contentId, ContentInfoCallback callback);

/// Releases the data of the rows that nobody has asked for in the last five frames, or of all.
void CheckUnloadIdleContent(bool forceUnloadAll);

} // namespace AContent::LocalContentTable
