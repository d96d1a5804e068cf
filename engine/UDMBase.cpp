/*
 * Produces a quarterly text report of buildings added and removed, read from a database. Connect
 * opens the database and starts a transaction; BuildReport asks for the period and fills the
 * result window through AddedSection and RemovedSection, which share IBDataSet and replace one
 * line of its SQL in turn. For each accepted row AddBuildingRow runs the look-up queries, collects
 * a TBuildingValues and has the layout functions turn it into fixed-width lines. The address and
 * owner look-ups are cursors that move on with each read, so they must be run again for every
 * building.
 */
#include "engine/UDMBase.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/MyDataSet.h"
#include "forms/UDataF.h"
#include "forms/UWynikF.h"
#include "platform/db/DB.h"
#include "platform/ib/IBCustomDataSet.h"
#include "platform/rtl/Finally.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

using rtl::Format;

namespace {

// The number itself is kept in the list's pointer slot, so nothing is allocated or freed and the
// pointer must never be dereferenced. Going through intptr_t keeps the sign: -1 comes back as -1.
void* ToItem(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }
int32_t FromItem(void* item) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(item)); }

}  // namespace

// ---- integer list -----------------------------------------------------------------

int CompareIntegers(void* Item1, void* Item2) {
    const int32_t a = FromItem(Item1);
    const int32_t b = FromItem(Item2);
    // Compared rather than subtracted, since the difference of a large negative and a positive
    // number would overflow.
    if (a == b) return 0;
    return a > b ? 1 : -1;
}

// A sorted list takes the value at the place Find gives and accepts duplicates: adding 5 to 3, 5
// puts it at index 1, before the equal entry. The return value is the index used.
int TIntegerList::Add(int32_t Value) {
    if (!FSorted) return TList::Add(ToItem(Value));
    int position;
    Find(Value, position);
    Insert(position, Value);
    return position;
}

// Does not check the order. On a sorted list an index other than Find's would break the binary
// search.
void TIntegerList::Insert(int Index, int32_t Value) { TList::Insert(Index, ToItem(Value)); }

// Needs a sorted list. The search goes on to the left after a hit, so Index ends at the first of
// equal entries: 5 in 2, 5, 5, 9 gives 1. On a miss Index is the insertion point: 6 gives 3, and
// an empty list gives 0.
bool TIntegerList::Find(int32_t Value, int& Index) const {
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        // Halved as unsigned so that the sum cannot overflow.
        const int middle = static_cast<int>((static_cast<uint32_t>(low) + static_cast<uint32_t>(high)) >> 1);
        const int c = CompareIntegers(TList::Get(middle), ToItem(Value));
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) found = true;
        }
    }
    Index = low;
    return found;
}

