/*
 * Turns a Qt click into the button's own effect. A user's click and a call of Click() take the
 * same path: the Qt widget emits clicked, and the connection made in the constructor calls
 * Pressed(). There TBitBtn passes its modal result to the form above it and then runs its handler,
 * while TSpeedButton prefers an assigned action to its own handler. Captions and pictures are not
 * part of that path and go straight to the Qt widget.
 */
#include "platform/ui/Buttons.h"

#include <QPushButton>
#include <QToolButton>

#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/QtBridge.h"

namespace ui {

// ---- TBitBtn --------------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TBitBtn, TWinControl, b) {
    b.Enum("Kind", {{"bkCustom", bkCustom}, {"bkOK", bkOK}, {"bkCancel", bkCancel}}, &TBitBtn::SetKind)
        .Integer("ModalResult", &TBitBtn::SetModalResult)
        .Boolean("Default", &TBitBtn::SetDefault)
        .Boolean("Cancel", &TBitBtn::SetCancel)
        .String("Glyph.Resource", &TBitBtn::SetGlyphResource)
        .Event("OnClick", &TBitBtn::SetOnClick);
}

TBitBtn::TBitBtn(classes::TComponent* AOwner) : TWinControl(AOwner, NewWidget<QPushButton>(), true) {
    auto* button = static_cast<QPushButton*>(Widget());
    // Enter and Esc are the form's to give out.
    button->setAutoDefault(false);
    button->setIconSize(QSize(18, 18));
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { Pressed(); });
}

void TBitBtn::SetKind(int value) {
    FKind = static_cast<TBitBtnKind>(value);
    switch (FKind) {
    case bkOK:
        FModalResult = mrOk;
        SetDefault(true);
        // Only an empty caption is filled in, so a text set before the kind survives; one set
        // later replaces this one.
        if (Caption().empty()) SetCaption("OK");
        // FGlyphSet protects a picture chosen before the kind, and one chosen later overwrites the
        // standard icon, so the order of the two settings does not matter.
        if (!FGlyphSet) static_cast<QPushButton*>(Widget())->setIcon(LoadIcon("bkok.xpm"));
        break;
    case bkCancel:
        FModalResult = mrCancel;
        // QPushButton has a default flag but none for Esc, so this role is only stored.
        FCancel = true;
        if (Caption().empty()) SetCaption("Cancel");
        if (!FGlyphSet) static_cast<QPushButton*>(Widget())->setIcon(LoadIcon("bkcancel.xpm"));
        break;
    default:
        break;
    }
}

void TBitBtn::SetDefault(bool value) {
    FDefault = value;
    static_cast<QPushButton*>(Widget())->setDefault(value);
}

void TBitBtn::SetGlyphResource(const std::string& fileName) {
    static_cast<QPushButton*>(Widget())->setIcon(LoadIcon(fileName));
    FGlyphSet = true;
}

void TBitBtn::CaptionChanged() { static_cast<QPushButton*>(Widget())->setText(ToQt(Caption())); }

void TBitBtn::Click() {
    if (Widget() != nullptr) static_cast<QPushButton*>(Widget())->click();
}

void TBitBtn::Pressed() {
    Application()->CallHandler([this] {
        // The form of the button: its topmost parent.
        TControl* top = this;
        while (top->Parent() != nullptr) top = top->Parent();
        // The result goes in first, so OnClick can still replace it on the form. Where the topmost
        // parent is not a form, the press only runs the handler.
        if (auto* form = dynamic_cast<TCustomForm*>(top)) form->SetModalResult(FModalResult);
        if (FOnClick) FOnClick(this);
    });
}

// ---- TSpeedButton ---------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TSpeedButton, TControl, b) {
    b.Reference<TAction>("Action", &TSpeedButton::SetAction)
        .String("Glyph.Resource", &TSpeedButton::SetGlyphResource)
        .Boolean("Flat", &TSpeedButton::SetFlat)
        .Event("OnClick", &TSpeedButton::SetOnClick);
}

TSpeedButton::TSpeedButton(classes::TComponent* AOwner) : TControl(AOwner, NewWidget<QToolButton>()) {
    auto* button = static_cast<QToolButton*>(Widget());
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { Pressed(); });
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyphResource(const std::string& fileName) {
    static_cast<QToolButton*>(Widget())->setIcon(LoadIcon(fileName));
}

void TSpeedButton::SetFlat(bool value) { static_cast<QToolButton*>(Widget())->setAutoRaise(value); }

void TSpeedButton::CaptionChanged() { static_cast<QToolButton*>(Widget())->setText(ToQt(Caption())); }

void TSpeedButton::Click() {
    if (Widget() != nullptr) static_cast<QToolButton*>(Widget())->click();
}

void TSpeedButton::Pressed() {
    // An assigned action takes over the press completely: even when it has no handler and
    // Execute() returns false, FOnClick does not run.
    if (FAction != nullptr) {
        FAction->Execute();
        return;
    }
    if (FOnClick) Application()->CallHandler([this] { FOnClick(this); });
}

}  // namespace ui
