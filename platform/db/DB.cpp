/*
 * Converts column values between their stored kinds and C++ types, and keeps data sets and their
 * fields linked. A read on a field has its data set fill a TFieldData from the current record, and
 * a ValueAs function then converts it by kind. Field and data set point at each other, so
 * SetDataSet and both destructors must update the two sides together. Next, Edit and Insert need
 * an open data set, while a field changes its size or its data set only when closed. Derived data
 * sets supply the rows through InternalOpen, InternalNext and GetFieldData.
 */
#include "platform/db/DB.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>


namespace db {

namespace {

[[noreturn]] void InvalidConversion() { throw rtl::EDatabaseError("Invalid data conversion"); }

// Indexed by a value's Scale without a check, so Scale must stay within 0 to 4.
const int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000};

// Wraps instead of failing: 4294967297 gives 1.
int32_t Low32(int64_t v) noexcept { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Decimals dropped toward zero, then the low 32 bits, whatever the magnitude.
int32_t TruncatedLow32(double d) {
    if (!std::isfinite(d)) InvalidConversion();
    // The remainder keeps the sign and is smaller than 2^32, so the cast is defined even for
    // doubles beyond the int64_t range. For example, -4294967298.7 becomes -4294967298, then -2.
    return Low32(static_cast<int64_t>(std::fmod(std::trunc(d), 4294967296.0)));
}

// The exact decimal value, without trailing zeros.
std::string ScaledText(int64_t value, int scale) {
    // Negated as unsigned, because the smallest int64_t has no positive counterpart.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const auto power = static_cast<uint64_t>(kPowersOfTen[scale]);
    // The sign is written here because the whole part can be 0: -5 with scale 2 gives "-0.05".
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(magnitude / power);
    uint64_t fraction = magnitude % power;
    if (fraction == 0) return text;
    std::string digits = std::to_string(fraction);
    // Restores the zeros that the remainder lost: 1005 with scale 2 leaves 5, padded to "05", for
    // "10.05". The fraction isn't 0 here, so the loop that strips zeros stops at a digit.
    digits.insert(0, static_cast<std::size_t>(scale) - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += rtl::FormatSettings().DecimalSeparator;
    return text + digits;
}

// A number in the system's notation, blanks around it allowed.
double TextAsFloat(std::string_view text) {
    // Only spaces are skipped; empty or blank text raises rather than giving 0.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) InvalidConversion();
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    std::string s(text);
    // std::from_chars takes only a point. With a comma as separator "1,5" is read as 1.5, while
    // "1.5" raises.
    const char separator = rtl::FormatSettings().DecimalSeparator;
    for (char& c : s) {
        if (c == separator)
            c = '.';
        else if (c == '.' && separator != '.')
            InvalidConversion();
    }
    const char* begin = s.data();
    // std::from_chars accepts a leading minus but no plus.
    if (*begin == '+') ++begin;
    double result = 0;
    const auto [end, error] = std::from_chars(begin, s.data() + s.size(), result);
    // The whole text must be used up, so "12abc" raises instead of giving 12.
    if (error != std::errc() || end != s.data() + s.size()) InvalidConversion();
    return result;
}

}  // namespace

const char* FieldTypeName(TFieldType type) noexcept {
    switch (type) {
    case ftString: return "String";
    case ftSmallint: return "Smallint";
    case ftInteger: return "Integer";
    case ftLargeint: return "LargeInt";
    case ftBCD: return "BCD";
    case ftFloat: return "Float";
    case ftDate: return "Date";
    case ftTime: return "Time";
    case ftDateTime: return "DateTime";
    case ftBlob: return "Blob";
    case ftMemo: return "Memo";
    case ftBoolean: return "Boolean";
    case ftUnknown: break;
    }
    return "Unknown";
}

// ---- reading values -------------------------------------------------------------------

using TKind = TFieldData::TKind;

// Decimals are cut toward zero, so -199 with scale 2 gives -1, and larger results wrap to 32 bits.
// Dates, times and blobs raise.
int32_t ValueAsInteger(const TFieldData& v) {
    switch (v.Kind) {
    case TKind::Null: return 0;
    case TKind::Integer: return Low32(v.Int / kPowersOfTen[v.Scale]);
    case TKind::Float: return TruncatedLow32(v.Float);
    case TKind::Text: {
        int32_t value = 0;
        if (!rtl::TryStrToInt(std::string(v.Text), value)) InvalidConversion();
        return value;
    }
    default: InvalidConversion();
    }
}

// A date or time gives its TDateTime number unchanged. A scaled integer is divided as double, so
// 1250 with scale 2 gives 12.5.
double ValueAsFloat(const TFieldData& v) {
    switch (v.Kind) {
    case TKind::Null: return 0;
    case TKind::Integer: return static_cast<double>(v.Int) / static_cast<double>(kPowersOfTen[v.Scale]);
    case TKind::Float: return v.Float;
    case TKind::Date:
    case TKind::Time:
    case TKind::DateTime: return v.DateTime;
    case TKind::Text: return TextAsFloat(v.Text);
    default: InvalidConversion();
    }
}

// Plain numbers aren't taken as dates: Integer and Float raise.
rtl::TDateTime ValueAsDateTime(const TFieldData& v) {
    switch (v.Kind) {
    case TKind::Null: return 0;
    case TKind::Date:
    case TKind::Time:
    case TKind::DateTime: return v.DateTime;
    case TKind::Text: return rtl::StrToDateTime(std::string(v.Text));
    default: InvalidConversion();
    }
}

std::string ValueAsString(const TFieldData& v) {
    switch (v.Kind) {
    case TKind::Null: return std::string();
    case TKind::Integer: return v.Scale == 0 ? rtl::IntToStr(v.Int) : ScaledText(v.Int, v.Scale);
    case TKind::Float: return rtl::FloatToStr(v.Float);
    case TKind::Date: return rtl::DateToStr(v.DateTime);
    case TKind::Time: return rtl::TimeToStr(v.DateTime);
    case TKind::DateTime: return rtl::DateTimeToStr(v.DateTime);
    case TKind::Text:
    // Text is empty until a blob's content has been read, so the caller must have asked for it
    // first, as AsString does.
    case TKind::Blob: return std::string(v.Text);
    case TKind::Other: break;
    }
    InvalidConversion();
}

// ---- field definitions ------------------------------------------------------------------

const TFieldDef& TFieldDefs::Items(int index) const {
    // Checked before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    return FItems[static_cast<std::size_t>(index)];
}

int TFieldDefs::IndexOf(const std::string& name) const noexcept {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (rtl::SameText(FItems[i].Name, name)) return static_cast<int>(i);
    return -1;
}

// ---- fields -----------------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TField, classes::TComponent, b) {
    // Values go through the setters, so a Size read here meets the same checks as one set in code.
    b.String("FieldName", &TField::SetFieldName)
        .Custom("FieldKind",
                [](TField& f, const classes::TPropValue& v) {
                    static const std::vector<std::pair<std::string, int>> kinds = {
                        {"fkData", fkData},
                        {"fkCalculated", fkCalculated},
                        {"fkLookup", fkLookup},
                        {"fkInternalCalc", fkInternalCalc},
                        {"fkAggregate", fkAggregate}};
                    f.SetFieldKind(static_cast<TFieldKind>(classes::PropEnumValue(v, kinds)));
                })
        .String("Origin", &TField::SetOrigin)
        .Boolean("Required", &TField::SetRequired)
        .Integer("Size", &TField::SetSize);
}

TField::TField(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

TField::~TField() {
    // Without this the data set would keep a dangling pointer. FDataSet is already null if the
    // data set was destroyed first.
    if (FDataSet != nullptr) FDataSet->RemoveField(this);
}

void TField::SetDataSet(TDataSet* Value) {
    // Setting the same data set again does nothing, even while it is open, and keeps the field's
    // place in the list.
    if (Value == FDataSet) return;
    if ((FDataSet != nullptr && FDataSet->Active()) || (Value != nullptr && Value->Active()))
        throw rtl::EDatabaseError("Cannot perform this operation on an open dataset");
    if (FDataSet != nullptr) FDataSet->RemoveField(this);
    // Detached fully before joining the new list: if AddField throws, the field belongs to no data
    // set. The column number applied to the former one only.
    FDataSet = nullptr;
    FFieldNo = -1;
    if (Value != nullptr) {
        Value->AddField(this);
        FDataSet = Value;
    }
}

void TField::SetParentComponent(classes::TComponent* parent) {
    // A parent that isn't a data set, or a null one, leaves the field where it was.
    if (auto* dataSet = dynamic_cast<TDataSet*>(parent)) SetDataSet(dataSet);
}

void TField::SetSize(int Value) {
    if (FDataSet != nullptr && FDataSet->Active())
        throw rtl::EDatabaseError("Cannot perform this operation on an open dataset");
    // Virtual, and called before the store, so a refused size leaves the old one in place.
    CheckSize(Value);
    FSize = Value;
}

// Any size passes by default; fixed-size classes override this with CheckFixedSize.
void TField::CheckSize(int) const {}

void TField::CheckFixedSize(int Value) const {
    if (Value != 0) throw rtl::EDatabaseError("Invalid field size");
}

void TField::GetData(TFieldData& data, bool wantText) const {
    // Leaves data untouched, so callers must pass a fresh TFieldData, whose Kind is Null. A field
    // that is unattached, unbound or in a closed data set thus reads as NULL.
    if (FDataSet == nullptr || !FDataSet->Active() || FFieldNo < 0) return;
    FDataSet->GetFieldData(*this, data, wantText);
}

bool TField::IsNull() const {
    TFieldData data;
    // NULL can be told without a blob's content, so it isn't asked for.
    GetData(data, false);
    return data.Kind == TKind::Null;
}

int32_t TField::AsInteger() const {
    TFieldData data;
    GetData(data, false);
    return ValueAsInteger(data);
}

std::string TField::AsString() const {
    TFieldData data;
    // The one reader that asks for a blob's content. The result is a copy, since Text may point
    // into data.Buffer, which ends with this call.
    GetData(data, true);
    return ValueAsString(data);
}

double TField::AsFloat() const {
    TFieldData data;
    GetData(data, false);
    return ValueAsFloat(data);
}

rtl::TDateTime TField::AsDateTime() const {
    TFieldData data;
    GetData(data, false);
    return ValueAsDateTime(data);
}

DEFINE_COMPONENT_CLASS(TIntegerField, TField, b) {}

// TSmallintField inherits this, so it accepts an Integer column too.
bool TIntegerField::AcceptsType(TFieldType type) const { return type == ftInteger || type == ftSmallint; }

DEFINE_COMPONENT_CLASS(TSmallintField, TIntegerField, b) {}

DEFINE_COMPONENT_CLASS(TFloatField, TField, b) {}

DEFINE_COMPONENT_CLASS(TDateTimeField, TField, b) {}

// TDateField inherits this, so it also accepts time and date-time columns.
bool TDateTimeField::AcceptsType(TFieldType type) const {
    return type == ftDate || type == ftTime || type == ftDateTime;
}

DEFINE_COMPONENT_CLASS(TDateField, TDateTimeField, b) {}

DEFINE_COMPONENT_CLASS(TMemoField, TField, b) {
    b.Enum("BlobType", {{"ftMemo", ftMemo}, {"ftBlob", ftBlob}}, &TMemoField::SetBlobType);
}

TField* TFields::operator[](int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    return FItems[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(const std::string& name) const noexcept {
    // Among fields of the same name, the one that joined first wins.
    for (TField* f : FItems)
        if (rtl::SameText(f->FieldName(), name)) return f;
    return nullptr;
}

// ---- data sets -----------------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TDataSet, classes::TComponent, b) {
    b.Event("BeforeOpen", &TDataSet::SetBeforeOpen)
        .Event("AfterEdit", &TDataSet::SetAfterEdit)
        .Event("AfterInsert", &TDataSet::SetAfterInsert);
}

TDataSet::TDataSet(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

TDataSet::~TDataSet() {
    // The fields may outlive their data set when they are freed by someone else.
    for (TField* f : FFields.FItems) {
        // Otherwise the field's destructor would call RemoveField on a data set that is gone.
        f->FDataSet = nullptr;
        f->FFieldNo = -1;
    }
}

void TDataSet::Open() {
    if (Active()) return;
    // The handler still sees a closed data set, so it may change field sizes or attach fields.
    DoBeforeOpen();
    // State and Eof change only after this returns, so an exception leaves the data set inactive.
    // A result without rows is open with Eof set at once.
    const bool hasRow = InternalOpen();
    FState = dsBrowse;
    FEof = !hasRow;
}

void TDataSet::Close() {
    if (!Active()) return;
    InternalClose();
    FState = dsInactive;
    FEof = true;
}

void TDataSet::SetActive(bool Value) {
    if (Value)
        Open();
    else
        Close();
}

void TDataSet::Next() {
    CheckActive();
    // Nothing is ever written, so leaving edit or insert state is all there is.
    FState = dsBrowse;
    if (FEof) return;
    // With three rows, the third call sets Eof, as Open already made the first row current.
    if (!InternalNext()) FEof = true;
}

void TDataSet::Edit() {
    CheckActive();
    // A repeated Edit doesn't run AfterEdit again, and an insert stays an insert.
    if (FState == dsEdit || FState == dsInsert) return;
    FState = dsEdit;
    DoAfterEdit();
}

void TDataSet::Insert() {
    CheckActive();
    // Unlike Edit, each call runs the after-step, even when already inserting. The state is set
    // first so that the handler sees it.
    FState = dsInsert;
    DoAfterInsert();
}

TField* TDataSet::FieldByName(const std::string& name) const {
    TField* f = FFields.FindField(name);
    if (f == nullptr) throw rtl::EDatabaseError(rtl::Format("Field '%s' not found", name.c_str()));
    return f;
}

void TDataSet::DoBeforeOpen() {
    if (FBeforeOpen) FBeforeOpen(this);
}

void TDataSet::DoAfterEdit() {
    if (FAfterEdit) FAfterEdit(this);
}

void TDataSet::DoAfterInsert() {
    if (FAfterInsert) FAfterInsert(this);
}

void TDataSet::CheckActive() const {
    if (!Active()) throw rtl::EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::AddField(TField* field) { FFields.FItems.push_back(field); }

// Changes only the list and keeps the order of the rest; the caller resets the field's own
// pointer. A field not in the list is ignored.
void TDataSet::RemoveField(TField* field) noexcept {
    auto& items = FFields.FItems;
    items.erase(std::remove(items.begin(), items.end(), field), items.end());
}

}  // namespace db
