// The data module of one report run: connection, queries and the report.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

namespace db {
class TIntegerField;
class TSmallintField;
class TFloatField;
class TDateField;
class TDateTimeField;
class TMemoField;
}  // namespace db
namespace ib {
class TIBStringField;
}
namespace ui {
class TImageList;
}

class TMyDataBase;
class TMyTransaction;
class TMyDataSet;
class TMySQL;
class TWynikF;
class TDataF;

// ---- integer list ---------------------------------------------------------------

// 0 when equal, 1 when the first is greater, -1 when it is less.
int CompareIntegers(void* Item1, void* Item2);

// 32-bit integers held in the slots of a pointer list, with a sorted mode.
class TIntegerList : public rtl::TList {
public:
    int Add(int32_t Value);
    void Insert(int Index, int32_t Value);
    bool Find(int32_t Value, int& Index) const;
    int IndexOf(int32_t Value) const;
    bool Exists(int32_t Value, int& Index) const;
    void Sort();
    void SetSorted(bool Value);
    bool Sorted() const noexcept { return FSorted; }
    int32_t Get(int Index) const;
    int32_t operator[](int Index) const { return Get(Index); }

private:
    bool FSorted = false;
};

// ---- quarter boundaries ---------------------------------------------------------------

// Both boundaries are exclusive; the texts are in the short date format.
std::string QuarterStartDate(const std::string& Year, const std::string& Quarter);
std::string QuarterEndDate(const std::string& Year, const std::string& Quarter);

// ---- report text layout ---------------------------------------------------------------

// S followed by blanks up to Len; never cut.
std::string PadRight(const std::string& S, int Len);

struct TBuildingValues {
    std::string Building;
    std::string Address;
    std::string Owner;
    std::string Function;
    std::string Area;
    std::string BuildKind;  // added section only
    std::string Premises;
    std::string Rooms[7];
    std::string RoomsOver7;
};

std::string SectionHeading(bool Removed, const std::string& Quarter, const std::string& Year);
std::string ColumnGroupLine();
std::string ColumnTitleLine(bool Removed);
std::string SeparatorLine();
std::string MainLine(const TBuildingValues& Values, bool Removed);
std::string ContinuationLine(const std::string& Address, const std::string& Owner);
// The area in hundredths, rounded half to even, with the decimal separator.
std::string AreaText(double Value);

// ---- column readers ---------------------------------------------------------------------

// The column of the current row, or the default when the query is at its end.
int32_t GetFieldInt(TMySQL* Query, int Index, int32_t Default);
std::string GetFieldStr(TMySQL* Query, int Index, const std::string& Default);

// ---- the data module ------------------------------------------------------------------------

class TDMBase : public classes::TDataModule {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TDMBase(classes::TComponent* AOwner);
    ~TDMBase() override;

    void Connect(const std::string& DatabaseName, const std::string& UserName, const std::string& Password);
    void BuildReport();
    void AddBuildingRow(TWynikF* WynikF, bool Removed);
    std::string GetAddressText();
    std::string GetOwnerText();

    TMyDataBase* IBDataBase = nullptr;
    TMyTransaction* IBTransaction = nullptr;
    TMyDataSet* IBDataSet = nullptr;
    db::TIntegerField* IBDataSetID = nullptr;
    ib::TIBStringField* IBDataSetIDB = nullptr;
    db::TSmallintField* IBDataSetFUZ = nullptr;
    db::TFloatField* IBDataSetWRT = nullptr;
    db::TDateField* IBDataSetDWR = nullptr;
    db::TSmallintField* IBDataSetRBB = nullptr;
    db::TFloatField* IBDataSetPEW = nullptr;
    db::TFloatField* IBDataSetPEU = nullptr;
    ib::TIBStringField* IBDataSetRZN = nullptr;
    db::TSmallintField* IBDataSetSCN = nullptr;
    db::TDateTimeField* IBDataSetDTW = nullptr;
    db::TDateTimeField* IBDataSetDTU = nullptr;
    db::TIntegerField* IBDataSetOSOU = nullptr;
    db::TIntegerField* IBDataSetOSOW = nullptr;
    db::TIntegerField* IBDataSetDOWW = nullptr;
    db::TIntegerField* IBDataSetDOWU = nullptr;
    db::TIntegerField* IBDataSetZMA = nullptr;
    db::TSmallintField* IBDataSetSTATUS = nullptr;
    db::TIntegerField* IBDataSetRJDR = nullptr;
    db::TSmallintField* IBDataSetTYPJEDN = nullptr;
    db::TIntegerField* IBDataSetIDOBR = nullptr;
    db::TIntegerField* IBDataSetUID = nullptr;
    db::TFloatField* IBDataSetLKON = nullptr;
    db::TIntegerField* IBDataSetLOKS = nullptr;
    db::TFloatField* IBDataSetPEUPP = nullptr;
    db::TMemoField* IBDataSetOPIS = nullptr;
    db::TFloatField* IBDataSetLKONP = nullptr;
    db::TIntegerField* IBDataSetLOK = nullptr;
    ib::TIBStringField* IBDataSetCTRL = nullptr;
    ib::TIBStringField* IBDataSetSIDB = nullptr;
    db::TIntegerField* IBDataSetID_ROB = nullptr;
    TMySQL* Q = nullptr;
    ui::TImageList* ImageList = nullptr;
    ib::TIBStringField* IBDataSetFUNKCJA = nullptr;
    TMySQL* QAdr = nullptr;
    TMySQL* QWl = nullptr;
    TMySQL* QL = nullptr;
    TMySQL* QLI = nullptr;
    TMySQL* QLI8 = nullptr;
    TMySQL* QB = nullptr;

private:
    void AddedSection(TDataF* DataF, TWynikF* WynikF, TIntegerList* List);
    void RemovedSection(TDataF* DataF, TWynikF* WynikF);
};
