// Component model: ownership, names, component state, published properties
// by name, the global component registry and the form-resource reader.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

namespace classes {

class TComponent;
class TClassInfo;

using TNotifyEvent = std::function<void(TComponent* Sender)>;

enum TComponentStateBit : unsigned {
    csLoading = 1,
    csReading = 2,
    csDesigning = 4,
    csDestroying = 8,
};

// A resource that can't be read: names the resource, the line and the fault.
class EReadError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// A resource's value that its property cannot take (a wrong kind, an unknown
// identifier); the reader turns it into its EReadError.
class EPropertyError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class EResNotFound : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class EComponentError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// A value as it stands in a form resource.
struct TPropValue {
    enum class Kind { Integer, Ident, String, List, Set, Binary };
    Kind ValueKind = Kind::Integer;
    int64_t Int = 0;
    std::string Str;                 // identifier, string (Windows-1250) or binary bytes
    std::vector<std::string> Items;  // string list items or set members
    int Line = 0;
};

class TComponent {
public:
    explicit TComponent(TComponent* AOwner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    const std::string& ClassName() const;
    // True when this component's class is, or derives from, the named one.
    bool InheritsFrom(const std::string& className) const;

    const std::string& Name() const noexcept { return FName; }
    virtual void SetName(const std::string& name);
    TComponent* Owner() const noexcept { return FOwner; }

    int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    // Among the owned components, by name without regard to letter case.
    TComponent* FindComponent(const std::string& name) const;

    unsigned ComponentState() const noexcept { return FComponentState; }
    bool HasState(unsigned bits) const noexcept { return (FComponentState & bits) != 0; }
    // Design mode, as in a form designer; also for the owned components.
    void SetDesigning(bool value, bool includeOwned = true);

    // The reader hands a nested object its enclosing object.
    virtual void SetParentComponent(TComponent* parent);
    // Loading has ended: every property is read and every reference resolved.
    virtual void Loaded();

protected:
    // Frees the owned components, last created first.
    void DestroyComponents();
    void SetState(unsigned bits, bool on) noexcept;

private:
    friend class TReader;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component) noexcept;

    std::string FName;
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    unsigned FComponentState = 0;
};

// Checked downcast for components.
template <class T>
T* As(TComponent* c) {
    return dynamic_cast<T*>(c);
}

// ---- published properties -------------------------------------------------

struct TPropInfo {
    enum class Kind { Value, Reference, Event, Field, Method };
    std::string Name;
    Kind PropKind = Kind::Value;
    // Value properties: set from the resource's value; raises on a wrong kind.
    std::function<void(TComponent&, const TPropValue&)> SetValue;
    // Reference properties: set once the referenced component is found.
    std::function<void(TComponent&, TComponent*)> SetReference;
    // Event properties: set with the handler bound to the root.
    std::function<void(TComponent&, TNotifyEvent)> SetEvent;
    // Methods of a root, by name, bound to the root instance.
    std::function<TNotifyEvent(TComponent&)> BindMethod;
    // Fields of a root: receive the component of that name.
    std::function<bool(TComponent&, TComponent*)> SetField;
};

class TClassInfo {
public:
    std::string Name;
    const TClassInfo* Parent = nullptr;
    std::function<TComponent*(TComponent* owner)> Create;  // empty for abstract classes
    std::vector<TPropInfo> Props;

