// Data sets, their fields and field definitions: what a data set of the
// database layer offers whatever the database behind it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace db {

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBCD,
    ftFloat,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftMemo,
    ftBoolean,
};

// "Integer", "String", "BCD", ...: the names the type-mismatch message uses.
const char* FieldTypeName(TFieldType type) noexcept;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// ---- one value of the current record ------------------------------------------------

// A column's value as a data set or a statement holds it, for the readers
// below. Text points into the holder's buffer; Buffer holds a blob's content
// once it has been read.
struct TFieldData {
    enum class TKind { Null, Integer, Float, Date, Time, DateTime, Text, Blob, Other };
    TKind Kind = TKind::Null;
    int64_t Int = 0;  // Integer: the value times 10^Scale
    int Scale = 0;    // Integer: decimal places, 0 to 4
    double Float = 0;
    rtl::TDateTime DateTime = 0;
    std::string_view Text;  // Text; Blob once its content is read
    std::string Buffer;
};

// Reading a value; NULL gives 0, the empty text, 0 and the date-time 0.
// What can't be converted raises EDatabaseError "Invalid data conversion".
int32_t ValueAsInteger(const TFieldData& v);
double ValueAsFloat(const TFieldData& v);
rtl::TDateTime ValueAsDateTime(const TFieldData& v);
std::string ValueAsString(const TFieldData& v);

// ---- field definitions ------------------------------------------------------------------

struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
};

class TFieldDefs {
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // Raises EListError "List index out of bounds (%d)".
    const TFieldDef& Items(int index) const;
    // The first definition of that name, without regard to letter case; -1 when none.
    int IndexOf(const std::string& name) const noexcept;
    void Add(TFieldDef def) { FItems.push_back(std::move(def)); }
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<TFieldDef> FItems;
};

class TDataSet;

// ---- fields -------------------------------------------------------------------------------

class TField : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TField(classes::TComponent* AOwner);
    ~TField() override;

    TDataSet* DataSet() const noexcept { return FDataSet; }
    // Joins the data set's field list at its end (leaves the former one's).
    void SetDataSet(TDataSet* Value);
    // A field read inside a data set's block belongs to that data set.
    void SetParentComponent(classes::TComponent* parent) override;

    const std::string& FieldName() const noexcept { return FFieldName; }
    void SetFieldName(const std::string& Value) { FFieldName = Value; }
    TFieldKind FieldKind() const noexcept { return FFieldKind; }
    void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
    const std::string& Origin() const noexcept { return FOrigin; }
    void SetOrigin(const std::string& Value) { FOrigin = Value; }
    bool Required() const noexcept { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    int Size() const noexcept { return FSize; }
    // Only while the data set is closed; the class decides which sizes it takes.
    void SetSize(int Value);

    // The field's own type, and whether it can hold a column of that type.
    virtual TFieldType DataType() const = 0;
    virtual bool AcceptsType(TFieldType type) const = 0;

    // The value in the data set's current record.
    bool IsNull() const;
    int32_t AsInteger() const;
    std::string AsString() const;
    double AsFloat() const;
    rtl::TDateTime AsDateTime() const;

    // The column of the data set's record this field reads; -1 when none.
    int FieldNo() const noexcept { return FFieldNo; }

protected:
    // Raises "Invalid field size" for a size this class can't have.
    virtual void CheckSize(int Value) const;
    // The fixed-size classes take only size 0.
    void CheckFixedSize(int Value) const;

private:
    friend class TDataSet;
    void GetData(TFieldData& data, bool wantText) const;

    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    TFieldKind FFieldKind = fkData;
    std::string FOrigin;
    bool FRequired = false;
    int FSize = 0;
    int FFieldNo = -1;
};

class TIntegerField : public TField {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TIntegerField(classes::TComponent* AOwner) : TField(AOwner) {}
    TFieldType DataType() const override { return ftInteger; }
    bool AcceptsType(TFieldType type) const override;

protected:
    void CheckSize(int Value) const override { CheckFixedSize(Value); }
};

class TSmallintField : public TIntegerField {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TSmallintField(classes::TComponent* AOwner) : TIntegerField(AOwner) {}
    TFieldType DataType() const override { return ftSmallint; }
};

