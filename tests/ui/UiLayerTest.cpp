/*
 * Runs the forms, controls, application and screen of the UI layer against the Qt widgets beneath
 * them. Many of the tests build a form with MakeForm from a layout text, find components by name,
 * act on the component or on its widget, and then compare both sides. Where a call blocks in a
 * modal loop, OnNextModal gets a callback first; the callback acts on the open window, copies what
 * it sees into locals and ends the loop, and the remaining checks follow once the call has
 * returned. Each test builds its own form, but the application, the screen and Qt's override
 * cursor are shared by the whole process, so the cursor tests leave no override behind.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "common/ModalDriver.h"
#include "ui/TextExtent.h"

using namespace testing_support;
using testing_ui::TextExtent;

namespace {

// A form read from a layout text of the test's own.
std::unique_ptr<ui::TForm> MakeForm(const char* layout) {
    // The form is created without an owner, so the returned pointer alone decides its lifetime.
    // The reader fills this existing object, which is why it has to be made first.
    auto form = std::make_unique<ui::TForm>(nullptr);
    classes::ReadComponentText(form.get(), "test layout", layout);
    return form;
}

// The edges add up to 20 + 41 = 61 in height and 30 + 40 = 70 in width. At 400 by 300 that leaves
// PClient 330 by 239, the numbers the Align tests count on. B and E have no Align and sit inside
// aligned panels, so their positions are relative to those panels.
const char* kPanels = R"(
object F: TForm
  BorderStyle = bsSizeable
  ClientWidth = 400
  ClientHeight = 300
  object PTop: TPanel
    Height = 20
    Align = alTop
  end
  object PBottom: TPanel
    Height = 41
    Align = alBottom
    object B: TBitBtn
      Left = 57
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
    end
  end
  object PLeft: TPanel
    Width = 30
    Align = alLeft
  end
  object PRight: TPanel
    Width = 40
    Align = alRight
  end
  object PClient: TPanel
    Align = alClient
    object E: TEdit
      Left = 5
      Top = 6
      Width = 70
      Height = 21
    end
  end
end
)";

// The rectangle is relative to the parent widget. An unknown name, or a component that is no
// control, fails the test but lets it run on with an empty rectangle, so the caller's own
// comparison fails too instead of crashing.
QRect GeometryOf(ui::TForm& f, const char* name) {
    auto* c = dynamic_cast<ui::TControl*>(f.FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c == nullptr ? QRect() : c->Widget()->geometry();
}

}  // namespace

TEST(Application, FontsOfTheLayoutsResolveToTheirMetricCompatibleStandIns) {
    ui::Application();
    // QFontInfo reports the font that was really matched, whereas QFont::family would just repeat
    // the requested name and prove nothing about the substitution.
    EXPECT_EQ(QFontInfo(QFont("Courier New")).family().toStdString(), "Liberation Mono");
    EXPECT_EQ(QFontInfo(QFont("MS Sans Serif")).family().toStdString(), "Liberation Sans");
    EXPECT_TRUE(QFontInfo(QFont("Courier New")).fixedPitch());
}

TEST(Application, TitleIsTheProgramsFileNameWithoutFolderOrExtension) {
    // The expected title is tied to the name of the test executable; renaming that target breaks
    // this check and the caption check in the Handlers test.
    EXPECT_EQ(ui::Application()->Title(), "test_ui");
}

TEST(Application, MessageBoxShowsTextCaptionAndIconWithOneOkButton) {
    // The box can be examined only while MessageBox is still running, so the callback copies its
    // properties here and they are compared after the call.
    std::string text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool ownerless = false, appModal = false;
    OnNextModal(nullptr, [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text().toStdString();
        caption = box->windowTitle().toStdString();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        ownerless = box->parentWidget() == nullptr;
        appModal = box->windowModality() == Qt::ApplicationModal;
        // Return presses the default button, which ends the box's loop and lets MessageBox return
        // IDOK.
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Byte B3 is ł in the Central European single-byte code pages, while the expected text below
    // is UTF-8, so this also checks the conversion. The escape ends at the o because that is no
    // hex digit; a letter from a to f there would be read as part of it.
    const int result =
        ui::Application()->MessageBox("Nieprawid\xB3owy rok", "Uwaga!", ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(text, "Nieprawidłowy rok");
    EXPECT_EQ(caption, "Uwaga!");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(ownerless);
    EXPECT_TRUE(appModal);
}

TEST(Screen, CursorReadsBackAndOnlyTheHourglassPutsUpTheWaitCursor) {
    ui::TScreen* screen = ui::Screen();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    // Qt keeps override cursors on a stack. The hourglass is set twice in a row and then crDefault
    // once: had the second call pushed another entry, the wait cursor would still show after
    // crDefault. crArrow reads back as set but must leave no override, and the closing crDefault
    // leaves the stack empty for later tests.
    const ui::TCursor steps[] = {ui::crHourGlass, ui::crHourGlass, ui::crDefault, ui::crArrow,
                                 ui::crHourGlass, ui::crArrow,     ui::crDefault};
    for (const ui::TCursor c : steps) {
        screen->SetCursor(c);
        EXPECT_EQ(screen->Cursor(), c);
        const QCursor* shown = QApplication::overrideCursor();
        if (c == ui::crHourGlass) {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->shape(), Qt::WaitCursor);
        } else {
            EXPECT_EQ(shown, nullptr) << "cursor " << c;
        }
    }
}

TEST(Screen, RestoringTheCursorLeavesTheHostsOwnOverride) {
    // The host's cross lies on the stack before the screen touches it. Going back to the saved
    // cursor must therefore pop the hourglass and nothing more; one pop too many would lose the
    // cross, one too few would leave the wait cursor.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    const ui::TCursor saved = ui::Screen()->Cursor();
    ui::Screen()->SetCursor(ui::crHourGlass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui::Screen()->SetCursor(saved);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Removes the test's own cross. An empty stack afterwards shows that the screen left no entry
    // of its own underneath.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Align, AlignedControlsShareTheClientAreaAndFollowEveryResize) {
    auto f = MakeForm(kPanels);
    struct TCase {
        int width, height;
    };
    // Grows, shrinks and comes back to the first size, so an error that builds up from one resize
    // to the next would show in the last round. At 200 by 100, for example, PClient must be 130 by
    // 39.
    const TCase sizes[] = {{400, 300}, {640, 480}, {200, 100}, {400, 300}};
    f->SetVisible(true);
    for (const TCase& s : sizes) {
        // As the user resizes the window.
        f->Widget()->resize(s.width, s.height);
        // Lets pending resize events be handled before the geometries are read.
        QApplication::processEvents();
        EXPECT_EQ(f->ClientWidth(), s.width);
        EXPECT_EQ(GeometryOf(*f, "PTop"), QRect(0, 0, s.width, 20));
        EXPECT_EQ(GeometryOf(*f, "PBottom"), QRect(0, s.height - 41, s.width, 41));
        EXPECT_EQ(GeometryOf(*f, "PLeft"), QRect(0, 20, 30, s.height - 61));
        EXPECT_EQ(GeometryOf(*f, "PRight"), QRect(s.width - 40, 20, 40, s.height - 61));
        EXPECT_EQ(GeometryOf(*f, "PClient"), QRect(30, 20, s.width - 70, s.height - 61));
        // Unaligned controls keep their place in their panel.
        EXPECT_EQ(GeometryOf(*f, "B"), QRect(57, 8, 75, 25));
        EXPECT_EQ(GeometryOf(*f, "E"), QRect(5, 6, 70, 21));
    }
    f->SetVisible(false);
}

// The form is never shown and no events are processed, so reading the layout and setting the
// height must each arrange the panels by themselves. With the height at 200, PBottom moves to 200
// - 41 = 159 and PClient shrinks to 200 - 61 = 139.
TEST(Align, ALayoutIsArrangedWhileTheFormIsHidden) {
    auto f = MakeForm(kPanels);
    EXPECT_EQ(GeometryOf(*f, "PClient"), QRect(30, 20, 330, 239));
    f->SetClientHeight(200);
    EXPECT_EQ(GeometryOf(*f, "PBottom"), QRect(0, 159, 400, 41));
    EXPECT_EQ(GeometryOf(*f, "PClient"), QRect(30, 20, 330, 139));
}

// Each label's layout size disagrees with its text on purpose: Sized is too narrow for its first
// line, Fixed is far too narrow but turns AutoSize off, and Empty is 40 by 40 with no caption.
// Sized and Empty don't mention AutoSize and so rely on its being on by default.
const char* kLabels = R"(
object F: TForm
  ClientWidth = 330
  ClientHeight = 145
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  object P: TPanel
    Align = alClient
    object Sized: TLabel
      Left = 40
      Top = 7
      Width = 210
      Height = 26
      Caption = 'Zestawienie budynków  i lokali utworzonych '#13#10'oraz usunietych w określonym kwartale:'
    end
    object Fixed: TLabel
      Left = 43
      Top = 42
      Width = 23
      Height = 13
      AutoSize = False
      Caption = 'Zestawienie budynków'
    end
    object Empty: TLabel
      Left = 26
      Top = 68
      Width = 40
      Height = 40
    end
  end
end
)";

// The label's size is its text's: no narrower, and no wider than rounding gives.
void ExpectSizedToText(QLabel* label) {
    // Font metrics are fractional and widget sizes whole, hence the slack. A text 57.3 wide
    // accepts a label of 58 or 59, but not 57 or 60. The height gets 2 more for each line break,
    // since every line may be rounded up: two lines needing 24.8 accept 25 to 28.
    const QSizeF need = TextExtent(label);
    EXPECT_GE(label->width(), need.width()) << label->objectName().toStdString();
    EXPECT_LT(label->width(), need.width() + 2) << label->objectName().toStdString();
    EXPECT_GE(label->height(), need.height()) << label->objectName().toStdString();
    EXPECT_LT(label->height(), need.height() + 2 * label->text().count(QLatin1Char('\n')) + 2)
        << label->objectName().toStdString();
}

TEST(Label, AutoSizeFitsTheCaptionInItsFontAndKeepsLeftAndTop) {
    auto f = MakeForm(kLabels);
    // The same label is held from both sides, as Qt's widget and as the component. The widget
    // pointer is used again after the caption and font change, so those setters have to keep the
    // widget and not replace it.
    auto* label = f->Widget()->findChild<QLabel*>("Sized");
    auto& sized = *dynamic_cast<ui::TLabel*>(f->FindComponent("Sized"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(sized.AutoSize());
    EXPECT_EQ(label->pos(), QPoint(40, 7));
    EXPECT_GT(label->width(), 210) << "the layout's width clips the first line here";
    ExpectSizedToText(label);
    EXPECT_EQ(sized.Width(), label->width());
    EXPECT_EQ(sized.Height(), label->height());

    // A new caption, a new font: the label follows.
    sized.SetCaption("Rok:");
    // The label must shrink as well as grow; it was wider than 210 a moment ago.
    EXPECT_LT(label->width(), 40);
    ExpectSizedToText(label);
    // A negative height measures the characters without their leading, so a line at -20 comes out
    // taller than 20.
    sized.SetFontHeight(-20);
    EXPECT_GT(label->height(), 20);
    ExpectSizedToText(label);
    EXPECT_EQ(label->pos(), QPoint(40, 7));

    // An empty caption keeps a line's height.
    auto* empty = f->Widget()->findChild<QLabel*>("Empty");
    EXPECT_GE(empty->height(), QFontMetricsF(empty->font()).height());
    EXPECT_LT(empty->height(), QFontMetricsF(empty->font()).height() + 2);
    EXPECT_LT(empty->width(), 10);
}

TEST(Label, AutoSizeFalseKeepsTheLayoutsSize) {
    auto f = MakeForm(kLabels);
    auto* label = f->Widget()->findChild<QLabel*>("Fixed");
    auto& fixed = *dynamic_cast<ui::TLabel*>(f->FindComponent("Fixed"));
    EXPECT_FALSE(fixed.AutoSize());
    EXPECT_EQ(label->geometry(), QRect(43, 42, 23, 13));
    // With AutoSize off, a longer caption must leave the rectangle alone. Turning AutoSize on
    // afterwards has to resize at once, without waiting for another caption, and still keep the
    // left and top.
    fixed.SetCaption("A caption longer than the layout's width");
    EXPECT_EQ(label->geometry(), QRect(43, 42, 23, 13));
    fixed.SetAutoSize(true);
    EXPECT_EQ(label->pos(), QPoint(43, 42));
    ExpectSizedToText(label);
}

TEST(ComboBox, ItemIndexIsTheSelectedItemOnlyWhileTheTextIsThatItemsText) {
    auto f = MakeForm(R"(
object F: TForm
  object C: TComboBox
    Style = csDropDown
    Items.Strings = ('I' 'II' 'III' 'IV')
    Text = 'I'
  end
end
)");
    auto* c = dynamic_cast<ui::TComboBox*>(f->FindComponent("C"));
    ASSERT_NE(c, nullptr);
    auto* box = static_cast<QComboBox*>(c->Widget());
    EXPECT_EQ(c->Text(), "I");
    EXPECT_EQ(c->ItemIndex(), -1) << "a text alone selects nothing";

    struct TStep {
        const char* what;
        std::function<void()> act;
        int index;
        const char* text;
    };
    // The steps build on each other, so their order matters. After III is picked, a typed x gives
    // index -1 and Backspace brings 2 back, because the text matches the picked item again. Typing
    // IV over it yields -1 although item 3 reads the same: typing selects nothing new. The cursor
    // goes to the end first so that x is appended, and selectAll makes IV replace the old text.
    // Index 4 is just past the last item, 3, and counts as no selection.
    const TStep steps[] = {
        {"select item 0", [&] { c->SetItemIndex(0); }, 0, "I"},
        {"pick III from the list", [&] { box->setCurrentIndex(2); }, 2, "III"},
        {"type a letter after it", [&] { box->lineEdit()->end(false); QTest::keyClicks(box->lineEdit(), "x"); }, -1, "IIIx"},
        {"take it back", [&] { QTest::keyClick(box->lineEdit(), Qt::Key_Backspace); }, 2, "III"},
        {"type another item's text", [&] { box->lineEdit()->selectAll(); QTest::keyClicks(box->lineEdit(), "IV"); }, -1, "IV"},
        {"clear the box", [&] { box->lineEdit()->clear(); }, -1, ""},
        {"select by code", [&] { c->SetItemIndex(3); }, 3, "IV"},
        {"deselect by code", [&] { c->SetItemIndex(-1); }, -1, ""},
        {"an index outside the list", [&] { c->SetItemIndex(4); }, -1, ""},
        {"set a text", [&] { c->SetText("5"); }, -1, "5"},
    };
    for (const TStep& s : steps) {
        s.act();
        EXPECT_EQ(c->ItemIndex(), s.index) << s.what;
        EXPECT_EQ(c->Text(), s.text) << s.what;
    }
    EXPECT_EQ(box->count(), 4) << "typed texts never become items";
}

// By default an editable QComboBox inserts the typed text as a new item on Return. The typed ii
// differs from the item II only in case, so the test also catches a match that ignores case and
// would change the text or select the item.
TEST(ComboBox, ReturnInTheBoxAddsNoItemAndKeepsTheText) {
    auto f = MakeForm(R"(
object F: TForm
  ClientWidth = 200
  ClientHeight = 100
  object C: TComboBox
    Left = 10
    Top = 10
    Width = 80
    Height = 21
    Items.Strings = ('I' 'II')
  end
end
)");
    auto* c = dynamic_cast<ui::TComboBox*>(f->FindComponent("C"));
    OnNextModal(nullptr, [&](QWidget* w) {
        auto* box = static_cast<QComboBox*>(c->Widget());
        box->setFocus();
        QTest::keyClicks(box->lineEdit(), "ii");
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->count(), 2);
        w->close();
    });
    // Closing the window without a button's result ends the loop with mrCancel. The text and index
    // are read after that, so they must outlast the modal run.
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    EXPECT_EQ(c->Text(), "ii");
    EXPECT_EQ(c->ItemIndex(), -1);
}

namespace {

const char* kButtonForm = R"(
object F: TForm
  Caption = 'Handlers'
  ClientWidth = 200
  ClientHeight = 100
  object B: TBitBtn
    Left = 10
    Top = 10
    Width = 75
    Height = 25
    Caption = 'Go'
    TabOrder = 0
  end
end
)";

}  // namespace

TEST(Handlers, AnErrorLeavingAHandlerIsShownAndTheFormStaysOpen) {
    // The fail function throws from inside the click handler; box says whether a message box must
    // follow, and message is its expected text. The abort case must end the handler silently.
    struct TCase {
        const char* what;
        std::function<void()> fail;
        bool box;
        const char* message;
    };
    const TCase cases[] = {
        {"platform error", [] { throw rtl::EInOutError("File access denied", 5); }, true, "File access denied"},
        {"standard error", [] { throw std::runtime_error("broken"); }, true, "broken"},
        {"abort", [] { throw rtl::EAbort(); }, false, ""},
    };
    for (const TCase& c : cases) {
        auto f = MakeForm(kButtonForm);
        auto* b = dynamic_cast<ui::TBitBtn*>(f->FindComponent("B"));
        ASSERT_NE(b, nullptr);
        int calls = 0;
        b->SetOnClick([&](classes::TComponent*) {
            ++calls;
            c.fail();
        });
        int boxes = 0;
        std::string text, caption;
        int icon = 0;
        bool openAfter = false;
        OnNextModal(nullptr, [&](QWidget* form) {
            // The catcher has to exist before the click, because the handler runs, throws and is
            // dealt with inside mouseClick. Its findings are copied out before it goes out of
            // scope.
            TBoxCatcher catcher;
            QTest::mouseClick(Child<QPushButton>(form, "B"), Qt::LeftButton);
            boxes = catcher.Count;
            text = catcher.Text;
            caption = catcher.Caption;
            icon = catcher.Icon;
            // Checked before the test closes the form itself. The mrCancel below would look the
            // same if the error had closed the form, so this flag is what tells the two apart.
            openAfter = TopModal() == form && form->isVisible();
            form->close();
        });
        EXPECT_EQ(f->ShowModal(), ui::mrCancel) << c.what;
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_TRUE(openAfter) << c.what;
        EXPECT_EQ(boxes, c.box ? 1 : 0) << c.what;
        if (c.box) {
            EXPECT_EQ(text, c.message) << c.what;
            EXPECT_EQ(caption, "test_ui") << c.what;
            EXPECT_EQ(icon, static_cast<int>(QMessageBox::Critical)) << c.what;
        }
    }
}

TEST(Focus, CanFocusNeedsAFormAndVisibleEnabledControlsBelowIt) {
    auto f = MakeForm(kPanels);
    auto* e = dynamic_cast<ui::TEdit*>(f->FindComponent("E"));
    auto* panel = dynamic_cast<ui::TPanel*>(f->FindComponent("PClient"));
    ASSERT_TRUE(e && panel);
    // The form itself is not consulted, only what lies below it.
    EXPECT_TRUE(e->CanFocus());
    struct TCase {
        const char* what;
        std::function<void(bool)> toggle;
    };
    // Passing true puts one obstacle in place and false takes it away again. The second check in
    // the loop proves that focus is possible once more, so each case starts clean and a failure
    // points to its own obstacle.
    const TCase cases[] = {
        {"edit hidden", [&](bool on) { e->SetVisible(!on); }},
        {"edit disabled", [&](bool on) { e->SetEnabled(!on); }},
        {"panel hidden", [&](bool on) { panel->SetVisible(!on); }},
        {"panel disabled", [&](bool on) { panel->SetEnabled(!on); }},
        {"no parent", [&](bool on) { e->SetParent(on ? nullptr : panel); }},
    };
    for (const TCase& c : cases) {
        c.toggle(true);
        EXPECT_FALSE(e->CanFocus()) << c.what;
        c.toggle(false);
        EXPECT_TRUE(e->CanFocus()) << c.what;
    }
}

TEST(Focus, TheModalFormIsActiveAndFocusControlMovesTheFocus) {
    auto f = MakeForm(kPanels);
    auto* e = dynamic_cast<ui::TEdit*>(f->FindComponent("E"));
    auto* b = dynamic_cast<ui::TBitBtn*>(f->FindComponent("B"));
    EXPECT_FALSE(f->Active());
    // Active and focus states hold only while ShowModal runs, so the callback records them here
    // for the checks afterwards.
    bool active = false, startedOnButton = false, movedToEdit = false;
    ui::TCustomForm* screenForm = nullptr;
    OnNextModal(nullptr, [&](QWidget* w) {
        active = f->Active();
        screenForm = ui::Screen()->ActiveForm();
        // The layout names no active control, and B comes before E in it, so the focus is expected
        // to start on B. That makes the move to E a real change.
        startedOnButton = b->Focused();
        f->FocusControl(e);
        // The control's own focus and the form's record of its active control must agree after the
        // move.
        movedToEdit = e->Focused() && f->ActiveControl() == e;
        w->close();
    });
    f->ShowModal();
    EXPECT_TRUE(active);
    EXPECT_EQ(screenForm, f.get());
    EXPECT_TRUE(startedOnButton);
    EXPECT_TRUE(movedToEdit);
    EXPECT_FALSE(f->Active());
    EXPECT_FALSE(f->Visible());
}
