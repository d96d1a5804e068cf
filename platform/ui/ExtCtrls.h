// Panels.
#pragma once

#include "platform/ui/Controls.h"

namespace ui {

enum TPanelBevel : int { bvNone, bvLowered, bvRaised, bvSpace };

// A raised area that holds other controls; it takes no focus itself.
class TPanel : public TWinControl {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TPanel(classes::TComponent* AOwner);
    void SetBevelOuter(int value);

private:
    TPanelBevel FBevelOuter = bvRaised;
};

}  // namespace ui
