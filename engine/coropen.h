#pragma once

namespace db {
class TDataSet;
}

// Gives a data set's persistent data fields the sizes of the columns of its
// statement, preparing the statement first when it is not prepared.
void PrepareFieldSizes(db::TDataSet* DataSet);
