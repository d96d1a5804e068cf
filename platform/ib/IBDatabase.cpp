/*
 * Opens and closes Firebird connections and transactions through the client library, and warns
 * dependent components before either goes away. A database lists its transactions and SQL objects,
 * and a transaction lists its own SQL objects; the entries are plain pointers, so whichever side
 * is destroyed first must unregister or tell the other to forget it. Parameter lines become byte
 * buffers just before the attach or the start. A transaction can start only on a connected
 * database, and disconnecting ends the transactions, then drops the statements, then detaches. A
 * non-zero handle is what marks a component as connected or active.
 */
#include "platform/ib/IBDatabase.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string_view>
#include <utility>

#include "platform/ib/ClientSignals.h"
#include "platform/ib/IBClient.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Secrets.h"

namespace ib {

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

using rtl::LowerCase;

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Firebird's transaction existence block, one per database.
struct TTransactionBlock {
    // The client reads this block by its memory layout, so the order and types of the members must
    // stay as they are.
    isc_db_handle* Database;
    long TpbLength;
    const char* Tpb;
};

[[noreturn]] void NotInTransaction() { throw rtl::EDatabaseError("Transaction is not active"); }

// The values are copied straight from the lines into a buffer that has room
// for all of them from the start: a password leaves no copy on the way, and
// the buffer is wiped when building fails.
std::string BuildDPB(const rtl::TStrings& params, bool utf8) {
    static const std::pair<const char*, char> kItems[] = {
        {"user_name", isc_dpb_user_name},
        {"password", isc_dpb_password},
        {"lc_ctype", isc_dpb_lc_ctype},
        {"sql_role_name", isc_dpb_sql_role_name},
    };
    // A Windows-1250 character takes up to three bytes in UTF-8.
    const std::size_t widening = utf8 ? 3 : 1;
    // One byte for the version and two for the closing UTF-8 item.
    std::size_t room = 1 + 2;
    // Two bytes for the item code and its length, plus the whole line at its widest. "password=ab"
    // has 11 characters and so gets 13 bytes, or 35 for UTF-8, more than its item can need.
    // Appending therefore doesn't reallocate, which would leave an unwiped copy of the password in
    // freed memory.
    for (const std::string& line : params.Lines()) room += 2 + line.size() * widening;
    std::string dpb;
    dpb.reserve(room);
    try {
        dpb += static_cast<char>(isc_dpb_version1);
        for (const std::string& line : params.Lines()) {
            if (IsBlank(line)) continue;
            // Only the first "=" splits the line, and the value is taken as it stands, spaces
            // included: " Password =a=b" gives the name "password" and the value "a=b". A line
            // without "=" is all name, with an empty value.
            const auto equals = line.find('=');
            const std::string name = LowerCase(Trimmed(line.substr(0, equals)));
            const std::string_view value =
                equals == std::string::npos ? std::string_view() : std::string_view(line).substr(equals + 1);
            const auto item = std::find_if(std::begin(kItems), std::end(kItems),
                                           [&](const auto& i) { return name == i.first; });
            if (item == std::end(kItems))
                throw rtl::EDatabaseError(rtl::Format("Unknown database parameter \"%s\"", name.c_str()));
            dpb += item->second;
            const std::size_t lengthAt = dpb.size();
            // Holds the place of the length byte, which is known only after the value has been
            // converted.
            dpb += '\0';
            const std::size_t at = dpb.size();
            std::size_t length = value.size();
            if (utf8) {
                // Grown to the widest possible result, converted in place, then cut back to the
                // bytes written: a 3-character value gets 9 bytes and keeps 4 if one of its
                // letters takes two. The growth stays within the reserved room.
                dpb.resize(at + value.size() * widening);
                length = rtl::Cp1250ToUtf8(value, dpb.data() + at, value.size() * widening);
                dpb.resize(at + length);
            } else {
                dpb += value;
            }
            // Version 1 counts a value with one byte: a longer one is refused, never cut.
            if (length > 255)
                throw rtl::EDatabaseError(rtl::Format(
                    "The value of the database parameter \"%s\" is longer than 255 bytes", name.c_str()));
            dpb[lengthAt] = static_cast<char>(length);
        }
        if (utf8) {
            dpb += static_cast<char>(isc_dpb_utf8_filename);
            // The item has no value, so its length is zero; its presence alone is the signal.
            dpb += '\0';
        }
    } catch (...) {
        rtl::SecureWipe(dpb);
        throw;
    }
    return dpb;
}

}  // namespace

