// The window that shows the finished report, prints it and saves it.
#pragma once

#include <string>

#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxRichEdit.h"

class TWynikF : public ui::TForm {
    DECLARE_COMPONENT_CLASS()
public:
    ui::TPanel* PModal = nullptr;
    ui::TRxRichEdit* RichEdit = nullptr;
    ui::TBitBtn* BitBtn1 = nullptr;
    ui::TSpeedButton* SpeedButton1 = nullptr;
    ui::TSpeedButton* SpeedButton2 = nullptr;
    ui::TActionList* ActionList = nullptr;
    ui::TAction* ASave = nullptr;
    ui::TAction* APrint = nullptr;
    ui::TSaveDialog* SaveDialog = nullptr;
    // The year and quarter texts as the dialog held them; the print job is named after them.
    std::string FRok;
    std::string FKwartal;

    // The data module DMBase must exist: the action list takes its images.
    explicit TWynikF(classes::TComponent* AOwner);

    void APrintExecute(classes::TComponent* Sender);
    void ASaveExecute(classes::TComponent* Sender);
};
