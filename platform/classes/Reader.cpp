// The form-resource reader: the lexer of the layout text and the parser that
// builds the components from it.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/CodePage.h"

namespace classes {

// Builds a root component and the objects nested in it from layout text. Read converts the text to
// Windows-1250, and Next cuts it into tokens, keeping one look-ahead token in FTok by which the
// parsing methods choose their path. ReadObject recurses through the nesting, creating components
// and setting plain values as they come, while references and events wait in FFixups because their
// targets may stand further down. Once the text is used up the queue is resolved, and then the
// components in FLoaded finish loading. An exception stops the work where it stands, without
// rolling back what the root already holds.
class TReader {
public:
    TReader(TComponent* root, std::string resourceName) : FRoot(root), FResName(std::move(resourceName)) {}

    // Serves one call per reader, since the text, the position and both queues are not reset.
    void Read(std::string_view utf8Text) {
        Convert(utf8Text);
        // SetState is protected in TComponent and reachable here through friendship. Both bits are
        // set before the root's name or properties, so its setters can tell by HasState that a
        // resource is being read.
        FRoot->SetState(csReading | csLoading, true);
        FLoaded.push_back(FRoot);
        Next();
        ReadObject(nullptr);
        if (FTok.Type != TTok::End) Fail("Text after the last 'end'");
        ResolveFixups();
        // csReading is cleared on the whole list before the first Loaded runs, so a Loaded that
        // looks at another listed component does not find it still reading. csLoading is not
        // touched here. The list starts with the root and holds an enclosing object before the
        // ones nested in it.
        for (TComponent* c : FLoaded) c->SetState(csReading, false);
        for (TComponent* c : FLoaded) c->Loaded();
    }

private:
    // Text holds an identifier with its dots, a decoded string or the single character of a
    // symbol. Int counts only for Integer, and Float carries no value. The default type, End,
    // doubles as the end-of-text token.
    struct TTok {
        enum Type { End, Ident, Integer, String, Symbol, Float } Type = End;
        std::string Text;
        int64_t Int = 0;
        int Line = 1;
    };

    // A reference or event still to be bound. Prop points into the class information, which
    // outlives the reader, and Line is kept because the lexer has long moved on when the entry is
    // resolved.
    struct TFixup {
        TComponent* Component;
        const TPropInfo* Prop;
        std::string Target;
        int Line;
    };

    [[noreturn]] void Fail(const std::string& fault, int line = 0) const {
        throw EReadError(rtl::Format("Error reading %s, line %d: %s", FResName.c_str(), line ? line : FTok.Line,
                                     fault.c_str()));
    }

    // Converts line by line so that a character that cannot be converted is reported with its
    // line; no token exists yet to supply one. Cutting at '\n' cannot split a character, because
    // UTF-8 multi-byte sequences contain no ASCII bytes. Each piece keeps its newline, which Next
    // needs for counting.
    void Convert(std::string_view utf8Text) {
        std::size_t start = 0;
        int line = 1;
        // With <= an empty text, or the empty piece after a final newline, still gets one pass,
        // which ends at the break below.
        while (start <= utf8Text.size()) {
            std::size_t nl = utf8Text.find('\n', start);
            std::size_t end = nl == std::string_view::npos ? utf8Text.size() : nl + 1;
            try {
                FText += rtl::Utf8ToCp1250(std::string(utf8Text.substr(start, end - start)));
            } catch (const rtl::Exception& e) {
                Fail(e.Message(), line);
            }
            if (nl == std::string_view::npos) break;
            start = end;
            ++line;
        }
    }

