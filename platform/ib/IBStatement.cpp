/*
 * Takes SQL text to a prepared statement, binds its parameters, runs it and decodes fetched rows.
 * Prepare replaces names by question marks, has the columns and places described, lays out one
 * record buffer and starts each place as NULL. The parameter setters then repoint the input
 * descriptors at storage held in FPlaces, Execute sends them, Fetch fills the bound record and
 * ReadColumn decodes it by offset. Execute must follow Prepare, and Fetch returns false until a
 * select has been executed. Unprepare undoes all of it and is also the clean-up path when Prepare
 * fails.
 */
#include "platform/ib/IBStatement.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ib {

namespace {

// 17 November 1858 is day 0 of the server, 30 December 1899 that of TDateTime.
constexpr int kDaysBeforeDateTimeEpoch = 15018;
constexpr int64_t kMSecsPerDay = 86400000;
constexpr ISC_TIME kTimeUnitsPerSecond = 10000;

bool IsName(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

std::string UpperTrimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    return rtl::UpperCase(first == std::string::npos ? std::string()
                                                     : s.substr(first, s.find_last_not_of(' ') - first + 1));
}

int Align8(int n) noexcept { return (n + 7) & ~7; }

bool IsDateType(short type) noexcept {
    // The lowest bit of an XSQLDA type says that the column may be NULL, so it is masked off
    // before the comparison.
    const int t = type & ~1;
    return t == SQL_TIMESTAMP || t == SQL_TYPE_DATE || t == SQL_TYPE_TIME;
}

template <class T>
T Load(const char* p) noexcept {
    // Copied by bytes because a cast pointer would break the aliasing rules, and the source need
    // not be aligned for T.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

const double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                               1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// An integer column: up to 4 decimals exactly, more as a floating-point value.
void DecodeInteger(int64_t value, short sqlscale, db::TFieldData& d) noexcept {
    using TKind = db::TFieldData::TKind;
    // The server's scale is a negative power of ten: a stored 12345 with sqlscale -2 means 123.45
    // and leaves as Int 12345, Scale 2. With sqlscale -6, 1500000 becomes the Float 1.5.
    const int decimals = -sqlscale;
    if (decimals >= 0 && decimals <= 4) {
        d.Kind = TKind::Integer;
        d.Int = value;
        d.Scale = decimals;
    } else if (decimals > 4) {
        d.Kind = TKind::Float;
        d.Float = static_cast<double>(value) / (decimals <= 18 ? kPowersOfTen[decimals] : std::pow(10.0, decimals));
    } else {
        d.Kind = TKind::Float;
        d.Float = static_cast<double>(value) * std::pow(10.0, -decimals);
    }
}

}  // namespace

// ---- parameters in the text ---------------------------------------------------------

std::string ScanParams(const std::string& sql, std::vector<std::string>& names) {
    std::string out;
    out.reserve(sql.size());
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A doubled quote closes and reopens: copying to each closing quote is enough.
            const std::size_t end = sql.find(c, i + 1);
            // Without a closing quote the rest of the text is copied, so a colon in it isn't taken
            // for a parameter.
            const std::size_t stop = end == std::string::npos ? n : end + 1;
            out.append(sql, i, stop - i);
            i = stop;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            const std::size_t stop = end == std::string::npos ? n : end;
            out.append(sql, i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            out.append(sql, i, stop - i);
            i = stop;
        } else if (c == ':' && i + 1 < n && IsName(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < n && IsName(sql[end])) ++end;
            // A repeated name is added again, once per place: "a = :id or b = :ID" becomes "a = ?
            // or b = ?" with the names ID, ID. Prepare relies on this order to match names with
            // places.
            names.push_back(UpperTrimmed(sql.substr(i + 1, end - i - 1)));
            out += '?';
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- timestamps ---------------------------------------------------------------------------

rtl::TDateTime TimestampToDateTime(const ISC_TIMESTAMP& ts) noexcept {
    // Widened to 64 bits so that days before the epoch go negative: 15020 gives 2 and 15017 gives
    // -1. At 06:00 those become 2.25 and -1.25.
    const double day = static_cast<double>(static_cast<int64_t>(ts.timestamp_date) - kDaysBeforeDateTimeEpoch);
    const double time = static_cast<double>(ts.timestamp_time / kTimeUnitsPerSecond) / 86400.0;
    // Before the epoch the time of day still counts forward from the day's start.
    return day < 0 ? day - time : day + time;
}

ISC_TIMESTAMP DateTimeToTimestamp(rtl::TDateTime value) {
    // NaN and infinity have to be stopped here, since converting them to an integer is undefined;
    // the size limit keeps the day number well inside the 32-bit date field.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e7) throw rtl::EConvertError("Invalid date-time value");
    int64_t day = static_cast<int64_t>(std::trunc(value));
    // The fraction counts forward whatever the sign: -1.25 gives day -1 and 21600000 ms, which is
    // 06:00.
    int64_t ms = std::llround(std::fabs(value - static_cast<double>(day)) * static_cast<double>(kMSecsPerDay));
    // Rounding can reach a full day: 2.9999999999 gives day 2 and 86400000 ms, which becomes day 3
    // and 0 ms. Negative values carry away from zero, to the day before.
    if (ms >= kMSecsPerDay) {
        ms -= kMSecsPerDay;
        day += value < 0 ? -1 : 1;
    }
    ISC_TIMESTAMP ts;
    ts.timestamp_date = static_cast<ISC_DATE>(day + kDaysBeforeDateTimeEpoch);
    // Dividing first drops the milliseconds: 1500 ms gives 1 second, stored as 10000 units.
    ts.timestamp_time = static_cast<ISC_TIME>(ms / 1000) * kTimeUnitsPerSecond;
    return ts;
}

// ---- TSQLDA ------------------------------------------------------------------------------

TSQLDA::~TSQLDA() { Clear(); }

void TSQLDA::Resize(int count) {
    // One slot is the least the client gets, even for a statement without columns; Count still
    // reports 0 because sqld starts zeroed.
    if (count < 1) count = 1;
    Clear();
    FDA = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count)));
    if (FDA == nullptr) throw std::bad_alloc();
    FDA->version = SQLDA_VERSION1;
    FDA->sqln = static_cast<ISC_SHORT>(count);
}