// Both ways return the lowest matching index, or -1 if the value is absent.
int TIntegerList::IndexOf(int32_t Value) const {
    if (FSorted) {
        int index;
        return Find(Value, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (FromItem(TList::Get(i)) == Value) return i;
    return -1;
}

// On a miss Index is -1, not the insertion point that Find would give.
bool TIntegerList::Exists(int32_t Value, int& Index) const {
    Index = IndexOf(Value);
    return Index > -1;
}

void TIntegerList::Sort() { TList::Sort(&CompareIntegers); }

// Switching on sorts what is already there, and Add keeps the order from then on. Switching off
// leaves the entries as they are.
void TIntegerList::SetSorted(bool Value) {
    if (Value == FSorted) return;
    FSorted = Value;
    if (Value) Sort();
}

int32_t TIntegerList::Get(int Index) const { return FromItem(TList::Get(Index)); }

// ---- quarter boundaries ---------------------------------------------------------------

namespace {

// The year is 64 bits wide so that one year more or less than the largest or smallest 32-bit
// number cannot overflow before BoundaryText checks it.
struct TBoundary {
    int64_t Year;
    int Month;
    int Day;
};

std::string BoundaryText(const TBoundary& b) {
    // Checked before the cast to int. Year 1 with quarter "I" asks for a start in year 0 and ends
    // here.
    if (b.Year < 1 || b.Year > 9999) throw rtl::EConvertError("Invalid argument to date encode");
    return rtl::DateToStr(rtl::EncodeDate(static_cast<int>(b.Year), b.Month, b.Day));
}

}  // namespace

// The quarter is matched as exact Roman text: for 2024, "III" gives 1 July 2024 and "I" gives 31
// December 2023.
std::string QuarterStartDate(const std::string& Year, const std::string& Quarter) {
    const int64_t y = rtl::StrToInt(Year);
    if (Quarter == "I") return BoundaryText({y - 1, 12, 31});
    if (Quarter == "II") return BoundaryText({y, 4, 1});
    if (Quarter == "III") return BoundaryText({y, 7, 1});
    if (Quarter == "IV") return BoundaryText({y, 10, 1});
    return BoundaryText({y, 1, 1});
}

// For the four quarters this is the first day after the quarter, and the queries compare with "<",
// so the day itself is left out: "IV" of 2024 gives 1 January 2025.
std::string QuarterEndDate(const std::string& Year, const std::string& Quarter) {
    const int64_t y = rtl::StrToInt(Year);
    if (Quarter == "I") return BoundaryText({y, 4, 1});
    if (Quarter == "II") return BoundaryText({y, 7, 1});
    if (Quarter == "III") return BoundaryText({y, 10, 1});
    if (Quarter == "IV") return BoundaryText({y + 1, 1, 1});
    return BoundaryText({y, 12, 1});
}

// ---- report text layout ---------------------------------------------------------------

namespace {

// The widths up to BuildKindWidth add up to 132, which is ColumnGroupIndent. With the premises
// column and eight room columns, 7 + 8 * 3, they reach 163, which is SeparatorLength. A changed
// width must be carried over to both.
const int BuildingWidth = 12;
const int AddressWidth = 40;
const int OwnerWidth = 50;
const int FunctionWidth = 18;
const int AreaWidth = 5;
const int BuildKindWidth = 7;
const int PremisesWidth = 7;
const int RoomWidth = 3;
const int ContinuationTail = 25;
const int SeparatorLength = 163;
const int ColumnGroupIndent = 132;

}  // namespace

// Only pads, never cuts, so an overlong text pushes the later columns to the right. Lengths are
// bytes, which match characters in a single-byte code page such as WIN1250. Len is tested for a
// positive value first, because a negative one would turn into a huge size_t.
std::string PadRight(const std::string& S, int Len) {
    std::string result = S;
    if (Len > 0 && result.size() < static_cast<std::size_t>(Len)) result.append(Len - result.size(), ' ');
    return result;
}

std::string SectionHeading(bool Removed, const std::string& Quarter, const std::string& Year) {
    const char* format = Removed ? "Budynki usuni\xEAte w %s kwartale %s roku:" : "Budynki dodane w %s kwartale %s roku:";
    return Format(format, Quarter.c_str(), Year.c_str());
}

std::string ColumnGroupLine() { return std::string(ColumnGroupIndent, ' ') + "Licz.      Liczba izb"; }

std::string ColumnTitleLine(bool Removed) {
    // The titles go through MainLine like any row, so they follow the column widths and lose the
    // same column in the removed section.
    TBuildingValues titles;
    titles.Building = "Budynek";
    titles.Address = "Adres";
    // The literal is split because "a" is a hexadecimal digit and would otherwise be read as part
    // of the \xB3 escape.
    titles.Owner = "W\xB3" "asciciel";
    titles.Function = "Funkcja";
    titles.Area = "Pow.";
    titles.BuildKind = "Budow.";
    titles.Premises = "lok.";
    for (int i = 0; i < 7; ++i) titles.Rooms[i] = std::to_string(i + 1);
    titles.RoomsOver7 = ">7";
    return MainLine(titles, Removed);
}

std::string SeparatorLine() { return std::string(SeparatorLength, '-'); }

std::string MainLine(const TBuildingValues& Values, bool Removed) {
    std::string line;
    // Longer than the 163 characters of a full row, so the string does not grow again while the
    // values fit their columns.
    line.reserve(176);
    line += PadRight(Values.Building, BuildingWidth);
    line += PadRight(Values.Address, AddressWidth);
    line += PadRight(Values.Owner, OwnerWidth);
    line += PadRight(Values.Function, FunctionWidth);
    line += PadRight(Values.Area, AreaWidth);
    // Without this column a removed row is 7 characters shorter, 156 instead of 163, and the
    // columns after it move left.
    if (!Removed) line += PadRight(Values.BuildKind, BuildKindWidth);
    line += PadRight(Values.Premises, PremisesWidth);
    for (const auto& rooms : Values.Rooms) line += PadRight(rooms, RoomWidth);
    line += PadRight(Values.RoomsOver7, RoomWidth);
    return line;
}

std::string ContinuationLine(const std::string& Address, const std::string& Owner) {
    return PadRight("", BuildingWidth) + PadRight(Address, AddressWidth) + PadRight(Owner, OwnerWidth) +
           PadRight("", ContinuationTail);
}

namespace {

// The double is m * 2^e exactly; so is m * 100 * 2^e, which needs no more than
// 60 bits for m * 100, so integer shifts give the hundredths exactly.
// False when the rounded value does not fit a signed 64-bit integer.
bool ExactHundredths(double Value, uint64_t& Magnitude) {
    int exponent = 0;
    // The fraction times 2^53 is a whole number, so the cast loses nothing, and Value * 100 equals
    // product * 2^shift. For 0.5 the product is 100 * 2^52 and shift is -53, which gives 50.
    const double fraction = std::frexp(std::fabs(Value), &exponent);
    const auto product = static_cast<uint64_t>(std::ldexp(fraction, 53)) * 100;
    const int shift = exponent - 53;
    // A signed 64-bit integer reaches one further on the negative side, hence the two limits.
    const uint64_t limit = std::signbit(Value) ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (shift >= 0) {
        // Shifting a 64-bit number by 64 or more is undefined, so that is tested first. Comparing
        // with the limit shifted down finds an overflow without causing it.
        if (shift >= 64 || product > (limit >> shift)) return false;
        Magnitude = product << shift;
        return true;
    }
    const int right = -shift;
    if (right >= 64) {
        // v * 100 lies below 1/16 then: it rounds to 0.
        Magnitude = 0;
        return true;
    }
    uint64_t whole = product >> right;
    const uint64_t rest = product & ((uint64_t{1} << right) - 1);
    const uint64_t half = uint64_t{1} << (right - 1);
    // Rounds to nearest, with exact halves going to the even neighbour: 0.125 is 12.5 hundredths
    // and gives 12, 0.375 is 37.5 and gives 38. The stored binary value decides, so 2.675, held
    // slightly below that, gives 267.
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    if (whole > limit) return false;
    Magnitude = whole;
    return true;
}

}  // namespace

std::string AreaText(double Value) {
    uint64_t magnitude = 0;
    // Infinities, NaN and values too large for the integer path take the general conversion
    // instead.
    if (!std::isfinite(Value) || !ExactHundredths(Value, magnitude)) return rtl::FloatToStr(Value);
    // A small negative value such as -0.001 rounds to zero and is printed as "0", not "-0".
    const bool negative = std::signbit(Value) && magnitude != 0;
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / 100);
    const unsigned hundredths = static_cast<unsigned>(magnitude % 100);
    // Trailing zeros are dropped but a leading one is kept: 1200 gives "12", 1250 gives "12.5" and
    // 1205 gives "12.05" when the separator is a point.
    if (hundredths != 0) {
        text += rtl::FormatSettings().DecimalSeparator;
        text += static_cast<char>('0' + hundredths / 10);
        if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
    }
    return text;
}

// ---- column readers ---------------------------------------------------------------------

namespace {
// A closed query counts as finished, and Eof is asked only of an open one.
bool AtEnd(TMySQL* Query) { return !Query->Open() || Query->Eof(); }
}  // namespace

// Default stands in for a missing row only; a null in an existing row is left to AsInteger.
int32_t GetFieldInt(TMySQL* Query, int Index, int32_t Default) {
    if (AtEnd(Query)) return Default;
    return Query->Fields(Index).AsInteger();
}

std::string GetFieldStr(TMySQL* Query, int Index, const std::string& Default) {
    if (AtEnd(Query)) return Default;
    return Query->Fields(Index).AsString();
}

// ---- the data module ------------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TDMBase, classes::TDataModule, b) {
    b.Field("IBDataBase", &TDMBase::IBDataBase)
        .Field("IBTransaction", &TDMBase::IBTransaction)
        .Field("IBDataSet", &TDMBase::IBDataSet)
        .Field("IBDataSetID", &TDMBase::IBDataSetID)
        .Field("IBDataSetIDB", &TDMBase::IBDataSetIDB)
        .Field("IBDataSetFUZ", &TDMBase::IBDataSetFUZ)
        .Field("IBDataSetWRT", &TDMBase::IBDataSetWRT)
        .Field("IBDataSetDWR", &TDMBase::IBDataSetDWR)
        .Field("IBDataSetRBB", &TDMBase::IBDataSetRBB)
        .Field("IBDataSetPEW", &TDMBase::IBDataSetPEW)
        .Field("IBDataSetPEU", &TDMBase::IBDataSetPEU)
        .Field("IBDataSetRZN", &TDMBase::IBDataSetRZN)
        .Field("IBDataSetSCN", &TDMBase::IBDataSetSCN)
        .Field("IBDataSetDTW", &TDMBase::IBDataSetDTW)
        .Field("IBDataSetDTU", &TDMBase::IBDataSetDTU)
        .Field("IBDataSetOSOU", &TDMBase::IBDataSetOSOU)
        .Field("IBDataSetOSOW", &TDMBase::IBDataSetOSOW)
        .Field("IBDataSetDOWW", &TDMBase::IBDataSetDOWW)
        .Field("IBDataSetDOWU", &TDMBase::IBDataSetDOWU)
        .Field("IBDataSetZMA", &TDMBase::IBDataSetZMA)
        .Field("IBDataSetSTATUS", &TDMBase::IBDataSetSTATUS)
        .Field("IBDataSetRJDR", &TDMBase::IBDataSetRJDR)
        .Field("IBDataSetTYPJEDN", &TDMBase::IBDataSetTYPJEDN)
        .Field("IBDataSetIDOBR", &TDMBase::IBDataSetIDOBR)
        .Field("IBDataSetUID", &TDMBase::IBDataSetUID)
        .Field("IBDataSetLKON", &TDMBase::IBDataSetLKON)
        .Field("IBDataSetLOKS", &TDMBase::IBDataSetLOKS)
        .Field("IBDataSetPEUPP", &TDMBase::IBDataSetPEUPP)
        .Field("IBDataSetOPIS", &TDMBase::IBDataSetOPIS)
        .Field("IBDataSetLKONP", &TDMBase::IBDataSetLKONP)
        .Field("IBDataSetLOK", &TDMBase::IBDataSetLOK)
        .Field("IBDataSetCTRL", &TDMBase::IBDataSetCTRL)
        .Field("IBDataSetSIDB", &TDMBase::IBDataSetSIDB)
        .Field("IBDataSetID_ROB", &TDMBase::IBDataSetID_ROB)
        .Field("Q", &TDMBase::Q)
        .Field("ImageList", &TDMBase::ImageList)
        .Field("IBDataSetFUNKCJA", &TDMBase::IBDataSetFUNKCJA)
        .Field("QAdr", &TDMBase::QAdr)
        .Field("QWl", &TDMBase::QWl)
        .Field("QL", &TDMBase::QL)
        .Field("QLI", &TDMBase::QLI)
        .Field("QLI8", &TDMBase::QLI8)
        .Field("QB", &TDMBase::QB);
}

