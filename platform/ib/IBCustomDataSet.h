// The data set over a SELECT statement and the string field.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/ib/IBDatabase.h"
#include "platform/ib/IBStatementOwner.h"
#include "platform/rtl/Lists.h"

namespace ib {

// A character column's field; it takes any size.
class TIBStringField : public db::TField {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TIBStringField(classes::TComponent* AOwner) : db::TField(AOwner) { SetSize(20); }
    db::TFieldType DataType() const override { return db::ftString; }
    bool AcceptsType(db::TFieldType type) const override { return type == db::ftString; }
};

// Reads its statement's rows forward; the rows fetched so far are kept in
// memory in chunks of BufferChunks records. Only persistent fields are read.
class TIBDataSet : public db::TDataSet, public TIBStatementOwner {
    DECLARE_COMPONENT_CLASS()
public:
    // Loads the client library; raises EIBClientError when it can't.
    explicit TIBDataSet(classes::TComponent* AOwner);
    ~TIBDataSet() override;

    // Any change closes the data set and drops its preparation and field definitions.
    rtl::TStrings& SelectSQL() noexcept { return FSelectSQL; }
    int BufferChunks() const noexcept { return FBufferChunks; }
    void SetBufferChunks(int Value) { FBufferChunks = Value; }
    bool CachedUpdates() const noexcept { return FCachedUpdates; }
    void SetCachedUpdates(bool Value) { FCachedUpdates = Value; }
    bool ParamCheck() const noexcept { return FParamCheck; }
    void SetParamCheck(bool Value);

    // Prepares the statement and rebuilds the field definitions from its columns.
    void Prepare();
    bool Prepared() const noexcept;
    void Unprepare() noexcept;

    // Prepares first when not prepared; names as for TIBSQL.
    TIBXSQLParam& ParamByName(const std::string& Name);

    void BeforeTransactionEnd() noexcept override;
    void BeforeDatabaseDisconnect() noexcept override;
    void DatabaseFreed() noexcept override;
    void TransactionFreed() noexcept override;

protected:
    // Binds each data field to the column of its name, runs the statement and
    // fetches the first row.
    bool InternalOpen() override;
    void InternalClose() noexcept override;
    bool InternalNext() override;
    void GetFieldData(const db::TField& field, db::TFieldData& data, bool wantText) override;
    // A new connection closes the data set and drops the preparation; a new
    // transaction closes it.
    void DatabaseChanging() noexcept override {
        Close();
        Unprepare();
    }
    void TransactionChanging() noexcept override { Close(); }

private:
    void BindFields();
    bool FetchRecord();
    char* Record(int index) const noexcept;
    void SelectSQLChanged() noexcept;

    rtl::TStrings FSelectSQL;
    int FBufferChunks = 1000;
    bool FCachedUpdates = false;
    bool FParamCheck = true;
    std::vector<std::unique_ptr<char[]>> FChunks;
    int FChunkRecords = 1000;
    int FRecordCount = 0;
    int FCurrent = -1;
};

}  // namespace ib