    static bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // Leaves FPos just behind the token it stores in FTok. At the end of the text it yields End
    // however often it is called.
    void Next() {
        const std::string& s = FText;
        for (;;) {
            while (FPos < s.size() && std::isspace(static_cast<unsigned char>(s[FPos]))) {
                if (s[FPos] == '\n') ++FLine;
                ++FPos;
            }
            if (FPos + 1 < s.size() && s[FPos] == '/' && s[FPos + 1] == '/') {
                while (FPos < s.size() && s[FPos] != '\n') ++FPos;
                // Goes round again because blanks and further comments may follow; the newline
                // itself is left for the loop above to count.
                continue;
            }
            break;
        }
        FTok = TTok{};
        // Taken after the blanks are skipped, so it is the line where the token starts.
        FTok.Line = FLine;
        if (FPos >= s.size()) return;
        char c = s[FPos];
        if (IsIdentStart(c)) {
            std::size_t b = FPos;
            // A dot joins the identifier only when another identifier start follows, so
            // "Lines.Strings" is one token, while in "Lines." the dot becomes a symbol of its own.
            while (FPos < s.size() && (IsIdentChar(s[FPos]) || (s[FPos] == '.' && FPos + 1 < s.size() &&
                                                                IsIdentStart(s[FPos + 1]))))
                ++FPos;
            FTok.Type = TTok::Ident;
            FTok.Text = s.substr(b, FPos - b);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' ||
                   ((c == '-' || c == '+') && FPos + 1 < s.size() &&
                    (std::isdigit(static_cast<unsigned char>(s[FPos + 1])) || s[FPos + 1] == '$'))) {
            // A sign belongs to a number only if a digit or '$' follows it directly; otherwise '+'
            // stays a symbol, which ReadConcatenated relies on.
            ReadNumber();
        } else if (c == '\'' || c == '#') {
            ReadString();
        } else {
            FTok.Type = TTok::Symbol;
            FTok.Text = std::string(1, c);
            ++FPos;
        }
    }

    void ReadNumber() {
        const std::string& s = FText;
        bool negative = false;
        // Next has checked that a digit or '$' follows the sign, so s[FPos] is still within the
        // text afterwards.
        if (s[FPos] == '-' || s[FPos] == '+') negative = s[FPos++] == '-';
        uint64_t value = 0;
        bool any = false;
        if (s[FPos] == '$') {
            ++FPos;
            while (FPos < s.size() && std::isxdigit(static_cast<unsigned char>(s[FPos]))) {
                char d = s[FPos++];
                int digit = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::toupper(d) - 'A' + 10);
                // Tested before multiplying, so the unsigned value cannot wrap. For example, $1F
                // gives 1, then 1 * 16 + 15 = 31.
                if (value > (UINT64_MAX >> 4)) Fail("Integer out of range");
                value = value * 16 + static_cast<uint64_t>(digit);
                any = true;
            }
        } else {
            while (FPos < s.size() && std::isdigit(static_cast<unsigned char>(s[FPos]))) {
                // Keeps value * 10 + 9 within INT64_MAX: the largest value let through,
                // 922337203685477579, grows to at most 9223372036854775799.
                if (value > (static_cast<uint64_t>(INT64_MAX) - 9) / 10) Fail("Integer out of range");
                value = value * 10 + static_cast<uint64_t>(s[FPos++] - '0');
                any = true;
            }
            if (FPos < s.size() && (s[FPos] == '.' || s[FPos] == 'e' || s[FPos] == 'E')) {
                // Swallows the whole number, such as 1.5e-3, as one token. ReadValue then rejects
                // it with a message of its own instead of stumbling over its pieces.
                while (FPos < s.size() && (std::isalnum(static_cast<unsigned char>(s[FPos])) || s[FPos] == '.' ||
                                           s[FPos] == '-' || s[FPos] == '+'))
                    ++FPos;
                FTok.Type = TTok::Float;
                return;
            }
        }
        // Reached with no digits when '$' has no hex digit after it.
        if (!any) Fail("Invalid number");
        // The hex branch admits values up to 64 bits, so the signed limit is applied here, before
        // the cast and the negation.
        if (value > static_cast<uint64_t>(INT64_MAX)) Fail("Integer out of range");
        FTok.Type = TTok::Integer;
        FTok.Int = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    }