TDMBase::TDMBase(classes::TComponent* AOwner) : classes::TDataModule(AOwner) {
    // Reads the layout for the component names registered above, so the component members are
    // ready for use only after this call.
    classes::ReadComponentResource(this, "UDMBase.dfm");
}

TDMBase::~TDMBase() = default;

void TDMBase::Connect(const std::string& DatabaseName, const std::string& UserName, const std::string& Password) {
    rtl::TStrings& params = IBDataBase->Params();
    // Cleared first so that a second attempt does not leave the earlier user name and password in
    // the list.
    params.Clear();
    IBDataBase->SetDatabaseName(DatabaseName);
    params.Add(Format("user_name=%s", UserName.c_str()));
    params.Add(Format("password=%s", Password.c_str()));
    // The texts in this code are WIN1250 bytes as well, so database values and fixed titles can
    // share one line, and PadRight can count a byte as a column.
    params.Add("lc_ctype=WIN1250");
    params.Add("sql_role_name=ZAPIS");
    // Opening the database and starting the transaction share one handler, so a failure of either
    // shows the same message.
    try {
        IBDataBase->SetConnected(true);
        IBTransaction->StartTransaction();
    } catch (const rtl::Exception& E) {
        ui::Application()->MessageBox(
            "Nie powiod\xB3o si\xEA po\xB3\xB9" "czenie z baz\xB9, przyczyna:\r\n" + E.Message(), "Uwaga!",
            ui::MB_OK | ui::MB_ICONERROR);
        // EAbort is by convention the silent exception: the caller is stopped, but the user does
        // not get a second message.
        throw rtl::EAbort();
    }
}

