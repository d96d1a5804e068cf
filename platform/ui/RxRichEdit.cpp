#include "platform/ui/RxRichEdit.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Finally.h"
#include "platform/ui/PrintJob.h"
#include "platform/ui/QtBridge.h"

namespace ui {

class TRichView : public QPlainTextEdit {
public:
    explicit TRichView(TRxRichEdit* owner) : FOwner(owner) {}

protected:
    void showEvent(QShowEvent* event) override {
        FOwner->FlushPending();
        QPlainTextEdit::showEvent(event);
        // The view opens at the text's first line, whatever its first show
        // scrolled to for the caret, which stays where the appends left it.
        // A window restored by the user keeps its place.
        if (!event->spontaneous()) verticalScrollBar()->setValue(0);
    }
    // Resizes of the viewport come here too.
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        FOwner->FLinesValid = false;
    }

private:
    TRxRichEdit* FOwner;
};

namespace {

QWidget* NewRichView(TRxRichEdit* owner) {
    EnsureApplication();
    return new TRichView(owner);
}

// A hidden widget gets its resize event only when shown; the view needs
// its width now to know its display lines.
bool SendPendingResize(QWidget* w) {
    if (!w->testAttribute(Qt::WA_PendingResizeEvent)) return false;
    w->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent event(w->size(), QSize());
    QCoreApplication::sendEvent(w, &event);
    return true;
}

bool IsLineSeparator(QChar c) { return c == QChar::LineSeparator || c == QChar::ParagraphSeparator; }

}  // namespace

// A line separator (Shift+Enter, or pasted) ends a display line as a line
// break does: it belongs to no line's characters.
void TRxRichEdit::AddDisplayLines(std::vector<TDisplayLine>& lines, int block, const QString& text, int start,
                                  int length) {
    const int end = start + length;
    for (int i = start; i < end; ++i) {
        if (!IsLineSeparator(text[i])) continue;
        lines.push_back({block, start, i - start});
        start = i + 1;
    }
    // A separator that ends a layout line leaves nothing after it here:
    // the layout's next line is the one it began.
    if (start < end || length == 0) lines.push_back({block, start, end - start});
}

// ---- TRichEditStrings -----------------------------------------------------------------

int TRichEditStrings::Count() {
    FEdit.EnsureDisplayLines();
    auto n = static_cast<int>(FEdit.FDisplayLines.size());
    if (n > 0 && FEdit.FDisplayLines.back().Length == 0) --n;
    return n;
}

std::string TRichEditStrings::Get(int index) {
    FEdit.EnsureDisplayLines();
    if (index < 0 || index >= static_cast<int>(FEdit.FDisplayLines.size()))
        rtl::ListIndexError(index);
    const auto& line = FEdit.FDisplayLines[static_cast<std::size_t>(index)];
    const QTextBlock block = FEdit.View()->document()->findBlockByNumber(line.Block);
    return FromQt(block.text().mid(line.Start, line.Length));
}

void TRichEditStrings::Add(const std::string& line) {
    FEdit.FPending += line;
    FEdit.FPending += '\n';
    FEdit.FLinesValid = false;
    QPlainTextEdit* view = FEdit.View();
    if (view->isVisible() && !FEdit.FFlushPosted) {
        FEdit.FFlushPosted = true;
        QMetaObject::invokeMethod(view, [edit = &FEdit] { edit->FlushPending(); }, Qt::QueuedConnection);
    }
}

