// A statement on a connection: named parameters, preparation, execution,
// the cursor and the decoding of its result columns. Shared by TIBSQL and
// TIBDataSet, each of which owns one through TIBStatementOwner. Private to
// platform/ib.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/ib/IBClient.h"
#include "platform/ib/IBDatabase.h"
#include "platform/ib/IBStatementOwner.h"

namespace ib {

// Replaces each ":name" (letters, digits, "_", "$") by "?" and appends the
// names, upper-cased, in the order of their places. Text in '...' and "...",
// and -- and /* */ comments, are copied unchanged.
std::string ScanParams(const std::string& sql, std::vector<std::string>& names);

// Days since 17 November 1858 and 1/10000 s, both ways; whole seconds only.
rtl::TDateTime TimestampToDateTime(const ISC_TIMESTAMP& ts) noexcept;
ISC_TIMESTAMP DateTimeToTimestamp(rtl::TDateTime value);

// An XSQLDA of any size, freed with its owner.
class TSQLDA {
public:
    TSQLDA() = default;
    ~TSQLDA();
    TSQLDA(const TSQLDA&) = delete;
    TSQLDA& operator=(const TSQLDA&) = delete;
    void Resize(int count);
    void Clear() noexcept;
    XSQLDA* Get() const noexcept { return FDA; }
    int Count() const noexcept { return FDA != nullptr ? FDA->sqld : 0; }

private:
    XSQLDA* FDA = nullptr;
};

class TIBStatement {
public:
    TIBStatement() = default;
    ~TIBStatement() { Unprepare(); }
    TIBStatement(const TIBStatement&) = delete;
    TIBStatement& operator=(const TIBStatement&) = delete;

    // The connection and the transaction it runs on, as its owner sets them.
    TIBDatabase* Database() const noexcept { return FDatabase; }
    void SetDatabase(TIBDatabase* database) noexcept { FDatabase = database; }
    TIBTransaction* Transaction() const noexcept { return FTransaction; }
    void SetTransaction(TIBTransaction* transaction) noexcept { FTransaction = transaction; }

    void Prepare(const std::string& text, bool paramCheck);
    // Closes the cursor and drops the statement; raises nothing.
    void Unprepare() noexcept;
    bool Prepared() const noexcept { return FHandle != 0; }
    bool IsSelect() const noexcept;

    // Runs the statement; a select opens its cursor.
    void Execute();
    // The next row into the bound record; false at the end. A failure
    // closes the cursor before the error leaves.
    bool Fetch();
    void CloseCursor(bool quiet);
    bool CursorOpen() const noexcept { return FCursorOpen; }

    // Raises EDatabaseError "Field "%s" not found" with the name as given.
    TIBXSQLParam& ParamByName(const std::string& name);

    // Result columns and the record they are fetched into.
    int ColumnCount() const noexcept { return FOut.Count(); }
    const XSQLVAR& Column(int index) const noexcept { return FOut.Get()->sqlvar[index]; }
    std::string ColumnName(int index) const;
    int RecordSize() const noexcept { return FRecordSize; }
    // The next fetch writes into this record (RecordSize bytes, 8-aligned).
    void BindOutput(char* record) noexcept;
    char* OwnRecord() const noexcept { return FOwnRecord.get(); }
    // A column of a fetched record; wantText reads a blob's content.
    void ReadColumn(int index, const char* record, db::TFieldData& data, bool wantText) const;

private:
    friend class TIBXSQLParam;
    struct TPlace {
        short DescribedType = 0;
        short DescribedSubType = 0;
        short DescribedScale = 0;
        short DescribedLength = 0;
        short Ind = -1;
        alignas(8) char Value[8] = {};
        std::vector<char> NullData;
        std::string Text;
    };
    void CheckDatabase() const;
    void CheckTransaction() const;
    XSQLVAR& InputVar(int place) const noexcept { return FIn.Get()->sqlvar[place]; }
    // Points input place `place` at data of the given type; ind -1 is NULL.
    void BindPlace(int place, short ind, int type, short subType, short scale, short length, char* data) noexcept;
    void SetPlaceNull(int place) noexcept;
    void SetPlaceInteger(int place, int32_t value) noexcept;
    void SetPlaceTimestamp(int place, const ISC_TIMESTAMP& value) noexcept;
    void SetPlaceText(int place, const std::string& value);
    std::string ReadBlob(const ISC_QUAD& id) const;

    TIBDatabase* FDatabase = nullptr;
    TIBTransaction* FTransaction = nullptr;
    isc_stmt_handle FHandle = 0;
    int FStatementType = 0;
    int FDialect = 3;
    bool FCursorOpen = false;
    TSQLDA FIn;
    TSQLDA FOut;
    std::vector<TPlace> FPlaces;
    std::vector<std::unique_ptr<TIBXSQLParam>> FParams;
    std::vector<int> FDataOffsets;
    int FRecordSize = 0;
    std::unique_ptr<char[]> FOwnRecord;
};

}  // namespace ib
