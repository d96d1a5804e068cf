/*
 * Lists the dialog's controls and click handler by name for the form resource that the constructor
 * reads, and checks the year when OK is clicked.
 */
#include "forms/UDataF.h"

DEFINE_COMPONENT_CLASS(TDataF, ui::TForm, b) {
    b.Field("PModal", &TDataF::PModal)
        .Field("PDetails", &TDataF::PDetails)
        .Field("Label2", &TDataF::Label2)
        .Field("BOK", &TDataF::BOK)
        .Field("BAnuluj", &TDataF::BAnuluj)
        .Field("Label1", &TDataF::Label1)
        .Field("ERok", &TDataF::ERok)
        .Field("CBKwartal", &TDataF::CBKwartal)
        .Field("Label3", &TDataF::Label3)
        .Method("BOKClick", &TDataF::BOKClick);
}

TDataF::TDataF(classes::TComponent* AOwner) : ui::TForm(AOwner) { classes::ReadComponentResource(this, "UDataF.dfm"); }

void TDataF::BOKClick(classes::TComponent*) {
    try {
        // Only the test: the report converts the text itself.
        rtl::StrToInt(ERok->Text());
    } catch (...) {
        ui::Application()->MessageBox("Nieprawid\xB3owy rok", "Uwaga!", ui::MB_OK | ui::MB_ICONERROR);
        // Leaving before the modal result is set keeps the dialog open, so a text such as "20x4"
        // can be corrected.
        return;
    }
    SetModalResult(ui::mrOk);
}
