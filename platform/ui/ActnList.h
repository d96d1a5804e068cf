// Actions: handlers that buttons share, kept in an action list.
#pragma once

#include <vector>

#include "platform/classes/Classes.h"

namespace ui {

class TImageList;
class TAction;

class TActionList : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TActionList(classes::TComponent* AOwner);
    ~TActionList() override;

    TImageList* Images() const noexcept { return FImages; }
    void SetImages(TImageList* value) { FImages = value; }
    int ActionCount() const noexcept { return static_cast<int>(FActions.size()); }

private:
    friend class TAction;
    TImageList* FImages = nullptr;
    std::vector<TAction*> FActions;
};

class TAction : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TAction(classes::TComponent* AOwner);
    ~TAction() override;

    void SetParentComponent(classes::TComponent* parent) override;
    TActionList* ActionList() const noexcept { return FActionList; }
    void SetActionList(TActionList* list);
    int ImageIndex() const noexcept { return FImageIndex; }
    void SetImageIndex(int v) { FImageIndex = v; }
    void SetOnExecute(classes::TNotifyEvent handler) { FOnExecute = std::move(handler); }

    // Runs OnExecute; its errors go to the standard error display.
    // False when there is no handler.
    bool Execute();

private:
    friend class TActionList;
    TActionList* FActionList = nullptr;
    int FImageIndex = -1;
    classes::TNotifyEvent FOnExecute;
};

}  // namespace ui
