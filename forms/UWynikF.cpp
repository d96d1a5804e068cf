#include "forms/UWynikF.h"

#include "platform/rtl/TextFile.h"

DEFINE_COMPONENT_CLASS(TWynikF, ui::TForm, b) {
    b.Field("PModal", &TWynikF::PModal)
        .Field("RichEdit", &TWynikF::RichEdit)
        .Field("BitBtn1", &TWynikF::BitBtn1)
        .Field("SpeedButton1", &TWynikF::SpeedButton1)
        .Field("SpeedButton2", &TWynikF::SpeedButton2)
        .Field("ActionList", &TWynikF::ActionList)
        .Field("ASave", &TWynikF::ASave)
        .Field("APrint", &TWynikF::APrint)
        .Field("SaveDialog", &TWynikF::SaveDialog)
        .Method("APrintExecute", &TWynikF::APrintExecute)
        .Method("ASaveExecute", &TWynikF::ASaveExecute);
}

TWynikF::TWynikF(classes::TComponent* AOwner) : ui::TForm(AOwner) {
    classes::ReadComponentResource(this, "UWynikF.dfm");
}

void TWynikF::APrintExecute(classes::TComponent*) {
    RichEdit->Print(rtl::Format("Wykaz budynk\xF3w i lokali utworzonych i usuni\xEAtych w %s roku %s kwartale",
                                FRok.c_str(), FKwartal.c_str()));
}

void TWynikF::ASaveExecute(classes::TComponent*) {
    if (!SaveDialog->Execute()) return;
    // The file that was there keeps its text until the new one is complete,
    // so that a refused or failed save never costs the user that file.
    rtl::TTextFileWriter file(SaveDialog->FileName());
    auto& lines = RichEdit->Lines();
    const int count = lines.Count();
    for (int i = 0; i < count; ++i) file.WriteLine(lines.Get(i));
    file.Commit();
}
