// The form-resource reader and the component model, on small classes of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/classes/Classes.h"

using namespace classes;

namespace {

// A log shared by the tests: gadgets add "loaded X" and "free X" as they go through their life.
// Entries outlast a test, so a test that checks the log clears it first.
std::vector<std::string> g_Events;

// A type of its own lets the tests tell an error raised by a component from the EReadError the
// reader raises for bad text.
class EGadgetFault : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// Has a property for each kind of value the tests read. The setters store what they are given, and
// some also note the component's state at that moment, so a test can check both after reading.
class TGadget : public TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TGadget(TComponent* AOwner) : TComponent(AOwner) {}
    ~TGadget() override { g_Events.push_back("free " + Name()); }

    // Keeps the enclosing object apart from the owner: for a nested gadget the two differ.
    void SetParentComponent(TComponent* parent) override { Container = parent; }
    void Loaded() override {
        TComponent::Loaded();
        // Thrown before the log entry is made, so a gadget that fails here leaves no "loaded"
        // line.
        if (FailOnLoad) throw EGadgetFault("cannot load " + Name());
        LoadedWhileReading = HasState(csReading);
        g_Events.push_back("loaded " + Name());
    }

    void SetCount(int v) {
        Count = v;
        // True when both flags are set while the property is being assigned. It starts as false,
        // so a true value also proves that the setter ran.
        WasReading = HasState(csReading) && HasState(csLoading);
    }
    void SetFlag(bool v) { Flag = v; }
    void SetCaption(const std::string& v) { Caption = v; }
    rtl::TStrings& Lines() { return FLines; }
    void SetAlign(int v) { Align = v; }
    void SetStyle(unsigned v) { Style = v; }
    void SetData(const std::string& v) { Data = v; }
    void SetBuddy(TGadget* v) { Buddy = v; }
    void SetTarget(TComponent* v) { Target = v; }
    void SetOnPing(TNotifyEvent e) { OnPing = std::move(e); }
    // Faults of the component's own, raised while the layout is read.
    void SetFault(const std::string& v) { throw EGadgetFault(v); }
    // Uses v at once, so the reference must already be resolved to a gadget. The test names a
    // gadget that stands later in the text, which makes the reader wait with this call until that
    // one exists.
    void SetPartner(TGadget* v) { throw EGadgetFault("no partner " + v->Name()); }
    void SetFailOnLoad(bool v) { FailOnLoad = v; }

    int Count = 0;
    bool Flag = false;
    bool WasReading = false;
    // Starts as true so that a false value proves Loaded ran, and ran after reading had ended.
    bool LoadedWhileReading = true;
    std::string Caption;
    rtl::TStrings FLines;
    int Align = 0;
    unsigned Style = 0;
    std::string Data;
    TGadget* Buddy = nullptr;
    TComponent* Target = nullptr;
    TComponent* Container = nullptr;
    TNotifyEvent OnPing;
    bool FailOnLoad = false;
};

// The names here are those the layout text uses. The enum values 0, 2 and 5 leave gaps, so taking
// a name's position for its value would show: alClient must give 5, not 2. The set's values are
// single bits that are combined, so fsBold with fsUnderline gives 1 + 4 = 5.
DEFINE_COMPONENT_CLASS(TGadget, TComponent, b) {
    b.Integer("Count", &TGadget::SetCount)
        .Boolean("Flag", &TGadget::SetFlag)
        .String("Caption", &TGadget::SetCaption)
        .Strings("Lines.Strings", &TGadget::Lines)
        .Enum("Align", {{"alNone", 0}, {"alBottom", 2}, {"alClient", 5}}, &TGadget::SetAlign)
        .Set("Style", {{"fsBold", 1}, {"fsItalic", 2}, {"fsUnderline", 4}}, &TGadget::SetStyle)
        .Binary("Data", &TGadget::SetData)
        .Reference<TGadget>("Buddy", &TGadget::SetBuddy)
        .Reference<TComponent>("Target", &TGadget::SetTarget)
        .Event("OnPing", &TGadget::SetOnPing)
        .String("Fault", &TGadget::SetFault)
        .Reference<TGadget>("Partner", &TGadget::SetPartner)
        .Boolean("FailOnLoad", &TGadget::SetFailOnLoad);
}