void TDMBase::BuildReport() {
    std::unique_ptr<TDataF> DataF(new TDataF(nullptr));
    std::unique_ptr<TWynikF> WynikF(new TWynikF(nullptr));
    std::unique_ptr<TIntegerList> List(new TIntegerList);
    // Declared after the three pointers, so it runs before their own destructors and fixes the
    // order of release, on the early return and on exceptions too.
    rtl::TFinally release([&] {
        DataF.reset();
        List.reset();
        WynikF.reset();
    });

    // Set while the list is still empty; from here on look-ups are binary searches and Add keeps
    // the order.
    List->SetSorted(true);
    DataF->CBKwartal->SetItemIndex(0);
    if (DataF->ShowModal() != ui::mrOk) return;

    {
        const ui::TCursor Save = ui::Screen()->Cursor();
        ui::Screen()->SetCursor(ui::crHourGlass);
        // The block ends before the result window is shown, so the old cursor is back by then, and
        // also when a section throws.
        rtl::TFinally restore([&] { ui::Screen()->SetCursor(Save); });
        WynikF->FRok = DataF->ERok->Text();
        WynikF->FKwartal = DataF->CBKwartal->Text();
        AddedSection(DataF.get(), WynikF.get(), List.get());
        RemovedSection(DataF.get(), WynikF.get());
    }
    WynikF->ShowModal();
}