void TSQLDA::Clear() noexcept {
    std::free(FDA);
    FDA = nullptr;
}

// ---- TIBXSQLParam ----------------------------------------------------------------------

void TIBXSQLParam::SetAsInteger(int32_t Value) {
    for (int p : FPlaces) FStatement->SetPlaceInteger(p, Value);
}

void TIBXSQLParam::SetAsDateTime(rtl::TDateTime Value) {
    // Converted before the loop, so a value out of range raises while each place still holds its
    // former value.
    const ISC_TIMESTAMP ts = DateTimeToTimestamp(Value);
    for (int p : FPlaces) FStatement->SetPlaceTimestamp(p, ts);
}

void TIBXSQLParam::SetAsString(const std::string& Value) {
    for (int p : FPlaces) {
        // The described type decides, not the current sqltype, which an earlier setter may have
        // replaced.
        if (!IsDateType(FStatement->FPlaces[static_cast<std::size_t>(p)].DescribedType)) {
            FStatement->SetPlaceText(p, Value);
        } else if (Value.empty()) {
            FStatement->SetPlaceNull(p);
        } else {
            FStatement->SetPlaceTimestamp(p, DateTimeToTimestamp(rtl::StrToDateTime(Value)));
        }
    }
}

void TIBXSQLParam::SetNull() {
    for (int p : FPlaces) FStatement->SetPlaceNull(p);
}

bool TIBXSQLParam::IsNull() const {
    for (int p : FPlaces)
        if (FStatement->FPlaces[static_cast<std::size_t>(p)].Ind >= 0) return false;
    return true;
}

// ---- TIBStatement ------------------------------------------------------------------------

void TIBStatement::CheckDatabase() const {
    if (FDatabase == nullptr) throw rtl::EDatabaseError("Database not assigned");
    if (!FDatabase->Connected()) throw rtl::EDatabaseError("Cannot perform operation -- DB is not open");
}

void TIBStatement::CheckTransaction() const {
    if (FTransaction == nullptr) throw rtl::EDatabaseError("Transaction not assigned");
    if (!FTransaction->InTransaction()) throw rtl::EDatabaseError("Transaction is not active");
}

