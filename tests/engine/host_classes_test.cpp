// Host classes end to end: declared to the compiler, bound in the runtime class registry, used
// by small scripts. A little hierarchy stands in for the tool's classes:
//   TAnimal (Name published, Legs, virtual Speak, Describe)  <- TDog (Speak overridden)
//   TKennel (default indexed property Animals, read-only Count, write-only Secret, OnBark)
//   TShape (registered abstract), TStone (unrelated to the animals)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/runtime/host_calls/binder_events.h"
#include "engine/runtime/host_classes/class_importer.h"
#include "platform/exceptions.h"
#include "tests/engine/script_runner.h"

namespace ps::testing_support {
namespace {

// Base host class. Speak is virtual, so a TDog held through a TAnimal pointer answers "Woof", and
// Describe, which calls Speak, follows the override.
class TAnimal : public rtl::TObject {
    RTL_CLASS(TAnimal, rtl::TObject)

public:
    virtual rtl::UnicodeString Speak() const { return u"..."; }
    // Builds prefix + Name + " says " + Speak. For a TDog with the default name and prefix "> "
    // this gives "> animal says Woof".
    rtl::UnicodeString Describe(const rtl::UnicodeString& prefix) const { return prefix + Name() + u" says " + Speak(); }
    rtl::UnicodeString Name() const { return name_; }
    void SetName(const rtl::UnicodeString& name) { name_ = name; }
    std::int32_t Legs() const { return legs_; }
    void SetLegs(std::int32_t legs) { legs_ = legs; }

private:
    // Scripts read "animal" until they assign Name.
    rtl::UnicodeString name_ = u"animal";
    // A fresh animal reports 4 legs until a script sets Legs.
    std::int32_t legs_ = 4;
};

class TDog : public TAnimal {
    RTL_CLASS(TDog, TAnimal)

public:
    rtl::UnicodeString Speak() const override { return u"Woof"; }
};

// Owns every animal handed to Add: the destructor deletes them. Indexed access goes through Animal
// and SetAnimal, and Bark calls whatever script procedure OnBark holds.
class TKennel : public rtl::TObject {
    RTL_CLASS(TKennel, rtl::TObject)

public:
    ~TKennel() override {
        // Because each stored pointer is deleted here, freeing the kennel also frees the TDog and
        // TAnimal objects that the scripts passed to Add.
        for (TAnimal* a : animals_) delete a;
    }
    void Add(TAnimal* animal) { animals_.push_back(animal); }
    std::int32_t Count() const { return static_cast<std::int32_t>(animals_.size()); }
    // Checks the range itself and throws EListError carrying the index. With two animals, k[5]
    // throws "List index out of bounds (5)", which the runtime test expects to see as "Exception:
    // ...".
    TAnimal* Animal(std::int32_t index) const {
        if (index < 0 || index >= Count()) throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
        return animals_[static_cast<std::size_t>(index)];
    }
    // Uses vector::at, so an out-of-range index throws std::out_of_range rather than EListError.
    void SetAnimal(std::int32_t index, TAnimal* animal) { animals_.at(static_cast<std::size_t>(index)) = animal; }
    void SetSecret(const rtl::UnicodeString& secret) { secret_ = secret; }
    rtl::TMethod OnBark() const { return onBark_; }
    void SetOnBark(const rtl::TMethod& handler) { onBark_ = handler; }
    // Does nothing while no handler is set. Otherwise it calls the script method, passing the
    // kennel as the single Sender argument.
    void Bark() {
        if (!onBark_.IsEmpty()) binder::CallScriptMethod(onBark_, static_cast<rtl::TObject*>(this));
    }
    // There is no getter, which matches the write-only Secret property; the setter is the only
    // access the runtime is given.
    rtl::UnicodeString secret_;

private:
    std::vector<TAnimal*> animals_;
    rtl::TMethod onBark_;
};

// Has no Creates factory, and the compiler side marks it abstract.
class TShape : public rtl::TObject {
    RTL_CLASS(TShape, rtl::TObject)
};

// Shares no ancestor with the animals below TObject, so a script cast from an animal to TStone
// fails at run time.
class TStone : public rtl::TObject {
    RTL_CLASS(TStone, rtl::TObject)
};

// The function-local static is built once, on first call, and the returned pointer stays valid for
// the whole run. Published registers Name so that RegisterPublishedProperties on the compiler side
// can find it.
rtl::TClass TAnimal::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TAnimal", rtl::TObject::StaticClass())
            .Creates([](rtl::TObject*) -> rtl::TObject* { return new TAnimal(); })
            .Published(rtl::StrProperty<TAnimal>("Name", "string", &TAnimal::Name, &TAnimal::SetName));
    return &info;
}
rtl::TClass TDog::StaticClass() {
    // TDog publishes nothing itself; Name reaches TDog objects through the TAnimal info passed as
    // ancestor.
    static const rtl::TClassInfo info = rtl::TClassInfo("TDog", TAnimal::StaticClass()).Creates([](rtl::TObject*) -> rtl::TObject* {
        return new TDog();
    });
    return &info;
}
rtl::TClass TKennel::StaticClass() {
    static const rtl::TClassInfo info = rtl::TClassInfo("TKennel", rtl::TObject::StaticClass())
                                            .Creates([](rtl::TObject*) -> rtl::TObject* { return new TKennel(); });
    return &info;
}
rtl::TClass TShape::StaticClass() {
    // Built without Creates, unlike every other class here.
    static const rtl::TClassInfo info("TShape", rtl::TObject::StaticClass());
    return &info;
}
rtl::TClass TStone::StaticClass() {
    static const rtl::TClassInfo info = rtl::TClassInfo("TStone", rtl::TObject::StaticClass())
                                            .Creates([](rtl::TObject*) -> rtl::TObject* { return new TStone(); });
    return &info;
}

// An object that also answers for IUnknown (the script holds it as an object).
class TLamp : public rtl::TObject, public rtl::IUnknown {
    // Also inherits IUnknown, which is what lets the script's IUnknown(l) cast succeed, unlike the
    // same cast on a TKennel.
    RTL_CLASS(TLamp, rtl::TObject)

public:
    // Answers only IID_IUnknown. On success it calls AddRef, so the caller holds one reference
    // that a later Release must balance; for any other id it sets *obj to nullptr.
    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override {
        if (iid == rtl::IID_IUnknown) {
            *obj = static_cast<rtl::IUnknown*>(this);
            AddRef();
            return rtl::S_OK;
        }
        *obj = nullptr;
        return rtl::E_NOINTERFACE;
    }
    // Counts references but never deletes on zero; the object's lifetime is left to Free.
    std::uint32_t AddRef() override { return ++references; }
    std::uint32_t Release() override { return --references; }
    bool GetInterface(const rtl::TGUID& iid, void** obj) override { return QueryInterface(iid, obj) == rtl::S_OK; }
    // Shared by all TLamp objects, so the test resets it before running and checks that it returns
    // to 0 afterwards.
    static inline std::uint32_t references = 0;
};

rtl::TClass TLamp::StaticClass() {
    static const rtl::TClassInfo info = rtl::TClassInfo("TLamp", rtl::TObject::StaticClass())
                                            .Creates([](rtl::TObject*) -> rtl::TObject* { return new TLamp(); });
    return &info;
}

// Both Hello implementations are free functions taking the object as their only parameter; the
// runtime binds them as methods of TAnimal.
rtl::UnicodeString HelloFirst(TAnimal*) { return u"first"; }
rtl::UnicodeString HelloSecond(TAnimal*) { return u"second"; }
void FreeObject(rtl::TObject* self) { rtl::TObject::Free(self); }
// Builds whatever class the script named, so TDog.Create makes a TDog even though Create is
// registered only on TObject.
rtl::TObject* CreateObject(rtl::TClass cls) { return cls->Create(); }

// The compile-time declarations of the hierarchy (the SYSTEM unit of the test scripts).
void DeclareClasses(TPSPascalCompiler& c) {
    // The root has a nullptr ancestor. It must exist before the AddClass calls below, which take
    // it as their ancestor.
    TPSCompileTimeClass* object = c.AddClassN(nullptr, "TObject");
    object->RegisterMethod("constructor Create");
    object->RegisterMethod("procedure Free");
    // This procedure type serves both as OnBark's property type and as the type of the scripts' h
    // variable.
    c.AddTypeS("TNotifyEvent", "procedure(Sender: TObject)");

    TPSCompileTimeClass* animal = c.AddClass(object, TAnimal::StaticClass());
    animal->RegisterMethod("function Speak: string");
    animal->RegisterMethod("function Describe(const Prefix: string): string");
    animal->RegisterMethod("function Hello: Integer");  // replaced by the next declaration
    animal->RegisterMethod("function Hello: string");
    // Declared here but never registered at run time, so a script that calls it compiles but fails
    // to load.
    animal->RegisterMethod("procedure Unbound");
    // The runtime binds TAnimal::Legs under this name, and Legs takes no parameters, so binding
    // fails at load.
    animal->RegisterMethod("function Mismatched(A, B: Integer): Integer");
    animal->RegisterProperty("Legs", "Integer", iptRW);
    // Reads the published list from TAnimal's class info, which is how the Name property becomes
    // visible to scripts.
    animal->RegisterPublishedProperties();
    c.AddClass(animal, TDog::StaticClass());

    TPSCompileTimeClass* kennel = c.AddClass(object, TKennel::StaticClass());
    kennel->RegisterMethod("procedure Add(Animal: TAnimal)");
    kennel->RegisterMethod("procedure Bark");
    // The type string gives the value type followed by the index type. The extra Integer index is
    // why the ANIMALS imports carry a count of 2, where Legs carries 1.
    kennel->RegisterProperty("Animals", "TAnimal Integer", iptRW);
    // Lets k[0] stand for k.Animals[0]. TAnimal has no default property, so a[0] fails with
    // "period ('.') expected".
    kennel->SetDefaultPropery("Animals");
    // Read-only: assigning Count gives "Read-only property". Secret on the next line is
    // write-only, so reading it gives "Write-only property".
    kennel->RegisterProperty("Count", "Integer", iptR);
    kennel->RegisterProperty("Secret", "string", iptW);
    kennel->RegisterProperty("OnBark", "TNotifyEvent", iptRW);

    TPSCompileTimeClass* shape = c.AddClass(object, TShape::StaticClass());
    // Constructing an abstract class only warns ("Abstract Class Construction"); the script still
    // compiles.
    shape->SetIsAbstract(true);
    c.AddClass(object, TStone::StaticClass());
    c.AddClass(object, TLamp::StaticClass());
}

// The run-time side: one line per member.
void RegisterClasses(TPSRuntimeClassImporter& r) {
    // Add returns the registry entry for the class, and members are then attached to it under
    // their script names.
    TPSRuntimeClass& object = r.Add(rtl::TObject::StaticClass());
    object.RegisterConstructor(&CreateObject, "Create");
    object.RegisterMethod(&FreeObject, "Free");

    TPSRuntimeClass& animal = r.Add(TAnimal::StaticClass());
    animal.RegisterVirtualMethod(&TAnimal::Speak, "Speak");
    animal.RegisterMethod(&TAnimal::Describe, "Describe");
    animal.RegisterMethod(&HelloFirst, "Hello");
    // "Hello" and "HELLO" name the same member. Scripts calling a.Hello get "second", so this
    // later registration is the one used.
    animal.RegisterMethod(&HelloSecond, "HELLO");
    animal.RegisterMethod(&TAnimal::Legs, "Mismatched");  // takes no parameters: cannot bind
    animal.RegisterPropertyHelper(&TAnimal::Legs, &TAnimal::SetLegs, "Legs");
    // TDog registers no members of its own: Speak reaches the override through the virtual binding
    // on TAnimal.
    r.Add(TDog::StaticClass());

    TPSRuntimeClass& kennel = r.Add(TKennel::StaticClass());
    kennel.RegisterMethod(&TKennel::Add, "Add");
    kennel.RegisterMethod(&TKennel::Bark, "Bark");
    kennel.RegisterPropertyHelper(&TKennel::Animal, &TKennel::SetAnimal, "Animals");
    // A nullptr setter leaves Count readable only; the nullptr getter on the next line leaves
    // Secret writable only.
    kennel.RegisterPropertyHelper(&TKennel::Count, nullptr, "Count");
    kennel.RegisterPropertyHelper(nullptr, &TKennel::SetSecret, "Secret");
    // A separate helper, because the value is a TMethod naming a script procedure rather than a
    // plain value.
    kennel.RegisterEventPropertyHelper(&TKennel::OnBark, &TKennel::SetOnBark, "OnBark");
    r.Add(TShape::StaticClass());
    r.Add(TStone::StaticClass());
    r.Add(TLamp::StaticClass());
}

class HostClassScripts : public ::testing::Test {
protected:
    // Installs the declarations and fills the importer, then hands the importer to runner.exec.
    // The same importer is reused later with a fresh TPSExec.
    HostClassScripts() {
        runner.OnSystem = DeclareClasses;
        RegisterClasses(importer);
        RegisterClassLibraryRuntime(runner.exec, importer);
    }

