/*
 * Ties a statement to a connection and a transaction and keeps both registrations in step with the
 * pointers stored in the statement. A change runs in a fixed order: the derived class lets go
 * through its Changing hook while the old link still stands, then this object leaves the old
 * component, stores the new pointer and registers with the new one.
 */
#include "platform/ib/IBStatementOwner.h"

#include "platform/ib/IBStatement.h"

namespace ib {

TIBStatementOwner::TIBStatementOwner() {
    // Called first, so a failed load raises before a statement is allocated.
    FbClient();
    FStatement = std::make_unique<TIBStatement>();
}

TIBStatementOwner::~TIBStatementOwner() {
    if (TIBDatabase* database = FStatement->Database()) database->RemoveSQLObject(this);
    if (TIBTransaction* transaction = FStatement->Transaction()) transaction->RemoveSQLObject(this);
}

TIBDatabase* TIBStatementOwner::Database() const noexcept { return FStatement->Database(); }

TIBTransaction* TIBStatementOwner::Transaction() const noexcept { return FStatement->Transaction(); }

void TIBStatementOwner::SetDatabase(TIBDatabase* Value) {
    TIBDatabase* old = FStatement->Database();
    if (Value == old) return;
    // A statement belongs to its connection.
    DatabaseChanging();
    if (old != nullptr) old->RemoveSQLObject(this);
    FStatement->SetDatabase(Value);
    if (Value != nullptr) Value->AddSQLObject(this);
}

void TIBStatementOwner::SetTransaction(TIBTransaction* Value) {
    TIBTransaction* old = FStatement->Transaction();
    if (Value == old) return;
    TransactionChanging();
    if (old != nullptr) old->RemoveSQLObject(this);
    FStatement->SetTransaction(Value);
    if (Value != nullptr) Value->AddSQLObject(this);
}

void TIBStatementOwner::ForgetDatabase() noexcept { FStatement->SetDatabase(nullptr); }

void TIBStatementOwner::ForgetTransaction() noexcept { FStatement->SetTransaction(nullptr); }

}  // namespace ib