// A component that cannot be created, as one whose library is missing.
class TBrokenGadget : public TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    // The base part is complete and has its owner when this throws, so the language runs the base
    // destructor but not that of TBrokenGadget.
    explicit TBrokenGadget(TComponent* AOwner) : TComponent(AOwner) { throw EGadgetFault("library missing"); }
};

// Without properties, but still needed: an unregistered class would fail as "not found" before its
// constructor was ever tried.
DEFINE_COMPONENT_CLASS(TBrokenGadget, TComponent, b) {}

// The pure method rules out an instance, yet the class can be registered. The reader has to
// recognise this and name the class in its error.
class TAbstractGadget : public TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TAbstractGadget(TComponent* AOwner) : TComponent(AOwner) {}
    virtual void Pure() = 0;
};

DEFINE_COMPONENT_CLASS(TAbstractGadget, TComponent, b) {}

// The root class of most layouts here. It offers the reader two fields to fill by object name and
// a method for events to point to.
class TGadgetModule : public TDataModule {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TGadgetModule(TComponent* AOwner) : TDataModule(AOwner) {}
    void Ping(TComponent* Sender) { Pinged.push_back(Sender->Name()); }

    // Null until an object of that name is read. The fields merely point: the gadgets are owned by
    // the module as its components, and it frees them.
    TGadget* First = nullptr;
    TGadget* Inner = nullptr;
    std::vector<std::string> Pinged;
};

// A field's declared type counts as well: an object called First that is not a TGadget is refused.
DEFINE_COMPONENT_CLASS(TGadgetModule, TDataModule, b) {
    b.Field("First", &TGadgetModule::First).Field("Inner", &TGadgetModule::Inner).Method("Ping", &TGadgetModule::Ping);
}

// Another module, for references across modules.
class TOtherModule : public TDataModule {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TOtherModule(TComponent* AOwner) : TDataModule(AOwner) {}
};

DEFINE_COMPONENT_CLASS(TOtherModule, TDataModule, b) {}

// In a raw string the quotes and # codes reach the reader untouched. The doubled quote in the
// caption stands for one, #13#10 for a line break, and the plus sign joins the next line. Buddy =
// Inner points forward to an object not yet read, and Target = Other.Images into another module.
// $7E8 is hexadecimal: 7 * 256 + 14 * 16 + 8 = 2024. The bytes of Data may be in either case and
// spread over lines.
const char* const kLayout = R"(object Gadgets: TGadgetModule
  object First: TGadget
    Count = -42
    Flag = True
    Caption = 'Wykaz nowych budynków'#13#10'it''s' +
      ' here'
    Lines.Strings = (
      'Select b.*'
      ''
      'order by b.IDOBR ')
    Align = alClient
    Style = [fsBold, fsUnderline]
    Data = {0A0b FF
      00}
    Buddy = Inner
    Target = Other.Images
    OnPing = Ping
    object Inner: TGadget
      Count = $7E8
      Buddy = First
      Target = Gadgets
    end
  end
end
)";

// Sets up the second module that kLayout refers to. It must exist, with both names set, before the
// layout is read, or Other.Images stays unresolved.
struct TReaderTest : ::testing::Test {
    void SetUp() override {
        g_Events.clear();
        other = std::make_unique<TOtherModule>(nullptr);
        other->SetName("Other");
        // Owned by the other module, which frees it, so the test keeps a plain pointer and never
        // deletes it.
        images = new TGadget(other.get());
        images->SetName("Images");
    }
    std::unique_ptr<TOtherModule> other;
    TGadget* images = nullptr;
};