void TIBStatement::Prepare(const std::string& text, bool paramCheck) {
    // The old statement goes before the checks, so a call that fails leaves nothing prepared.
    Unprepare();
    CheckDatabase();
    CheckTransaction();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw rtl::EDatabaseError("Empty query");
    std::vector<std::string> names;
    const std::string sql = paramCheck ? ScanParams(text, names) : text;
    // A length of 0 makes the client read up to the terminating NUL.
    const auto length = static_cast<unsigned short>(sql.size() <= USHRT_MAX ? sql.size() : 0);

    const TFbClient& client = FbClient();
    ISC_STATUS_ARRAY status{};
    client.dsql_allocate_statement(status, FDatabase->Handle(), &FHandle);
    CheckStatus(status);
    try {
        FDialect = FDatabase->SQLDialect();
        // The column count isn't known yet, so one slot is offered. With 5 columns, sqld comes
        // back as 5 against sqln 1; the array is then enlarged and described again. The parameters
        // below follow the same steps.
        FOut.Resize(1);
        client.dsql_prepare(status, FTransaction->Handle(), &FHandle, length, sql.c_str(),
                            static_cast<unsigned short>(FDialect), FOut.Get());
        CheckStatus(status);
        if (FOut.Get()->sqld > FOut.Get()->sqln) {
            FOut.Resize(FOut.Get()->sqld);
            client.dsql_describe(status, &FHandle, SQLDA_VERSION1, FOut.Get());
            CheckStatus(status);
        }
        FIn.Resize(1);
        client.dsql_describe_bind(status, &FHandle, SQLDA_VERSION1, FIn.Get());
        CheckStatus(status);
        if (FIn.Get()->sqld > FIn.Get()->sqln) {
            FIn.Resize(FIn.Get()->sqld);
            client.dsql_describe_bind(status, &FHandle, SQLDA_VERSION1, FIn.Get());
            CheckStatus(status);
        }

        const char items[] = {isc_info_sql_stmt_type};
        char answer[16] = {};
        client.dsql_sql_info(status, &FHandle, sizeof items, items, sizeof answer, answer);
        CheckStatus(status);
        // The answer is the item code, a two-byte length and the value. When the code isn't there
        // FStatementType stays 0, and the statement isn't treated as a select.
        if (answer[0] == isc_info_sql_stmt_type) {
            const auto len = static_cast<short>(client.vax_integer(answer + 1, 2));
            FStatementType = static_cast<int>(client.vax_integer(answer + 3, len));
        }

        // The record: the NULL indicators, then each column's data 8-aligned.
        const int columns = FOut.Count();
        // Three columns, an INTEGER, a VARCHAR of 10 bytes and a DOUBLE PRECISION, start at 8, 16
        // and 32 in a record of 40 bytes: the indicators take 6 bytes rounded to 8, and the
        // VARCHAR needs 2 more for its length prefix.
        int offset = Align8(columns * static_cast<int>(sizeof(short)));
        FDataOffsets.assign(static_cast<std::size_t>(columns), 0);
        for (int i = 0; i < columns; ++i) {
            const XSQLVAR& v = Column(i);
            FDataOffsets[static_cast<std::size_t>(i)] = offset;
            offset += Align8(v.sqllen + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0));
        }
        FRecordSize = Align8(offset);
        FOwnRecord.reset(new char[static_cast<std::size_t>(FRecordSize > 0 ? FRecordSize : 8)]());
        BindOutput(FOwnRecord.get());

        // Every parameter starts as NULL of its described type.
        const int places = FIn.Count();
        // Sized before anything is bound: BindPlace hands the client pointers to Ind and Value
        // inside these elements, so the vector must not grow while they are in use.
        FPlaces.assign(static_cast<std::size_t>(places), TPlace());
        for (int i = 0; i < places; ++i) {
            XSQLVAR& v = InputVar(i);
            TPlace& p = FPlaces[static_cast<std::size_t>(i)];
            p.DescribedType = v.sqltype;
            p.DescribedSubType = v.sqlsubtype;
            p.DescribedScale = v.sqlscale;
            p.DescribedLength = v.sqllen;
            p.NullData.assign(static_cast<std::size_t>(v.sqllen) + 8, 0);
            SetPlaceNull(i);
        }
        // With paramCheck off there are no names, so no parameter can be found by name and the
        // places stay NULL.
        for (std::size_t i = 0; i < names.size() && i < FPlaces.size(); ++i) {
            TIBXSQLParam* param = nullptr;
            // A name seen before gets one more place instead of a second parameter. For ID, NAME,
            // ID, the parameter ID holds places 0 and 2.
            for (auto& existing : FParams)
                if (existing->FName == names[i]) param = existing.get();
            if (param == nullptr) {
                FParams.push_back(std::unique_ptr<TIBXSQLParam>(new TIBXSQLParam(this, names[i])));
                param = FParams.back().get();
            }
            param->FPlaces.push_back(static_cast<int>(i));
        }
    } catch (...) {
        Unprepare();
        throw;
    }
}