// ---- TRxRichEdit ----------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TRxRichEdit, TWinControl, b) {
    b.Boolean("PlainText", &TRxRichEdit::SetPlainText)
        .Boolean("ReadOnly", &TRxRichEdit::SetReadOnly)
        .Boolean("WordWrap", &TRxRichEdit::SetWordWrap)
        .Enum("ScrollBars", {{"ssNone", ssNone}, {"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical}, {"ssBoth", ssBoth}},
              &TRxRichEdit::SetScrollBars)
        .Boolean("HideScrollBars", &TRxRichEdit::SetHideScrollBars)
        .Boolean("WantReturns", &TRxRichEdit::SetWantReturns)
        .Boolean("WantTabs", &TRxRichEdit::SetWantTabs)
        .Integer("MaxLength", &TRxRichEdit::SetMaxLength);
}

TRxRichEdit::TRxRichEdit(classes::TComponent* AOwner)
    : TWinControl(AOwner, NewRichView(this), true), FLines(*this) {
    QPlainTextEdit* view = View();
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setTabChangesFocus(true);
    ApplyScrollBars();
    QObject::connect(view->document(), &QTextDocument::contentsChange, view, [this] { FLinesValid = false; });
}

TRxRichEdit::~TRxRichEdit() = default;

QPlainTextEdit* TRxRichEdit::View() const { return static_cast<QPlainTextEdit*>(Widget()); }

void TRxRichEdit::SetReadOnly(bool value) { View()->setReadOnly(value); }

void TRxRichEdit::SetWordWrap(bool value) {
    FWordWrap = value;
    View()->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    ApplyScrollBars();
}

void TRxRichEdit::SetScrollBars(int value) {
    FScrollBars = static_cast<TScrollStyle>(value);
    ApplyScrollBars();
}

void TRxRichEdit::SetHideScrollBars(bool value) {
    FHideScrollBars = value;
    ApplyScrollBars();
}

void TRxRichEdit::SetWantTabs(bool value) { View()->setTabChangesFocus(!value); }

void TRxRichEdit::ApplyScrollBars() {
    const Qt::ScrollBarPolicy shown = FHideScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    const bool vertical = FScrollBars == ssVertical || FScrollBars == ssBoth;
    // Wrapped lines never need a horizontal bar.
    const bool horizontal = !FWordWrap && (FScrollBars == ssHorizontal || FScrollBars == ssBoth);
    View()->setVerticalScrollBarPolicy(vertical ? shown : Qt::ScrollBarAlwaysOff);
    View()->setHorizontalScrollBarPolicy(horizontal ? shown : Qt::ScrollBarAlwaysOff);
}

void TRxRichEdit::FlushPending() {
    FFlushPosted = false;
    if (FPending.empty()) return;
    QString text = QString::fromStdString(rtl::Cp1250ToUtf8(FPending));
    FPending.clear();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QPlainTextEdit* view = View();
    QTextDocument* doc = view->document();
    // One insertion for everything appended: line by line is far too slow.
    if (doc->isEmpty()) {
        view->setPlainText(text);
    } else {
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        // The user's last line without a line break: the new line starts after one.
        if (!cursor.block().text().isEmpty()) text.prepend(QLatin1Char('\n'));
        cursor.beginEditBlock();
        cursor.insertText(text);
        cursor.endEditBlock();
    }
    QTextCursor end = view->textCursor();
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    FLinesValid = false;
}

void TRxRichEdit::SettleLayout() {
    QPlainTextEdit* view = View();
    // Geometry first, then the scroll bar the text may need, which narrows
    // the viewport, until nothing changes.
    for (int round = 0; round < 4; ++round) {
        bool changed = SendPendingResize(view);
        changed = SendPendingResize(view->viewport()) || changed;
        QCoreApplication::sendPostedEvents(view, 0);
        QCoreApplication::sendPostedEvents(view->viewport(), 0);
        if (!changed && !view->testAttribute(Qt::WA_PendingResizeEvent) &&
            !view->viewport()->testAttribute(Qt::WA_PendingResizeEvent))
            break;
    }
}

void TRxRichEdit::ApplyBounds() {
    TWinControl::ApplyBounds();
    FLinesValid = false;
}

void TRxRichEdit::EnsureDisplayLines() {
    FlushPending();
    if (FLinesValid) return;
    QPlainTextEdit* view = View();
    // A hidden view only guesses whether it needs its scroll bar; shown
    // (though not on the screen) it lays its text out as the user will see it.
    QWidget* window = view->window();
    const bool wasHidden = !window->isVisible();
    const bool hadAttribute = window->testAttribute(Qt::WA_DontShowOnScreen);
    rtl::TFinally hideAgain([=] {
        if (!wasHidden) return;
        window->hide();
        window->setAttribute(Qt::WA_DontShowOnScreen, hadAttribute);
    });
    if (wasHidden) {
        window->setAttribute(Qt::WA_DontShowOnScreen, true);
        window->show();
    }
    SettleLayout();
    QTextDocument* doc = view->document();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
    std::vector<TDisplayLine> lines;
    lines.reserve(static_cast<std::size_t>(doc->blockCount()));
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (layout != nullptr) layout->ensureBlockLayout(block);
        const QTextLayout* tl = block.layout();
        const int n = tl != nullptr ? tl->lineCount() : 0;
        const QString text = block.text();
        if (n == 0) {
            AddDisplayLines(lines, block.blockNumber(), text, 0, static_cast<int>(block.length() - 1));
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const QTextLine line = tl->lineAt(i);
            AddDisplayLines(lines, block.blockNumber(), text, line.textStart(), line.textLength());
        }
    }
    FDisplayLines = std::move(lines);
    FLinesValid = true;
}

void TRxRichEdit::Print(const std::string& title) {
    if (FPrinting) throw rtl::Exception("Printing in progress");
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    if (printerInfo.isNull()) throw rtl::Exception("There is no default printer currently selected");
    FPrinting = true;
    rtl::TFinally done([this] { FPrinting = false; });

    FlushPending();
    // The text of this moment: the view takes edits while the pages are
    // made, and its blocks may be gone by the next page.
    QStringList lines;
    for (QTextBlock block = View()->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    // The empty line after the final line break is no line of the text.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();

    TPrintJob job(printerInfo, ToQt(title));
    QPrinter& printer = job.Printer();
    QPainter painter;
    if (!painter.begin(&printer)) throw rtl::Exception("Printer is not currently printing");
    // The painter's origin is the corner of the printable area.
    const QRect area(0, 0, printer.width(), printer.height());
    QFont screenFont = ToQFont(Font());
    screenFont.setPointSize(Font().Size());
    const QFont font(screenFont, &printer);
    painter.setFont(font);
    painter.setPen(Qt::black);

    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = area.top();
    int onPage = 0;
    for (const QString& text : lines) {
        QTextLayout layout(text, font, &printer);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // A page takes at least one line, so that printing always ends.
            if (onPage > 0 && y + line.height() > area.bottom() + 1) {
                printer.newPage();
                QCoreApplication::processEvents();
                y = area.top();
                onPage = 0;
            }
            line.draw(&painter, QPointF(area.left(), y));
            y += line.height();
            ++onPage;
        }
    }
    if (!painter.end()) throw rtl::Exception("Printer is not currently printing");
    job.Send();
}

}  // namespace ui
