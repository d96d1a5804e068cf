/*
 * Puts labels, line edits and combo boxes on top of Qt widgets. Each constructor creates its
 * widget and hands it to the base class, and the methods cast Widget() back to that type. The text
 * on show lives in the widget, so it is read and written there, through ToQt and FromQt. The combo
 * box also holds an item list of its own, whose change callback refills the widget.
 */
#include "platform/ui/StdCtrls.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/QtBridge.h"

namespace ui {

// ---- TLabel --------------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TLabel, TControl, b) { b.Boolean("AutoSize", &TLabel::SetAutoSize); }

// Plain text keeps Qt from treating angle brackets in a caption as markup. AdjustBounds measures
// with the same top left alignment.
TLabel::TLabel(classes::TComponent* AOwner) : TControl(AOwner, NewWidget<QLabel>()) {
    auto* label = static_cast<QLabel*>(Widget());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::CaptionChanged() {
    QString text = ToQt(Caption());
    // AdjustBounds splits the text at line feeds, so a carriage return left before one would be
    // measured with the line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    static_cast<QLabel*>(Widget())->setText(text);
    AdjustBounds();
}

void TLabel::SetAutoSize(bool value) {
    FAutoSize = value;
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    // The layout's size stands until loading has ended and the font is known.
    if (!FAutoSize || HasState(classes::csLoading) || Widget() == nullptr) return;
    auto* label = static_cast<QLabel*>(Widget());
    // An empty caption keeps the height of a line.
    const QString text = label->text().isEmpty() ? QStringLiteral(" ") : label->text();
    // Fractional metrics, rounded up; a line's width counts its trailing blanks.
    const QFontMetricsF fm(label->font());
    // The 0x7FFF square is just a roomy frame: without a word-wrap flag the text breaks at its
    // line feeds alone.
    QSizeF size = fm.boundingRect(QRectF(0, 0, 0x7FFF, 0x7FFF), Qt::AlignLeft | Qt::AlignTop, text).size();
    for (const QString& line : text.split(QLatin1Char('\n')))
        size.setWidth(std::max(size.width(), fm.horizontalAdvance(line)));
    SetBounds(Left(), Top(), static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

// ---- TEdit ---------------------------------------------------------------------------

namespace {
// What "no limit" comes to in a line edit.
constexpr int kNoLimit = 0x7FFFFFF;
}  // namespace

DEFINE_COMPONENT_CLASS(TEdit, TWinControl, b) {
    b.String("Text", &TEdit::SetText).Integer("MaxLength", &TEdit::SetMaxLength);
}

TEdit::TEdit(classes::TComponent* AOwner) : TWinControl(AOwner, NewWidget<QLineEdit>(), true) {
    // Qt's own default of 32767 characters would otherwise cut long text.
    static_cast<QLineEdit*>(Widget())->setMaxLength(kNoLimit);
}

std::string TEdit::Text() const { return FromQt(static_cast<QLineEdit*>(Widget())->text()); }

void TEdit::SetText(const std::string& value) { static_cast<QLineEdit*>(Widget())->setText(ToQt(value)); }

// FMaxLength keeps the value as given, so 0 reads back as 0 while the widget gets kNoLimit. Qt
// cuts text that is already longer than a new limit.
void TEdit::SetMaxLength(int value) {
    FMaxLength = value;
    static_cast<QLineEdit*>(Widget())->setMaxLength(value > 0 ? value : kNoLimit);
}

// ---- TComboBox -----------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TComboBox, TWinControl, b) {
    b.Enum("Style", {{"csDropDown", csDropDown}, {"csSimple", csSimple}, {"csDropDownList", csDropDownList}},
           &TComboBox::SetStyle)
        .Strings("Items.Strings", &TComboBox::Items)
        .String("Text", &TComboBox::SetText)
        .Integer("ItemIndex", &TComboBox::SetItemIndex);
}

// A new QComboBox is not editable, so SetStyle has to run although FStyle already holds
// csDropDown.
TComboBox::TComboBox(classes::TComponent* AOwner) : TWinControl(AOwner, NewWidget<QComboBox>(), true) {
    SetStyle(csDropDown);
    FItems.OnChange = [this] { ItemsChanged(); };
}

void TComboBox::SetStyle(int value) {
    FStyle = static_cast<TComboBoxStyle>(value);
    auto* box = static_cast<QComboBox*>(Widget());
    // Turning a fixed list into an editable box makes Qt create a new line edit, so the settings
    // below are applied on each call. A csDropDownList has no line edit to take them.
    box->setEditable(FStyle != csDropDownList);
    if (box->isEditable()) {
        // What the user types stays as typed: no completion, no new items.
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->lineEdit()->setMaxLength(kNoLimit);
    }
}

void TComboBox::ItemsChanged() {
    auto* box = static_cast<QComboBox*>(Widget());
    // Text and selection are read before clear(), which loses both.
    const QString text = box->currentText();
    const bool selected = ItemIndex() >= 0;
    box->clear();
    for (const std::string& item : FItems.Lines()) box->addItem(ToQt(item));
    if (!box->isEditable()) return;
    // New items select nothing by themselves; the text stays.
    const int again = selected ? box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    // This writes the item's text, or none for -1, into the field, so the saved text has to be put
    // back after it.
    box->setCurrentIndex(again);
    box->setEditText(text);
}

std::string TComboBox::Text() const { return FromQt(static_cast<QComboBox*>(Widget())->currentText()); }

// In a csDropDownList the text must match an item, case included; otherwise findText gives -1 and
// the selection is cleared.
void TComboBox::SetText(const std::string& value) {
    auto* box = static_cast<QComboBox*>(Widget());
    if (box->isEditable())
        box->setEditText(ToQt(value));
    else
        box->setCurrentIndex(box->findText(ToQt(value), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

int TComboBox::ItemIndex() const {
    const auto* box = static_cast<const QComboBox*>(Widget());
    const int i = box->currentIndex();
    if (i < 0) return -1;
    // Qt's index stays while the field is edited: with item 2 "Plan" current and "Plans" typed,
    // currentIndex() is still 2, but the answer is -1.
    if (box->isEditable() && box->currentText() != box->itemText(i)) return -1;
    return i;
}

void TComboBox::SetItemIndex(int value) {
    auto* box = static_cast<QComboBox*>(Widget());
    if (value < -1 || value >= box->count()) value = -1;
    box->setCurrentIndex(value);
    if (value < 0 && box->isEditable()) box->setEditText(QString());
}

}  // namespace ui