void TIBStatement::Unprepare() noexcept {
    CloseCursor(true);
    if (FHandle != 0) {
        ISC_STATUS_ARRAY status{};
        // Without a live connection there is nothing to tell the server, and only the local handle
        // is reset. A failed drop is ignored, since callers include destructors.
        if (FDatabase != nullptr && FDatabase->Connected()) FbClient().dsql_free_statement(status, &FHandle, DSQL_drop);
        FHandle = 0;
    }
    FStatementType = 0;
    // References handed out by ParamByName end here.
    FParams.clear();
    FPlaces.clear();
    FIn.Clear();
    FOut.Clear();
    FDataOffsets.clear();
    FRecordSize = 0;
    FOwnRecord.reset();
}

bool TIBStatement::IsSelect() const noexcept {
    return FStatementType == isc_info_sql_stmt_select || FStatementType == isc_info_sql_stmt_select_for_upd;
}

void TIBStatement::Execute() {
    CheckDatabase();
    CheckTransaction();
    if (!Prepared()) throw rtl::EDatabaseError("Statement not prepared");
    CloseCursor(true);
    ISC_STATUS_ARRAY status{};
    const XSQLDA* in = FIn.Count() > 0 ? FIn.Get() : nullptr;
    FbClient().dsql_execute(status, FTransaction->Handle(), &FHandle, SQLDA_VERSION1, in);
    CheckStatus(status);
    // Set after the status check, so a failed run never leaves a cursor marked open.
    FCursorOpen = IsSelect();
}

bool TIBStatement::Fetch() {
    if (!FCursorOpen) return false;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = FbClient().dsql_fetch(status, &FHandle, SQLDA_VERSION1, FOut.Get());
    // 100 is the client's code for no more rows. The cursor stays open until CloseCursor.
    if (result == 100) return false;
    if (StatusFailed(status)) {
        EIBError error = StatusError(status);
        CloseCursor(true);
        throw error;
    }
    return true;
}

void TIBStatement::CloseCursor(bool quiet) {
    if (!FCursorOpen) return;
    FCursorOpen = false;
    ISC_STATUS_ARRAY status{};
    if (FDatabase == nullptr || !FDatabase->Connected()) return;
    FbClient().dsql_free_statement(status, &FHandle, DSQL_close);
    if (!quiet) CheckStatus(status);
}

TIBXSQLParam& TIBStatement::ParamByName(const std::string& name) {
    // Folded in the same way as the names in ScanParams, so " id " finds ID.
    const std::string key = UpperTrimmed(name);
    for (auto& p : FParams)
        if (p->FName == key) return *p;
    throw rtl::EDatabaseError(rtl::Format("Field \"%s\" not found", name.c_str()));
}

std::string TIBStatement::ColumnName(int index) const {
    const XSQLVAR& v = Column(index);
    return std::string(v.aliasname, static_cast<std::size_t>(v.aliasname_length));
}

void TIBStatement::BindOutput(char* record) noexcept {
    for (int i = 0; i < FOut.Count(); ++i) {
        XSQLVAR& v = FOut.Get()->sqlvar[i];
        v.sqlind = reinterpret_cast<ISC_SHORT*>(record + i * static_cast<int>(sizeof(short)));
        v.sqldata = record + FDataOffsets[static_cast<std::size_t>(i)];
    }
}

void TIBStatement::ReadColumn(int index, const char* record, db::TFieldData& d, bool wantText) const {
    using TKind = db::TFieldData::TKind;
    const XSQLVAR& v = Column(index);
    const short ind = Load<short>(record + index * static_cast<int>(sizeof(short)));
    if ((v.sqltype & 1) != 0 && ind < 0) {
        d.Kind = TKind::Null;
        return;
    }
    const char* data = record + FDataOffsets[static_cast<std::size_t>(index)];
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
        d.Kind = TKind::Text;
        d.Text = std::string_view(data, static_cast<std::size_t>(v.sqllen));
        break;
    case SQL_VARYING: {
        const auto length = Load<unsigned short>(data);
        d.Kind = TKind::Text;
        // The length prefix is capped by the described length, so a read can't run past the
        // column's bytes.
        d.Text = std::string_view(data + 2, length <= v.sqllen ? length : static_cast<std::size_t>(v.sqllen));
        break;
    }
    case SQL_SHORT: DecodeInteger(Load<ISC_SHORT>(data), v.sqlscale, d); break;
    case SQL_LONG: DecodeInteger(Load<ISC_LONG>(data), v.sqlscale, d); break;
    case SQL_INT64: DecodeInteger(Load<ISC_INT64>(data), v.sqlscale, d); break;
    case SQL_FLOAT:
        d.Kind = TKind::Float;
        d.Float = Load<float>(data);
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        d.Kind = TKind::Float;
        d.Float = Load<double>(data);
        break;
    case SQL_TIMESTAMP:
        d.Kind = TKind::DateTime;
        d.DateTime = TimestampToDateTime(Load<ISC_TIMESTAMP>(data));
        break;
    case SQL_TYPE_DATE:
        d.Kind = TKind::Date;
        d.DateTime = TimestampToDateTime(ISC_TIMESTAMP{Load<ISC_DATE>(data), 0});
        break;
    case SQL_TYPE_TIME:
        d.Kind = TKind::Time;
        // No day is added: 06:00 is 216000000 units and gives 0.25.
        d.DateTime = static_cast<double>(Load<ISC_TIME>(data) / kTimeUnitsPerSecond) / 86400.0;
        break;
    case SQL_BLOB:
        d.Kind = TKind::Blob;
        // The record holds only the blob's id; the content takes further server calls and an
        // active transaction, so it is read on request.
        if (wantText) {
            d.Buffer = ReadBlob(Load<ISC_QUAD>(data));
            d.Text = d.Buffer;
        }
        break;
    default: d.Kind = TKind::Other; break;
    }
}

