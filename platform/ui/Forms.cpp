#include "platform/ui/Forms.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTranslator>

#include "platform/rtl/CLocale.h"
#include "platform/rtl/Finally.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Display.h"
#include "platform/ui/QtBridge.h"

namespace ui {

// ---- the application object ------------------------------------------------------------

namespace {

// The layouts name the fonts of the system they were designed on; here
// their metric-compatible counterparts stand in for them.
void SubstituteFonts() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::pair<const char*, const char*> pairs[] = {{"MS Sans Serif", "Liberation Sans"},
                                                         {"Courier New", "Liberation Mono"}};
    for (const auto& [name, stand_in] : pairs)
        if (!QFontDatabase::hasFamily(QString::fromLatin1(name)))
            QFont::insertSubstitution(QString::fromLatin1(name), QString::fromLatin1(stand_in));
}

// Qt's own texts, those of the file dialog among them, in the language of
// the system's locale, beside the layouts' Polish captions.
void LoadToolkitTranslations(QCoreApplication* app) {
    auto* translator = new QTranslator(app);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

std::vector<TCustomForm*>& AllForms() {
    static std::vector<TCustomForm*> forms;
    return forms;
}

}  // namespace

void EnsureApplication() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        if (QCoreApplication::instance() != nullptr)
            throw rtl::Exception("The host's application object does not offer windows");
        // Qt would end the whole process.
        if (const std::string reason = DisplayUnavailable(); !reason.empty())
            throw rtl::Exception("Cannot open the display: " + reason);
        static int argc = 1;
        static char arg0[] = "Vemtrix";
        static char* argv[] = {arg0, nullptr};
        // Qt sets the C locale from the environment; it is the host's.
        const rtl::TKeepCLocale keepLocale;
        // Lives as long as the process: the host may load us again.
        LoadToolkitTranslations(new QApplication(argc, argv));
    } else if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // Widgets work on one thread only; Qt would warn, then hang.
        throw rtl::Exception("Windows cannot be opened on this thread: the application object runs on another one");
    }
    SubstituteFonts();
}

TApplication* Application() {
    static TApplication app;
    EnsureApplication();
    return &app;
}

std::string TApplication::Title() const {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string name(path, static_cast<std::size_t>(n));
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return FromQtReplacing(QString::fromLocal8Bit(name.c_str()));
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox box(icon, ToQt(caption), ToQt(text), QMessageBox::Ok, nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return IDOK;
}

void TApplication::ShowException(const rtl::Exception& E) { MessageBox(E.Message(), Title(), MB_OK | MB_ICONERROR); }

void TApplication::CallHandler(const std::function<void()>& handler) noexcept {
    // Nothing may leave a handler into Qt's event loop.
    try {
        try {
            handler();
        } catch (const rtl::EAbort&) {
        } catch (const rtl::Exception& E) {
            ShowException(E);
        } catch (const std::exception& E) {
            ShowException(rtl::Exception(E.what()));
        } catch (...) {
            ShowException(rtl::Exception("Unknown error"));
        }
    } catch (...) {
    }
}

// ---- the screen -------------------------------------------------------------------------

TScreen* Screen() {
    static TScreen screen;
    return &screen;
}

void TScreen::SetCursor(TCursor value) {
    EnsureApplication();
    if (value == crHourGlass) {
        if (FOverrides == 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ++FOverrides;
        }
    } else {
        for (; FOverrides > 0; --FOverrides) QApplication::restoreOverrideCursor();
    }
    FCursor = value;
}

TCustomForm* TScreen::ActiveForm() const {
    for (TCustomForm* f : AllForms())
        if (f->Active()) return f;
    return nullptr;
}

// ---- the form's window ------------------------------------------------------------------

class TFormWindow : public QDialog {
public:
    explicit TFormWindow(TCustomForm* form) : FForm(form) {}

    // Enter, Esc and Tab are the form's, wherever the focus is.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w != nullptr && w->window() == this && FForm->DialogKey(static_cast<QKeyEvent*>(event))) return true;
        }
        return QDialog::eventFilter(watched, event);
    }

    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (FForm->DialogKey(event)) {
            event->accept();
            return;
        }
        // Not QDialog's: Esc must not close a form without a cancel button.
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        FForm->CloseRequested();
    }
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        FForm->WindowResized(width(), height());
    }
    bool focusNextPrevChild(bool next) override { return FForm->SelectNext(next); }

