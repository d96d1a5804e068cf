/*
 * Adds the application's own behaviour to the data-access components by overriding their hooks.
 * The dataset prepares its field sizes before the base class handles the opening, while after edit
 * and insert the base class goes first and the focus moves last.
 */
#include "engine/MyDataSet.h"

#include "engine/coropen.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

DEFINE_COMPONENT_CLASS(TMyDataBase, ib::TIBDatabase, b) {}

TMyDataBase::TMyDataBase(classes::TComponent* AOwner) : ib::TIBDatabase(AOwner) {}

void TMyDataBase::SetConnected(bool Value) {
    // Overrules only a value that arrives while a layout loads at run time; later calls pass
    // unchanged.
    if (HasState(classes::csReading) && !HasState(classes::csDesigning)) Value = false;
    ib::TIBDatabase::SetConnected(Value);
}

DEFINE_COMPONENT_CLASS(TMyTransaction, ib::TIBTransaction, b) {}

TMyTransaction::TMyTransaction(classes::TComponent* AOwner) : ib::TIBTransaction(AOwner) {}

DEFINE_COMPONENT_CLASS(TMyDataSet, ib::TIBDataSet, b) {
    b.Reference<ui::TWinControl>("ActiveControl", &TMyDataSet::SetActiveControl)
        .Boolean("AutoPrepareFields", &TMyDataSet::SetAutoPrepareFields);
}

TMyDataSet::TMyDataSet(classes::TComponent* AOwner) : ib::TIBDataSet(AOwner) {}

void TMyDataSet::DoBeforeOpen() {
    if (FAutoPrepareFields) PrepareFieldSizes(this);
    ib::TIBDataSet::DoBeforeOpen();
}

void TMyDataSet::DoAfterEdit() {
    ib::TIBDataSet::DoAfterEdit();
    RestoreFocus();
}

void TMyDataSet::DoAfterInsert() {
    ib::TIBDataSet::DoAfterInsert();
    RestoreFocus();
}

void TMyDataSet::RestoreFocus() {
    if (FActiveControl == nullptr) return;
    ui::TCustomForm* form = nullptr;
    for (ui::TWinControl* p = FActiveControl->Parent(); p != nullptr; p = p->Parent()) {
        form = dynamic_cast<ui::TCustomForm*>(p);
        if (form != nullptr) break;
    }
    // Without the test for an active form, an edit started in the background could pull the focus
    // between windows.
    if (form == nullptr || !form->Active()) return;
    if (!FActiveControl->CanFocus()) return;
    // The owner can differ from the parent walked above. A control whose owner is not a visible
    // window control gets no focus.
    auto* owner = dynamic_cast<ui::TWinControl*>(FActiveControl->Owner());
    if (owner == nullptr || !owner->Visible()) return;
    form->FocusControl(FActiveControl);
}

DEFINE_COMPONENT_CLASS(TMySQL, ib::TIBSQL, b) {}

TMySQL::TMySQL(classes::TComponent* AOwner) : ib::TIBSQL(AOwner) {}
