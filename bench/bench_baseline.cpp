// The report's database work on the bare Firebird client API, as the
// yardstick for the report's own cost: the same attachment parameters, the
// same transaction, the same eight statement texts, each look-up prepared
// once, executed for the same buildings and rows and fetched as far as the
// report fetches it; nothing is formatted or kept.
//
//   bench_baseline DATABASE YEAR QUARTER [--user NAME] [--labels FILE]
//
// QUARTER is 1 to 4 (the items I to IV). The password comes from
// ISC_PASSWORD, or is "x" (an embedded attachment checks none). Prints one
// line of name=value pairs; --labels writes the labels of the listed
// buildings, "A " or "R " and IDOBR-IDB, one a line, in the report's order.
#include <dlfcn.h>
#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCommon.h"

namespace {

// The statements as the data module stores them, line by line.
const std::vector<std::string> kBuildingLines = {"Select b.*,f.NZS as FUNKCJA", "from BUDYNKI b, BUD_FUZ_DIC f",
                                                 "where b.FUZ=f.ID", "", "order by b.IDOBR,b.IDB"};
// The count tells whether the building ID has an earlier version, one whose DTU lies before the
// value passed.
const std::vector<std::string> kQLines = {"Select count(*) ", "from BUDYNKI b", "where b.ID=:ID and b.DTU<:DTU"};
// The left joins keep an address whose place, street or commune has no entry in its dictionary, so
// a missing entry gives NULL columns and not a missing row.
const std::vector<std::string> kQAdrLines = {
    "Select a.TAR,a.NAZ as ADRES,m.NAZ as MIEJSCOWOSC,u.NAZ as ULICA, a.NRA,g.GMN",
    "from ADRESY_BUDYNKI ab, ADRESY a",
    "left join MIEJSCOWOSCI_DIC m on a.ID_MIEJ=m.ID",
    "left join ULICE_DIC u on a.ID_ULIC=u.iD",
    "left join GMINY_DIC g on a.ID_GMIN=g.ID",
    "where ab.IDBUD=:par and ab.IDADR=a.ID"};
// The PLAN fixes the join order and the index for each table alias. A change of alias or join here
// must be made in the PLAN too, and the statement cannot be prepared in a database that lacks one
// of these indices.
const std::vector<std::string> kQWlLines = {
    "Select distinct p.NAZWA",
    "from PODMIOTY p,UDZIALY u, JEDN_REJ j, BUDYNKI b",
    "where p.ID_PDM=u.ID_PODM and u.RODZAJ=0 and u.STI in (0,1) and u.ID_JEDN=j.ID and j.STI in (0,1) and "
    "j.ID=b.RJDR and b.ID=:par",
    "PLAN JOIN (B INDEX (BUDYNKI_ID_IDX),",
    "           J INDEX (JEDN_ID_IJR_IDX),",
    "           U INDEX (UDZ_JEDN_PODM_RODZ_STI_IDX),",
    "           P INDEX (PDM_ID_IDX))"};
const std::vector<std::string> kQLLines = {"Select count(*) ", "from LOKALE ", "where RBUD=:par ", "",
                                           "and STATUS in (0,1)"};
// Run with IZ from 1 to 7; the next statement, with LIZ>7, counts the rest in one go.
const std::vector<std::string> kQLILines = {"Select count(*) ", "from LOKALE ", "where RBUD=:par ", "and LIZ=:IZ",
                                            "and STATUS in (0,1)"};
const std::vector<std::string> kQLI8Lines = {"Select count(*) ", "from LOKALE ", "where RBUD=:par ", "and LIZ>7",
                                             "and STATUS in (0,1)"};
const std::vector<std::string> kQBLines = {"Select count(*)", "from BUDYNKI", "where ID=:par and DTU>:Dt"};

// The condition lines of the building query, by quarter index, then the removed section's.
const char* const kAddedConditions[] = {"and b.DTU<:DtDo and b.RBB=:rok",
                                        "and b.DTU>:Dtod and b.DTU<:DtDo and b.RBB=:rok",
                                        "and b.DTU>:Dtod and b.DTU<:DtDo and b.RBB=:rok", "and b.DTU>:DtOd and b.RBB=:rok"};
const char kRemovedCondition[] = "and b.DTW>:Dtod and b.DTW<:DtDo";

// Executions are counted after they succeed. Fetches are counted before the call, so the one that
// finds the end of a result is included.
long g_Executions = 0;
long g_Fetches = 0;

// Each call of fb_interpret writes one message and moves p on to the next, and returns 0 at the
// end of the vector. The messages are joined with ": " after the name of the step that failed.
[[noreturn]] void Fail(const ISC_STATUS* status, const char* what) {
    std::string message = what;
    char line[512];
    const ISC_STATUS* p = status;
    while (fb_interpret(line, sizeof line, &p) > 0) message += std::string(": ") + line;
    throw std::runtime_error(message);
}

// A status vector opens with 1 and then the error code. A code of 0 means success, also when
// warnings follow it, so a warning does not stop the run.
bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

void Check(const ISC_STATUS* status, const char* what) {
    if (Failed(status)) Fail(status, what);
}

// Changes ASCII letters alone, so the result does not depend on the locale. Parameter names on
// both sides of a comparison pass through here, which makes "DtOd" match "Dtod".
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// The lines joined as the data module sends them, each parameter in
// positional form; the names, upper case, in the order of their places.
std::string ServerText(const std::vector<std::string>& lines, std::vector<std::string>& names) {
    std::string text;
    // Every line gets a line break, the last one and the empty ones as well, so the text sent is
    // longer than the lines themselves.
    for (const std::string& l : lines) text += l + "\r\n";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // A colon starts a parameter when a name character follows it. "b.ID=:ID and b.DTU<:DTU"
        // becomes "b.ID=? and b.DTU<?" with the names ID and DTU; any other colon is copied as it
        // is.
        if (text[i] == ':' && i + 1 < text.size() && IsNameChar(text[i + 1])) {
            std::size_t end = i + 1;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            // A name that occurs twice is stored twice. The index in names therefore equals the
            // index of the question mark, and so that of the input descriptor's entry, which
            // Places relies on.
            names.push_back(Upper(text.substr(i + 1, end - i - 1)));
            out += '?';
            i = end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
int Align8(int n) { return (n + 7) & ~7; }

// The descriptor comes from calloc, so it has to go back through free and not delete.
struct TDAFree {
    void operator()(XSQLDA* p) const { std::free(p); }
};
using TDA = std::unique_ptr<XSQLDA, TDAFree>;

// sqln is the room in the descriptor and sqld the number of entries the client library reports.
// Callers compare the two to see whether they need a larger one. At least one entry is allocated,
// and the zeroed memory leaves the pointers null until Prepare sets them.
TDA NewDA(int n) {
    if (n < 1) n = 1;
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (p == nullptr) throw std::bad_alloc();
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<ISC_SHORT>(n);
    return TDA(p);
}

// One statement, prepared once and executed again with new values.
class TStatement {
public:
    // Only the addresses of the handles are kept. Both handles must outlive the statement, whose
    // destructor still calls the client library.
    TStatement(isc_db_handle* db, isc_tr_handle* tr) : FDb(db), FTr(tr) {}
    ~TStatement() { Drop(); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    void Prepare(const std::vector<std::string>& lines) {
        // Makes a second Prepare on the same object possible, as Run does with the building query.
        // The names are cleared too, because ServerText appends to the list it is given.
        Drop();
        FNames.clear();
        const std::string sql = ServerText(lines, FNames);
        ISC_STATUS_ARRAY st{};
        isc_dsql_allocate_statement(st, FDb, &FHandle);
        Check(st, "allocate");
        // One entry is a first guess. A single-column statement, such as the counts, is fully
        // described by the prepare itself; for a wider one sqld exceeds sqln and a second describe
        // fills a descriptor of the right size.
        FOut = NewDA(1);
        isc_dsql_prepare(st, FTr, &FHandle, static_cast<unsigned short>(sql.size()), sql.c_str(), 3, FOut.get());
        Check(st, "prepare");
        if (FOut->sqld > FOut->sqln) {
            FOut = NewDA(FOut->sqld);
            isc_dsql_describe(st, &FHandle, SQLDA_VERSION1, FOut.get());
            Check(st, "describe");
        }
        // The same two steps for the parameters. A statement with none gives sqld 0 and keeps this
        // one unused entry.
        FIn = NewDA(1);
        isc_dsql_describe_bind(st, &FHandle, SQLDA_VERSION1, FIn.get());
        Check(st, "describe bind");
        if (FIn->sqld > FIn->sqln) {
            FIn = NewDA(FIn->sqld);
            isc_dsql_describe_bind(st, &FHandle, SQLDA_VERSION1, FIn.get());
            Check(st, "describe bind");
        }
        const char items[] = {isc_info_sql_stmt_type};
        char answer[16] = {};
        isc_dsql_sql_info(st, &FHandle, sizeof items, items, sizeof answer, answer);
        Check(st, "statement info");

        // The row: the NULL indicators, then each column's data 8-aligned.
        const int columns = FOut->sqld;
        // Example with two columns, a four-byte integer and a VARCHAR of 5: the indicators take 4
        // bytes, rounded to 8, the integer sits at 8, and the text at 16 with 2+5=7 bytes, rounded
        // to 8, for a record of 24.
        int offset = Align8(columns * static_cast<int>(sizeof(short)));
        std::vector<int> offsets(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            const XSQLVAR& v = FOut->sqlvar[i];
            offsets[static_cast<std::size_t>(i)] = offset;
            // sqllen leaves out the two-byte length that precedes the data of a VARCHAR, so it is
            // added here. The lowest bit of sqltype marks a nullable column and is masked off
            // before the type is compared.
            offset += Align8(v.sqllen + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0));
        }
        FRecordSize = Align8(offset);
        FRecord.assign(static_cast<std::size_t>(std::max(FRecordSize, 8)), 0);
        // The pointers are set in a second pass, once FRecord has its final size; resizing it
        // later would leave them dangling. Every fetch then overwrites this one record.
        for (int i = 0; i < columns; ++i) {
            XSQLVAR& v = FOut->sqlvar[i];
            v.sqlind = reinterpret_cast<ISC_SHORT*>(FRecord.data() + i * static_cast<int>(sizeof(short)));
            v.sqldata = FRecord.data() + offsets[static_cast<std::size_t>(i)];
        }
        // The input entries point into the elements of FValues, which therefore keeps its size
        // until the next Prepare. Each value starts as NULL and stays so until a setter fills it.
        FValues.assign(static_cast<std::size_t>(FIn->sqld), {});
        for (int i = 0; i < FIn->sqld; ++i) {
            XSQLVAR& v = FIn->sqlvar[i];
            v.sqlind = &FValues[static_cast<std::size_t>(i)].Ind;
            v.sqldata = FValues[static_cast<std::size_t>(i)].Data;
        }
    }

    void Drop() {
        // Nothing to free before the first Prepare or after an earlier Drop. Otherwise the cursor
        // is closed before the statement itself goes.
        if (FHandle == 0) return;
        ISC_STATUS_ARRAY st{};
        Close();
        isc_dsql_free_statement(st, &FHandle, DSQL_drop);
        FHandle = 0;
    }

    // Every place of a name, looked up once.
    std::vector<int> Places(const char* name) const {
        // Setters take this list and not a name, so the string comparisons are done once per
        // Prepare and not for each building. The list is never empty: an unknown name throws.
        std::vector<int> places;
        for (std::size_t i = 0; i < FNames.size(); ++i)
            if (FNames[i] == Upper(name)) places.push_back(static_cast<int>(i));
        if (places.empty()) throw std::runtime_error(std::string("no parameter ") + name);
        return places;
    }

    void SetInteger(const std::vector<int>& places, int32_t value) {
        for (int p : places) {
            XSQLVAR& v = FIn->sqlvar[p];
            std::memcpy(v.sqldata, &value, sizeof value);
            // The described type of the parameter is replaced by the type of the value passed, and
            // the server converts. Scale and subtype are cleared with it: a scale of -2 left from
            // the description would turn 5 into 0.05. The added 1 marks the value as nullable, so
            // that the indicator is read.
            v.sqltype = SQL_LONG | 1;
            v.sqlscale = 0;
            v.sqlsubtype = 0;
            v.sqllen = sizeof value;
            *v.sqlind = 0;
        }
    }

    void SetTimestamp(const std::vector<int>& places, const ISC_TIMESTAMP& value) {
        for (int p : places) {
            XSQLVAR& v = FIn->sqlvar[p];
            // A timestamp is two four-byte parts, day and time of day, and fits the 16 bytes of
            // TValue. The type fields are overwritten as in SetInteger.
            std::memcpy(v.sqldata, &value, sizeof value);
            v.sqltype = SQL_TIMESTAMP | 1;
            v.sqlscale = 0;
            v.sqlsubtype = 0;
            v.sqllen = sizeof value;
            *v.sqlind = 0;
        }
    }

    void Execute() {
        // A statement whose cursor is still open cannot be executed again. Callers may therefore
        // stop fetching at any row and simply execute with the next values.
        Close();
        ISC_STATUS_ARRAY st{};
        isc_dsql_execute(st, FTr, &FHandle, SQLDA_VERSION1, FIn->sqld > 0 ? FIn.get() : nullptr);
        Check(st, "execute");
        // Set after the check, so that a failed execution leaves no cursor for Close to close.
        FOpen = true;
        ++g_Executions;
    }

    bool Fetch() {
        ISC_STATUS_ARRAY st{};
        ++g_Fetches;
        const ISC_STATUS r = isc_dsql_fetch(st, &FHandle, SQLDA_VERSION1, FOut.get());
        // 100 is the client library's code for the end of the rows, not an error, so it is tested
        // before Check. The cursor stays open until Close, or the next Execute or Drop, closes it.
        if (r == 100) return false;
        Check(st, "fetch");
        return true;
    }

    void Close() {
        if (!FOpen) return;
        // Cleared before the call, so a close that fails is not tried a second time from Drop.
        // DSQL_close ends the cursor but keeps the prepared statement.
        FOpen = false;
        ISC_STATUS_ARRAY st{};
        isc_dsql_free_statement(st, &FHandle, DSQL_close);
        Check(st, "close");
    }

    int Column(const char* name) const {
        for (int i = 0; i < FOut->sqld; ++i) {
            const XSQLVAR& v = FOut->sqlvar[i];
            // The alias has an explicit length and need not end in a zero byte. Unlike Places, the
            // comparison is case-sensitive, so columns are asked for in upper case. The first
            // match wins.
            if (std::string(v.aliasname, static_cast<std::size_t>(v.aliasname_length)) == name) return i;
        }
        throw std::runtime_error(std::string("no column ") + name);
    }

    // The indicator counts only for a nullable column; a negative value means NULL.
    bool IsNull(int i) const { return (FOut->sqlvar[i].sqltype & 1) != 0 && *FOut->sqlvar[i].sqlind < 0; }

    // An integer column read as the report reads it: NULL gives 0.
    int64_t Integer(int i) const {
        if (IsNull(i)) return 0;
        const XSQLVAR& v = FOut->sqlvar[i];
        // The lowest bit is the nullable flag, so both forms of a type reach the same case. The
        // value is copied in the column's own width and widened on return; a type other than these
        // three throws.
        switch (v.sqltype & ~1) {
        case SQL_SHORT: {
            ISC_SHORT x;
            std::memcpy(&x, v.sqldata, sizeof x);
            return x;
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, v.sqldata, sizeof x);
            return x;
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, v.sqldata, sizeof x);
            return x;
        }
        default: throw std::runtime_error("not an integer column");
        }
    }

    // A timestamp cut to the whole second, as the report passes it on;
    // NULL gives the report's date-time 0, midnight of 30 December 1899.
    ISC_TIMESTAMP Timestamp(int i) const {
        // Days are counted from 17 November 1858, which puts 30 December 1899 at 15018.
        ISC_TIMESTAMP ts{15018, 0};
        if (IsNull(i)) return ts;
        std::memcpy(&ts, FOut->sqlvar[i].sqldata, sizeof ts);
        // The time of day is in units of 1/10000 second. Half a second past noon is 432005000,
        // which the integer division cuts to 432000000.
        ts.timestamp_time = ts.timestamp_time / 10000 * 10000;
        return ts;
    }

    std::string Text(int i) const {
        if (IsNull(i)) return std::string();
        const XSQLVAR& v = FOut->sqlvar[i];
        // A VARCHAR carries its length in its first two bytes. A CHAR is returned in its full
        // width, trailing blanks included.
        if ((v.sqltype & ~1) == SQL_VARYING) {
            unsigned short n;
            std::memcpy(&n, v.sqldata, sizeof n);
            return std::string(v.sqldata + 2, n);
        }
        return std::string(v.sqldata, static_cast<std::size_t>(v.sqllen));
    }

    int RecordSize() const { return FRecordSize; }

private:
    struct TValue {
        // -1 is NULL, so a parameter that was never set is sent as NULL and not as zero.
        ISC_SHORT Ind = -1;
        alignas(8) char Data[16] = {};
    };

    isc_db_handle* FDb;
    isc_tr_handle* FTr;
    isc_stmt_handle FHandle = 0;
    bool FOpen = false;
    TDA FOut, FIn;
    std::vector<std::string> FNames;
    std::vector<TValue> FValues;
    std::vector<char> FRecord;
    int FRecordSize = 0;
};

// std::tm counts years from 1900 and months from 0; the zeroed hours, minutes and seconds give
// midnight.
ISC_TIMESTAMP Midnight(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    ISC_TIMESTAMP ts;
    isc_encode_timestamp(&t, &ts);
    return ts;
}

// The quarter's boundaries: both exclusive, quarter I from the last day of the year before.
ISC_TIMESTAMP QuarterStart(int year, int q) {
    static const int months[] = {0, 4, 7, 10};
    return q == 0 ? Midnight(year - 1, 12, 31) : Midnight(year, months[q], 1);
}

// q 2 gives month 4+6=10, 1 October. For q 3 the formula would reach month 13, hence the separate
// case for 1 January of the next year.
ISC_TIMESTAMP QuarterEnd(int year, int q) { return q == 3 ? Midnight(year + 1, 1, 1) : Midnight(year, 4 + 3 * q, 1); }

// The look-ups run for each listed building, with their parameter places kept beside them. Every
// look-up is a statement of its own, so running them does not disturb the building cursor that Run
// is still reading.
struct TLookUps {
    TStatement Q, QAdr, QWl, QL, QLI, QLI8;
    std::vector<int> QId, QDtu, QAdrPar, QWlPar, QLPar, QLIPar, QLIIz, QLI8Par;

