/*
 * Runs one SQL statement and walks its result one row at a time. Preparing builds a list of column
 * readers that hold only a statement pointer and an index, so each read decodes whatever row the
 * last fetch left in the statement's own record. FOpen and FEof track the result here, apart from
 * the cursor flag in the statement, and are reset together. Executing prepares on demand and
 * fetches the first row, so a loop reads the columns first and then calls Next until FEof is set.
 */
#include "platform/ib/IBSQL.h"

#include "platform/ib/IBStatement.h"

namespace ib {

// ---- TIBXSQLVAR -------------------------------------------------------------------------

std::string TIBXSQLVAR::Name() const { return FStatement->ColumnName(FIndex); }

void TIBXSQLVAR::Read(db::TFieldData& data, bool wantText) const {
    FStatement->ReadColumn(FIndex, FStatement->OwnRecord(), data, wantText);
}

bool TIBXSQLVAR::IsNull() const {
    db::TFieldData data;
    // No text is wanted, so testing a blob column doesn't fetch its content.
    Read(data, false);
    return data.Kind == db::TFieldData::TKind::Null;
}

int32_t TIBXSQLVAR::AsInteger() const {
    db::TFieldData data;
    Read(data, false);
    return db::ValueAsInteger(data);
}

std::string TIBXSQLVAR::AsString() const {
    db::TFieldData data;
    Read(data, true);
    return db::ValueAsString(data);
}

double TIBXSQLVAR::AsFloat() const {
    db::TFieldData data;
    Read(data, false);
    return db::ValueAsFloat(data);
}

rtl::TDateTime TIBXSQLVAR::AsDateTime() const {
    db::TFieldData data;
    Read(data, false);
    return db::ValueAsDateTime(data);
}

// ---- TIBSQL ------------------------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TIBSQL, classes::TComponent, b) {
    b.Reference<TIBDatabase>("Database", &TIBSQL::SetDatabase)
        .Reference<TIBTransaction>("Transaction", &TIBSQL::SetTransaction)
        .Strings("SQL.Strings", &TIBSQL::SQL)
        .Boolean("ParamCheck", &TIBSQL::SetParamCheck);
}

TIBSQL::TIBSQL(classes::TComponent* AOwner) : classes::TComponent(AOwner) {
    FSQL.OnChange = [this] { SQLChanged(); };
}

TIBSQL::~TIBSQL() { FreeHandle(); }

bool TIBSQL::Prepared() const noexcept { return Statement().Prepared(); }

int TIBSQL::FieldCount() const noexcept { return Statement().ColumnCount(); }

void TIBSQL::SetParamCheck(bool Value) {
    if (Value == FParamCheck) return;
    // Parameters were scanned, or not, under the old setting, so the next use has to prepare
    // again.
    FreeHandle();
    FParamCheck = Value;
}

void TIBSQL::Prepare() {
    CloseQuietly();
    // Readers are rebuilt with each preparation because the columns may differ; references
    // obtained from Fields end here.
    FColumns.clear();
    Statement().Prepare(FSQL.Text(), FParamCheck);
    for (int i = 0; i < Statement().ColumnCount(); ++i) FColumns.push_back(TIBXSQLVAR(&Statement(), i));
}

void TIBSQL::FreeHandle() noexcept {
    CloseQuietly();
    Statement().Unprepare();
    FColumns.clear();
}

TIBXSQLParam& TIBSQL::ParamByName(const std::string& Name) {
    if (!Prepared()) Prepare();
    return Statement().ParamByName(Name);
}

void TIBSQL::ExecQuery() {
    if (FOpen) throw rtl::EDatabaseError("IBSQL Open");
    if (!Prepared()) Prepare();
    FEof = false;
    Statement().Execute();
    // Other statements leave FOpen false, so ExecQuery can be called again at once without Close.
    if (!Statement().IsSelect()) return;
    FOpen = true;
    try {
        if (!Statement().Fetch()) FEof = true;
    } catch (...) {
        FOpen = false;
        FEof = false;
        throw;
    }
}

void TIBSQL::Next() {
    if (!FOpen) throw rtl::EDatabaseError("IBSQL Closed");
    if (FEof) return;
    try {
        if (!Statement().Fetch()) FEof = true;
    } catch (...) {
        FOpen = false;
        FEof = false;
        throw;
    }
}

void TIBSQL::Close() {
    if (!FOpen) return;
    // The flags go first: CloseCursor(false) can raise, and the result must count as closed even
    // then.
    FOpen = false;
    FEof = false;
    Statement().CloseCursor(false);
}

void TIBSQL::CloseQuietly() noexcept {
    FOpen = false;
    FEof = false;
    Statement().CloseCursor(true);
}

const TIBXSQLVAR& TIBSQL::Fields(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FColumns.size()))
        rtl::ListIndexError(Index);
    return FColumns[static_cast<std::size_t>(Index)];
}

void TIBSQL::SQLChanged() noexcept { FreeHandle(); }

void TIBSQL::BeforeTransactionEnd() noexcept { CloseQuietly(); }

void TIBSQL::BeforeDatabaseDisconnect() noexcept { FreeHandle(); }

void TIBSQL::DatabaseFreed() noexcept {
    // Order matters: dropping the statement asks the connection whether it is still connected, so
    // the pointer is cleared afterwards.
    FreeHandle();
    ForgetDatabase();
}

void TIBSQL::TransactionFreed() noexcept {
    CloseQuietly();
    ForgetTransaction();
}

}  // namespace ib
