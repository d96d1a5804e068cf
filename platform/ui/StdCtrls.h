// Labels, edits and combo boxes.
#pragma once

#include <string>

#include "platform/rtl/Lists.h"
#include "platform/ui/Controls.h"

namespace ui {

// Text on the form; CR LF in the caption breaks the line. With AutoSize (the
// default) the label takes the size of its caption in its font, its left and
// top kept, once loading has ended and whenever the caption or font changes.
class TLabel : public TControl {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TLabel(classes::TComponent* AOwner);

    bool AutoSize() const noexcept { return FAutoSize; }
    void SetAutoSize(bool value);

protected:
    void CaptionChanged() override;
    void FontApplied() override { AdjustBounds(); }

private:
    void AdjustBounds();

    bool FAutoSize = true;
};

// A one-line text box; there is no length limit unless MaxLength sets one.
class TEdit : public TWinControl {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TEdit(classes::TComponent* AOwner);

    std::string Text() const;
    void SetText(const std::string& value);
    int MaxLength() const noexcept { return FMaxLength; }
    void SetMaxLength(int value);

private:
    int FMaxLength = 0;
};

enum TComboBoxStyle : int { csDropDown, csSimple, csDropDownList };

// A text field with a drop-down list (csDropDown). ItemIndex is the selected
// item while the text is that item's text, and -1 otherwise: typing a text
// other than the selected item's deselects it, and typing it back selects it again.
class TComboBox : public TWinControl {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TComboBox(classes::TComponent* AOwner);

    rtl::TStrings& Items() { return FItems; }
    std::string Text() const;
    void SetText(const std::string& value);
    int ItemIndex() const;
    // -1, or an index outside the list, clears the selection and the text.
    void SetItemIndex(int value);
    void SetStyle(int value);

private:
    void ItemsChanged();

    rtl::TStrings FItems;
    TComboBoxStyle FStyle = csDropDown;
};

}  // namespace ui