private:
    TCustomForm* FForm;
};

// ---- TCustomForm ------------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TCustomForm, TWinControl, b) {
    b.Integer("ClientWidth", &TCustomForm::SetClientWidth)
        .Integer("ClientHeight", &TCustomForm::SetClientHeight)
        .Enum("BorderStyle", {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable},
                              {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}},
              &TCustomForm::SetBorderStyle)
        .Enum("Position", {{"poDesigned", poDesigned}, {"poDefault", poDefault}, {"poDefaultPosOnly", poDefaultPosOnly},
                           {"poDefaultSizeOnly", poDefaultSizeOnly}, {"poScreenCenter", poScreenCenter},
                           {"poDesktopCenter", poDesktopCenter}, {"poMainFormCenter", poMainFormCenter},
                           {"poOwnerFormCenter", poOwnerFormCenter}},
              &TCustomForm::SetPosition)
        .Reference<TWinControl>("ActiveControl", &TCustomForm::SetActiveControl);
}

namespace {
QWidget* NewFormWindow(TCustomForm* form) {
    EnsureApplication();
    return new TFormWindow(form);
}
}  // namespace

TCustomForm::TCustomForm(classes::TComponent* AOwner) : TWinControl(AOwner, NewFormWindow(this), false) {
    SetVisibleFlag(false);
    SetBorderStyle(bsSizeable);
    classes::RegisterGlobalComponent(this);
    AllForms().push_back(this);
}

TCustomForm::~TCustomForm() {
    if (FModalLoop != nullptr) FModalLoop->exit(mrCancel);
    auto& forms = AllForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    classes::UnregisterGlobalComponent(this);
    // The components go before the window whose widgets they hold.
    DestroyComponents();
}

TFormWindow* TCustomForm::Window() const { return static_cast<TFormWindow*>(Widget()); }

void TCustomForm::CaptionChanged() {
    if (Window() != nullptr) Window()->setWindowTitle(ToQt(Caption()));
}

void TCustomForm::SetBorderStyle(int value) {
    FBorderStyle = static_cast<TFormBorderStyle>(value);
    TFormWindow* w = Window();
    if (w == nullptr) return;
    Qt::WindowFlags flags = Qt::CustomizeWindowHint;
    switch (FBorderStyle) {
    case bsNone: flags = Qt::Dialog | Qt::FramelessWindowHint; break;
    case bsDialog:
        flags |= Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin: flags |= Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    default:
        flags |= Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint;
        break;
    }
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (shown) w->show();
    ApplyBounds();
}

void TCustomForm::ApplyBounds() {
    TFormWindow* w = Window();
    if (w == nullptr) return;
    const int width = std::max(Width(), 0), height = std::max(Height(), 0);
    const bool fixed = FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow ||
                       FBorderStyle == bsNone;
    if (fixed) {
        w->setFixedSize(width, height);
    } else {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(width, height);
    }
}

void TCustomForm::WindowResized(int width, int height) {
    if (width == Width() && height == Height()) return;
    StoreSize(width, height);
    AlignControls();
}

void TCustomForm::SetVisible(bool value) {
    SetVisibleFlag(value);
    if (Window() == nullptr) return;
    if (value) {
        if (FPosition == poDesigned) Window()->move(Left(), Top());
        Window()->show();
        SetInitialFocus();
    } else {
        Window()->hide();
    }
}

void TCustomForm::Loaded() {
    TWinControl::Loaded();
    CaptionChanged();
}

int TCustomForm::ShowModal() {
    TFormWindow* w = Window();
    if (FModalLoop != nullptr || w->isVisible()) throw EInvalidOperation("Cannot make a visible window modal");
    FModalResult = mrNone;
    if (FPosition == poDesigned) w->move(Left(), Top());
    w->setWindowModality(Qt::ApplicationModal);
    SetVisibleFlag(true);
    w->show();
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(w);
    SetInitialFocus();

    QEventLoop loop;
    FModalLoop = &loop;
    rtl::TFinally end([this] {
        FModalLoop = nullptr;
        Window()->hide();
        SetVisibleFlag(false);
    });
    if (FModalResult == mrNone) loop.exec(QEventLoop::DialogExec);
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return FModalResult;
}