    bool InheritsFrom(const std::string& className) const;
    // Property, method or field by name without regard to case, own first.
    const TPropInfo* Find(const std::string& name, TPropInfo::Kind kind) const;
    const TPropInfo* FindProperty(const std::string& name) const;
};

void RegisterClassInfo(const TClassInfo& info);
const TClassInfo* FindClassInfo(const std::string& className);

// Raise the reader's error for a value of the wrong kind.
[[noreturn]] void InvalidPropertyValue(const TPropValue& v);

template <class T>
class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo& info) : FInfo(info) {}

    TClassBuilder& Integer(const char* name, void (T::*setter)(int)) {
        return Value(name, [setter](T& o, const TPropValue& v) {
            if (v.ValueKind != TPropValue::Kind::Integer || v.Int < INT32_MIN || v.Int > INT32_MAX)
                InvalidPropertyValue(v);
            (o.*setter)(static_cast<int>(v.Int));
        });
    }
    TClassBuilder& Boolean(const char* name, void (T::*setter)(bool)) {
        return Value(name, [setter](T& o, const TPropValue& v) { (o.*setter)(AsBoolean(v)); });
    }
    TClassBuilder& String(const char* name, void (T::*setter)(const std::string&)) {
        return Value(name, [setter](T& o, const TPropValue& v) {
            if (v.ValueKind != TPropValue::Kind::String) InvalidPropertyValue(v);
            (o.*setter)(v.Str);
        });
    }
    // A string list: "Name.Strings = ( ... )".
    TClassBuilder& Strings(const char* name, rtl::TStrings& (T::*getter)()) {
        return Value(name, [getter](T& o, const TPropValue& v) {
            if (v.ValueKind != TPropValue::Kind::List) InvalidPropertyValue(v);
            (o.*getter)().Assign(v.Items);
        });
    }
    TClassBuilder& Enum(const char* name, std::initializer_list<std::pair<const char*, int>> values,
                        void (T::*setter)(int)) {
        std::vector<std::pair<std::string, int>> table(values.begin(), values.end());
        return Value(name, [table, setter](T& o, const TPropValue& v) {
            (o.*setter)(EnumValue(v, table));
        });
    }
    TClassBuilder& Set(const char* name, std::initializer_list<std::pair<const char*, unsigned>> bits,
                       void (T::*setter)(unsigned)) {
        std::vector<std::pair<std::string, int>> table;
        for (auto& b : bits) table.emplace_back(b.first, static_cast<int>(b.second));
        return Value(name, [table, setter](T& o, const TPropValue& v) {
            if (v.ValueKind != TPropValue::Kind::Set) InvalidPropertyValue(v);
            unsigned result = 0;
            for (const auto& item : v.Items) {
                TPropValue one = v;
                one.ValueKind = TPropValue::Kind::Ident;
                one.Str = item;
                result |= static_cast<unsigned>(EnumValue(one, table));
            }
            (o.*setter)(result);
        });
    }
    TClassBuilder& Binary(const char* name, void (T::*setter)(const std::string&)) {
        return Value(name, [setter](T& o, const TPropValue& v) {
            if (v.ValueKind != TPropValue::Kind::Binary) InvalidPropertyValue(v);
            (o.*setter)(v.Str);
        });
    }
    // Any value, interpreted by the class.
    TClassBuilder& Custom(const char* name, std::function<void(T&, const TPropValue&)> fn) {
        return Value(name, std::move(fn));
    }
    // A reference to a component of class C (or derived), resolved after reading.
    // The setter may be one that T inherits: it is called on that base.
    template <class C, class Base>
    TClassBuilder& Reference(const char* name, void (Base::*setter)(C*)) {
        static_assert(std::is_base_of_v<Base, T>);
        TPropInfo p;
        p.Name = name;
        p.PropKind = TPropInfo::Kind::Reference;
        p.SetReference = [setter](TComponent& o, TComponent* target) {
            C* typed = dynamic_cast<C*>(target);
            if (target != nullptr && typed == nullptr) throw EPropertyError("Invalid property value");
            Base& owner = static_cast<T&>(o);
            (owner.*setter)(typed);
        };
        FInfo.Props.push_back(std::move(p));
        return *this;
    }
    TClassBuilder& Event(const char* name, void (T::*setter)(TNotifyEvent)) {
        TPropInfo p;
        p.Name = name;
        p.PropKind = TPropInfo::Kind::Event;
        p.SetEvent = [setter](TComponent& o, TNotifyEvent e) { (static_cast<T&>(o).*setter)(std::move(e)); };
        FInfo.Props.push_back(std::move(p));
        return *this;
    }
    // A root's handler that resources name in event properties.
    TClassBuilder& Method(const char* name, void (T::*method)(TComponent* Sender)) {
        TPropInfo p;
        p.Name = name;
        p.PropKind = TPropInfo::Kind::Method;
        p.BindMethod = [method](TComponent& root) -> TNotifyEvent {
            T* self = &static_cast<T&>(root);
            return [self, method](TComponent* sender) { (self->*method)(sender); };
        };
        FInfo.Props.push_back(std::move(p));
        return *this;
    }
    // A root's field that receives the owned component of the same name.
    template <class C>
    TClassBuilder& Field(const char* name, C* T::*member) {
        TPropInfo p;
        p.Name = name;
        p.PropKind = TPropInfo::Kind::Field;
        p.SetField = [member](TComponent& root, TComponent* c) {
            C* typed = dynamic_cast<C*>(c);
            if (typed == nullptr) return false;
            static_cast<T&>(root).*member = typed;
            return true;
        };
        FInfo.Props.push_back(std::move(p));
        return *this;
    }

    static bool AsBoolean(const TPropValue& v);
    static int EnumValue(const TPropValue& v, const std::vector<std::pair<std::string, int>>& table);

