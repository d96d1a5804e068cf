// What TIBSQL and TIBDataSet share: the statement they own, the connection
// and the transaction it runs on, and its parameters by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ib/IBDatabase.h"
#include "platform/rtl/SysUtils.h"

namespace ib {

class TIBStatement;

// A parameter by name: setting it sets every place of that name.
class TIBXSQLParam {
public:
    const std::string& Name() const noexcept { return FName; }
    // Sent as a 32-bit integer whatever the column's type.
    void SetAsInteger(int32_t Value);
    // Sent as a timestamp of whole seconds.
    void SetAsDateTime(rtl::TDateTime Value);
    // For a timestamp, date or time parameter the text is read back as a
    // date-time in the short date format (empty text: NULL); otherwise sent as text.
    void SetAsString(const std::string& Value);
    void SetNull();
    bool IsNull() const;

private:
    friend class TIBStatement;
    TIBXSQLParam(TIBStatement* statement, std::string name) : FStatement(statement), FName(std::move(name)) {}
    TIBStatement* FStatement;
    std::string FName;
    std::vector<int> FPlaces;
};

// Owns a statement (platform/ib/IBStatement.h) and follows the connection
// and the transaction it runs on: registered with each while assigned, told
// before either ends and when either is freed.
class TIBStatementOwner : public TIBSQLObject {
public:
    TIBDatabase* Database() const noexcept;
    // A change first lets the owner drop what belongs to the old connection.
    void SetDatabase(TIBDatabase* Value);
    TIBTransaction* Transaction() const noexcept;
    // A change first lets the owner close what is open in the old transaction.
    void SetTransaction(TIBTransaction* Value);

protected:
    // Loads the client library; raises EIBClientError when it can't.
    TIBStatementOwner();
    // Leaves the connection and the transaction; the owner has dropped the
    // statement's preparation by then.
    ~TIBStatementOwner();
    TIBStatementOwner(const TIBStatementOwner&) = delete;
    TIBStatementOwner& operator=(const TIBStatementOwner&) = delete;

    TIBStatement& Statement() const noexcept { return *FStatement; }
    virtual void DatabaseChanging() noexcept = 0;
    virtual void TransactionChanging() noexcept = 0;
    // The component is being freed: let go of it without a word to it.
    void ForgetDatabase() noexcept;
    void ForgetTransaction() noexcept;

private:
    std::unique_ptr<TIBStatement> FStatement;
};

}  // namespace ib
