// Bitmap buttons and speed buttons.
#pragma once

#include <string>

#include "platform/ui/Controls.h"

namespace ui {

class TAction;

enum TBitBtnKind : int { bkCustom, bkOK, bkCancel };

// A push button with a picture; a press sets the form's modal result to
// the button's, then runs OnClick.
class TBitBtn : public TWinControl {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TBitBtn(classes::TComponent* AOwner);

    TBitBtnKind Kind() const noexcept { return FKind; }
    // OK and Cancel bring their modal result, their role in the form's keys
    // and their standard picture.
    void SetKind(int value);
    int ModalResult() const noexcept { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    bool Default() const noexcept { return FDefault; }
    void SetDefault(bool value);
    bool Cancel() const noexcept { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    // A picture built into the library, by file name.
    void SetGlyphResource(const std::string& fileName);
    void SetOnClick(classes::TNotifyEvent handler) { FOnClick = std::move(handler); }

    // Presses the button as the user would: nothing happens while it is disabled.
    void Click();

protected:
    void CaptionChanged() override;

private:
    void Pressed();

    TBitBtnKind FKind = bkCustom;
    int FModalResult = 0;
    bool FDefault = false;
    bool FCancel = false;
    bool FGlyphSet = false;
    classes::TNotifyEvent FOnClick;
};

// A flat tool button that takes no focus; it runs its action when pressed.
class TSpeedButton : public TControl {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TSpeedButton(classes::TComponent* AOwner);
    ~TSpeedButton() override;

    TAction* Action() const noexcept { return FAction; }
    void SetAction(TAction* action) { FAction = action; }
    void SetGlyphResource(const std::string& fileName);
    void SetFlat(bool value);
    void SetOnClick(classes::TNotifyEvent handler) { FOnClick = std::move(handler); }

    void Click();

protected:
    void CaptionChanged() override;

private:
    void Pressed();

    TAction* FAction = nullptr;
    classes::TNotifyEvent FOnClick;
};

}  // namespace ui
