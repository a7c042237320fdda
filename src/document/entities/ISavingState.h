#pragma once

/// An object whose contents must outlast a save that is under way.
class ISavingState {
public:
    virtual void IncSaveProtect() = 0;
    virtual void DecSaveProtect() = 0;

protected:
    ~ISavingState() = default;
};