    // 'text' with '' for a quote, and #nn character codes, in any sequence.
    void ReadString() {
        const std::string& s = FText;
        std::string out;
        // Quoted parts and codes that touch form one string: 'a'#13'b' gives three characters. A
        // blank between them ends the token.
        for (;;) {
            if (FPos < s.size() && s[FPos] == '\'') {
                ++FPos;
                for (;;) {
                    // A string cannot span lines, so FLine needs no counting here; longer texts
                    // are joined with '+'.
                    if (FPos >= s.size() || s[FPos] == '\n') Fail("Unterminated string");
                    if (s[FPos] == '\'') {
                        if (FPos + 1 < s.size() && s[FPos + 1] == '\'') {
                            out += '\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    out += s[FPos++];
                }
            } else if (FPos < s.size() && s[FPos] == '#') {
                ++FPos;
                int code = 0;
                bool any = false;
                while (FPos < s.size() && std::isdigit(static_cast<unsigned char>(s[FPos]))) {
                    code = code * 10 + (s[FPos++] - '0');
                    // Checked after each digit, which keeps code small however many digits follow
                    // and makes it fit one byte.
                    if (code > 255) Fail("Invalid character code");
                    any = true;
                }
                if (!any) Fail("Invalid character code");
                out += static_cast<char>(code);
            } else {
                break;
            }
        }
        FTok.Type = TTok::String;
        FTok.Text = std::move(out);
    }

    bool IsSymbol(char c) const { return FTok.Type == TTok::Symbol && FTok.Text[0] == c; }
    bool IsKeyword(const char* word) const { return FTok.Type == TTok::Ident && rtl::SameText(FTok.Text, word); }

    // Checks the current token and then moves on, so a failure is reported at the unexpected
    // token.
    void Expect(char c) {
        if (!IsSymbol(c)) Fail(rtl::Format("'%c' expected", c));
        Next();
    }

    std::string ExpectIdent(const char* what) {
        if (FTok.Type != TTok::Ident) Fail(rtl::Format("%s expected", what));
        std::string text = FTok.Text;
        Next();
        return text;
    }

    // object Name: TClass  { property | object }  end
    void ReadObject(TComponent* enclosing) {
        if (!IsKeyword("object")) Fail("'object' expected");
        int line = FTok.Line;
        Next();
        std::string name = ExpectIdent("Component name");
        // A dot separates module and component in FindTarget, so a name that contains one could
        // not be referred to.
        if (name.find('.') != std::string::npos) Fail("Invalid component name '" + name + "'", line);
        Expect(':');
        std::string className = ExpectIdent("Class name");

        TComponent* component;
        if (enclosing == nullptr) {
            // The class must be the root's own, apart from letter case; an ancestor's name is
            // refused.
            if (!rtl::SameText(className, FRoot->ClassName()))
                Fail("Resource is for class " + className + ", not " + FRoot->ClassName(), line);
            component = FRoot;
            // Named before the nested objects are read, since their duplicate check compares
            // against this name.
            FRoot->SetName(name);
        } else {
            component = CreateComponent(name, className, enclosing, line);
        }

        while (!IsKeyword("end")) {
            // Without this test a text that lacks its 'end' would be reported as a missing
            // property name.
            if (FTok.Type == TTok::End) Fail("'end' expected");
            if (IsKeyword("object"))
                ReadObject(component);
            else
                ReadProperty(component);
        }
        Next();
    }

    TComponent* CreateComponent(const std::string& name, const std::string& className, TComponent* enclosing,
                                int line) {
        const TClassInfo* info = FindClassInfo(className);
        if (info == nullptr) Fail("Class " + className + " not found", line);
        if (!info->Create) Fail("Cannot create an instance of the abstract class " + className, line);
        // Names must be unique within the whole root, not just within the enclosing object,
        // because all components share the root as owner. The check comes before Create, so a
        // duplicate creates nothing.
        if (FRoot->FindComponent(name) != nullptr || rtl::SameText(name, FRoot->Name()))
            Fail("A component named " + name + " already exists", line);
        // The component's own errors (a library it needs, say) leave as raised.
        TComponent* c = info->Create(FRoot);
        // Set before the name, the parent and the properties, so code reacting to those sees the
        // loading state. The constructor has already run by then.
        c->SetState(csReading | csLoading, true);
        if (FRoot->HasState(csDesigning)) c->SetState(csDesigning, true);
        FLoaded.push_back(c);
        c->SetName(name);
        c->SetParentComponent(enclosing);
        // A field is optional: without one of that name the component is simply owned by the root.
        // SetField returns false when the component is not of the field's type.
        if (const TPropInfo* field = FRoot->ClassInfo().Find(name, TPropInfo::Kind::Field))
            if (!field->SetField(*FRoot, c)) Fail("Field " + name + " is not of class " + className, line);
        return c;
    }

    void ReadProperty(TComponent* component) {
        int line = FTok.Line;
        std::string name = ExpectIdent("Property name");
        Expect('=');
        // The value is read before the property is looked up, so a malformed value is reported
        // ahead of an unknown name.
        TPropValue value = ReadValue();
        value.Line = line;
        const TPropInfo* prop = component->ClassInfo().FindProperty(name);
        if (prop == nullptr) Fail("Property " + name + " does not exist in " + component->ClassName(), line);
        switch (prop->PropKind) {
        case TPropInfo::Kind::Reference:
        case TPropInfo::Kind::Event:
            if (value.ValueKind != TPropValue::Kind::Ident)
                Fail("Invalid property value for " + name, line);
            // Only the name is stored; whether such a component or method exists is settled in
            // ResolveFixups.
            FFixups.push_back({component, prop, value.Str, line});
            break;
        default:
            try {
                prop->SetValue(*component, value);
            } catch (const EPropertyError& e) {
                Fail(e.Message() + " (" + component->Name() + "." + name + ")", line);
            }
        }
    }

    TPropValue ReadValue() {
        TPropValue v;
        switch (FTok.Type) {
        case TTok::Integer:
            v.ValueKind = TPropValue::Kind::Integer;
            v.Int = FTok.Int;
            Next();
            return v;
        case TTok::Ident:
            v.ValueKind = TPropValue::Kind::Ident;
            v.Str = FTok.Text;
            Next();
            return v;
        case TTok::String:
            v.ValueKind = TPropValue::Kind::String;
            // ReadConcatenated already moves past the string, so no Next follows here.
            v.Str = ReadConcatenated();
            return v;
        case TTok::Float:
            Fail("Floating-point values are not supported");
        case TTok::End:
            Fail("Value expected");
        case TTok::Symbol:
            break;
        }
        if (IsSymbol('[')) {
            v.ValueKind = TPropValue::Kind::Set;
            Next();
            // "[]" gives an empty set. Members are kept as names, and a comma directly before ']'
            // is refused.
            while (!IsSymbol(']')) {
                v.Items.push_back(ExpectIdent("Set member"));
                if (IsSymbol(',')) {
                    Next();
                    if (IsSymbol(']')) Fail("Set member expected");
                } else if (!IsSymbol(']')) {
                    Fail("']' expected");
                }
            }
            Next();
            return v;
        }
        if (IsSymbol('(')) {
            v.ValueKind = TPropValue::Kind::List;
            Next();
            // Items are separated by blanks alone: ('a' 'b') holds two items, ('a' + 'b') holds
            // one.
            while (!IsSymbol(')')) {
                if (FTok.Type != TTok::String) Fail("String expected in list");
                v.Items.push_back(ReadConcatenated());
            }
            Next();
            return v;
        }
        if (IsSymbol('{')) {
            v.ValueKind = TPropValue::Kind::Binary;
            // Called with '{' still the current token. Calling Next first would split the hex
            // digits into numbers and identifiers.
            ReadBinary(v.Str);
            return v;
        }
        Fail("Invalid property value");
    }

    std::string ReadConcatenated() {
        std::string out = FTok.Text;
        Next();
        while (IsSymbol('+')) {
            Next();
            if (FTok.Type != TTok::String) Fail("String expected after '+'");
            out += FTok.Text;
            Next();
        }
        return out;
    }

    // {hex digits, any blanks and line breaks between them}
    void ReadBinary(std::string& out) {
        const std::string& s = FText;
        int nibbles = 0;
        unsigned char acc = 0;
        for (;;) {
            if (FPos >= s.size()) Fail("'}' expected");
            char c = s[FPos++];
            if (c == '}') break;
            if (c == '\n') {
                ++FLine;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) continue;
            if (!std::isxdigit(static_cast<unsigned char>(c))) Fail("Invalid binary value", FLine);
            int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
            // Two digits make a byte, high half first: "4A" gives 0x04, then 0x4A, which is
            // appended. Older bits drop out in the cast.
            acc = static_cast<unsigned char>((acc << 4) | d);
            if (++nibbles % 2 == 0) out += static_cast<char>(acc);
        }
        if (nibbles % 2 != 0) Fail("Invalid binary value", FLine);
        // Returns to tokens, leaving the one after '}' as the parsing methods expect.
        Next();
    }

    // A plain name is sought as the root, then among its components, then globally, so a local
    // component hides a global one of the same name. "Data.Table" looks for Table among the
    // components owned by Data. More than one dot, or no match, gives null.
    TComponent* FindTarget(const std::string& target) const {
        std::size_t dot = target.find('.');
        if (dot == std::string::npos) {
            if (rtl::SameText(target, FRoot->Name())) return FRoot;
            if (TComponent* c = FRoot->FindComponent(target)) return c;
            return FindGlobalComponent(target);
        }
        std::string module = target.substr(0, dot);
        std::string rest = target.substr(dot + 1);
        if (rest.find('.') != std::string::npos) return nullptr;
        TComponent* owner = rtl::SameText(module, FRoot->Name()) ? FRoot : FindGlobalComponent(module);
        return owner == nullptr ? nullptr : owner->FindComponent(rest);
    }

    void ResolveFixups() {
        for (const TFixup& f : FFixups) {
            try {
                if (f.Prop->PropKind == TPropInfo::Kind::Reference) {
                    TComponent* target = FindTarget(f.Target);
                    if (target == nullptr)
                        Fail("Unresolved reference to '" + f.Target + "' in " + f.Component->Name() + "." +
                                 f.Prop->Name,
                             f.Line);
                    f.Prop->SetReference(*f.Component, target);
                } else {
                    // Handlers are sought in the root's class, whichever component raises the
                    // event, and are bound to the root instance.
                    const TPropInfo* method = FRoot->ClassInfo().Find(f.Target, TPropInfo::Kind::Method);
                    if (method == nullptr)
                        Fail("Method " + f.Target + " not found in " + FRoot->ClassName(), f.Line);
                    f.Prop->SetEvent(*f.Component, method->BindMethod(*FRoot));
                }
            } catch (const EPropertyError& e) {
                Fail(e.Message() + " (" + f.Component->Name() + "." + f.Prop->Name + ")", f.Line);
            }
        }
    }

    TComponent* FRoot;
    std::string FResName;
    std::string FText;
    // Position of the first character not yet consumed, just behind FTok.
    std::size_t FPos = 0;
    int FLine = 1;
    TTok FTok;
    std::vector<TFixup> FFixups;
    std::vector<TComponent*> FLoaded;
};

void ReadComponentText(TComponent* root, const std::string& resourceName, std::string_view utf8Text) {
    TReader reader(root, resourceName);
    reader.Read(utf8Text);
}

void ReadComponentResource(TComponent* root, const std::string& resourceName) {
    // A resource that is not found raises before a reader exists, so the root is left untouched.
    ReadComponentText(root, resourceName, GetResource(resourceName));
}

}  // namespace classes