TEST_F(TReaderTest, ReadsNestedObjectsEveryValueKindAndReferences) {
    TGadgetModule module(nullptr);
    ReadComponentText(&module, "Gadgets.dfm", kLayout);

    // The module was created without a name; it takes this one from the first line of the layout.
    EXPECT_EQ(module.Name(), "Gadgets");
    ASSERT_EQ(module.ComponentCount(), 2);
    // ASSERT rather than EXPECT, because the lines below go through these pointers.
    ASSERT_NE(module.First, nullptr);
    ASSERT_NE(module.Inner, nullptr);
    EXPECT_EQ(module.Components(0), module.First);
    EXPECT_EQ(module.Components(1), module.Inner);
    // Nested objects belong to the root and are handed their enclosing object.
    EXPECT_EQ(module.Inner->Owner(), &module);
    EXPECT_EQ(module.Inner->Container, module.First);
    EXPECT_EQ(module.First->Container, &module);

    const TGadget& g = *module.First;
    EXPECT_EQ(g.Count, -42);
    EXPECT_TRUE(g.WasReading);
    EXPECT_TRUE(g.Flag);
    // The layout's accented letter arrives as the single byte F3. The escape ends there because
    // the w after it is no hexadecimal digit.
    EXPECT_EQ(g.Caption, "Wykaz nowych budynk\xF3w\r\nit's here");
    // The empty line in the middle and the blank at the end of the last line must both survive.
    EXPECT_EQ(g.FLines.Lines(), (std::vector<std::string>{"Select b.*", "", "order by b.IDOBR "}));
    EXPECT_EQ(g.Align, 5);
    EXPECT_EQ(g.Style, 5u);
    // The length is given because the last byte is zero: taken as a C string, the literal would
    // end after three bytes.
    EXPECT_EQ(g.Data, std::string("\x0A\x0B\xFF\x00", 4));
    EXPECT_EQ(g.Buddy, module.Inner);
    EXPECT_EQ(g.Target, images);
    EXPECT_EQ(module.Inner->Count, 2024);
    EXPECT_EQ(module.Inner->Buddy, module.First);
    // Gadgets is the root itself, so a reference may also name the module being read.
    EXPECT_EQ(module.Inner->Target, &module);

    ASSERT_TRUE(g.OnPing);
    // The event belongs to First but is raised with Inner as its sender, so the "Inner" in the
    // list shows that the argument was passed on.
    g.OnPing(module.Inner);
    EXPECT_EQ(module.Pinged, std::vector<std::string>{"Inner"});

    // Loading ends once everything is read, in creation order.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"loaded First", "loaded Inner"}));
    EXPECT_FALSE(g.LoadedWhileReading);
    EXPECT_FALSE(module.HasState(csReading | csLoading));
    EXPECT_FALSE(module.First->HasState(csReading | csLoading));
}

TEST_F(TReaderTest, OwnedComponentsAreFreedLastCreatedFirst) {
    {
        // The inner block ends the module's life before the log is checked.
        TGadgetModule module(nullptr);
        ReadComponentText(&module, "Gadgets.dfm", kLayout);
        // Drops the "loaded" entries, leaving just what the destructors write.
        g_Events.clear();
    }
    EXPECT_EQ(g_Events, (std::vector<std::string>{"free Inner", "free First"}));
}

TEST_F(TReaderTest, ModulesAreFoundByNameWhileTheyExist) {
    // The module is called "Other", so this also shows that letter case doesn't matter in the
    // search.
    EXPECT_EQ(FindGlobalComponent("other"), other.get());
    // Destroying the module must also take it out of the search. Its gadget goes with it, so
    // images may not be used from here on.
    other.reset();
    EXPECT_EQ(FindGlobalComponent("Other"), nullptr);
}

// One faulty layout with the error it must give. Title names the case in the test's name and in
// failure messages. A null Message means that the wording is left open and just the resource and
// line are checked.
struct TFaultCase {
    const char* Title;
    const char* Text;
    const char* Message;
};

