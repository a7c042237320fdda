#pragma once

#include "content/assets/ExportedAssetSetuper.h"
#include "document/entities/AvatarAccessoryDataBase.h"
#include "engine/assets/TextAsset.h"
#include "io/Utility.h"

/// Reads an entity from the framed file in a text asset, and keeps it and its runtime data until the set-up is undone.
template <class TData, class TDataEntity>
class ExportedAssetBytesSetuper : public ExportedAssetSetuper {
public:
    void setTextAsset(const Handle<engine::TextAsset>& textAsset) { mTextAsset = textAsset; }

    const Ref<TData>& assetData() const { return mAssetData.ref(); }
    void setAssetData(Ref<TData> data) { mAssetData = std::move(data); }
    const Ref<TDataEntity>& assetDataEntity() const { return mAssetDataEntity; }
    void setAssetDataEntity(Ref<TDataEntity> entity) { mAssetDataEntity = std::move(entity); }

    /// False without a text asset, and after the error box for one that cannot be read.
    bool doSetup() override {
        if (!mTextAsset)
            return false;
        try {
            setAssetDataEntity(ABase::Utility::ReadFromFileBytes<TDataEntity>(ByteView(mTextAsset->bytes())));
        } catch (...) {
            showExceptionDialog(std::current_exception());
            return false;
        }
        setAssetData(MakeRef<TData>(mAssetDataEntity));
        return true;
    }

    void undoSetup() override {
        setAssetData(nullptr);
        setAssetDataEntity(nullptr);
    }

private:
    Handle<engine::TextAsset> mTextAsset;
    RuntimeRef<TData> mAssetData;
    Ref<TDataEntity> mAssetDataEntity;
};
