/*
 * Keeps a control's bounds, font, colour and parent in its own fields and carries them over to a
 * Qt widget. Setters store the value first; while csLoading is set, work on fonts, colours and
 * alignment waits for Loaded(). TWinControl adds the list of children, which SetParent() and the
 * destructors keep in step with each child's FParent. Layout in AlignControls() and keyboard order
 * in TabList() are derived from that list, and fonts pass down through it to the children that
 * follow their parent.
 */
#include "platform/ui/Controls.h"

#include <algorithm>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "platform/ui/Forms.h"
#include "platform/ui/QtBridge.h"

namespace ui {

// ---- TControl -----------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TControl, classes::TComponent, b) {
    b.Integer("Left", &TControl::SetLeft)
        .Integer("Top", &TControl::SetTop)
        .Integer("Width", &TControl::SetWidth)
        .Integer("Height", &TControl::SetHeight)
        .Enum("Align", {{"alNone", alNone}, {"alTop", alTop}, {"alBottom", alBottom}, {"alLeft", alLeft},
                        {"alRight", alRight}, {"alClient", alClient}},
              &TControl::SetAlign)
        .String("Caption", &TControl::SetCaption)
        .Boolean("Visible", &TControl::SetVisible)
        .Boolean("Enabled", &TControl::SetEnabled);
    DefineFontProperties(b);
}

// QPointer turns null when Qt deletes the widget, for example together with its parent widget.
// That is why methods test Widget() before using it.
struct TControl::TWidgetRef {
    QPointer<QWidget> Pointer;
};

TControl::TControl(classes::TComponent* AOwner, QWidget* widget)
    : classes::TComponent(AOwner), FWidget(new TWidgetRef{widget}) {}

QWidget* TControl::Widget() const noexcept { return FWidget->Pointer.data(); }

TControl::~TControl() {
    if (FParent != nullptr) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParent = nullptr;
    }
    // A parent's widget may have taken this one with it already.
    delete Widget();
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent != nullptr) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FParent = AParent;
    if (Widget() == nullptr) return;
    if (AParent != nullptr) {
        AParent->FControls.push_back(this);
        Widget()->setParent(AParent->Widget());
        ApplyBounds();
        // QWidget::setParent() leaves the widget hidden, so the stored visibility has to be
        // applied again.
        Widget()->setVisible(FVisible);
        FontChanged();
    } else {
        Widget()->setParent(nullptr);
    }
}

void TControl::SetParentComponent(classes::TComponent* parent) {
    if (auto* p = dynamic_cast<TWinControl*>(parent)) SetParent(p);
}

void TControl::SetName(const std::string& name) {
    classes::TComponent::SetName(name);
    if (Widget() != nullptr) Widget()->setObjectName(ToQt(name));
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    const bool moved = resized || ALeft != FLeft || ATop != FTop;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    if (!moved) return;
    ApplyBounds();
    if (HasState(classes::csLoading)) return;
    // Only an aligned control makes its parent lay out again. While the parent is inside
    // AlignControls(), FAligning is set, and the bounds it hands out do not start another layout.
    if (FParent != nullptr && FAlign != alNone && !FParent->FAligning) FParent->AlignControls();
    if (resized) Resized();
}

void TControl::ApplyBounds() {
    // Qt gets no negative size, but FWidth and FHeight keep the value given.
    if (Widget() != nullptr) Widget()->setGeometry(FLeft, FTop, std::max(FWidth, 0), std::max(FHeight, 0));
}

void TControl::SetAlign(int value) {
    FAlign = static_cast<TAlign>(value);
    if (!HasState(classes::csLoading) && FParent != nullptr) FParent->AlignControls();
}

void TControl::SetCaption(const std::string& value) {
    FCaption = value;
    CaptionChanged();
}

void TControl::SetVisible(bool value) {
    FVisible = value;
    if (Widget() != nullptr) Widget()->setVisible(value);
}

void TControl::SetEnabled(bool value) {
    FEnabled = value;
    if (Widget() != nullptr) Widget()->setEnabled(value);
}

void TControl::SetFontName(const std::string& v) {
    FFont.Name = v;
    // Setting one attribute ends the inheritance. The others keep what FFont last held, which may
    // be the parent's values copied by ApplyFont().
    FParentFont = false;
    FontChanged();
}
void TControl::SetFontHeight(int v) {
    FFont.Height = v;
    FParentFont = false;
    FontChanged();
}
void TControl::SetFontCharset(int v) {
    FFont.Charset = v;
    FParentFont = false;
    FontChanged();
}
void TControl::SetFontColor(int v) {
    FFont.Color = v;
    FParentFont = false;
    FontChanged();
}
void TControl::SetFontStyle(unsigned v) {
    FFont.Style = v;
    FParentFont = false;
    FontChanged();
}

void TControl::SetParentFont(bool v) {
    FParentFont = v;
    FontChanged();
}

void TControl::FontChanged() {
    if (!HasState(classes::csLoading)) ApplyFont();
}