std::string BuildDPB(const rtl::TStrings& params) { return BuildDPB(params, false); }

std::string BuildUtf8DPB(const rtl::TStrings& params) { return BuildDPB(params, true); }

std::string BuildTPB(const rtl::TStrings& params) {
    static const std::pair<const char*, char> kItems[] = {
        {"consistency", isc_tpb_consistency}, {"concurrency", isc_tpb_concurrency},
        {"wait", isc_tpb_wait},               {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},               {"write", isc_tpb_write},
        {"read_committed", isc_tpb_read_committed}, {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
    };
    // Unlike the database items, these are single bytes with no length or value, kept in the order
    // of the lines: "read_committed" and "rec_version" give three bytes with the version. An empty
    // list leaves just the version byte.
    std::string tpb(1, static_cast<char>(isc_tpb_version3));
    for (const std::string& line : params.Lines()) {
        if (IsBlank(line)) continue;
        // The whole trimmed line is the name, so " Wait " matches but "wait=1" raises.
        const std::string name = LowerCase(Trimmed(line));
        const auto item = std::find_if(std::begin(kItems), std::end(kItems),
                                       [&](const auto& i) { return name == i.first; });
        if (item == std::end(kItems))
            throw rtl::EDatabaseError(rtl::Format("Unknown transaction parameter \"%s\"", name.c_str()));
        tpb += item->second;
    }
    return tpb;
}

// ---- TIBDatabase ---------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TIBDatabase, classes::TComponent, b) {
    b.String("DatabaseName", &TIBDatabase::SetDatabaseName)
        .Strings("Params.Strings", &TIBDatabase::Params)
        .Boolean("LoginPrompt", &TIBDatabase::SetLoginPrompt)
        .Integer("SQLDialect", &TIBDatabase::SetSQLDialect)
        .Integer("IdleTimer", &TIBDatabase::SetIdleTimer)
        .Set("TraceFlags",
             {{"tfQPrepare", tfQPrepare},
              {"tfQExecute", tfQExecute},
              {"tfQFetch", tfQFetch},
              {"tfError", tfError},
              {"tfStmt", tfStmt},
              {"tfConnect", tfConnect},
              {"tfTransact", tfTransact},
              {"tfBlob", tfBlob},
              {"tfService", tfService},
              {"tfMisc", tfMisc}},
             &TIBDatabase::SetTraceFlags)
        .Boolean("Connected", &TIBDatabase::SetConnected)
        .Event("BeforeConnect", &TIBDatabase::SetBeforeConnect)
        .Event("AfterConnect", &TIBDatabase::SetAfterConnect);
}

TIBDatabase::TIBDatabase(classes::TComponent* AOwner) : classes::TComponent(AOwner) { FbClient(); }

TIBDatabase::~TIBDatabase() {
    // The parts of a derived class are already gone here, so this class's own DoDisconnect is
    // named outright; an override of it doesn't run.
    if (Connected()) TIBDatabase::DoDisconnect(true);
    // Once told, a transaction that outlives this database holds a null pointer, and its own
    // destructor skips RemoveTransaction.
    for (TIBTransaction* t : FTransactions) t->DatabaseFreed();
    for (TIBSQLObject* o : FSQLObjects) o->DatabaseFreed();
}

void TIBDatabase::SetConnected(bool Value) {
    // Put off because the name and parameters may not have been read yet when Connected is.
    if (HasState(classes::csReading) && Value) {
        FStreamedConnected = true;
        return;
    }
    if (Value == Connected()) return;
    if (Value) {
        // Runs before DoConnect reads the name and the parameters, so a handler can still set
        // them. AfterConnect is skipped when connecting raises.
        if (FBeforeConnect) FBeforeConnect(this);
        DoConnect();
        if (FAfterConnect) FAfterConnect(this);
    } else {
        DoDisconnect(false);
    }
}