std::string CaseName(const ::testing::TestParamInfo<TFaultCase>& info) {
    std::string n;
    // Test names can't hold blanks or hyphens, so "not UTF-8" becomes not_UTF_8. Titles in one
    // table must still differ after this. The cast is needed because isalnum is undefined for
    // negative values.
    for (const char* p = info.param.Title; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

const TFaultCase kFaults[] = {
    {"unknown class", "object Gadgets: TGadgetModule\n  object X: TNoSuchClass\n  end\nend\n",
     "Error reading Bad.dfm, line 2: Class TNoSuchClass not found"},
    {"abstract class", "object Gadgets: TGadgetModule\n  object X: TAbstractGadget\n  end\nend\n",
     "Error reading Bad.dfm, line 2: Cannot create an instance of the abstract class TAbstractGadget"},
    {"unknown property", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Colour = 3\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Property Colour does not exist in TGadget"},
    {"wrong value kind", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Count = 'many'\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Invalid property value (X.Count)"},
    {"unknown enum", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Align = alTop\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Invalid property value (X.Align)"},
    {"bad boolean", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Flag = Yes\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Invalid property value (X.Flag)"},
    {"integer beyond 32 bits", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Count = 4294967296\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Invalid property value (X.Count)"},
    {"unterminated string", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Caption = 'abc\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Unterminated string"},
    {"missing end", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Count = 1\n",
     "Error reading Bad.dfm, line 4: 'end' expected"},
    {"missing equals", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Count 1\n  end\nend\n",
     "Error reading Bad.dfm, line 3: '=' expected"},
    {"unresolved reference", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Buddy = Nobody\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Unresolved reference to 'Nobody' in X.Buddy"},
    {"reference into a missing module", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Target = Gone.Images\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Unresolved reference to 'Gone.Images' in X.Target"},
    {"reference of the wrong class", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Buddy = Gadgets\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Invalid property value (X.Buddy)"},
    {"unknown method", "object Gadgets: TGadgetModule\n  object X: TGadget\n    OnPing = Pong\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Method Pong not found in TGadgetModule"},
    {"duplicate name", "object Gadgets: TGadgetModule\n  object X: TGadget\n  end\n  object x: TGadget\n  end\nend\n",
     "Error reading Bad.dfm, line 4: A component named x already exists"},
    {"wrong root class", "object Gadgets: TOtherModule\nend\n",
     "Error reading Bad.dfm, line 1: Resource is for class TOtherModule, not TGadgetModule"},
    {"text after the end", "object Gadgets: TGadgetModule\nend\nobject\n",
     "Error reading Bad.dfm, line 3: Text after the last 'end'"},
    {"field of another class", "object Gadgets: TGadgetModule\n  object First: TOtherModule\n  end\nend\n",
     "Error reading Bad.dfm, line 2: Field First is not of class TOtherModule"},
    {"odd binary", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Data = {ABC}\n  end\nend\n",
     "Error reading Bad.dfm, line 3: Invalid binary value"},
    {"not UTF-8", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Caption = '\xF3'\n  end\nend\n",
     nullptr},
    {"empty text", "", "Error reading Bad.dfm, line 1: 'object' expected"},
};

class TReaderFaults : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(TReaderFaults, FailNamingResourceLineAndFaultAndReleaseWhatWasMade) {
    const TFaultCase& c = GetParam();
    g_Events.clear();
    TOtherModule other(nullptr);
    other.SetName("Other");
    auto* module = new TGadgetModule(nullptr);
    try {
        ReadComponentText(module, "Bad.dfm", c.Text);
        // FAIL() returns from the test, so the delete after the try block isn't reached on this
        // path and the module is freed once.
        delete module;
        FAIL() << c.Title << ": no error";
    } catch (const EReadError& e) {
        if (c.Message != nullptr)
            EXPECT_EQ(e.Message(), c.Message) << c.Title;
        else
            EXPECT_NE(e.Message().find("Error reading Bad.dfm, line 3: "), std::string::npos) << e.Message();
    }
    // A failed read leaves the module to its caller, who must still be able to delete it. The loop
    // then looks for entries that begin with "loaded", since rfind from position 0 matches at the
    // start alone: no gadget may have been told that loading ended.
    delete module;
    // Nothing created was left behind.
    for (const auto& ev : g_Events) EXPECT_EQ(ev.rfind("loaded", 0), std::string::npos) << c.Title;
}

// The names from CaseName make it possible to run one case by a filter.
INSTANTIATE_TEST_SUITE_P(Faults, TReaderFaults, ::testing::ValuesIn(kFaults),
                         CaseName);

// What a component raises itself is its own error, not a fault of the text.
const TFaultCase kComponentFaults[] = {
    {"constructor", "object Gadgets: TGadgetModule\n  object X: TBrokenGadget\n  end\nend\n", "library missing"},
    {"property setter", "object Gadgets: TGadgetModule\n  object X: TGadget\n    Fault = 'out of order'\n  end\nend\n",
     "out of order"},
    {"reference setter",
     "object Gadgets: TGadgetModule\n  object X: TGadget\n    Partner = Y\n  end\n  object Y: TGadget\n  end\nend\n",
     "no partner Y"},
    {"loaded", "object Gadgets: TGadgetModule\n  object X: TGadget\n    FailOnLoad = True\n  end\nend\n",
     "cannot load X"},
};

class TReaderComponentFaults : public ::testing::TestWithParam<TFaultCase> {};

// The error must arrive with its own type and bare message, without the resource name and line
// that the reader puts before faults of the text.
TEST_P(TReaderComponentFaults, LeaveTheReaderAsRaised) {
    const TFaultCase& c = GetParam();
    auto module = std::make_unique<TGadgetModule>(nullptr);
    try {
        ReadComponentText(module.get(), "Bad.dfm", c.Text);
        FAIL() << c.Title << ": no error";
    } catch (const EGadgetFault& e) {
        // This handler has to come before the one for rtl::Exception, its base class, which would
        // otherwise catch the fault first.
        EXPECT_EQ(e.Message(), c.Message) << c.Title;
    } catch (const rtl::Exception& e) {
        // Reached if the fault was turned into another error on its way out; the type's name shows
        // which.
        ADD_FAILURE() << c.Title << ": " << typeid(e).name() << " " << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, TReaderComponentFaults, ::testing::ValuesIn(kComponentFaults),
                         CaseName);

TEST(TComponentTest, DesignModeReachesOwnedComponentsAndReaderCopiesItToNewOnes) {
    TGadgetModule module(nullptr);
    // Set before reading, when the module owns nothing yet, so First can have the state just from
    // the reader. Switching it off below tests the other way: the module passes the change to a
    // component it already owns.
    module.SetDesigning(true);
    ReadComponentText(&module, "Gadgets.dfm", "object Gadgets: TGadgetModule\n object First: TGadget\n end\nend\n");
    EXPECT_TRUE(module.First->HasState(csDesigning));
    module.SetDesigning(false);
    EXPECT_FALSE(module.First->HasState(csDesigning));
}

TEST(TComponentTest, ComponentsIndexOutOfBoundsIsAListError) {
    TGadgetModule module(nullptr);
    // A new module owns no components, so even index 0 is outside the list.
    EXPECT_THROW(module.Components(0), rtl::EListError);
}

TEST(TComponentTest, UnknownResourceIsReported) {
    TGadgetModule module(nullptr);
    try {
        ReadComponentResource(&module, "NoSuch.dfm");
        // Reached when no error is raised at all, which would otherwise let the test pass.
        FAIL();
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource NoSuch.dfm not found");
    }
}

}  // namespace
