/*
 * Drives the dialog TDataF with simulated key presses and mouse clicks and checks how it ends,
 * what it hands back and how it is laid out. ShowModal blocks, so a test first leaves a callback
 * with OnNextModal; the callback acts on the open dialog and must end it, or ShowModal would not
 * return. Inside the callback the same rule applies one level down: ExpectBox comes before the
 * press that raises a message box, because the press does not return until the box is closed.
 * Findings travel out through locals captured by reference and are compared after ShowModal,
 * together with the modal result and the dialog's own controls.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

#include <functional>
#include <string>

#include "forms/FormsFixture.h"
#include "forms/UDataF.h"
#include "common/ModalDriver.h"

using namespace testing_support;

namespace {

// Count adds up over all boxes noted in the same object, while the other fields hold the latest
// box only. A Count of 0 means that no handler ran.
struct TBoxSeen {
    int Count = 0;
    std::string Text, Caption;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
};

// Closes the message box that the next press brings up, noting what it showed.
void ExpectBox(QWidget* dialog, TBoxSeen& seen) {
    // The handler keeps a reference to the caller's object, which therefore has to outlive the
    // press that follows.
    OnNextModal(
        dialog,
        [&seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // ASSERT_NE leaves just this lambda: for a window that is no message box nothing is
            // counted, and the caller sees it by Count.
            ASSERT_NE(box, nullptr);
            ++seen.Count;
            seen.Text = box->text().toStdString();
            seen.Caption = box->windowTitle().toStdString();
            seen.Icon = box->icon();
            seen.Buttons = static_cast<int>(box->buttons().size());
            // Everything is read before this click, since the click ends the box and lets the
            // press that raised it return.
            box->button(QMessageBox::Ok)->click();
        },
        "message box");
}

// Replaces whatever the year box holds, so it can be called again on the same dialog.
void TypeYear(QWidget* dialog, const std::string& year) {
    auto* edit = Child<QLineEdit>(dialog, "ERok");
    edit->setFocus();
    edit->selectAll();
    // A separate Delete is needed for the empty year: keyClicks with an empty string sends no key,
    // and the selected old text would stay.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(year));
}

QWidget* Focus() { return QApplication::focusWidget(); }

// The name of the control holding the focus (the combo box for its edit field).
std::string FocusName() {
    QWidget* f = Focus();
    if (f == nullptr) return "(none)";
    // In an editable combo box the focus sits in its inner line edit, so the parent is the one
    // with the name to report. A widget without a parent passes through, as qobject_cast of null
    // gives null.
    if (qobject_cast<QComboBox*>(f->parentWidget()) != nullptr) f = f->parentWidget();
    return f->objectName().toStdString();
}

// The ways to press OK. EnterInYearBox never touches the button itself: the key goes to ERok and
// the dialog has to pass it on to its default button.
enum class TPress { Click, EnterInYearBox, EnterOnButton, Space };

void PressOK(QWidget* dialog, TPress how) {
    auto* ok = Child<QPushButton>(dialog, "BOK");
    switch (how) {
    case TPress::Click: QTest::mouseClick(ok, Qt::LeftButton); break;
    case TPress::EnterInYearBox: QTest::keyClick(Child<QLineEdit>(dialog, "ERok"), Qt::Key_Return); break;
    case TPress::EnterOnButton:
        ok->setFocus();
        // Qt tells the keypad's Key_Enter from the main Key_Return, so this case covers the second
        // key, with the modifier a real keypad sends.
        QTest::keyClick(ok, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case TPress::Space:
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);
        break;
    }
}

struct TYearCase {
    const char* year;
    // Examples from the table: "$7E8" is 7*256 + 14*16 + 8 = 2024. "-2147483648" is the lowest
    // 32-bit integer and passes, "2147483648" is one above the highest and fails; "$FFFFFFFF"
    // still fits 32 bits, "$100000000" needs 33. Blanks may lead but not trail, and a sign may
    // stand before decimal digits but not before a hexadecimal prefix.
    bool accepted;
};

// Year texts as the user types them; only the integer conversion decides.
const TYearCase kYears[] = {
    {"", false},          {"2024", true},        {"  2024", true},      {"+2024", true},     {"02024", true},
    {"$7E8", true},       {"x7E8", true},        {"X7E8", true},        {"0x7e8", true},     {"0X7E8", true},
    {"0", true},          {"-5", true},          {"-2147483648", true}, {"$FFFFFFFF", true}, {"2024 ", false},
    {"20 24", false},     {"2024r", false},      {"- 2024", false},     {"-$7E8", false},    {"+0x7E8", false},
    {"$", false},         {"+", false},          {"-", false},          {"2147483648", false}, {"$100000000", false},
};

}  // namespace

TEST(DataF, EveryYearOfTheTableIsAcceptedOrRefusedAsTheConversionSays) {
    // Declared outside the loop, so the one limit covers all 25 dialogs together.
    TWatchdog watchdog(120);
    const TPress presses[] = {TPress::Click, TPress::EnterInYearBox};
    int row = 0;
    for (const TYearCase& c : kYears) {
        // Even rows are clicked and odd rows use Enter in the year box, so a row is tried in one
        // way only; inserting a row swaps the way for those after it.
        const TPress how = presses[row++ % 2];
        TDataF dialog(nullptr);
        dialog.CBKwartal->SetItemIndex(0);
        TBoxSeen box;
        bool openAfterBox = false;
        std::string yearAfterBox;
        OnNextModal(nullptr, [&](QWidget* w) {
            TypeYear(w, c.year);
            // Only a refused year may raise a box. For an accepted one no handler is left waiting,
            // and box.Count has to stay 0.
            if (!c.accepted) ExpectBox(w, box);
            PressOK(w, how);
            if (c.accepted) return;
            // PressOK has returned, so the box is gone by now and the dialog must be the top modal
            // window again.
            openAfterBox = TopModal() == w && w->isVisible();
            yearAfterBox = Child<QLineEdit>(w, "ERok")->text().toStdString();
            // A refused year leaves the dialog open; cancelling is what lets ShowModal return,
            // hence mrCancel below.
            QTest::mouseClick(Child<QPushButton>(w, "BAnuluj"), Qt::LeftButton);
        });
        const int result = dialog.ShowModal();
        const std::string what = std::string("year '") + c.year + "'";
        if (c.accepted) {
            EXPECT_EQ(result, ui::mrOk) << what;
            EXPECT_EQ(box.Count, 0) << what;
            // The text is compared, not its value: "$7E8" must come back as "$7E8" and not as
            // 2024.
            EXPECT_EQ(dialog.ERok->Text(), c.year) << what << ": handed over as typed";
        } else {
            EXPECT_EQ(result, ui::mrCancel) << what;
            EXPECT_EQ(box.Count, 1) << what;
            // toStdString yields UTF-8, so the Polish letters match only while this source file is
            // stored as UTF-8 too.
            EXPECT_EQ(box.Text, "Nieprawidłowy rok") << what;
            EXPECT_EQ(box.Caption, "Uwaga!") << what;
            EXPECT_EQ(box.Icon, QMessageBox::Critical) << what;
            EXPECT_EQ(box.Buttons, 1) << what;
            EXPECT_TRUE(openAfterBox) << what;
            EXPECT_EQ(yearAfterBox, c.year) << what;
        }
    }
}

// Nothing is typed first: the focus starts on BOK, so a plain Enter presses OK with an empty year
// and meets the same refusal as the table's first row.
TEST(DataF, EnterAtOnceTestsTheEmptyYearBox) {
    TWatchdog watchdog;
    TDataF dialog(nullptr);
    dialog.CBKwartal->SetItemIndex(0);
    TBoxSeen box;
    std::string focusAtOpen;
    bool openAfter = false;
    OnNextModal(nullptr, [&](QWidget* w) {
        focusAtOpen = FocusName();
        ExpectBox(w, box);
        // Goes to whichever control has the focus, without setting it, because the initial focus
        // is part of what is tested.
        QTest::keyClick(Focus(), Qt::Key_Return);
        openAfter = TopModal() == w;
        w->close();
    });
    EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);
    EXPECT_EQ(focusAtOpen, "BOK");
    EXPECT_EQ(box.Count, 1);
    EXPECT_TRUE(openAfter);
}

// The dialog must survive several refusals in a row and still accept a good year afterwards.
TEST(DataF, EachPressWithARefusedYearShowsOneBoxThenACorrectedYearEndsWithOK) {
    TWatchdog watchdog;
    TDataF dialog(nullptr);
    dialog.CBKwartal->SetItemIndex(0);
    TBoxSeen box;
    OnNextModal(nullptr, [&](QWidget* w) {
        TypeYear(w, "20x4");
        for (TPress how : {TPress::Click, TPress::EnterOnButton, TPress::Space}) {
            // Registered anew for each press, as one handler serves one box. Three presses with
            // one box each make the Count of 3 checked at the end.
            ExpectBox(w, box);
            PressOK(w, how);
        }
        TypeYear(w, "2024");
        PressOK(w, TPress::Click);
    });
    EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
    EXPECT_EQ(box.Count, 3);
    EXPECT_EQ(dialog.ERok->Text(), "2024");
}

// Five ways out times three years give 15 dialogs. "abc" would be refused by OK, so mrCancel there
// shows that cancelling skips the year check; "2024" shows that a good year does not turn a cancel
// into mrOk.
TEST(DataF, EscCancelAndTheCloseBoxCancelWithoutABox) {
    TWatchdog watchdog;
    struct TCase {
        const char* what;
        std::function<void(QWidget*)> end;
    };
    const TCase ends[] = {
        {"Esc", [](QWidget*) { QTest::keyClick(Focus(), Qt::Key_Escape); }},
        {"Esc in the year box", [](QWidget* w) { QTest::keyClick(Child<QLineEdit>(w, "ERok"), Qt::Key_Escape); }},
        {"BAnuluj", [](QWidget* w) { QTest::mouseClick(Child<QPushButton>(w, "BAnuluj"), Qt::LeftButton); }},
        {"Enter on BAnuluj",
         [](QWidget* w) {
             auto* b = Child<QPushButton>(w, "BAnuluj");
             // With the focus on this button Return presses it; from the year box the same key
             // would press the default button BOK.
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Return);
         }},
        {"close box", [](QWidget* w) { w->close(); }},
    };
    for (const TCase& c : ends)
        for (const char* year : {"", "abc", "2024"}) {
            TDataF dialog(nullptr);
            OnNextModal(nullptr, [&](QWidget* w) {
                TypeYear(w, year);
                c.end(w);
            });
            EXPECT_EQ(dialog.ShowModal(), ui::mrCancel) << c.what << " with year '" << year << "'";
            // A box would have kept the run open until the watchdog closed it.
        }
}

// 3 keys, 3 modifiers and 2 controls give the 18 checks. A valid year is typed first, so an Enter
// that did get through would close the dialog instead of raising a box.
TEST(DataF, EnterAndEscDoNothingWithShiftCtrlOrAlt) {
    TWatchdog watchdog;
    TDataF dialog(nullptr);
    int stillOpen = 0, checks = 0;
    OnNextModal(nullptr, [&](QWidget* w) {
        TypeYear(w, "2024");
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            for (Qt::KeyboardModifier mod : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
                for (const char* where : {"ERok", "BOK"}) {
                    Child<QWidget>(w, where)->setFocus();
                    QTest::keyClick(Focus(), key, mod);
                    ++checks;
                    // stillOpen falls behind checks as soon as one combination closes the dialog.
                    if (TopModal() == w && w->isVisible()) ++stillOpen;
                }
        // The same key without a modifier ends the dialog with mrOk, which shows that it was
        // listening all along.
        QTest::keyClick(Focus(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
    EXPECT_EQ(checks, 18);
    EXPECT_EQ(stillOpen, checks);
}

TEST(DataF, TabMovesThroughTheButtonsYearAndQuarterAndWrapsAround) {
    TWatchdog watchdog;
    TDataF dialog(nullptr);
    std::vector<std::string> forward, backward;
    OnNextModal(nullptr, [&](QWidget* w) {
        // Records the starting control before any key. Four Tabs over four controls lead back to
        // it, hence five names forward and four backward.
        forward.push_back(FocusName());
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(Focus(), Qt::Key_Tab);
            forward.push_back(FocusName());
        }
        for (int i = 0; i < 4; ++i) {
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier.
            QTest::keyClick(Focus(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward.push_back(FocusName());
        }
        w->close();
    });
    dialog.ShowModal();
    EXPECT_EQ(forward, (std::vector<std::string>{"BOK", "BAnuluj", "ERok", "CBKwartal", "BOK"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"CBKwartal", "ERok", "BAnuluj", "BOK"}));
}

TEST(DataF, AQuarterPickedFromTheListOrTypedIsHandedOverUnchanged) {
    TWatchdog watchdog;
    struct TCase {
        const char* what;
        std::function<void(QComboBox*)> choose;
        // -1 stands for text that was not picked from the list. Typing "iv" does not select the
        // item "IV", and its case is kept.
        int index;
        const char* text;
    };
    const TCase cases[] = {
        {"picked from the list",
         [](QComboBox* box) {
             box->showPopup();
             QAbstractItemView* view = box->view();
             // Row 2 counts from 0 and is "III". The popup has to be open first, because an item's
             // rectangle depends on the laid-out view.
             const QRect r = view->visualRect(view->model()->index(2, 0));
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
         },
         2, "III"},
        {"typed",
         [](QComboBox* box) {
             box->lineEdit()->setFocus();
             box->lineEdit()->selectAll();
             QTest::keyClicks(box->lineEdit(), "II kw.");
         },
         -1, "II kw."},
        {"typed, then Enter",
         [](QComboBox* box) {
             box->lineEdit()->setFocus();
             box->lineEdit()->selectAll();
             QTest::keyClicks(box->lineEdit(), "iv");
             // This Enter already ends the dialog through OK, since a valid year was typed before.
             QTest::keyClick(box->lineEdit(), Qt::Key_Return);
         },
         -1, "iv"},
        {"cleared", [](QComboBox* box) { box->lineEdit()->clear(); }, -1, ""},
    };
    for (const TCase& c : cases) {
        TDataF dialog(nullptr);
        // Starts from "I", a value that none of the cases expects, so an ignored choice would be
        // noticed.
        dialog.CBKwartal->SetItemIndex(0);
        OnNextModal(nullptr, [&](QWidget* w) {
            TypeYear(w, "2024");
            c.choose(Child<QComboBox>(w, "CBKwartal"));
            // Pressing OK is left out when the choice itself has ended the dialog.
            if (TopModal() == w) PressOK(w, TPress::Click);
        });
        EXPECT_EQ(dialog.ShowModal(), ui::mrOk) << c.what;
        EXPECT_EQ(dialog.CBKwartal->ItemIndex(), c.index) << c.what;
        EXPECT_EQ(dialog.CBKwartal->Text(), c.text) << c.what;
    }
}

// Inspects the dialog without ever showing it, so neither a modal callback nor a watchdog is
// needed.
TEST(DataF, TheLayoutGivesCaptionsPlacesAndSettings) {
    TDataF dialog(nullptr);
    QWidget* w = dialog.Widget();
    EXPECT_EQ(w->objectName().toStdString(), "DataF");
    EXPECT_EQ(w->windowTitle().toStdString(), "Wykaz nowych budynków");
    EXPECT_EQ(w->size(), QSize(330, 145));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a dialog border keeps its size";
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // QFontInfo names the font really in use, so a substituted font fails here; the label sizes
    // below depend on it.
    EXPECT_EQ(QFontInfo(w->font()).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(w->font().pixelSize(), 11);
    EXPECT_FALSE(w->isVisible());

    struct TPlace {
        const char* name;
        // Relative to the parent, not to the dialog. The two panels fill the dialog exactly: 104 +
        // 41 = 145 pixels of height.
        QRect geometry;
        const char* parent;
    };
    const TPlace places[] = {
        {"PModal", {0, 104, 330, 41}, "DataF"},    {"PDetails", {0, 0, 330, 104}, "DataF"},
        {"BOK", {57, 8, 75, 25}, "PModal"},        {"BAnuluj", {197, 8, 75, 25}, "PModal"},
        // Labels size themselves to their captions: Label2's first line takes
        // 216 pixels in Liberation Sans, where the layout's 210 would clip it.
        {"Label2", {40, 7, 216, 26}, "PDetails"},  {"Label1", {43, 42, 23, 13}, "PDetails"},
        {"Label3", {26, 68, 40, 13}, "PDetails"},  {"ERok", {72, 38, 77, 21}, "PDetails"},
        {"CBKwartal", {80, 64, 69, 21}, "PDetails"},
    };
    for (const TPlace& p : places) {
        QWidget* c = Child<QWidget>(w, p.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->geometry(), p.geometry) << p.name;
        EXPECT_EQ(c->parentWidget()->objectName().toStdString(), p.parent) << p.name;
    }
    // Compares with the stored layout as well; the size of the table is the number of components
    // expected there, so a control added to the layout needs a row above.
    testing_forms::ExpectLayoutPlaces(w, "UDataF.dfm", std::size(places));
    EXPECT_EQ(Child<QLabel>(w, "Label2")->text().toStdString(),
              "Zestawienie budynków  i lokali utworzonych \noraz usunietych w określonym kwartale:");
    EXPECT_EQ(Child<QLabel>(w, "Label1")->text().toStdString(), "Rok:");
    EXPECT_EQ(Child<QLabel>(w, "Label3")->text().toStdString(), "Kwartał:");

    auto* ok = Child<QPushButton>(w, "BOK");
    auto* cancel = Child<QPushButton>(w, "BAnuluj");
    EXPECT_EQ(ok->text().toStdString(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(ok->icon().isNull());
    EXPECT_EQ(ok->icon().availableSizes().value(0), QSize(18, 18));
    // BOK carries no modal result, so pressing it does not close the dialog by itself and a
    // refused year can keep it open. BAnuluj closes through its own mrCancel.
    EXPECT_EQ(dialog.BOK->ModalResult(), ui::mrNone);
    EXPECT_EQ(cancel->text().toStdString(), "Anuluj");
    EXPECT_FALSE(cancel->icon().isNull());
    EXPECT_EQ(dialog.BAnuluj->ModalResult(), ui::mrCancel);
    EXPECT_TRUE(dialog.BAnuluj->Cancel());

    EXPECT_EQ(dialog.ERok->Text(), "");
    // 1 << 20 is 1048576, far above the 32767 characters a QLineEdit allows by default.
    EXPECT_GE(Child<QLineEdit>(w, "ERok")->maxLength(), 1 << 20) << "no length limit";
    auto* box = Child<QComboBox>(w, "CBKwartal");
    EXPECT_TRUE(box->isEditable());
    ASSERT_EQ(box->count(), 4);
    const char* items[] = {"I", "II", "III", "IV"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box->itemText(i).toStdString(), items[i]);
    // No SetItemIndex was called here, so the first quarter comes from the layout.
    EXPECT_EQ(dialog.CBKwartal->Text(), "I");
}

TEST(DataF, ShownAtItsStoredPosition) {
    TWatchdog watchdog;
    TDataF dialog(nullptr);
    // Starts as (0, 0), so the check below also fails if the callback never ran.
    QPoint at;
    OnNextModal(nullptr, [&](QWidget* w) {
        at = w->pos();
        w->close();
    });
    dialog.ShowModal();
    EXPECT_EQ(at, QPoint(422, 212));
}