class TFloatField : public TField {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TFloatField(classes::TComponent* AOwner) : TField(AOwner) {}
    TFieldType DataType() const override { return ftFloat; }
    bool AcceptsType(TFieldType type) const override { return type == ftFloat; }

protected:
    void CheckSize(int Value) const override { CheckFixedSize(Value); }
};

class TDateTimeField : public TField {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TDateTimeField(classes::TComponent* AOwner) : TField(AOwner) {}
    TFieldType DataType() const override { return ftDateTime; }
    bool AcceptsType(TFieldType type) const override;

protected:
    void CheckSize(int Value) const override { CheckFixedSize(Value); }
};

class TDateField : public TDateTimeField {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TDateField(classes::TComponent* AOwner) : TDateTimeField(AOwner) {}
    TFieldType DataType() const override { return ftDate; }
};

// A blob field: text (ftMemo) or bytes (ftBlob).
class TMemoField : public TField {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TMemoField(classes::TComponent* AOwner) : TField(AOwner) {}
    TFieldType DataType() const override { return FBlobType; }
    bool AcceptsType(TFieldType type) const override { return type == ftMemo || type == ftBlob; }
    TFieldType BlobType() const noexcept { return FBlobType; }
    void SetBlobType(int Value) { FBlobType = static_cast<TFieldType>(Value); }

private:
    TFieldType FBlobType = ftMemo;
};

// The data set's fields in their order.
class TFields {
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // Raises EListError "List index out of bounds (%d)".
    TField* operator[](int index) const;
    TField* FindField(const std::string& name) const noexcept;

private:
    friend class TDataSet;
    std::vector<TField*> FItems;
};

// ---- data sets -----------------------------------------------------------------------------

class TDataSet : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TDataSet(classes::TComponent* AOwner);
    ~TDataSet() override;

    // DoBeforeOpen first, while still closed; any error leaves it closed.
    void Open();
    void Close();
    bool Active() const noexcept { return FState != dsInactive; }
    void SetActive(bool Value);
    TDataSetState State() const noexcept { return FState; }

    // Set when there is no current record: no rows, or Next went past the last.
    bool Eof() const noexcept { return FEof; }
    void Next();

    // Only enter the state and run the after-step: this layer writes nothing.
    void Edit();
    void Insert();

    TFields& Fields() noexcept { return FFields; }
    const TFields& Fields() const noexcept { return FFields; }
    // Raises EDatabaseError "Field '%s' not found".
    TField* FieldByName(const std::string& name) const;
    TField* FindField(const std::string& name) const noexcept { return FFields.FindField(name); }
    TFieldDefs& FieldDefs() noexcept { return FFieldDefs; }

    void SetBeforeOpen(classes::TNotifyEvent Value) { FBeforeOpen = std::move(Value); }
    void SetAfterEdit(classes::TNotifyEvent Value) { FAfterEdit = std::move(Value); }
    void SetAfterInsert(classes::TNotifyEvent Value) { FAfterInsert = std::move(Value); }

protected:
    virtual void DoBeforeOpen();
    virtual void DoAfterEdit();
    virtual void DoAfterInsert();

    // Opens the result and makes its first row current; returns false when
    // there is none. An error must leave nothing open.
    virtual bool InternalOpen() = 0;
    virtual void InternalClose() noexcept = 0;
    // Moves to the next row; false when there is none (the last stays current).
    virtual bool InternalNext() = 0;
    // The field's column in the current record; wantText asks for a blob's content.
    virtual void GetFieldData(const TField& field, TFieldData& data, bool wantText) = 0;

    // Raises "Cannot perform this operation on a closed dataset".
    void CheckActive() const;
    static void BindField(TField& field, int fieldNo) noexcept { field.FFieldNo = fieldNo; }

private:
    friend class TField;
    void AddField(TField* field);
    void RemoveField(TField* field) noexcept;

    TDataSetState FState = dsInactive;
    bool FEof = true;
    TFields FFields;
    TFieldDefs FFieldDefs;
    classes::TNotifyEvent FBeforeOpen;
    classes::TNotifyEvent FAfterEdit;
    classes::TNotifyEvent FAfterInsert;
};

}  // namespace db
