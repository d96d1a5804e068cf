// The dialog that asks for the year and the quarter of the report.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TDataF : public ui::TForm {
    DECLARE_COMPONENT_CLASS()
public:
    ui::TPanel* PModal = nullptr;
    ui::TPanel* PDetails = nullptr;
    ui::TLabel* Label2 = nullptr;
    ui::TBitBtn* BOK = nullptr;
    ui::TBitBtn* BAnuluj = nullptr;
    ui::TLabel* Label1 = nullptr;
    ui::TEdit* ERok = nullptr;
    ui::TComboBox* CBKwartal = nullptr;
    ui::TLabel* Label3 = nullptr;

    explicit TDataF(classes::TComponent* AOwner);

    // OK ends the dialog only for a year that reads as a number.
    void BOKClick(classes::TComponent* Sender);
};