    TLookUps(isc_db_handle* db, isc_tr_handle* tr) : Q(db, tr), QAdr(db, tr), QWl(db, tr), QL(db, tr), QLI(db, tr), QLI8(db, tr) {}

    // Each look-up is prepared at its first use, as the report does it.
    bool PreparedQ = false, PreparedOthers = false;
    void PrepareOthers() {
        QAdr.Prepare(kQAdrLines);
        QAdrPar = QAdr.Places("par");
        QWl.Prepare(kQWlLines);
        QWlPar = QWl.Places("par");
        QL.Prepare(kQLLines);
        QLPar = QL.Places("par");
        QLI.Prepare(kQLILines);
        QLIPar = QLI.Places("par");
        QLIIz = QLI.Places("IZ");
        QLI8.Prepare(kQLI8Lines);
        QLI8Par = QLI8.Places("par");
        PreparedOthers = true;
    }
    // Kept apart from the others because the removed section does not use Q; a quarter with no
    // added building never prepares it.
    void PrepareQ() {
        Q.Prepare(kQLines);
        QId = Q.Places("ID");
        QDtu = Q.Places("DTU");
        PreparedQ = true;
    }

    // What the row builder runs for one building: twelve executions in the
    // added section, eleven in the removed; addresses and owners fetched to their end.
    void Building(int32_t id, const ISC_TIMESTAMP& dtu, bool removed) {
        if (!PreparedOthers) PrepareOthers();
        if (!removed && !PreparedQ) PrepareQ();
        QAdr.SetInteger(QAdrPar, id);
        QAdr.Execute();
        // The first row of addresses and of owners is fetched here, before the counts run; the
        // loop at the end takes the rest.
        bool adr = QAdr.Fetch();
        QWl.SetInteger(QWlPar, id);
        QWl.Execute();
        bool wl = QWl.Fetch();
        if (!removed) {
            Q.SetInteger(QId, id);
            Q.SetTimestamp(QDtu, dtu);
            Q.Execute();
            // A count gives exactly one row, so one fetch is enough. The cursor is left open for
            // the next Execute to close.
            Q.Fetch();
        }
        QL.SetInteger(QLPar, id);
        QL.Execute();
        QL.Fetch();
        for (int32_t n = 1; n <= 7; ++n) {
            QLI.SetInteger(QLIPar, id);
            QLI.SetInteger(QLIIz, n);
            QLI.Execute();
            QLI.Fetch();
        }
        QLI8.SetInteger(QLI8Par, id);
        QLI8.Execute();
        QLI8.Fetch();
        // The main line takes a row of each, every further line one more.
        do {
            // The two results advance side by side, and one that has ended is not fetched again.
            // With two addresses and one owner, the first pass finds the second address and the
            // end of the owners, the second pass the end of the addresses: three fetches and two.
            if (adr) adr = QAdr.Fetch();
            if (wl) wl = QWl.Fetch();
        } while (adr || wl);
    }
};

std::vector<std::string> WithCondition(const char* condition) {
    std::vector<std::string> lines = kBuildingLines;
    // Index 3 is the empty line between the where and the order by of the building query. Moving
    // lines in kBuildingLines means changing this index.
    lines[3] = condition;
    return lines;
}

// The row counts take in every row fetched from the building query; Added and Removed count the
// buildings left after repeated or superseded ones are skipped.
struct TResult {
    long Added = 0, Removed = 0, AddedRows = 0, RemovedRows = 0;
    int RecordSize = 0;
    std::vector<std::string> Labels;
};

// The eight statements, freed, as the report frees them, after the time is taken.
struct TStatements {
    TStatement Building, QB;
    TLookUps LookUps;
    TStatements(isc_db_handle* db, isc_tr_handle* tr) : Building(db, tr), QB(db, tr), LookUps(db, tr) {}
};

void Run(TStatements& s, int year, int q, bool wantLabels, TResult& r) {
    TStatement& building = s.Building;
    TStatement& qb = s.QB;
    TLookUps& lookUps = s.LookUps;
    std::vector<int> qbPar, qbDt;

    // Reads the building query's current row, so it must be called before the next fetch. A NULL
    // IDOBR gives an empty string here, not the 0 that Integer would return, and the label then
    // starts with the hyphen.
    auto label = [&](char section) {
        if (!wantLabels) return;
        const int idobr = building.Column("IDOBR");
        std::string text(1, section);
        text += ' ';
        text += building.IsNull(idobr) ? std::string() : std::to_string(building.Integer(idobr));
        text += '-';
        text += building.Text(building.Column("IDB"));
        r.Labels.push_back(text);
    };

    // Added: each building once, from its first row.
    building.Prepare(WithCondition(kAddedConditions[q]));
    // The conditions for the first and last quarter lack one boundary each, and Places throws for
    // a name that the text does not hold, so these tests must match kAddedConditions.
    if (q != 0) building.SetTimestamp(building.Places("DtOd"), QuarterStart(year, q));
    if (q != 3) building.SetTimestamp(building.Places("DtDo"), QuarterEnd(year, q));
    building.SetInteger(building.Places("rok"), year);
    building.Execute();
    r.RecordSize = building.RecordSize();
    // These indexes serve the second section too: both forms of the query have the same select
    // list and differ in their condition.
    const int idColumn = building.Column("ID");
    const int dtuColumn = building.Column("DTU");
    const int dtwColumn = building.Column("DTW");
    std::vector<int32_t> listed;
    while (building.Fetch()) {
        ++r.AddedRows;
        const auto id = static_cast<int32_t>(building.Integer(idColumn));
        // The rows come in the order of IDOBR and IDB, so versions of one ID need not be
        // neighbours. A sorted list finds repeats by binary search, and the same position serves
        // for the insertion: with 3 and 8 listed, 5 goes in before 8.
        const auto at = std::lower_bound(listed.begin(), listed.end(), id);
        if (at != listed.end() && *at == id) continue;
        lookUps.Building(id, building.Timestamp(dtuColumn), false);
        label('A');
        listed.insert(at, id);
        ++r.Added;
    }

    // Removed: the versions that expired in the quarter with no later version.
    building.Prepare(WithCondition(kRemovedCondition));
    // Both boundaries are set in every quarter, the first included, where the start is 31 December
    // of the year before. This condition has no year parameter.
    building.SetTimestamp(building.Places("DtOd"), QuarterStart(year, q));
    building.SetTimestamp(building.Places("DtDo"), QuarterEnd(year, q));
    building.Execute();
    while (building.Fetch()) {
        ++r.RemovedRows;
        const auto id = static_cast<int32_t>(building.Integer(idColumn));
        // Prepared at the first expired row, so a quarter without one never prepares it. The empty
        // list works as the flag, because Places cannot return one.
        if (qbPar.empty()) {
            qb.Prepare(kQBLines);
            qbPar = qb.Places("par");
            qbDt = qb.Places("dt");
        }
        qb.SetInteger(qbPar, id);
        qb.SetTimestamp(qbDt, building.Timestamp(dtwColumn));
        qb.Execute();
        // A count other than 0 means that a version of the same building begins after this one's
        // DTW, so the building still exists and is not listed.
        const bool later = qb.Fetch() && qb.Integer(0) != 0;
        if (later) continue;
        // The empty timestamp is never read: with removed set, the look-up that takes it is
        // skipped.
        lookUps.Building(id, ISC_TIMESTAMP{}, true);
        label('R');
        ++r.Removed;
    }
    // The data set closes its cursor once it has read the last row.
    building.Close();
}

int Usage() {
    std::fprintf(stderr, "usage: bench_baseline DATABASE YEAR QUARTER(1-4) [--user NAME] [--labels FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string database = argv[1];
    const int year = std::atoi(argv[2]);
    const int quarter = std::atoi(argv[3]);
    // The quarters reach into the years before and after, so the limits keep both within the
    // server's range of 1 to 9999. Text that is not a number becomes 0 and is refused here as
    // well.
    if (year < 2 || year > 9998 || quarter < 1 || quarter > 4) return Usage();
    std::string user = "SYSDBA";
    const char* labelsFile = nullptr;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc)
            user = argv[++i];
        else if (std::strcmp(argv[i], "--labels") == 0 && i + 1 < argc)
            labelsFile = argv[++i];
        else
            return Usage();
    }
    const char* envPassword = std::getenv("ISC_PASSWORD");
    const std::string password = envPassword != nullptr ? envPassword : "x";

