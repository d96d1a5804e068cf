// Forms, modal runs, the application object and the screen.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Controls.h"

class QKeyEvent;
class QEventLoop;

namespace ui {

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

constexpr int MB_OK = 0x00;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

class TCustomForm;
class TBitBtn;

class TApplication {
public:
    // The host program's file name without folder and extension.
    std::string Title() const;
    // An application-modal box without owner and with one OK button;
    // text and caption are Windows-1250. Returns IDOK.
    int MessageBox(const std::string& text, const std::string& caption, int flags = MB_OK);
    // The standard error display: the message, the title, the error icon.
    void ShowException(const rtl::Exception& E);
    // Runs a handler from inside a modal run: its errors are shown by the
    // standard error display (an abort silently) and never leave it.
    void CallHandler(const std::function<void()>& handler) noexcept;
};

TApplication* Application();

class TScreen {
public:
    TCursor Cursor() const noexcept { return FCursor; }
    // The hourglass is the application's wait cursor; any other value
    // takes away what this layer put up.
    void SetCursor(TCursor value);
    // The form holding the activation, or the one running modally on top.
    TCustomForm* ActiveForm() const;

private:
    TCursor FCursor = crDefault;
    int FOverrides = 0;
};

TScreen* Screen();

enum TFormBorderStyle : int { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition : int {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

class TFormWindow;

// A form is a top-level dialog; it is found among the global components
// under its name while it exists.
class TCustomForm : public TWinControl {
    DECLARE_COMPONENT_CLASS()
public:
    ~TCustomForm() override;

    // Shows the form application-modally and returns its modal result.
    int ShowModal();
    int ModalResult() const noexcept { return FModalResult; }
    // A result other than mrNone ends the modal run.
    void SetModalResult(int value);

    // It holds the activation, or it runs modally on top.
    bool Active() const;
    void FocusControl(TWinControl* control);
    TWinControl* ActiveControl() const noexcept { return FActiveControl; }
    void SetActiveControl(TWinControl* control) { FActiveControl = control; }

    int ClientWidth() const noexcept { return Width(); }
    int ClientHeight() const noexcept { return Height(); }
    void SetClientWidth(int v) { SetWidth(v); }
    void SetClientHeight(int v) { SetHeight(v); }
    void SetBorderStyle(int value);
    TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
    void SetPosition(int value) { FPosition = static_cast<TPosition>(value); }

    void SetVisible(bool value) override;
    void Loaded() override;

    // Moves the focus to the next (or previous) control in tab order, wrapping around.
    bool SelectNext(bool forward);

protected:
    explicit TCustomForm(classes::TComponent* AOwner);
    void CaptionChanged() override;
    void ApplyBounds() override;

private:
    friend class TFormWindow;
    TFormWindow* Window() const;
    bool DialogKey(QKeyEvent* event);
    void CloseRequested();
    void WindowResized(int width, int height);
    void SetInitialFocus();
    TWinControl* ControlOfFocus() const;
    TBitBtn* FindButton(bool isDefault) const;
    std::vector<TWinControl*> FocusOrder() const;

    int FModalResult = mrNone;
    TWinControl* FActiveControl = nullptr;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDesigned;
    QEventLoop* FModalLoop = nullptr;
};

class TForm : public TCustomForm {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TForm(classes::TComponent* AOwner);
};

}  // namespace ui
