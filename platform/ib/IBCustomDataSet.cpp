/*
 * Reads the rows of a SELECT forward and serves field values from raw records kept in memory.
 * Preparing turns the statement's columns into field definitions; opening checks the persistent
 * fields against them, executes and fetches one row, and each step forward fetches another into
 * the next free slot. Values are decoded from the current record on demand. Changing the SQL or
 * losing the connection closes the data set and drops the preparation, while the end of a
 * transaction only closes it.
 */
#include "platform/ib/IBCustomDataSet.h"

#include <algorithm>

#include "platform/ib/IBStatement.h"

namespace ib {

namespace {

// The definition of a result column: its kind and, where it has one, its size.
db::TFieldDef DefinitionOf(const XSQLVAR& v, std::string name) {
    db::TFieldDef def;
    def.Name = std::move(name);
    // The scale is zero or a negative power of ten: NUMERIC(9,2) arrives with sqlscale -2, so
    // decimals is 2.
    const int decimals = -v.sqlscale;
    // The lowest bit of sqltype only says that the column can be null, so it is masked off before
    // comparing.
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING:
        def.DataType = db::ftString;
        def.Size = v.sqllen;
        break;
    case SQL_SHORT:
        def.DataType = decimals > 0 ? db::ftBCD : db::ftSmallint;
        def.Size = decimals > 0 ? decimals : 0;
        break;
    case SQL_LONG:
    case SQL_INT64:
        // Without decimals the integer keeps its own width; one to four decimals go to BCD with
        // that many places, and five or more become floating point, so a scale of -6 gives
        // ftFloat.
        if (decimals <= 0) {
            def.DataType = (v.sqltype & ~1) == SQL_LONG ? db::ftInteger : db::ftLargeint;
        } else if (decimals <= 4) {
            def.DataType = db::ftBCD;
            def.Size = decimals;
        } else {
            def.DataType = db::ftFloat;
        }
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: def.DataType = db::ftFloat; break;
    case SQL_TYPE_DATE: def.DataType = db::ftDate; break;
    case SQL_TYPE_TIME: def.DataType = db::ftTime; break;
    case SQL_TIMESTAMP: def.DataType = db::ftDateTime; break;
    case SQL_BLOB:
        def.DataType = v.sqlsubtype == 1 ? db::ftMemo : db::ftBlob;
        def.Size = 8;
        break;
    case SQL_BOOLEAN: def.DataType = db::ftBoolean; break;
    default: def.DataType = db::ftUnknown; break;
    }
    return def;
}

}  // namespace

DEFINE_COMPONENT_CLASS(TIBStringField, db::TField, b) {}

DEFINE_COMPONENT_CLASS(TIBDataSet, db::TDataSet, b) {
    b.Reference<TIBDatabase>("Database", &TIBDataSet::SetDatabase)
        .Reference<TIBTransaction>("Transaction", &TIBDataSet::SetTransaction)
        .Strings("SelectSQL.Strings", &TIBDataSet::SelectSQL)
        .Integer("BufferChunks", &TIBDataSet::SetBufferChunks)
        .Boolean("CachedUpdates", &TIBDataSet::SetCachedUpdates)
        .Boolean("ParamCheck", &TIBDataSet::SetParamCheck);
}

TIBDataSet::TIBDataSet(classes::TComponent* AOwner) : db::TDataSet(AOwner) {
    FSelectSQL.OnChange = [this] { SelectSQLChanged(); };
}

TIBDataSet::~TIBDataSet() {
    // Closed while the object is still a TIBDataSet: a virtual call made from a base destructor
    // would no longer reach this class's InternalClose.
    Close();
    Unprepare();
}

bool TIBDataSet::Prepared() const noexcept { return Statement().Prepared(); }

void TIBDataSet::SetParamCheck(bool Value) {
    if (Value == FParamCheck) return;
    Close();
    Unprepare();
    FParamCheck = Value;
}

void TIBDataSet::Prepare() {
    FieldDefs().Clear();
    Statement().Prepare(FSelectSQL.Text(), FParamCheck);
    // Definitions are added in column order because BindFields uses a definition's index as the
    // column number.
    for (int i = 0; i < Statement().ColumnCount(); ++i)
        FieldDefs().Add(DefinitionOf(Statement().Column(i), Statement().ColumnName(i)));
}