    try {
        // The attachment and the transaction as the data module makes them.
        std::string dpb(1, static_cast<char>(isc_dpb_version1));
        // Each item is a tag, one length byte and the value, hence the limit of 255. "WIN1250"
        // becomes the tag, the byte 7 and its seven characters.
        auto item = [&](char tag, const std::string& value) {
            if (value.size() > 255) throw std::runtime_error("database parameter too long");
            dpb += tag;
            dpb += static_cast<char>(value.size());
            dpb += value;
        };
        item(isc_dpb_user_name, user);
        item(isc_dpb_password, password);
        item(isc_dpb_lc_ctype, "WIN1250");
        item(isc_dpb_sql_role_name, "ZAPIS");
        const auto started = std::chrono::steady_clock::now();
        ISC_STATUS_ARRAY st{};
        isc_db_handle db = 0;
        isc_attach_database(st, static_cast<short>(database.size()), database.c_str(), &db,
                            static_cast<short>(dpb.size()), dpb.data());
        Check(st, "attach");
        const char dialectItems[] = {isc_info_db_sql_dialect, isc_info_end};
        char answer[64] = {};
        isc_database_info(st, &db, sizeof dialectItems, dialectItems, sizeof answer, answer);
        Check(st, "database info");
        // Read committed with record versions lets each statement see the newest committed rows
        // and read past uncommitted changes of others; nowait reports a lock conflict at once, so
        // no waiting enters the measured time.
        const char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
        isc_tr_handle tr = 0;
        // The layout isc_start_multiple reads: address of the database handle, length of the
        // parameters, their address. The order and the types of the members must stay as they are.
        struct {
            isc_db_handle* Database;
            long TpbLength;
            const char* Tpb;
        } block{&db, static_cast<long>(sizeof tpb), tpb};
        isc_start_multiple(st, &tr, 1, &block);
        Check(st, "start transaction");
        // The time inside the client library, when the timing stand-in is the one loaded.
        const auto clientSeconds = reinterpret_cast<double (*)()>(dlsym(RTLD_DEFAULT, "bench_fbclient_seconds"));
        const auto clientCalls = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "bench_fbclient_calls"));
        // dlsym gives null for a symbol that is not loaded. Without both counters the split is
        // left out of the output, and the rest is measured as usual.
        const bool split = clientSeconds != nullptr && clientCalls != nullptr;
        // Read after the attachment and the start of the transaction, so their cost stays out of
        // the difference printed later.
        const double clientBefore = split ? clientSeconds() : 0;
        const long callsBefore = split ? clientCalls() : 0;
        const auto connected = std::chrono::steady_clock::now();

        TResult r;
        auto statements = std::make_unique<TStatements>(&db, &tr);
        Run(*statements, year, quarter - 1, labelsFile != nullptr, r);
        const auto done = std::chrono::steady_clock::now();
        const double clientAfter = split ? clientSeconds() : 0;
        const long callsAfter = split ? clientCalls() : 0;
        // Taken before the clean-up and the labels file, so neither can raise the figure.
        const long peak = bench::PeakRssKb();

        // The statements must go before the commit and the detach, since their destructors still
        // use the attachment. The clock has already been read, so freeing them is not measured.
        statements.reset();
        isc_commit_transaction(st, &tr);
        isc_detach_database(st, &db);

        if (labelsFile != nullptr) {
            FILE* f = std::fopen(labelsFile, "w");
            if (f == nullptr) throw std::runtime_error(std::string("cannot write ") + labelsFile);
            for (const std::string& l : r.Labels) std::fprintf(f, "%s\n", l.c_str());
            std::fclose(f);
        }
        const auto seconds = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
        std::printf("bench_baseline seconds=%.6f connect_seconds=%.6f added=%ld removed=%ld added_rows=%ld "
                    "removed_rows=%ld executions=%ld fetches=%ld record_bytes=%d peak_rss_kb=%ld",
                    seconds(connected, done), seconds(started, connected), r.Added, r.Removed, r.AddedRows,
                    r.RemovedRows, g_Executions, g_Fetches, r.RecordSize, peak);
        // The program's own time is what the client library leaves of the total: 2.0 seconds in
        // all with 1.5 in the library gives 0.5.
        if (split)
            std::printf(" client_calls=%ld client_seconds=%.6f own_seconds=%.6f", callsAfter - callsBefore,
                        clientAfter - clientBefore,
                        seconds(connected, done) - (clientAfter - clientBefore));
        std::printf("\n");
        return 0;
    } catch (const std::exception& e) {
        // Every failed Check, unknown name and unwritable labels file arrives here and gives exit
        // code 1; wrong arguments give 2 from Usage.
        std::fprintf(stderr, "bench_baseline: %s\n", e.what());
        return 1;
    }
}