private:
    TClassBuilder& Value(const char* name, std::function<void(T&, const TPropValue&)> fn) {
        TPropInfo p;
        p.Name = name;
        p.PropKind = TPropInfo::Kind::Value;
        p.SetValue = [fn = std::move(fn)](TComponent& o, const TPropValue& v) { fn(static_cast<T&>(o), v); };
        FInfo.Props.push_back(std::move(p));
        return *this;
    }
    TClassInfo& FInfo;
};

bool PropAsBoolean(const TPropValue& v);
int PropEnumValue(const TPropValue& v, const std::vector<std::pair<std::string, int>>& table);

template <class T>
bool TClassBuilder<T>::AsBoolean(const TPropValue& v) {
    return PropAsBoolean(v);
}
template <class T>
int TClassBuilder<T>::EnumValue(const TPropValue& v, const std::vector<std::pair<std::string, int>>& table) {
    return PropEnumValue(v, table);
}

template <class T>
TClassInfo MakeClassInfo(const char* name, const TClassInfo* parent, void (*define)(TClassBuilder<T>&)) {
    TClassInfo info;
    info.Name = name;
    info.Parent = parent;
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TComponent*>)
        info.Create = [](TComponent* owner) -> TComponent* { return new T(owner); };
    TClassBuilder<T> builder(info);
    define(builder);
    return info;
}

struct TClassRegistration {
    explicit TClassRegistration(const TClassInfo& (*get)()) { RegisterClassInfo(get()); }
};

}  // namespace classes

// In a class body: its class information.
#define DECLARE_COMPONENT_CLASS()                                                         \
public:                                                                                    \
    static const ::classes::TClassInfo& StaticClassInfo();                                 \
    const ::classes::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

// In a source file, followed by the body that defines the published
// properties: DEFINE_COMPONENT_CLASS(TPanel, TWinControl, b) { b.Integer(...); }
#define DEFINE_COMPONENT_CLASS(T, Base, builder)                                           \
    static void T##_DefineClass(::classes::TClassBuilder<T>& builder);                    \
    const ::classes::TClassInfo& T::StaticClassInfo() {                                    \
        static const ::classes::TClassInfo info =                                          \
            ::classes::MakeClassInfo<T>(#T, &Base::StaticClassInfo(), &T##_DefineClass);   \
        return info;                                                                       \
    }                                                                                      \
    static const ::classes::TClassRegistration T##_Registration(&T::StaticClassInfo);     \
    static void T##_DefineClass([[maybe_unused]] ::classes::TClassBuilder<T>& builder)

namespace classes {

// ---- global components ------------------------------------------------------

// Data modules and forms are found under their names while they exist.
void RegisterGlobalComponent(TComponent* c);
void UnregisterGlobalComponent(TComponent* c) noexcept;
TComponent* FindGlobalComponent(const std::string& name);

// A non-visual root, found among the global components while it exists.
class TDataModule : public TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;
};

// ---- resources built into the library ----------------------------------------

// The bytes of a built-in resource file (a layout or a picture), by file name.
// Raises EResNotFound "Resource %s not found".
std::string_view GetResource(const std::string& name);

// ---- the form-resource reader ------------------------------------------------

// Reads a layout into an existing root: the root's own properties, then each
// nested object created by class name, owned by the root and handed its
// enclosing object; references and events are resolved once the whole text is
// read, then every component is told that loading has ended.
// A fault of the text raises EReadError "Error reading <resource>, line <n>:
// <fault>"; an error that a component raises (creating it, setting a property,
// ending its loading) leaves unchanged.
void ReadComponentResource(TComponent* root, const std::string& resourceName);
// The same from a text (UTF-8), named for the error messages.
void ReadComponentText(TComponent* root, const std::string& resourceName, std::string_view utf8Text);

}  // namespace classes