void TIBDataSet::Unprepare() noexcept {
    Statement().Unprepare();
    FieldDefs().Clear();
}

TIBXSQLParam& TIBDataSet::ParamByName(const std::string& Name) {
    if (!Prepared()) Prepare();
    return Statement().ParamByName(Name);
}

void TIBDataSet::SelectSQLChanged() noexcept {
    Close();
    Unprepare();
}

bool TIBDataSet::InternalOpen() {
    if (!Prepared()) Prepare();
    // Binding comes before Execute so that a missing column or a type mismatch raises before the
    // statement runs.
    BindFields();
    Statement().Execute();
    // The chunk size is fixed for this opening, since Record divides by it; a BufferChunks of zero
    // or less counts as 1.
    FChunkRecords = std::max(1, FBufferChunks);
    FRecordCount = 0;
    FCurrent = -1;
    try {
        if (!FetchRecord()) return false;
    } catch (...) {
        InternalClose();
        throw;
    }
    FCurrent = 0;
    return true;
}

void TIBDataSet::BindFields() {
    for (int i = 0; i < Fields().Count(); ++i) {
        db::TField& field = *Fields()[i];
        if (field.FieldKind() != db::fkData) {
            BindField(field, -1);
            continue;
        }
        const int column = FieldDefs().IndexOf(field.FieldName());
        if (column < 0)
            throw rtl::EDatabaseError(rtl::Format("Field '%s' not found", field.FieldName().c_str()));
        const db::TFieldType actual = FieldDefs().Items(column).DataType;
        if (!field.AcceptsType(actual))
            throw rtl::EDatabaseError(rtl::Format("Type mismatch for field '%s', expecting: %s actual: %s",
                                                  field.FieldName().c_str(), db::FieldTypeName(field.DataType()),
                                                  db::FieldTypeName(actual)));
        BindField(field, column);
    }
}

char* TIBDataSet::Record(int index) const noexcept {
    // With 1000 records to a chunk, index 2500 is record 500 of chunk 2.
    const auto chunk = static_cast<std::size_t>(index / FChunkRecords);
    const auto offset = static_cast<std::size_t>(index % FChunkRecords) * static_cast<std::size_t>(Statement().RecordSize());
    return FChunks[chunk].get() + offset;
}

// The next row straight into its place in the buffer.
bool TIBDataSet::FetchRecord() {
    if (!Statement().CursorOpen()) return false;
    // This also holds for an empty buffer (0 == 0), so the first row allocates the first chunk.
    // Earlier records don't move when a chunk is added.
    if (FRecordCount == static_cast<int>(FChunks.size()) * FChunkRecords) {
        const std::size_t bytes =
            static_cast<std::size_t>(FChunkRecords) * static_cast<std::size_t>(std::max(Statement().RecordSize(), 8));
        FChunks.push_back(std::unique_ptr<char[]>(new char[bytes]));
    }
    Statement().BindOutput(Record(FRecordCount));
    if (!Statement().Fetch()) {
        Statement().CloseCursor(true);
        return false;
    }
    ++FRecordCount;
    return true;
}

void TIBDataSet::InternalClose() noexcept {
    // The cursor goes first, as the statement's output may still point into the chunks freed next.
    Statement().CloseCursor(true);
    FChunks.clear();
    FRecordCount = 0;
    FCurrent = -1;
}

bool TIBDataSet::InternalNext() {
    if (FCurrent + 1 < FRecordCount) {
        ++FCurrent;
        return true;
    }
    // At the end of the rows FCurrent stays on the last one.
    if (!FetchRecord()) return false;
    ++FCurrent;
    return true;
}

void TIBDataSet::GetFieldData(const db::TField& field, db::TFieldData& data, bool wantText) {
    if (FCurrent < 0 || field.FieldNo() < 0 || field.FieldNo() >= Statement().ColumnCount()) return;
    Statement().ReadColumn(field.FieldNo(), Record(FCurrent), data, wantText);
}

void TIBDataSet::BeforeTransactionEnd() noexcept { Close(); }

void TIBDataSet::BeforeDatabaseDisconnect() noexcept {
    Close();
    Unprepare();
}

void TIBDataSet::DatabaseFreed() noexcept {
    Close();
    Unprepare();
    ForgetDatabase();
}

void TIBDataSet::TransactionFreed() noexcept {
    Close();
    ForgetTransaction();
}

}  // namespace ib
