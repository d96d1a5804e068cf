// The data module's data-access component classes.
#pragma once

#include "platform/ib/IBDatabase.h"
#include "platform/ib/IBCustomDataSet.h"
#include "platform/ib/IBSQL.h"

namespace ui {
class TWinControl;
}

// A connection stored as connected in a layout stays closed at run time:
// the real connection is made afterwards from the caller's arguments.
class TMyDataBase : public ib::TIBDatabase {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TMyDataBase(classes::TComponent* AOwner);
    void SetConnected(bool Value) override;
};

class TMyTransaction : public ib::TIBTransaction {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TMyTransaction(classes::TComponent* AOwner);
};

// Gives its fields the sizes of the statement's columns before every open,
// and the focus to ActiveControl once it enters edit or insert state.
class TMyDataSet : public ib::TIBDataSet {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TMyDataSet(classes::TComponent* AOwner);

    ui::TWinControl* ActiveControl() const noexcept { return FActiveControl; }
    void SetActiveControl(ui::TWinControl* Value) { FActiveControl = Value; }
    bool AutoPrepareFields() const noexcept { return FAutoPrepareFields; }
    void SetAutoPrepareFields(bool Value) { FAutoPrepareFields = Value; }

    virtual void RestoreFocus();

protected:
    void DoBeforeOpen() override;
    void DoAfterEdit() override;
    void DoAfterInsert() override;

private:
    ui::TWinControl* FActiveControl = nullptr;
    bool FAutoPrepareFields = true;
};

class TMySQL : public ib::TIBSQL {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TMySQL(classes::TComponent* AOwner);
};
