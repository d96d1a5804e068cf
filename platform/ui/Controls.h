// Controls: components that stand for a Qt widget, placed in a parent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/ui/Graphics.h"

class QWidget;

namespace ui {

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;

enum TAlign : int { alNone, alTop, alBottom, alLeft, alRight, alClient };

class EInvalidOperation : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The application object must exist before the first widget; the host's is
// used when it has one. Raises an error where Qt would end or hang the
// process: no display to open, a call from another thread than the
// application object's.
void EnsureApplication();

template <class W>
W* NewWidget() {
    EnsureApplication();
    return new W;
}

class TWinControl;

// A control: its widget carries the component's name as its objectName.
class TControl : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    ~TControl() override;

    TWinControl* Parent() const noexcept { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    void SetParentComponent(classes::TComponent* parent) override;
    void SetName(const std::string& name) override;

    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    TAlign Align() const noexcept { return FAlign; }
    void SetAlign(int value);

    const std::string& Caption() const noexcept { return FCaption; }
    void SetCaption(const std::string& value);

    // The control's own flag; its parents are not consulted.
    bool Visible() const noexcept { return FVisible; }
    virtual void SetVisible(bool value);
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool value);

    const TFont& Font() const noexcept { return FFont; }
    void SetFontName(const std::string& v);
    void SetFontHeight(int v);
    void SetFontCharset(int v);
    void SetFontColor(int v);
    void SetFontStyle(unsigned v);
    bool ParentFont() const noexcept { return FParentFont; }
    void SetParentFont(bool v);
    TColor Color() const noexcept { return FColor; }
    void SetColor(int v);

    // The widget standing for this control; null once Qt has deleted it.
    QWidget* Widget() const noexcept;

    void Loaded() override;

protected:
    TControl(classes::TComponent* AOwner, QWidget* widget);

    virtual void CaptionChanged() {}
    // The widget has its font now (its own or the parent's).
    virtual void FontApplied() {}
    virtual void ApplyBounds();
    virtual void Resized() {}
    void ApplyFont();
    void ApplyColor();
    void SetVisibleFlag(bool value) noexcept { FVisible = value; }
    void StoreSize(int AWidth, int AHeight) noexcept {
        FWidth = AWidth;
        FHeight = AHeight;
    }

private:
    friend class TWinControl;
    void FontChanged();

    // Follows the widget, which its parent's widget may delete first.
    struct TWidgetRef;
    std::unique_ptr<TWidgetRef> FWidget;
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    std::string FCaption;
    bool FVisible = true;
    bool FEnabled = true;
    TFont FFont;
    bool FParentFont = true;
    TColor FColor = clBtnFace;
    bool FColorSet = false;
};

// A control that can hold others and take the focus.
class TWinControl : public TControl {
    DECLARE_COMPONENT_CLASS()
public:
    ~TWinControl() override;

    int TabOrder() const;
    void SetTabOrder(int value) { FTabOrder = value; }
    bool TabStop() const noexcept { return FTabStop; }
    void SetTabStop(bool value) { FTabStop = value; }

    int ControlCount() const noexcept { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const;

    // The topmost parent is a form, and this control and each parent below
    // that form are visible and enabled.
    bool CanFocus() const;
    // Raises EInvalidOperation when the control can't take the focus.
    void SetFocus();
    bool Focused() const;

    // Lays out the aligned children in the client area, then their children.
    void AlignControls();
    // The windowed controls below this one that take the focus by Tab:
    // depth-first, each parent's children in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;

    // Keys the control keeps for itself rather than the form's buttons.
    virtual bool WantsReturns() const { return false; }

    void Loaded() override;

protected:
    TWinControl(classes::TComponent* AOwner, QWidget* widget, bool tabStop);
    void Resized() override { AlignControls(); }

private:
    friend class TControl;
    std::vector<TWinControl*> TabList() const;

    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    bool FTabStop;
    bool FAligning = false;
};

}  // namespace ui
