/*
 * Copies column sizes from a data set's field definitions onto its field objects, pairing the two
 * by name.
 */
#include "engine/coropen.h"

#include "platform/db/DB.h"
#include "platform/ib/IBCustomDataSet.h"

void PrepareFieldSizes(db::TDataSet* DataSet) {
    if (auto* ibDataSet = dynamic_cast<ib::TIBDataSet*>(DataSet)) {
        if (!ibDataSet->Prepared()) ibDataSet->Prepare();
    }
    const int count = DataSet->Fields().Count();
    for (int i = 0; i < count; ++i) {
        db::TField* field = DataSet->Fields()[i];
        if (field->FieldKind() != db::fkData) continue;
        const int index = DataSet->FieldDefs().IndexOf(field->FieldName());
        // A field whose name has no definition keeps the size it already had.
        if (index >= 0) field->SetSize(DataSet->FieldDefs().Items(index).Size);
    }
}
