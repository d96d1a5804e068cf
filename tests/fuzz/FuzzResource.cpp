// The form-resource reader fails cleanly on any text: an EReadError, never a
// crash, and every component it made is released.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/classes/Classes.h"

namespace {

// Feeds the fuzzer's bytes as form text to the component reader, with this item class and a root
// class described to it so that the text can name real properties, methods and references. The
// setters discard what they get, which leaves the reader's own parsing and lookup as the work
// under test.
class TFuzzItem : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TFuzzItem(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}
    void SetCount(int) {}
    void SetCaption(const std::string&) {}
    rtl::TStrings& Lines() { return FLines; }
    void SetStyle(unsigned) {}
    void SetBuddy(TFuzzItem*) {}
    void SetOnPing(classes::TNotifyEvent) {}
    rtl::TStrings FLines;
};

DEFINE_COMPONENT_CLASS(TFuzzItem, classes::TComponent, b) {
    b.Integer("Count", &TFuzzItem::SetCount)
        .String("Caption", &TFuzzItem::SetCaption)
        .Strings("Lines.Strings", &TFuzzItem::Lines)
        .Set("Style", {{"fsBold", 1}, {"fsItalic", 2}}, &TFuzzItem::SetStyle)
        .Reference<TFuzzItem>("Buddy", &TFuzzItem::SetBuddy)
        .Event("OnPing", &TFuzzItem::SetOnPing);
}

class TFuzzRoot : public classes::TDataModule {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TFuzzRoot(classes::TComponent* AOwner) : classes::TDataModule(AOwner) {}
    void Ping(classes::TComponent*) {}
};

// Gives an OnPing entry in the text a method name on the root that it can refer to.
DEFINE_COMPONENT_CLASS(TFuzzRoot, classes::TDataModule, b) { b.Method("Ping", &TFuzzRoot::Ping); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A new root without an owner for each input, so no components carry over to the next one;
    // declared outside the try, it is destroyed on return after a failed read too.
    TFuzzRoot root(nullptr);
    try {
        // The view carries the length because the input has no terminating zero and may hold zeros
        // inside. Only EReadError is caught below: another exception type leaves this function and
        // counts as a failure.
        classes::ReadComponentText(&root, "Fuzz.dfm", std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const classes::EReadError&) {
    }
    return 0;
}