void TControl::ApplyFont() {
    if (Widget() == nullptr) return;
    if (FParentFont && FParent != nullptr) {
        // The copy lets this control's own children and later single-attribute changes start from
        // the parent's values; the empty QFont makes the widget take its font from its parent
        // widget.
        FFont = FParent->FFont;
        Widget()->setFont(QFont());
    } else {
        Widget()->setFont(ToQFont(FFont));
    }
    FontApplied();
    // This control's FFont is final by now, so the children that follow it copy the new values. A
    // child with its own font ends the descent on its branch.
    if (auto* wc = dynamic_cast<TWinControl*>(this))
        for (TControl* c : wc->FControls)
            if (c->FParentFont) c->ApplyFont();
}

void TControl::SetColor(int v) {
    FColor = v;
    FColorSet = true;
    if (!HasState(classes::csLoading)) ApplyColor();
}

void TControl::ApplyColor() {
    if (Widget() == nullptr || !FColorSet) return;
    QPalette pal = Widget()->palette();
    pal.setColor(Widget()->backgroundRole(), ToQColor(FColor));
    Widget()->setPalette(pal);
    Widget()->setAutoFillBackground(true);
}

void TControl::Loaded() {
    classes::TComponent::Loaded();
    ApplyFont();
    ApplyColor();
}

// ---- TWinControl --------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TWinControl, TControl, b) {
    b.Integer("TabOrder", &TWinControl::SetTabOrder).Boolean("TabStop", &TWinControl::SetTabStop);
}

TWinControl::TWinControl(classes::TComponent* AOwner, QWidget* widget, bool tabStop)
    : TControl(AOwner, widget), FTabStop(tabStop) {}

TWinControl::~TWinControl() {
    // Children may outlive this object. Without a parent pointer their destructors do not reach
    // back into this list.
    for (TControl* c : FControls) c->FParent = nullptr;
    FControls.clear();
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        rtl::ListIndexError(index);
    return FControls[static_cast<std::size_t>(index)];
}

int TWinControl::TabOrder() const {
    if (FTabOrder >= 0 || Parent() == nullptr) return FTabOrder;
    // Not set: its place among the parent's windowed children.
    int i = 0;
    for (const TWinControl* c : Parent()->TabList()) {
        if (c == this) return i;
        ++i;
    }
    return -1;
}

std::vector<TWinControl*> TWinControl::TabList() const {
    std::vector<std::pair<int, TWinControl*>> keyed;
    int index = 0;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            // An unset order counts as the place among the windowed children. With orders -1, 0
            // and -1 the keys are 0, 0 and 2, and the stable sort leaves the first child ahead of
            // the second although their keys are equal.
            keyed.emplace_back(w->FTabOrder >= 0 ? w->FTabOrder : index, w);
            ++index;
        }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TWinControl*> list;
    for (auto& k : keyed) list.push_back(k.second);
    return list;
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* c : TabList()) {
        // The walk goes depth first, and a container that is no tab stop itself still contributes
        // its children.
        if (c->TabStop()) list.push_back(c);
        c->GetTabOrderList(list);
    }
}

bool TWinControl::CanFocus() const {
    const TControl* c = this;
    // The loop stops at the topmost control without testing its visibility or enabled state; that
    // one only has to be a form.
    while (c->Parent() != nullptr) {
        if (!c->Visible() || !c->Enabled()) return false;
        c = c->Parent();
    }
    return dynamic_cast<const TCustomForm*>(c) != nullptr;
}

void TWinControl::SetFocus() {
    if (!CanFocus() || Widget() == nullptr) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return Widget() != nullptr && Widget()->hasFocus(); }

void TWinControl::AlignControls() {
    if (FAligning) return;
    FAligning = true;
    // The four edges bound the space still free, and each aligned child cuts its strip off. In a
    // 200 by 100 parent, a top child 20 high leaves top = 20; a left child 50 wide then gets 0,
    // 20, 50, 80, and a client child the rest: 50, 20, 150, 80. Client children take nothing away,
    // so several of them get the same rectangle.
    int left = 0, top = 0, right = Width(), bottom = Height();
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : FControls) {
            if (c->Align() != kind) continue;
            switch (kind) {
            case alTop:
                c->SetBounds(left, top, right - left, c->Height());
                top += c->Height();
                break;
            case alBottom:
                c->SetBounds(left, bottom - c->Height(), right - left, c->Height());
                bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(left, top, c->Width(), bottom - top);
                left += c->Width();
                break;
            case alRight:
                c->SetBounds(right - c->Width(), top, c->Width(), bottom - top);
                right -= c->Width();
                break;
            default:
                c->SetBounds(left, top, right - left, bottom - top);
                break;
            }
        }
    }
    FAligning = false;
    // Nested containers follow once their own sizes are settled, including those whose bounds did
    // not change.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->AlignControls();
}

void TWinControl::Loaded() {
    TControl::Loaded();
    AlignControls();
}

}  // namespace ui