void TCustomForm::SetModalResult(int value) {
    FModalResult = value;
    if (value != mrNone && FModalLoop != nullptr) FModalLoop->exit(value);
}

void TCustomForm::CloseRequested() {
    if (FModalLoop != nullptr) {
        if (FModalResult == mrNone) SetModalResult(mrCancel);
    } else {
        SetVisible(false);
    }
}

bool TCustomForm::Active() const {
    const QWidget* w = Window();
    return w != nullptr && w->isVisible() &&
           (QApplication::activeWindow() == w || QApplication::activeModalWidget() == w);
}

void TCustomForm::FocusControl(TWinControl* control) {
    FActiveControl = control;
    if (control != nullptr && Window()->isVisible() && control->CanFocus() && control->Widget() != nullptr)
        control->Widget()->setFocus(Qt::OtherFocusReason);
}

std::vector<TWinControl*> TCustomForm::FocusOrder() const {
    std::vector<TWinControl*> all, order;
    GetTabOrderList(all);
    for (TWinControl* c : all)
        if (c->CanFocus() && c->Widget() != nullptr && (c->Widget()->focusPolicy() & Qt::TabFocus) != 0)
            order.push_back(c);
    return order;
}

void TCustomForm::SetInitialFocus() {
    if (FActiveControl != nullptr && FActiveControl->CanFocus() && FActiveControl->Widget() != nullptr) {
        FActiveControl->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    const auto order = FocusOrder();
    if (!order.empty()) order.front()->Widget()->setFocus(Qt::ActiveWindowFocusReason);
}

bool TCustomForm::SelectNext(bool forward) {
    const auto order = FocusOrder();
    if (order.empty()) return false;
    const TWinControl* current = ControlOfFocus();
    const auto n = static_cast<int>(order.size());
    int i = static_cast<int>(std::find(order.begin(), order.end(), current) - order.begin());
    if (i == n)
        i = forward ? 0 : n - 1;
    else
        i = forward ? (i + 1) % n : (i + n - 1) % n;
    order[static_cast<std::size_t>(i)]->Widget()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

namespace {
template <class F>
void ForEachControl(const TWinControl* parent, const F& f) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        f(c);
        if (auto* w = dynamic_cast<TWinControl*>(c)) ForEachControl(w, f);
    }
}
}  // namespace

TWinControl* TCustomForm::ControlOfFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return nullptr;
    // The innermost windowed control whose widget holds the focus widget.
    for (const QWidget* w = focus; w != nullptr && w != Window(); w = w->parentWidget()) {
        TWinControl* found = nullptr;
        ForEachControl(this, [&](TControl* c) {
            if (found == nullptr && c->Widget() == w) found = dynamic_cast<TWinControl*>(c);
        });
        if (found != nullptr) return found;
    }
    return nullptr;
}

TBitBtn* TCustomForm::FindButton(bool isDefault) const {
    TBitBtn* found = nullptr;
    ForEachControl(this, [&](TControl* c) {
        auto* b = dynamic_cast<TBitBtn*>(c);
        if (found == nullptr && b != nullptr && (isDefault ? b->Default() : b->Cancel())) found = b;
    });
    return found;
}

bool TCustomForm::DialogKey(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Escape) return false;
    if (enter) {
        const TWinControl* focused = ControlOfFocus();
        if (focused != nullptr && focused->WantsReturns()) return false;
    }
    // Neither key acts while Shift, Ctrl or Alt is held.
    if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0) return true;
    if (enter) {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (button != nullptr && button->window() == Window()) {
            button->click();
            return true;
        }
    }
    if (TBitBtn* b = FindButton(enter)) b->Click();
    return true;
}

// ---- TForm --------------------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TForm, TCustomForm, b) {}

TForm::TForm(classes::TComponent* AOwner) : TCustomForm(AOwner) {}

}  // namespace ui
