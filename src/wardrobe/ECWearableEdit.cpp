#include "wardrobe/ECWearableEdit.h"

namespace {

struct PendingTakeOn {
    ResultBoxPtr resultBox;
};

} // namespace

ResultBoxPtr& ECWearableEdit::lastTakeOnAsyncRequest() {
    return Global<PendingTakeOn>().resultBox;
}
