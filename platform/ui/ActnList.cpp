/*
 * Ties actions to the list that holds them by bare pointers in both directions, neither side
 * owning the other through them: an action that goes away leaves its list, and a list that goes
 * away clears its actions' back pointers.
 */
#include "platform/ui/ActnList.h"

#include <algorithm>

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

namespace ui {

DEFINE_COMPONENT_CLASS(TActionList, classes::TComponent, b) {
    b.Reference<TImageList>("Images", &TActionList::SetImages);
}

TActionList::TActionList(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

TActionList::~TActionList() {
    for (TAction* a : FActions) a->FActionList = nullptr;
}

DEFINE_COMPONENT_CLASS(TAction, classes::TComponent, b) {
    b.Integer("ImageIndex", &TAction::SetImageIndex).Event("OnExecute", &TAction::SetOnExecute);
}

TAction::TAction(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

TAction::~TAction() { SetActionList(nullptr); }

void TAction::SetParentComponent(classes::TComponent* parent) {
    if (auto* list = dynamic_cast<TActionList*>(parent)) SetActionList(list);
}

void TAction::SetActionList(TActionList* list) {
    // Leaving the old list first keeps an action in one list at most, and only once there.
    if (FActionList != nullptr) {
        auto& v = FActionList->FActions;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FActionList = list;
    if (list != nullptr) list->FActions.push_back(this);
}

bool TAction::Execute() {
    // True tells that a handler was called, not that it succeeded.
    if (!FOnExecute) return false;
    Application()->CallHandler([this] { FOnExecute(this); });
    return true;
}

}  // namespace ui
