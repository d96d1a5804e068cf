// The building query's focus step: once it enters edit or insert state it
// gives the focus to ActiveControl, and only when every check holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include <functional>
#include <memory>
#include <string>

#include "engine/MyDataSet.h"
#include "engine/UDMBase.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace {

class TFocusForm : public ui::TForm {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TFocusForm(classes::TComponent* AOwner) : ui::TForm(AOwner) {
        // The text creates the controls and fills the members below. Member initialisers run
        // before the constructor body, so their nullptr can't wipe what is read here.
        classes::ReadComponentText(this, "FocusForm.dfm", R"(object FocusForm: TFocusForm
  Left = 100
  Top = 100
  ClientWidth = 300
  ClientHeight = 200
  object First: TEdit
    Left = 8
    Top = 8
    Width = 100
    Height = 21
    TabOrder = 0
  end
  object Target: TEdit
    Left = 8
    Top = 40
    Width = 100
    Height = 21
    TabOrder = 1
  end
  object Box: TPanel
    Left = 8
    Top = 80
    Width = 200
    Height = 60
    TabOrder = 2
    object Inner: TEdit
      Left = 8
      Top = 8
      Width = 100
      Height = 21
      TabOrder = 0
    end
  end
end
)");
    }
    ui::TEdit* First = nullptr;
    ui::TEdit* Target = nullptr;
    ui::TPanel* Box = nullptr;
    ui::TEdit* Inner = nullptr;
};

DEFINE_COMPONENT_CLASS(TFocusForm, ui::TForm, b) {
    // Each name must match an object name in the form text, since that is how a control finds its
    // member. Inner is nested in Box there but is still a field of the form.
    b.Field("First", &TFocusForm::First)
        .Field("Target", &TFocusForm::Target)
        .Field("Box", &TFocusForm::Box)
        .Field("Inner", &TFocusForm::Inner);
}

// Runs body inside the form's modal run, then closes it.
void WhileShown(TFocusForm& form, const std::function<void()>& body) {
    // Scheduled before ShowModal because that call blocks until the form closes; the timer fires
    // inside its event loop. Capturing body by reference works because this function can't return
    // earlier.
    QTimer::singleShot(50, [&] {
        // Lets pending show and activation events take effect before body asks about focus.
        QApplication::processEvents();
        try {
            body();
        } catch (const std::exception& e) {
            // An exception must not travel through Qt's event loop, so it is turned into a test
            // failure here.
            ADD_FAILURE() << e.what();
        }
        // Reached after an exception and after a failed ASSERT too, as the latter returns only
        // from body. Without it ShowModal would go on running.
        form.SetModalResult(ui::mrCancel);
    });
    QTimer::singleShot(20000, [&] { form.SetModalResult(ui::mrCancel); });
    form.ShowModal();
}

struct TCase {
    // Also the source of the test's name, so titles must still differ once their blanks have
    // become underscores.
    const char* Title;
    // Arranges the case; gives the control to set as ActiveControl.
    std::function<ui::TWinControl*(TFocusForm&, std::vector<std::unique_ptr<classes::TComponent>>&)> Arrange;
    // True if the focus must end on the control from Arrange, false if First must keep it.
    bool Moves;
};

// The first two rows move the focus; in each of the others something stands in the way and First
// keeps it. Objects not owned by the form go into the second argument, which keeps them alive
// until the round ends.
const TCase kCases[] = {
    {"all checks hold", [](TFocusForm& f, auto&) { return f.Target; }, true},
    {"inside a panel", [](TFocusForm& f, auto&) { return f.Inner; }, true},
    {"no ActiveControl", [](TFocusForm&, auto&) { return static_cast<ui::TWinControl*>(nullptr); }, false},
    {"no form among the parents",
     [](TFocusForm& f, auto&) {
         // Only the parent is taken away; the control still exists and can be set as
         // ActiveControl.
         f.Target->SetParent(nullptr);
         return f.Target;
     },
     false},
    {"a form that is not active",
     [](TFocusForm&, auto& keep) {
         // This second form is never shown, so it can't be the active one, though its Target is
         // enabled and visible in itself.
         auto other = std::make_unique<TFocusForm>(nullptr);
         other->SetName("OtherForm");
         ui::TWinControl* target = other->Target;
         keep.push_back(std::move(other));
         return target;
     },
     false},
    {"disabled",
     [](TFocusForm& f, auto&) {
         f.Target->SetEnabled(false);
         return f.Target;
     },
     false},
    {"hidden",
     [](TFocusForm& f, auto&) {
         f.Target->SetVisible(false);
         return f.Target;
     },
     false},
    {"a hidden parent",
     [](TFocusForm& f, auto&) {
         // The control's own visible flag stays on, so looking at that alone would wrongly let the
         // focus move.
         f.Box->SetVisible(false);
         return f.Inner;
     },
     false},
    {"owned by a data module",
     [](TFocusForm& f, auto& keep) {
         // The edit stands on the shown form, in a visible panel; only its owner differs. The
         // owner is thus checked separately from the parents.
         auto module = std::make_unique<classes::TDataModule>(nullptr);
         auto* edit = new ui::TEdit(module.get());
         edit->SetParent(f.Box);
         keep.push_back(std::move(module));
         return static_cast<ui::TWinControl*>(edit);
     },
     false},
    {"owned by nobody",
     [](TFocusForm& f, auto& keep) {
         auto* edit = new ui::TEdit(nullptr);
         edit->SetParent(f.Box);
         // With no owner to free it, the edit is handed to keep.
         keep.emplace_back(edit);
         return static_cast<ui::TWinControl*>(edit);
     },
     false},
    {"owned by a hidden control",
     [](TFocusForm& f, auto&) {
         // The edit's parent is the visible Box and only its owner is hidden. Both controls belong
         // to the form through the chain of owners, so nothing goes into keep.
         auto* owner = new ui::TPanel(&f);
         owner->SetParent(&f);
         owner->SetVisible(false);
         auto* edit = new ui::TEdit(owner);
         edit->SetParent(f.Box);
         return static_cast<ui::TWinControl*>(edit);
     },
     false},
};

