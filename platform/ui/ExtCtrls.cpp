#include "platform/ui/ExtCtrls.h"

#include <QFrame>

namespace ui {

DEFINE_COMPONENT_CLASS(TPanel, TWinControl, b) {
    b.Enum("BevelOuter", {{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}},
           &TPanel::SetBevelOuter);
}

TPanel::TPanel(classes::TComponent* AOwner) : TWinControl(AOwner, NewWidget<QFrame>(), false) {
    SetBevelOuter(bvRaised);
}

void TPanel::SetBevelOuter(int value) {
    FBevelOuter = static_cast<TPanelBevel>(value);
    auto* frame = static_cast<QFrame*>(Widget());
    switch (FBevelOuter) {
    case bvLowered: frame->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case bvRaised: frame->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    default: frame->setFrameStyle(QFrame::NoFrame); break;
    }
}

}  // namespace ui