void TDMBase::AddedSection(TDataF* DataF, TWynikF* WynikF, TIntegerList* List) {
    const std::string Year = DataF->ERok->Text();
    const std::string Quarter = DataF->CBKwartal->Text();
    rtl::TStrings& sql = IBDataSet->SelectSQL();
    switch (DataF->CBKwartal->ItemIndex()) {
    // The first quarter has no lower bound and the last has no upper one; RBB = :rok limits them
    // instead. For 2024, the last quarter also takes a DTU in 2025 if RBB is 2024.
    case 0:
        sql.Put(3, "and b.DTU<:DtDo and b.RBB=:rok");
        IBDataSet->ParamByName("DtDo").SetAsString(QuarterEndDate(Year, Quarter));
        break;
    case 1:
    case 2:
        sql.Put(3, "and b.DTU>:Dtod and b.DTU<:DtDo and b.RBB=:rok");
        IBDataSet->ParamByName("DtOd").SetAsString(QuarterStartDate(Year, Quarter));
        IBDataSet->ParamByName("DtDo").SetAsString(QuarterEndDate(Year, Quarter));
        break;
    case 3:
        sql.Put(3, "and b.DTU>:DtOd and b.RBB=:rok");
        IBDataSet->ParamByName("DtOd").SetAsString(QuarterStartDate(Year, Quarter));
        break;
    default:
        break;
    }
    // Stands after the switch because each of the conditions set above contains :rok.
    IBDataSet->ParamByName("rok").SetAsInteger(rtl::StrToInt(Year));
    IBDataSet->Open();

    auto& lines = WynikF->RichEdit->Lines();
    lines.Add(SectionHeading(false, Quarter, Year));
    lines.Add(ColumnGroupLine());
    lines.Add(ColumnTitleLine(false));
    lines.Add(SeparatorLine());

    while (!IBDataSet->Eof()) {
        int index;
        // Several versions of a building can fall into the period. Only the first one in the
        // query's order is printed, and its ID keeps out the rest.
        if (!List->Exists(IBDataSetID->AsInteger(), index)) {
            AddBuildingRow(WynikF, false);
            List->Add(IBDataSetID->AsInteger());
        }
        IBDataSet->Next();
    }
}

void TDMBase::RemovedSection(TDataF* DataF, TWynikF* WynikF) {
    const std::string Year = DataF->ERok->Text();
    const std::string Quarter = DataF->CBKwartal->Text();
    // Selects by DTW with both bounds in every quarter. This condition has no :rok, so the year is
    // not set as a parameter here.
    IBDataSet->SelectSQL().Put(3, "and b.DTW>:Dtod and b.DTW<:DtDo");
    IBDataSet->ParamByName("DtOd").SetAsString(QuarterStartDate(Year, Quarter));
    IBDataSet->ParamByName("DtDo").SetAsString(QuarterEndDate(Year, Quarter));
    IBDataSet->Open();

    auto& lines = WynikF->RichEdit->Lines();
    for (int i = 0; i < 3; ++i) lines.Add("");
    lines.Add(SectionHeading(true, Quarter, Year));
    lines.Add(ColumnGroupLine());
    lines.Add(ColumnTitleLine(true));
    lines.Add(SeparatorLine());

    while (!IBDataSet->Eof()) {
        QB->Close();
        QB->ParamByName("par").SetAsInteger(IBDataSetID->AsInteger());
        QB->ParamByName("dt").SetAsDateTime(IBDataSetDTW->AsDateTime());
        QB->ExecQuery();
        // A row is printed when QB returns 0 or no row for this building and moment. No list of
        // IDs is kept here, so a building with two rows that pass is printed twice.
        if (GetFieldInt(QB, 0, 0) == 0) AddBuildingRow(WynikF, true);
        IBDataSet->Next();
    }
}