class TRestoreFocusTest : public ::testing::TestWithParam<TCase> {};

TEST_P(TRestoreFocusTest, EditAndInsertMoveTheFocusOnlyWhenEveryCheckHolds) {
    ui::Application();
    // Each state gets a new form and data module, because Arrange changes the form for good.
    for (bool insert : {false, true}) {
        const TCase& c = GetParam();
        TFocusForm form(nullptr);
        std::vector<std::unique_ptr<classes::TComponent>> keep;
        // The building query, open on one row, as the data module holds it.
        const char* fdb = std::getenv("VEMTRIX_TEST_REPORT_FDB");
        ASSERT_NE(fdb, nullptr) << "VEMTRIX_TEST_REPORT_FDB is not set: run the tests through scripts/test";
        TDMBase dm(nullptr);
        dm.Connect(fdb, "SYSDBA", "any");
        TMyDataSet& dataSet = *dm.IBDataSet;
        // Narrows the query to one building. The line has to be in place before ParamByName, since
        // it brings the id parameter into the text.
        dataSet.SelectSQL().Put(3, "and b.ID=:id");
        dataSet.ParamByName("id").SetAsInteger(101);
        dataSet.Open();
        // Both flags start at the failing value, so a handler that never runs can't pass
        // unnoticed.
        bool handlerRan = false;
        bool focusedInHandler = true;
        ui::TWinControl* target = nullptr;
        // Captures target by reference, as the control is chosen only later, inside the modal run.
        auto after = [&](classes::TComponent*) {
            handlerRan = true;
            focusedInHandler = target != nullptr && target->Focused();
        };
        dataSet.SetAfterEdit(after);
        dataSet.SetAfterInsert(after);
        WhileShown(form, [&] {
            target = c.Arrange(form, keep);
            // Comes after Arrange so that every case starts from the same known focus, whatever
            // the arranging did.
            form.First->SetFocus();
            QApplication::processEvents();
            // A failure here leaves only this lambda; WhileShown still closes the form.
            ASSERT_TRUE(form.First->Focused()) << c.Title;
            dataSet.SetActiveControl(target);
            if (insert)
                dataSet.Insert();
            else
                dataSet.Edit();
            // Gives a focus change that is still pending time to arrive. Otherwise a case that
            // must not move could pass too early.
            QApplication::processEvents();
            EXPECT_TRUE(handlerRan) << c.Title;
            // The handler runs before the focus step.
            EXPECT_FALSE(focusedInHandler) << c.Title;
            if (c.Moves) {
                EXPECT_TRUE(target->Focused()) << c.Title;
                EXPECT_FALSE(form.First->Focused()) << c.Title;
            } else {
                EXPECT_TRUE(form.First->Focused()) << c.Title;
            }
            // The data set outlives the controls in keep, so it must let go of the target before
            // they are freed.
            dataSet.SetActiveControl(nullptr);
        });
        // Controls of other owners go before the form they stand on.
        for (auto& k : keep)
            if (auto* control = dynamic_cast<ui::TControl*>(k.get())) control->SetParent(nullptr);
        // Frees these objects while the form and the data module still exist.
        keep.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, TRestoreFocusTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    // Test names may hold only letters, digits and underscores: "a hidden parent" becomes
    // a_hidden_parent. The cast is needed because isalnum is undefined for negative char values.
    for (const char* p = info.param.Title; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

}  // namespace
