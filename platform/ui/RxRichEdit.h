// The report's text view: plain text in one font, wrapped at the view's
// width, seen line by line as the view shows it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QPlainTextEdit;
class QString;

namespace ui {

class TRxRichEdit;

// The view's text as display lines: a text line wider than the view is
// several display lines.
class TRichEditStrings {
public:
    // Display lines, less the empty one after a final line break.
    int Count();
    // Display line i, trailing blanks included, without its line break.
    // Raises rtl::EListError for an index outside the list.
    std::string Get(int index);
    // Appends the text as a new text line followed by a line break; the
    // caret then stands after it. Works while the view is hidden.
    void Add(const std::string& line);

private:
    friend class TRxRichEdit;
    explicit TRichEditStrings(TRxRichEdit& edit) : FEdit(edit) {}
    TRxRichEdit& FEdit;
};

enum TScrollStyle : int { ssNone, ssHorizontal, ssVertical, ssBoth };

class TRxRichEdit : public TWinControl {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TRxRichEdit(classes::TComponent* AOwner);
    ~TRxRichEdit() override;

    TRichEditStrings& Lines() noexcept { return FLines; }

    void SetPlainText(bool value) { FPlainText = value; }
    void SetReadOnly(bool value);
    void SetWordWrap(bool value);
    void SetScrollBars(int value);
    void SetHideScrollBars(bool value);
    void SetWantReturns(bool value) { FWantReturns = value; }
    void SetWantTabs(bool value);
    // 0 stands for 16,777,215 characters. Appends keep every line even
    // beyond it: a report is never cut.
    int MaxLength() const noexcept { return FMaxLength > 0 ? FMaxLength : 16777215; }
    void SetMaxLength(int value) { FMaxLength = value; }

    bool WantsReturns() const override { return FWantReturns; }

    // Prints the whole text, as it stands when called, on the default
    // printer as a job of that title: the printable area of every page, no
    // margins, header or page numbers, laid out anew in the view's font at
    // its point size. Raises "There is no default printer currently
    // selected", "Printing in progress" while a job of this view is being
    // sent, and the scheduler's reason when the job is refused or fails.
    void Print(const std::string& title);

protected:
    void ApplyBounds() override;

private:
    friend class TRichEditStrings;
    friend class TRichView;
    QPlainTextEdit* View() const;
    // Appended lines wait here until the view is read or shown.
    void FlushPending();
    void EnsureDisplayLines();
    void SettleLayout();
    void ApplyScrollBars();

    struct TDisplayLine {
        int Block;
        int Start;
        int Length;
    };

    static void AddDisplayLines(std::vector<TDisplayLine>& lines, int block, const QString& text, int start,
                                int length);

    TRichEditStrings FLines;
    std::string FPending;
    bool FFlushPosted = false;
    std::vector<TDisplayLine> FDisplayLines;
    bool FLinesValid = false;
    bool FPlainText = true;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssBoth;
    bool FHideScrollBars = true;
    bool FWantReturns = true;
    int FMaxLength = 0;
    bool FPrinting = false;
};

}  // namespace ui