namespace {

// Close, set the building, execute: a look-up's first row is then current.
void RunLookUp(TMySQL* Query, int32_t BuildingID) {
    Query->Close();
    Query->ParamByName("par").SetAsInteger(BuildingID);
    Query->ExecQuery();
}

}  // namespace

void TDMBase::AddBuildingRow(TWynikF* WynikF, bool Removed) {
    const int32_t ID = IBDataSetID->AsInteger();
    TBuildingValues values;

    // Both queries are left open on their first row; GetAddressText and GetOwnerText read from
    // them further down.
    RunLookUp(QAdr, ID);
    RunLookUp(QWl, ID);
    // Q also needs DTU, so RunLookUp does not fit. It feeds only the column that removed rows
    // leave out and is skipped for them.
    if (!Removed) {
        Q->Close();
        Q->ParamByName("ID").SetAsInteger(ID);
        Q->ParamByName("DTU").SetAsDateTime(IBDataSetDTU->AsDateTime());
        Q->ExecQuery();
    }
    RunLookUp(QL, ID);
    values.Premises = GetFieldStr(QL, 0, "");
    // One run for each room count: the answer for IZ = n goes to Rooms[n - 1], and a run without a
    // row leaves that column blank.
    for (int n = 1; n <= 7; ++n) {
        QLI->Close();
        QLI->ParamByName("par").SetAsInteger(ID);
        QLI->ParamByName("IZ").SetAsInteger(n);
        QLI->ExecQuery();
        values.Rooms[n - 1] = GetFieldStr(QLI, 0, "");
    }
    RunLookUp(QLI8, ID);
    values.RoomsOver7 = GetFieldStr(QLI8, 0, "");
    // No row counts as 0 here and therefore gives "1".
    if (!Removed) values.BuildKind = GetFieldInt(Q, 0, 0) != 0 ? "2,3" : "1";

    values.Area = AreaText(IBDataSetPEW->AsFloat());
    values.Building = IBDataSetIDOBR->AsString() + "-" + IBDataSetIDB->AsString();
    values.Function = IBDataSetFUNKCJA->AsString();
    // These two calls take the first address and the first owner and step both queries on, so the
    // loop below starts with the second of each.
    values.Address = GetAddressText();
    values.Owner = GetOwnerText();

    auto& lines = WynikF->RichEdit->Lines();
    lines.Add(MainLine(values, Removed));
    // Runs until both queries are finished, and the shorter one leaves its column blank. Two
    // addresses and three owners give the main line and two continuation lines, the last without
    // an address.
    while (!AtEnd(QAdr) || !AtEnd(QWl)) {
        const std::string address = GetAddressText();
        const std::string owner = GetOwnerText();
        lines.Add(ContinuationLine(address, owner));
    }
}

std::string TDMBase::GetAddressText() {
    std::string result;
    // A finished query also comes this way, since the default is 0, and yields an empty text
    // rather than a stray comma.
    if (GetFieldInt(QAdr, 0, 0) == 0) {
        result = GetFieldStr(QAdr, 1, "");
    } else {
        // "Lipno", "Polna" and "5" in columns 2, 3 and 4 give "Lipno, Polna 5". If column 2 is
        // empty, column 5 takes its place.
        const std::string town = GetFieldStr(QAdr, 2, "");
        result = (town.empty() ? GetFieldStr(QAdr, 5, "") : town) + ", " + GetFieldStr(QAdr, 3, "") + " " +
                 GetFieldStr(QAdr, 4, "");
    }
    // Each call uses up one row, which is what lets the loop in AddBuildingRow come to an end. The
    // text has to be complete before this step.
    QAdr->Next();
    return result;
}

std::string TDMBase::GetOwnerText() {
    std::string result = GetFieldStr(QWl, 0, "");
    // Called even when the owners have run out, because the caller steps both queries together.
    QWl->Next();
    return result;
}