void TIBDatabase::Loaded() {
    classes::TComponent::Loaded();
    if (!FStreamedConnected) return;
    // Cleared before connecting, so that a failed attempt isn't repeated by a later call.
    FStreamedConnected = false;
    SetConnected(true);
    const std::vector<TIBTransaction*> transactions = FTransactions;
    for (TIBTransaction* t : transactions)
        if (t->StreamedActive() && !t->InTransaction()) t->StartTransaction();
}

namespace {

bool HasNonAscii(const std::string& s) {
    // A plain char may be signed: 0xE1 would then be -31 and fail the comparison without the cast.
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

void TIBDatabase::DoConnect() {
    if (FDatabaseName.empty()) throw rtl::EDatabaseError("Database name is missing");
    // The client reads the file name and the parameters' texts in the
    // process's own character set, which can't carry Windows-1250 letters:
    // such texts go as UTF-8, and the buffer says so.
    const bool unicode =
        HasNonAscii(FDatabaseName) ||
        std::any_of(FParams.Lines().begin(), FParams.Lines().end(), [](const std::string& l) { return HasNonAscii(l); });
    const std::string databaseName = unicode ? rtl::Cp1250ToUtf8(FDatabaseName) : FDatabaseName;
    std::string dpb = unicode ? BuildUtf8DPB(FParams) : BuildDPB(FParams);
    // Wipes the password however the function is left, by an exception as well.
    rtl::TWipeGuard wipe(dpb);
    // Both lengths are passed as short, where anything above 32767 wouldn't fit.
    if (databaseName.size() > SHRT_MAX) throw rtl::EDatabaseError("Database name is too long");
    if (dpb.size() > SHRT_MAX) throw rtl::EDatabaseError("The database parameters are too long");
    const TFbClient& client = FbClient();
    ISC_STATUS_ARRAY status{};
    // The attach works on a local handle, so FHandle, and with it Connected, changes only after
    // the status has been checked.
    isc_db_handle handle = 0;
    {
        // The client's first attach takes over SIGINT and SIGTERM.
        const TKeepHostSignals keep;
        client.attach_database(status, static_cast<short>(databaseName.size()), databaseName.data(), &handle,
                               static_cast<short>(dpb.size()), dpb.data());
    }
    CheckStatus(status);
    FHandle = handle;
    try {
        ReadSQLDialect();
    } catch (...) {
        // The attach has succeeded by now, so it must be undone; quietly, to let the error of
        // reading the dialect be the one raised.
        DoDisconnect(true);
        throw;
    }
}

void TIBDatabase::ReadSQLDialect() {
    const TFbClient& client = FbClient();
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    char answer[64] = {};
    ISC_STATUS_ARRAY status{};
    client.database_info(status, &FHandle, sizeof items, items, sizeof answer, answer);
    CheckStatus(status);
    if (answer[0] != isc_info_db_sql_dialect) return;
    // The answer is the item byte, a two-byte length with the low byte first, then the value. The
    // bytes item, 1, 0, 1 give length 1 and dialect 1, which lowers a setting of 3 to 1. An answer
    // of another shape leaves the setting alone.
    const short length = static_cast<short>(client.vax_integer(answer + 1, 2));
    if (length < 1 || length > 4) return;
    const int dialect = static_cast<int>(client.vax_integer(answer + 3, length));
    // Lowers only: a setting of 1 stays 1 on a dialect 3 database.
    if (dialect < FSQLDialect) FSQLDialect = dialect;
}

void TIBDatabase::DoDisconnect(bool quiet) {
    // Keeps the first failure, so that one transaction's error doesn't stop the others from ending
    // or the connection from being detached.
    std::exception_ptr failure;
    // Ending a transaction or dropping a statement leaves these lists as they are.
    for (TIBTransaction* t : FTransactions) {
        if (!t->InTransaction()) continue;
        // A retaining action would keep a transaction going, which can't outlast the connection,
        // so it is reduced to its plain form.
        const TTransactionAction action =
            t->DefaultAction() == TACommit || t->DefaultAction() == TACommitRetaining ? TACommit : TARollback;
        try {
            t->EndTransaction(action, quiet);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // Statements are dropped after the transactions have closed their cursors and before the
    // detach, while the connection handle is still valid.
    for (TIBSQLObject* o : FSQLObjects) o->BeforeDatabaseDisconnect();

    ISC_STATUS_ARRAY status{};
    FbClient().detach_database(status, &FHandle);
    // A connection that can't be closed is given up all the same.
    FHandle = 0;
    if (quiet) return;
    // A transaction's failure comes before an error of the detach; only one of them can be raised.
    if (failure) std::rethrow_exception(failure);
    CheckStatus(status);
}

void TIBDatabase::AddTransaction(TIBTransaction* t) {
    // Each object is listed once, so that it gets each notice once.
    if (std::find(FTransactions.begin(), FTransactions.end(), t) == FTransactions.end()) FTransactions.push_back(t);
}

void TIBDatabase::RemoveTransaction(TIBTransaction* t) noexcept {
    // A pointer that isn't listed is simply ignored.
    FTransactions.erase(std::remove(FTransactions.begin(), FTransactions.end(), t), FTransactions.end());
}

void TIBDatabase::AddSQLObject(TIBSQLObject* o) {
    if (std::find(FSQLObjects.begin(), FSQLObjects.end(), o) == FSQLObjects.end()) FSQLObjects.push_back(o);
}

void TIBDatabase::RemoveSQLObject(TIBSQLObject* o) noexcept {
    FSQLObjects.erase(std::remove(FSQLObjects.begin(), FSQLObjects.end(), o), FSQLObjects.end());
}

// ---- TIBTransaction ---------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TIBTransaction, classes::TComponent, b) {
    b.Reference<TIBDatabase>("DefaultDatabase", &TIBTransaction::SetDefaultDatabase)
        .Strings("Params.Strings", &TIBTransaction::Params)
        .Boolean("Active", &TIBTransaction::SetActive)
        .Enum("AutoStopAction",
              {{"saNone", saNone},
               {"saRollback", saRollback},
               {"saCommit", saCommit},
               {"saRollbackRetaining", saRollbackRetaining},
               {"saCommitRetaining", saCommitRetaining}},
              &TIBTransaction::SetAutoStopAction)
        .Enum("DefaultAction",
              {{"TARollback", TARollback},
               {"TACommit", TACommit},
               {"TARollbackRetaining", TARollbackRetaining},
               {"TACommitRetaining", TACommitRetaining}},
              &TIBTransaction::SetDefaultAction);
}

TIBTransaction::TIBTransaction(classes::TComponent* AOwner) : classes::TComponent(AOwner) { FbClient(); }

TIBTransaction::~TIBTransaction() {
    try {
        // The call is quiet, and the catch stops whatever still gets out, since an exception
        // leaving a destructor ends the program.
        EndTransaction(FDefaultAction, true);
    } catch (...) {
        FHandle = 0;
    }
    if (FDefaultDatabase != nullptr) FDefaultDatabase->RemoveTransaction(this);
    // The objects hear of this last, when the transaction has ended and they have already been
    // told to close.
    for (TIBSQLObject* o : FSQLObjects) o->TransactionFreed();
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* Value) {
    if (Value == FDefaultDatabase) return;
    // The handle belongs to the old database's connection and would mean nothing on the new one.
    if (InTransaction()) throw rtl::EDatabaseError("Cannot change the database of an active transaction");
    // Moves the registration from the old database's list to the new one's, so that just the
    // current database ends this transaction when it disconnects.
    if (FDefaultDatabase != nullptr) FDefaultDatabase->RemoveTransaction(this);
    FDefaultDatabase = Value;
    if (Value != nullptr) Value->AddTransaction(this);
}

void TIBTransaction::SetActive(bool Value) {
    if (HasState(classes::csReading)) {
        // Records False as well as True. The database's Loaded reads it and starts the transaction
        // after opening a connection remembered from the layout.
        FStreamedActive = Value;
        return;
    }
    if (Value && !InTransaction())
        StartTransaction();
    else if (!Value && InTransaction())
        Rollback();
}

void TIBTransaction::StartTransaction() {
    if (InTransaction()) throw rtl::EDatabaseError("Transaction is active");
    if (FDefaultDatabase == nullptr) throw rtl::EDatabaseError("No databases are listed in transaction component");
    if (!FDefaultDatabase->Connected()) throw rtl::EDatabaseError("Cannot perform operation -- DB is not open");
    const std::string tpb = BuildTPB(FParams);
    // The block points into tpb and at the database's handle, so both must live until the call
    // returns; the 1 passed below is the number of blocks.
    TTransactionBlock block{FDefaultDatabase->Handle(), static_cast<long>(tpb.size()), tpb.data()};
    ISC_STATUS_ARRAY status{};
    isc_tr_handle handle = 0;
    FbClient().start_multiple(status, &handle, 1, &block);
    CheckStatus(status);
    // Stored only after the check, so a failed start leaves the transaction inactive.
    FHandle = handle;
}

void TIBTransaction::Commit() {
    if (!InTransaction()) NotInTransaction();
    // Cursors must close while the transaction still exists. The notice goes out before the
    // outcome is known, so the data sets are closed even when the commit fails and the transaction
    // stays active.
    NotifyEnd();
    ISC_STATUS_ARRAY status{};
    FbClient().commit_transaction(status, &FHandle);
    CheckStatus(status);
    FHandle = 0;
}

void TIBTransaction::Rollback() {
    if (!InTransaction()) NotInTransaction();
    NotifyEnd();
    ISC_STATUS_ARRAY status{};
    FbClient().rollback_transaction(status, &FHandle);
    // Raises before the handle is cleared, so a failed rollback can be tried again.
    CheckStatus(status);
    FHandle = 0;
}

// Unlike Commit and Rollback, this leaves the transaction inactive even when the client reports an
// error, as its callers are about to drop the connection or this object.
void TIBTransaction::EndTransaction(TTransactionAction action, bool quiet) {
    if (!InTransaction()) return;
    NotifyEnd();
    const TFbClient& client = FbClient();
    ISC_STATUS_ARRAY status{};
    if (action == TACommit || action == TACommitRetaining) {
        client.commit_transaction(status, &FHandle);
        if (!StatusFailed(status)) {
            FHandle = 0;
            return;
        }
        // The rollback gets its own status array so that the commit's error survives to be raised;
        // an error of the rollback itself is dropped.
        ISC_STATUS_ARRAY rollbackStatus{};
        client.rollback_transaction(rollbackStatus, &FHandle);
        FHandle = 0;
        if (!quiet) throw StatusError(status);
        return;
    }
    // Both rollback actions come here, and the retaining one ends the transaction too.
    client.rollback_transaction(status, &FHandle);
    FHandle = 0;
    if (!quiet) CheckStatus(status);
}

void TIBTransaction::NotifyEnd() noexcept {
    // Walks the live list, so an object must not add or remove itself from within the notice: that
    // would invalidate the loop's iterators.
    for (TIBSQLObject* o : FSQLObjects) o->BeforeTransactionEnd();
}

void TIBTransaction::AddSQLObject(TIBSQLObject* o) {
    if (std::find(FSQLObjects.begin(), FSQLObjects.end(), o) == FSQLObjects.end()) FSQLObjects.push_back(o);
}

void TIBTransaction::RemoveSQLObject(TIBSQLObject* o) noexcept {
    // Like the database's list, this one takes the removal of an unlisted object without
    // complaint.
    FSQLObjects.erase(std::remove(FSQLObjects.begin(), FSQLObjects.end(), o), FSQLObjects.end());
}

}  // namespace ib