    // Runs a script with R: string and returns R, or the recorded error as "error: ...".
    std::string Run(const char* declarations, const char* body) {
        // Load takes the result type, the declarations and the body. "<not loaded>" keeps compile
        // or load failures apart from run-time errors.
        if (!runner.Load({"string", declarations, body})) return "<not loaded>";
        // A run-time failure comes back as "error: " plus the recorded message, for example
        // "error: Null Pointer Exception".
        if (!runner.exec.RunScript()) return "error: " + runner.Error();
        return runner.Result();
    }

    // The messages of compiling a script against the hierarchy.
    std::vector<std::string> Compile(const std::string& body) {
        TPSPascalCompiler compiler;
        // Declares the hierarchy when the SYSTEM unit is used, and accepts every unit name by
        // returning true.
        compiler.OnUses = [](TPSPascalCompiler& self, const rtl::AnsiString& name) {
            if (name == "SYSTEM") DeclareClasses(self);
            return true;
        };
        // Cleared on each call, so imports holds only the current compile's entries.
        imports.clear();
        // Keeps the import declarations of registered procedures that have no name. The expected
        // lists show these are the class-member imports, such as "class:TANIMAL|LEGS|...".
        compiler.OnBeforeOutput = [this](TPSPascalCompiler& self) {
            for (std::size_t i = 0; i < self.GetRegProcCount(); ++i) {
                const TPSRegProc* proc = self.GetRegProc(i);
                if (proc->Name.empty()) imports.push_back(proc->ImportDecl.str());
            }
            return true;
        };
        compiled = compiler.Compile(
            rtl::AnsiString("var a: TAnimal; d: TDog; k: TKennel; s: string; i: IUnknown;\nbegin\n" + body + "\nend."));
        // The image is filled only on success; AMemberThatCannotBeBoundFailsTheLoad loads it into
        // a fresh executor.
        if (compiled) compiler.GetOutput(image);
        return MessageLines(compiler);
    }

