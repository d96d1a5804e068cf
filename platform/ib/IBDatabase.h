// The database connection and the transaction components.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/ib/IB.h"
#include "platform/rtl/Lists.h"

namespace ib {

class TIBDatabase;
class TIBTransaction;

// A component that runs statements on a connection in a transaction: told
// before the transaction ends (its cursors close) and before the connection
// closes (its statements go), and when either component is freed.
class TIBSQLObject {
public:
    virtual void BeforeTransactionEnd() noexcept = 0;
    virtual void BeforeDatabaseDisconnect() noexcept = 0;
    virtual void DatabaseFreed() noexcept = 0;
    virtual void TransactionFreed() noexcept = 0;

protected:
    ~TIBSQLObject() = default;
};

// The database parameter buffer of a parameter list: version 1, then for each
// line the item named before its first "=" (user_name, password, lc_ctype,
// sql_role_name) with everything after that "=" as its value. Raises
// EDatabaseError for an unknown name and for a value longer than 255 bytes;
// neither message shows the value. It holds the password: wipe it when done.
std::string BuildDPB(const rtl::TStrings& params);
// The same with every value in UTF-8 (and longer than 255 bytes there is
// too long), ended by the item that tells the client its texts are UTF-8.
std::string BuildUtf8DPB(const rtl::TStrings& params);

// The transaction parameter buffer: version 3, then the item of each line.
std::string BuildTPB(const rtl::TStrings& params);

enum TTraceFlag : unsigned {
    tfQPrepare = 1u << 0,
    tfQExecute = 1u << 1,
    tfQFetch = 1u << 2,
    tfError = 1u << 3,
    tfStmt = 1u << 4,
    tfConnect = 1u << 5,
    tfTransact = 1u << 6,
    tfBlob = 1u << 7,
    tfService = 1u << 8,
    tfMisc = 1u << 9,
};

class TIBDatabase : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    // Loads the client library; raises EIBClientError when it can't.
    explicit TIBDatabase(classes::TComponent* AOwner);
    // Closes the connection without raising anything.
    ~TIBDatabase() override;

    const std::string& DatabaseName() const noexcept { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
    rtl::TStrings& Params() noexcept { return FParams; }
    bool LoginPrompt() const noexcept { return FLoginPrompt; }
    void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
    // Lowered to the database's own dialect when that is lower.
    int SQLDialect() const noexcept { return FSQLDialect; }
    void SetSQLDialect(int Value) { FSQLDialect = Value; }
    int IdleTimer() const noexcept { return FIdleTimer; }
    void SetIdleTimer(int Value) { FIdleTimer = Value; }
    unsigned TraceFlags() const noexcept { return FTraceFlags; }
    void SetTraceFlags(unsigned Value) { FTraceFlags = Value; }

    bool Connected() const noexcept { return FHandle != 0; }
    // While reading a layout a True is remembered and applied by Loaded;
    // otherwise True connects (BeforeConnect, attach, AfterConnect) and False
    // disconnects, each only when the state differs.
    virtual void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    void SetBeforeConnect(classes::TNotifyEvent Value) { FBeforeConnect = std::move(Value); }
    void SetAfterConnect(classes::TNotifyEvent Value) { FAfterConnect = std::move(Value); }

    int TransactionCount() const noexcept { return static_cast<int>(FTransactions.size()); }

    TIBHandle* Handle() noexcept { return &FHandle; }

    // A connection remembered while reading opens now, and then every
    // transaction of this connection whose stored Active was True starts.
    void Loaded() override;

protected:
    virtual void DoConnect();
    // Ends the transactions (default action), drops the statements, detaches.
    // Quiet: nothing is raised and the handle is dropped whatever happens.
    virtual void DoDisconnect(bool quiet);

private:
    friend class TIBTransaction;
    friend class TIBStatementOwner;
    void AddTransaction(TIBTransaction* t);
    void RemoveTransaction(TIBTransaction* t) noexcept;
    void AddSQLObject(TIBSQLObject* o);
    void RemoveSQLObject(TIBSQLObject* o) noexcept;
    void ReadSQLDialect();

    std::string FDatabaseName;
    rtl::TStrings FParams;
    bool FLoginPrompt = true;
    int FSQLDialect = 3;
    int FIdleTimer = 0;
    unsigned FTraceFlags = 0;
    bool FStreamedConnected = false;
    TIBHandle FHandle = 0;
    classes::TNotifyEvent FBeforeConnect;
    classes::TNotifyEvent FAfterConnect;
    std::vector<TIBTransaction*> FTransactions;
    std::vector<TIBSQLObject*> FSQLObjects;
};

enum TAutoStopAction { saNone, saRollback, saCommit, saRollbackRetaining, saCommitRetaining };
enum TTransactionAction { TARollback, TACommit, TARollbackRetaining, TACommitRetaining };

class TIBTransaction : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    // Loads the client library; raises EIBClientError when it can't.
    explicit TIBTransaction(classes::TComponent* AOwner);
    // Ends an active transaction with the default action (a failed commit is
    // rolled back) without raising anything.
    ~TIBTransaction() override;

    TIBDatabase* DefaultDatabase() const noexcept { return FDefaultDatabase; }
    void SetDefaultDatabase(TIBDatabase* Value);
    rtl::TStrings& Params() noexcept { return FParams; }
    TAutoStopAction AutoStopAction() const noexcept { return FAutoStopAction; }
    void SetAutoStopAction(int Value) { FAutoStopAction = static_cast<TAutoStopAction>(Value); }
    TTransactionAction DefaultAction() const noexcept { return FDefaultAction; }
    void SetDefaultAction(int Value) { FDefaultAction = static_cast<TTransactionAction>(Value); }

    bool InTransaction() const noexcept { return FHandle != 0; }
    bool Active() const noexcept { return InTransaction(); }
    // While reading a layout the value is only recorded (StreamedActive);
    // otherwise True starts the transaction and False rolls it back.
    void SetActive(bool Value);
    bool StreamedActive() const noexcept { return FStreamedActive; }

    void StartTransaction();
    // On failure the transaction stays active and the error is raised.
    void Commit();
    void Rollback();

    TIBHandle* Handle() noexcept { return &FHandle; }

private:
    friend class TIBDatabase;
    friend class TIBStatementOwner;
    void AddSQLObject(TIBSQLObject* o);
    void RemoveSQLObject(TIBSQLObject* o) noexcept;
    void NotifyEnd() noexcept;
    // The default action; a commit that fails is rolled back. Quiet: nothing
    // is raised, the handle is dropped whatever happens; otherwise the
    // commit's error is raised after the rollback.
    void EndTransaction(TTransactionAction action, bool quiet);
    void DatabaseFreed() noexcept { FDefaultDatabase = nullptr; }

    TIBDatabase* FDefaultDatabase = nullptr;
    rtl::TStrings FParams;
    TAutoStopAction FAutoStopAction = saNone;
    TTransactionAction FDefaultAction = TACommit;
    bool FStreamedActive = false;
    TIBHandle FHandle = 0;
    std::vector<TIBSQLObject*> FSQLObjects;
};

}  // namespace ib
