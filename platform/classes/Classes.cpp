/*
 * Implements the component base that forms and data modules build on: ownership, class
 * information, a list of global components and built-in resources. A component created with an
 * owner joins the owner's list, and the owner deletes it unless it is destroyed first. Class
 * descriptions are linked to their parents, and ancestry and property lookups climb that chain
 * from the most derived class. The class registry and the global list are shared by the whole
 * process. Names are matched without regard to case throughout.
 */
#include "platform/classes/Classes.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace classes {

// ---- TComponent -----------------------------------------------------------------

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo i;
        i.Name = "TComponent";
        return i;
    }();
    return info;
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The flag goes up before the children are deleted, so their destructors can already see that
    // this owner is going.
    FComponentState |= csDestroying;
    DestroyComponents();
    if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    // Children go newest first. The last entry is read afresh each round because a child's
    // destructor shortens the list, which is also what ends the loop.
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        // The child removes itself from this list as it goes.
        delete last;
    }
}

const std::string& TComponent::ClassName() const { return ClassInfo().Name; }

bool TComponent::InheritsFrom(const std::string& className) const { return ClassInfo().InheritsFrom(className); }

void TComponent::SetName(const std::string& name) { FName = name; }

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        rtl::ListIndexError(index);
    return FComponents[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // Unnamed components hold an empty name, so without this test an empty search would return the
    // first of them.
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (rtl::SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::SetDesigning(bool value, bool includeOwned) {
    SetState(csDesigning, value);
    // Owned components are passed true, so the change reaches the whole tree below; with false it
    // stops at this component.
    if (includeOwned)
        for (TComponent* c : FComponents) c->SetDesigning(value, true);
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::Loaded() { SetState(csLoading, false); }

void TComponent::SetState(unsigned bits, bool on) noexcept {
    if (on)
        FComponentState |= bits;
    else
        FComponentState &= ~bits;
}

void TComponent::InsertComponent(TComponent* component) {
    FComponents.push_back(component);
    component->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* component) noexcept {
    // Searching from the back finds the newest child at once, which is the one DestroyComponents
    // deletes.
    auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
    // A reverse iterator's base lies one element further on, hence the step first: for the last of
    // three children, next(it).base() points at index 2, the child itself.
    if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
    component->FOwner = nullptr;
}

// ---- class information ------------------------------------------------------------

bool TClassInfo::InheritsFrom(const std::string& className) const {
    for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
        if (rtl::SameText(c->Name, className)) return true;
    return false;
}

const TPropInfo* TClassInfo::Find(const std::string& name, TPropInfo::Kind kind) const {
    // A class's own entries come before its parent's, so a redeclared name hides the inherited
    // one. An entry with the right name but another kind is passed over.
    for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
        for (const auto& p : c->Props)
            if (p.PropKind == kind && rtl::SameText(p.Name, name)) return &p;
    return nullptr;
}

const TPropInfo* TClassInfo::FindProperty(const std::string& name) const {
    for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
        for (const auto& p : c->Props)
            if ((p.PropKind == TPropInfo::Kind::Value || p.PropKind == TPropInfo::Kind::Reference ||
                 p.PropKind == TPropInfo::Kind::Event) &&
                rtl::SameText(p.Name, name))
                return &p;
    return nullptr;
}

namespace {
std::map<std::string, const TClassInfo*>& ClassRegistry() {
    // Built on first use, so a registration made during static initialisation finds a live map
    // whatever the order of the source files.
    static std::map<std::string, const TClassInfo*> registry;
    return registry;
}
}  // namespace

// Only the address is kept, so the description must outlive its entry. A second class with the
// same name replaces the first.
void RegisterClassInfo(const TClassInfo& info) { ClassRegistry()[rtl::UpperCase(info.Name)] = &info; }

const TClassInfo* FindClassInfo(const std::string& className) {
    auto& registry = ClassRegistry();
    auto it = registry.find(rtl::UpperCase(className));
    return it == registry.end() ? nullptr : it->second;
}

void InvalidPropertyValue(const TPropValue&) { throw EPropertyError("Invalid property value"); }

bool PropAsBoolean(const TPropValue& v) {
    if (v.ValueKind == TPropValue::Kind::Ident) {
        if (rtl::SameText(v.Str, "True")) return true;
        if (rtl::SameText(v.Str, "False")) return false;
    }
    InvalidPropertyValue(v);
}

int PropEnumValue(const TPropValue& v, const std::vector<std::pair<std::string, int>>& table) {
    // Only identifiers are looked up; a value of another kind, or a name missing from the table,
    // ends in the exception below.
    if (v.ValueKind == TPropValue::Kind::Ident)
        for (const auto& [name, value] : table)
            if (rtl::SameText(name, v.Str)) return value;
    InvalidPropertyValue(v);
}

// ---- global components ------------------------------------------------------------

namespace {
std::vector<TComponent*>& GlobalComponents() {
    static std::vector<TComponent*> list;
    return list;
}
}  // namespace

void RegisterGlobalComponent(TComponent* c) {
    auto& list = GlobalComponents();
    // Registering the same component twice leaves one entry, at its first position.
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}

void UnregisterGlobalComponent(TComponent* c) noexcept {
    auto& list = GlobalComponents();
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

TComponent* FindGlobalComponent(const std::string& name) {
    if (name.empty()) return nullptr;
    // Names are read at the time of the search, so a component named after it was registered is
    // still found. Among equal names the earliest registered wins.
    for (TComponent* c : GlobalComponents())
        if (rtl::SameText(c->Name(), name)) return c;
    return nullptr;
}

// ---- TDataModule --------------------------------------------------------------------

DEFINE_COMPONENT_CLASS(TDataModule, TComponent, b) {}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) { RegisterGlobalComponent(this); }

// The entry must go with the module, or later searches would read the name of a destroyed object.
TDataModule::~TDataModule() { UnregisterGlobalComponent(this); }

// ---- built-in resources ---------------------------------------------------------------

struct TEmbeddedResource {
    const char* Name;
    const char* Data;
    std::size_t Size;
};
extern const TEmbeddedResource EmbeddedResources[];

std::string_view GetResource(const std::string& name) {
    // An entry with a null name ends the table. The view returned points into the table's own
    // data, and its length comes from Size, so zero bytes inside a resource do not cut it short.
    for (const TEmbeddedResource* r = EmbeddedResources; r->Name != nullptr; ++r)
        if (rtl::SameText(r->Name, name)) return std::string_view(r->Data, r->Size);
    throw EResNotFound(rtl::Format("Resource %s not found", name.c_str()));
}

}  // namespace classes