    // Declared before runner, so it exists by the time the constructor body hands it to
    // runner.exec.
    TPSRuntimeClassImporter importer;
    ScriptRunner runner;
    bool compiled = false;
    rtl::AnsiString image;
    std::vector<std::string> imports;
};

TEST_F(HostClassScripts, MembersAlongTheHierarchy) {
    struct Case {
        const char* what;
        const char* body;
        const char* expected;
    };
    // Each body writes R, the string result that Run returns; expected is compared with that value
    // exactly.
    const Case cases[] = {
        {"method of the ancestor through a descendant", "d := TDog.Create; R := d.Describe('> '); d.Free;",
         "> animal says Woof"},
        {"the C++ override of a virtual method runs", "a := TDog.Create; R := a.Speak; a.Free;", "Woof"},
        {"the later registration wins on both sides", "a := TAnimal.Create; R := a.Hello; a.Free;", "second"},
        {"property helpers read and write", "a := TAnimal.Create; a.Legs := 3; R := IntToStr(a.Legs * 2); a.Free;",
         "6"},
        {"published property through the class metadata",
         "a := TDog.Create; a.Name := 'Rex'; R := a.Name + ': ' + a.Speak; a.Free;", "Rex: Woof"},
        {"constructor inherited from TObject builds the named class",
         "a := TDog.Create; R := a.Speak; a.Free;", "Woof"},
        {"default indexed property and chained members",
         "k := TKennel.Create; k.Add(TDog.Create); k.Add(TAnimal.Create); k[1].Name := 'Tom';"
         " R := k[0].Speak + ' ' + k.Animals[1].Name + ' ' + IntToStr(k.Count); k.Free;",
         "Woof Tom 2"},
        {"with subject members", "a := TAnimal.Create; with a do begin Legs := 8; R := IntToStr(Legs) + Speak; end; a.Free;",
         "8..."},
        {"is and as", "a := TDog.Create; if a is TDog then R := 'dog '; if not (a is TKennel) then R := R + 'no kennel ';"
                      " d := a as TDog; R := R + d.Speak; a.Free;",
         "dog no kennel Woof"},
        {"cast to a descendant", "a := TDog.Create; R := TDog(a).Speak; a.Free;", "Woof"},
        {"nil assignment and Assigned", "a := TAnimal.Create; a.Free; a := nil; if not Assigned(a) then R := 'nil';",
         "nil"},
        {"event property calls a script procedure, and reads back as that procedure",
         "k := TKennel.Create; k.OnBark := @Barked; k.Bark; h := k.OnBark; h(k); k.Free;", "barked;barked;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Barked appends to R, so "barked;barked;" proves two calls: one from k.Bark, and one from
        // h(k) after OnBark is read back into h.
        const char* declarations = "var a: TAnimal; d: TDog; k: TKennel; h: TNotifyEvent;\n"
                                   "procedure Barked(Sender: TObject); begin R := R + 'barked;'; end;";
        EXPECT_EQ(Run(declarations, c.body), c.expected);
    }
}

TEST_F(HostClassScripts, ObjectsCastToTheInterfacesTheyImplement) {
    // The counter is static, so it is reset to keep earlier runs from affecting the balance check.
    TLamp::references = 0;
    EXPECT_EQ(Run("var l: TLamp; i: IUnknown;",
                  "l := TLamp.Create; i := IUnknown(l); if i <> nil then R := 'lit'; i := nil; l.Free;"),
              "lit");
    // The AddRef taken by the IUnknown(l) cast must be matched by the release when i := nil.
    EXPECT_EQ(TLamp::references, 0u) << "the script released every reference it took";
    // TKennel does not implement IUnknown, so the cast fails at run time; the finally block still
    // frees k.
    EXPECT_EQ(Run("var k: TKennel; i: IUnknown;", "k := TKennel.Create; try i := IUnknown(k); finally k.Free; end;"),
              "error: Cannot cast an interface");
}

TEST_F(HostClassScripts, PropertyUsesAreAnnouncedWithTheirChain) {
    std::vector<std::string> notices;
    TPSPascalCompiler compiler;
    compiler.OnUses = [](TPSPascalCompiler& self, const rtl::AnsiString& name) {
        if (name == "SYSTEM") DeclareClasses(self);
        return true;
    };
    // kind and varNo identify the variable behind each member chain; here both are 0, the first
    // global, k.
    compiler.OnUseVariable = [&](TPSPascalCompiler&, TPSVariableType kind, std::int32_t varNo, std::uint32_t,
                                 std::uint32_t position, const rtl::AnsiString& text) {
        // Entries with empty text are dropped, which is why k.Bark adds nothing to the list.
        if (!text.empty()) notices.push_back(std::to_string(kind) + ":" + std::to_string(varNo) + "@" +
                                             std::to_string(position) + " " + text.str());
    };
    ASSERT_TRUE(compiler.Compile("var k: TKennel; s: string;\nbegin s := k.Animals[0].Name; s := k[1].Name; k.Bark; end."));
    // Positions are 0-based offsets in the source. "Animals" starts at 40, just after "k.";
    // ".Name" follows at 51; the default-property use is reported at the '[' at 63.
    EXPECT_EQ(notices, (std::vector<std::string>{"0:0@40 Animals", "0:0@51 Animals.Name", "0:0@63 [Default]",
                                                 "0:0@67 [Default].Name"}));
}

TEST_F(HostClassScripts, RuntimeErrorsOfMemberCalls) {
    struct Case {
        const char* what;
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {"a method call on nil", "a := nil; R := a.Speak;", "error: Null Pointer Exception"},
        {"a property read on nil", "a := nil; R := IntToStr(a.Legs);", "error: Could not call proc"},
        {"a cast to an unrelated class", "a := TDog.Create; try s := TStone(a); finally a.Free; end;",
         "error: Cannot cast an object"},
        {"a host exception inside a member", "k := TKennel.Create; try R := k[5].Name; finally k.Free; end;",
         "error: Exception: List index out of bounds (5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run("var a: TAnimal; k: TKennel; s: TStone;", c.body), c.expected);
    }
}

// Each case needs only its own line to appear somewhere among the messages; other messages may
// come alongside.
TEST_F(HostClassScripts, CompileErrorsAndWarnings) {
    struct Case {
        const char* body;
        const char* expected;  // a message line that must be there
    };
    const Case cases[] = {
        {"k := TKennel.Create; s := k.Secret;", "[Error] (3:35): Write-only property"},
        {"k := TKennel.Create; k.Count := 3;", "[Error] (3:30): Read-only property"},
        {"a := TAnimal.Create; s := a[0];", "[Error] (3:28): period ('.') expected"},
        {"a := TAnimal.Create; s := a.Tail;", "[Error] (3:29): Unknown identifier 'TAIL'"},
        {"s := String.Create;", "[Error] (3:12): Class type expected"},
        {"a := TAnimal(i);", "[Error] (3:16): Type mismatch"},
        {"TShape.Create.Free;", "[Warning] (3:14): Abstract Class Construction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::vector<std::string> lines = Compile(c.body);
        // On failure, all the lines are printed to show what did appear instead.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end())
            << ::testing::PrintToString(lines);
    }
}

TEST_F(HostClassScripts, ImportNamesOfEveryMemberKind) {
    // Each kind of member is used once. a.Legs := a.Legs reads before it writes, which puts LEGS
    // ahead of LEGS@.
    Compile("a := TDog.Create; s := a.Describe('x'); a.Legs := a.Legs; k := TKennel(a); k := nil; k.Bark;");
    ASSERT_TRUE(compiled);
    using namespace std::string_literals;
    const std::vector<std::string> expected = {
        "class:TOBJECT|CREATE|\0\1"s,                       // constructor: cc, result, no parameters
        "class:TANIMAL|DESCRIBE|\0\1\0"s,                   // method: cc, result, one by-value parameter
        "class:TANIMAL|LEGS|\1\0\0\0"s,                     // property read (the value is read first)
        "class:TANIMAL|LEGS@|\1\0\0\0"s,                    // property write: count 1
        "class:+"s,                                          // cast
        "class:-"s,                                          // nil
        "class:TKENNEL|BARK|\0\0"s,                         // method without result
    };
    // Whole-vector equality checks both the order in which imports are first made and that each
    // kind of use produces one entry.
    EXPECT_EQ(imports, expected);
}

TEST_F(HostClassScripts, AnIndexedPropertyImportCarriesItsIndexCount) {
    // The right side is evaluated first, so the ANIMALS read comes before the ANIMALS@ write. Both
    // use the default property or the named one, and share one import name.
    Compile("k := TKennel.Create; k[0] := k.Animals[1];");
    ASSERT_TRUE(compiled);
    using namespace std::string_literals;
    EXPECT_EQ(imports, (std::vector<std::string>{"class:TOBJECT|CREATE|\0\1"s, "class:TKENNEL|ANIMALS|\2\0\0\0"s,
                                                 "class:TKENNEL|ANIMALS@|\2\0\0\0"s}));
}

TEST_F(HostClassScripts, AMemberThatCannotBeBoundFailsTheLoad) {
    // Both bodies compile, because the compiler knows only the declarations; the missing or
    // mismatched binding shows up only when the image is loaded.
    for (const char* body : {"a := TAnimal.Create; a.Unbound;", "a := TAnimal.Create; s := IntToStr(a.Mismatched(1, 2));"}) {
        SCOPED_TRACE(body);
        Compile(body);
        ASSERT_TRUE(compiled);
        TPSExec exec;
        RegisterClassLibraryRuntime(exec, importer);
        // Loading fails instead of running, and the executor records erCannotImport.
        EXPECT_FALSE(exec.LoadData(image.view()));
        EXPECT_EQ(exec.ExceptionCode(), erCannotImport);
    }
}

TEST(HostClassRegistry, AddingAClassTwiceKeepsTheFirstEntry) {
    TPSRuntimeClassImporter importer;
    TPSRuntimeClass& first = importer.Add(TAnimal::StaticClass());
    // Add2 with the same class under a differently cased name returns the existing entry instead
    // of adding a second one.
    TPSRuntimeClass& again = importer.Add2(TAnimal::StaticClass(), "tanimal");
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(importer.FClasses.size(), 1u);
    EXPECT_EQ(importer.FindClass("TAnimal"), &first);
    // The script name is stored in upper case, whatever case was given when adding.
    EXPECT_EQ(first.ScriptName(), "TANIMAL");
}

}  // namespace
}  // namespace ps::testing_support
