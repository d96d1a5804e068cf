// A single statement with its result read row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/db/DB.h"
#include "platform/ib/IBDatabase.h"
#include "platform/ib/IBStatementOwner.h"
#include "platform/rtl/Lists.h"

namespace ib {

class TIBSQL;

// A result column of the current row. NULL reads as 0, the empty text, 0
// and the date-time 0; what can't be converted raises "Invalid data conversion".
class TIBXSQLVAR {
public:
    std::string Name() const;
    bool IsNull() const;
    int32_t AsInteger() const;
    // CHAR keeps its padding; integers with up to 4 decimals are exact.
    std::string AsString() const;
    double AsFloat() const;
    rtl::TDateTime AsDateTime() const;

private:
    friend class TIBSQL;
    TIBXSQLVAR(const TIBStatement* statement, int index) : FStatement(statement), FIndex(index) {}
    void Read(db::TFieldData& data, bool wantText) const;
    const TIBStatement* FStatement;
    int FIndex;
};

class TIBSQL : public classes::TComponent, public TIBStatementOwner {
    DECLARE_COMPONENT_CLASS()
public:
    // Loads the client library; raises EIBClientError when it can't.
    explicit TIBSQL(classes::TComponent* AOwner);
    // Closes the result and drops the statement.
    ~TIBSQL() override;

    // The statement's lines; each goes to the server followed by CR LF. A
    // change closes the result and drops the preparation.
    rtl::TStrings& SQL() noexcept { return FSQL; }
    bool ParamCheck() const noexcept { return FParamCheck; }
    void SetParamCheck(bool Value);

    void Prepare();
    bool Prepared() const noexcept;
    void FreeHandle() noexcept;

    // Prepares first when not prepared. Names are matched trimmed and
    // upper-cased; a missing one raises EDatabaseError "Field "%s" not found".
    TIBXSQLParam& ParamByName(const std::string& Name);

    // Prepares when needed and runs the statement; a select opens its result
    // and fetches the first row (Eof when there is none). Raises "IBSQL Open"
    // while the result is still open.
    void ExecQuery();
    // At the end: nothing. Otherwise the next row, or Eof. A failed fetch
    // closes the result before the error leaves. Raises "IBSQL Closed" when
    // the result is not open.
    void Next();
    bool Eof() const noexcept { return FEof; }
    bool Open() const noexcept { return FOpen; }
    // Closes the result; the statement stays prepared. Nothing when not open.
    void Close();

    int FieldCount() const noexcept;
    // Raises EListError "List index out of bounds (%d)" outside the columns.
    const TIBXSQLVAR& Fields(int Index) const;

    void BeforeTransactionEnd() noexcept override;
    void BeforeDatabaseDisconnect() noexcept override;
    void DatabaseFreed() noexcept override;
    void TransactionFreed() noexcept override;

protected:
    // A new connection drops the statement; a new transaction closes the result.
    void DatabaseChanging() noexcept override { FreeHandle(); }
    void TransactionChanging() noexcept override { CloseQuietly(); }

private:
    void SQLChanged() noexcept;
    void CloseQuietly() noexcept;

    rtl::TStrings FSQL;
    bool FParamCheck = true;
    bool FOpen = false;
    bool FEof = false;
    std::vector<TIBXSQLVAR> FColumns;
};

}  // namespace ib