std::string TIBStatement::ReadBlob(const ISC_QUAD& id) const {
    CheckDatabase();
    CheckTransaction();
    const TFbClient& client = FbClient();
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    client.open_blob2(status, FDatabase->Handle(), FTransaction->Handle(), &blob, &blobId, 0, nullptr);
    CheckStatus(status);
    std::string content;
    char segment[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS result = client.get_segment(status, &blob, &got, sizeof segment, segment);
        // isc_segment means that the segment was longer than the buffer: 40000 bytes arrive as
        // 32768 and then 7232.
        if (result == 0 || status[1] == isc_segment) {
            content.append(segment, got);
            continue;
        }
        if (status[1] == isc_segstr_eof) break;
        EIBError error = StatusError(status);
        ISC_STATUS_ARRAY closeStatus{};
        client.close_blob(closeStatus, &blob);
        throw error;
    }
    client.close_blob(status, &blob);
    CheckStatus(status);
    return content;
}

void TIBStatement::BindPlace(int place, short ind, int type, short subType, short scale, short length,
                             char* data) noexcept {
    XSQLVAR& v = InputVar(place);
    TPlace& p = FPlaces[static_cast<std::size_t>(place)];
    p.Ind = ind;
    // The added bit makes the client look at the indicator, without which -1 would not be sent as
    // NULL.
    v.sqltype = static_cast<ISC_SHORT>(type | 1);
    v.sqlsubtype = subType;
    v.sqlscale = scale;
    v.sqllen = length;
    v.sqldata = data;
    v.sqlind = &p.Ind;
}

void TIBStatement::SetPlaceNull(int place) noexcept {
    TPlace& p = FPlaces[static_cast<std::size_t>(place)];
    // An earlier setter may have changed type and length, so the described ones are put back.
    BindPlace(place, -1, p.DescribedType, p.DescribedSubType, p.DescribedScale, p.DescribedLength,
              p.NullData.data());
}

void TIBStatement::SetPlaceInteger(int place, int32_t value) noexcept {
    TPlace& p = FPlaces[static_cast<std::size_t>(place)];
    // Scale 0 lets the server convert: 5 sent to a NUMERIC(9,2) place means 5.00, not 0.05.
    const ISC_LONG n = value;
    std::memcpy(p.Value, &n, sizeof n);
    BindPlace(place, 0, SQL_LONG, 0, 0, sizeof n, p.Value);
}

void TIBStatement::SetPlaceTimestamp(int place, const ISC_TIMESTAMP& value) noexcept {
    TPlace& p = FPlaces[static_cast<std::size_t>(place)];
    std::memcpy(p.Value, &value, sizeof value);
    BindPlace(place, 0, SQL_TIMESTAMP, 0, 0, sizeof value, p.Value);
}

void TIBStatement::SetPlaceText(int place, const std::string& value) {
    // sqllen is a signed 16-bit field, so 32767 bytes is the limit.
    if (value.size() > SHRT_MAX) throw rtl::EDatabaseError("String parameter too long");
    TPlace& p = FPlaces[static_cast<std::size_t>(place)];
    // The place keeps its own copy because the client reads it at Execute, when the caller's
    // string may be gone.
    p.Text = value;
    const int described = p.DescribedType & ~1;
    // A text column keeps its character set; any other takes the text as it comes.
    const short subType = described == SQL_TEXT || described == SQL_VARYING ? p.DescribedSubType : 0;
    BindPlace(place, 0, SQL_TEXT, subType, 0, static_cast<short>(p.Text.size()), p.Text.data());
}

}  // namespace ib
