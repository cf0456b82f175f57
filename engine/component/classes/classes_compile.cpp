// The compile-time side of the Classes import: the types, constants and classes scripts see,
// each member given by its declaration string, in a fixed order (a later declaration of the
// same name would hide an earlier one).
#include <cstdint>

#include "engine/compiler/compiler.h"
#include "engine/compiler/host_classes.h"
#include "engine/component/classes/classes_parts.h"
#include "platform/classes/bits.h"
#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/parser.h"
#include "platform/classes/persistent.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"

namespace ps {

namespace {

// A name and value registered as a Longint constant and set through SetInt.
struct LongintConstant {
    const char* Name;
    std::int32_t Value;
};

// Seek origins.
constexpr LongintConstant kSeekOrigins[] = {
    {"soFromBeginning", 0},
    {"soFromCurrent", 1},
    {"soFromEnd", 2},
};

// File modes of TFileStream, then the day constants.
constexpr LongintConstant kFileModesAndDays[] = {
    {"fmCreate", 0xFFFF},        {"fmOpenRead", 0},        {"fmOpenWrite", 1},
    {"fmOpenReadWrite", 2},      {"fmShareCompat", 0},     {"fmShareExclusive", 16},
    {"fmShareDenyWrite", 32},    {"fmShareDenyRead", 48},  {"fmShareDenyNone", 64},
    {"SecsPerDay", 86400},       {"MSecPerDay", 86400000}, {"DateDelta", 693594},
};

// A name and value registered as a Char constant and set through SetChar.
struct CharConstant {
    const char* Name;
    char Value;
};

// The token kinds of TParser.
constexpr CharConstant kTokenConstants[] = {
    {"toEOF", 0}, {"toSymbol", 1}, {"toString", 2}, {"toInteger", 3}, {"toFloat", 4},
};

// A type name and the declaration text that AddTypeS parses for it.
struct TypeDeclaration {
    const char* Name;
    const char* Decl;
};

constexpr TypeDeclaration kClassesTypes[] = {
    {"TAlignment", "(taLeftJustify, taRightJustify, taCenter)"},
    {"THelpEvent", "function (Command: Word; Data: Longint; var CallHelp: Boolean): Boolean"},
    {"TGetStrProc", "procedure(const S: string)"},
    {"TDuplicates", "(dupIgnore, dupAccept, dupError)"},
    {"TOperation", "(opInsert, opRemove)"},
    {"THANDLE", "Longint"},
    {"TNotifyEvent", "procedure (Sender: TObject)"},
};

// Constants come before the types, in the table order. The fm and day values all fit Longint, so
// StoreInteger's 32-bit store keeps them whole; fmCreate, for instance, is 65535.
void DeclareConstantsAndTypes(TPSPascalCompiler& comp) {
    for (const LongintConstant& c : kSeekOrigins) comp.AddConstantN(c.Name, "Longint")->SetInt(c.Value);
    // Token kinds are Char constants with the small codes 0 to 4, so a script can compare them
    // against the Char result of NextToken or pass them to CheckToken.
    for (const CharConstant& c : kTokenConstants) comp.AddConstantN(c.Name, "Char")->SetChar(c.Value);
    for (const LongintConstant& c : kFileModesAndDays) comp.AddConstantN(c.Name, "Longint")->SetInt(c.Value);
    for (const TypeDeclaration& t : kClassesTypes) comp.AddTypeS(t.Name, t.Decl);
}

// Finds a class already declared by its script name. DeclareCollectionItem treats a null result as
// "not yet declared".
TPSCompileTimeClass* ClassOf(TPSPascalCompiler& comp, const char* name) { return comp.FindClass(name); }

void DeclareObject(TPSPascalCompiler& comp) {
    // TObject is declared with no parent. Every later lookup of "TObject" as a parent depends on
    // this call coming first.
    TPSCompileTimeClass* c = comp.AddClass(nullptr, rtl::TObject::StaticClass());
    c->RegisterMethod("constructor Create");
    c->RegisterMethod("procedure Free");
}

void DeclarePersistent(TPSPascalCompiler& comp) {
    // The parent is looked up by name, so DeclareObject has to have run first, as
    // DeclareClassesBasic ensures.
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TObject"), rtl::TPersistent::StaticClass());
    c->RegisterMethod("procedure Assign(Source: TPersistent)");
}

void DeclareComponent(TPSPascalCompiler& comp) {
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TPersistent"), rtl::TComponent::StaticClass());
    c->RegisterMethod("function FindComponent(AName: String): TComponent;");
    c->RegisterMethod("constructor Create(AOwner: TComponent); virtual;");
    // Owner names TComponent itself, which resolves because AddClass above has already declared
    // it.
    c->RegisterProperty("Owner", "TComponent", iptRW);
    c->RegisterMethod("procedure DestroyComponents");
    c->RegisterMethod("procedure Destroying");
    c->RegisterMethod("procedure FreeNotification(AComponent:TComponent)");
    c->RegisterMethod("procedure InsertComponent(AComponent:TComponent)");
    c->RegisterMethod("procedure RemoveComponent(AComponent:TComponent)");
    // The first word is the property type and the rest are index types, so Components[I] yields a
    // TComponent for an Integer index.
    c->RegisterProperty("Components", "TComponent Integer", iptR);
    c->RegisterProperty("ComponentCount", "Integer", iptR);
    c->RegisterProperty("ComponentIndex", "Integer", iptRW);
    c->RegisterProperty("ComponentState", "Byte", iptR);
    c->RegisterProperty("Designinfo", "LongInt", iptRW);
    c->RegisterProperty("Name", "String", iptRW);
    c->RegisterProperty("Tag", "LongInt", iptRW);
}

void DeclareStream(TPSPascalCompiler& comp) {
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TObject"), rtl::TStream::StaticClass());
    // Flagged abstract, as TStrings and TCustomMemoryStream are below.
    c->SetIsAbstract(true);
    // The buffer is declared as a String in the script's view of Read and Write.
    c->RegisterMethod("function Read(Buffer:String;Count:LongInt):LongInt");
    c->RegisterMethod("function Write(Buffer:String;Count:LongInt):LongInt");
    c->RegisterMethod("function Seek(Offset:LongInt;Origin:Word):LongInt");
    c->RegisterMethod("procedure ReadBuffer(Buffer:String;Count:LongInt)");
    c->RegisterMethod("procedure WriteBuffer(Buffer:String;Count:LongInt)");
    c->RegisterMethod("function CopyFrom(Source:TStream;Count:Int64):LongInt");
    c->RegisterProperty("Position", "LongInt", iptRW);
    c->RegisterProperty("Size", "LongInt", iptRW);
}

// When streams is false, the members that name TStream or files are left out, since TStream itself
// is not declared then.
void DeclareStrings(TPSPascalCompiler& comp, bool streams) {
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TPersistent"), rtl::TStrings::StaticClass());
    c->SetIsAbstract(true);
    c->RegisterMethod("constructor Create;");
    c->RegisterMethod("function Add(S: string): Integer;");
    c->RegisterMethod("procedure Append(S: string);");
    c->RegisterMethod("procedure AddStrings(Strings: TStrings);");
    c->RegisterMethod("procedure Clear;");
    c->RegisterMethod("procedure Delete(Index: Integer);");
    c->RegisterMethod("function IndexOf(const S: string): Integer; ");
    c->RegisterMethod("procedure Insert(Index: Integer; S: string); ");
    c->RegisterProperty("Count", "Integer", iptR);
    c->RegisterProperty("Text", "String", iptRW);
    c->RegisterProperty("CommaText", "String", iptRW);
    if (streams) {
        c->RegisterMethod("procedure LoadFromFile(FileName: string); ");
        c->RegisterMethod("procedure SaveToFile(FileName: string); ");
    }
    c->RegisterProperty("Strings", "String Integer", iptRW);
    // Strings becomes the default property, so List[I] in a script means List.Strings[I].
    c->SetDefaultPropery("Strings");
    c->RegisterProperty("Objects", "TObject Integer", iptRW);
    c->RegisterMethod("procedure BeginUpdate;");
    c->RegisterMethod("procedure EndUpdate;");
    c->RegisterMethod("function Equals(Strings: TStrings): Boolean;");
    c->RegisterMethod("procedure Exchange(Index1, Index2: Integer);");
    c->RegisterMethod("function IndexOfName(Name: string): Integer;");
    if (streams) c->RegisterMethod("procedure LoadFromStream(Stream: TStream); ");
    c->RegisterMethod("procedure Move(CurIndex, NewIndex: Integer); ");
    if (streams) c->RegisterMethod("procedure SaveToStream(Stream: TStream); ");
    c->RegisterMethod("procedure SetText(Text: PChar); ");
    c->RegisterProperty("Names", "String Integer", iptR);
    // Values is indexed by a String, as in Values['Key'].
    c->RegisterProperty("Values", "String String", iptRW);
    c->RegisterMethod("function AddObject(S:String;AObject:TObject):integer");
    c->RegisterMethod("function GetText:PChar");
    c->RegisterMethod("function IndexofObject(AObject:tObject):Integer");
    c->RegisterMethod("procedure InsertObject(Index:Integer;S:String;AObject:TObject)");
}

void DeclareStringList(TPSPascalCompiler& comp) {
    // Needs TStrings, which DeclareStrings declares just before this in DeclareClassesPart.
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TStrings"), rtl::TStringList::StaticClass());
    c->RegisterMethod("constructor Create;");
    c->RegisterMethod("function Find(S:String;var Index:Integer):Boolean");
    c->RegisterMethod("procedure Sort");
    c->RegisterProperty("Duplicates", "TDuplicates", iptRW);
    c->RegisterProperty("Sorted", "Boolean", iptRW);
    c->RegisterProperty("OnChange", "TNotifyEvent", iptRW);
    c->RegisterProperty("OnChanging", "TNotifyEvent", iptRW);
}

void DeclareBits(TPSPascalCompiler& comp) {
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TObject"), rtl::TBits::StaticClass());
    c->RegisterMethod("function OpenBit:Integer");
    c->RegisterProperty("Bits", "Boolean Integer", iptRW);
    c->RegisterProperty("Size", "Integer", iptRW);
}

// Parents come from the local pointers rather than from lookups: TFileStream descends from
// THandleStream, and TMemoryStream and TResourceStream both descend from TCustomMemoryStream.
void DeclareStreamDescendants(TPSPascalCompiler& comp) {
    TPSCompileTimeClass* handle = comp.AddClass(ClassOf(comp, "TStream"), rtl::THandleStream::StaticClass());
    handle->RegisterMethod("constructor Create(AHandle:Integer)");
    handle->RegisterProperty("Handle", "Integer", iptR);

    TPSCompileTimeClass* file = comp.AddClass(handle, rtl::TFileStream::StaticClass());
    // Mode takes the fm constants declared by DeclareConstantsAndTypes.
    file->RegisterMethod("constructor Create(FileName:String;Mode:Word)");

    TPSCompileTimeClass* custom = comp.AddClass(ClassOf(comp, "TStream"), rtl::TCustomMemoryStream::StaticClass());
    custom->SetIsAbstract(true);
    custom->RegisterMethod("procedure SaveToStream(Stream:TStream)");
    custom->RegisterMethod("procedure SaveToFile(FileName:String)");

    TPSCompileTimeClass* memory = comp.AddClass(custom, rtl::TMemoryStream::StaticClass());
    memory->RegisterMethod("procedure Clear");
    memory->RegisterMethod("procedure LoadFromStream(Stream:TStream)");
    memory->RegisterMethod("procedure LoadFromFile(FileName:String)");
    memory->RegisterMethod("procedure SetSize(NewSize:LongInt)");

    TPSCompileTimeClass* resource = comp.AddClass(custom, rtl::TResourceStream::StaticClass());
    // THandle is the Longint alias declared in kClassesTypes.
    resource->RegisterMethod("constructor Create(Instance:THandle;ResName:String;ResType:PChar)");
    resource->RegisterMethod("constructor CreateFromId(Instance:THandle;ResId:Integer;ResType:PChar)");
}

void DeclareParser(TPSPascalCompiler& comp) {
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TObject"), rtl::TParser::StaticClass());
    c->RegisterMethod("constructor Create(Stream:TStream)");
    // The token argument is a Char, matching the to* constants.
    c->RegisterMethod("procedure CheckToken(t:char)");
    c->RegisterMethod("procedure CheckTokenSymbol(s:string)");
    c->RegisterMethod("procedure Error(Ident:Integer)");
    c->RegisterMethod("procedure ErrorStr(Message:String)");
    c->RegisterMethod("procedure HexToBinary(Stream:TStream)");
    c->RegisterMethod("function NextToken:Char");
    c->RegisterMethod("function SourcePos:LongInt");
    c->RegisterMethod("function TokenComponentIdent:String");
    c->RegisterMethod("function TokenFloat:Extended");
    c->RegisterMethod("function TokenInt:LongInt");
    c->RegisterMethod("function TokenString:String");
    c->RegisterMethod("function TokenSymbolIs(S:String):Boolean");
    c->RegisterProperty("SourceLine", "Integer", iptR);
    c->RegisterProperty("Token", "Char", iptR);
}

// TCollectionItem's Collection property names TCollection, which is announced first.
void DeclareCollectionItem(TPSPascalCompiler& comp) {
    // If TCollection is not yet known, it is declared bare under TPersistent first. This lets the
    // Collection property below name it.
    if (!ClassOf(comp, "TCollection")) {
        comp.AddClass(ClassOf(comp, "TPersistent"), rtl::TCollection::StaticClass());
    }
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TPersistent"), rtl::TCollectionItem::StaticClass());
    c->RegisterMethod("Constructor Create( Collection : TCollection)");
    c->RegisterProperty("Collection", "TCollection", iptRW);
    c->RegisterProperty("Id", "Integer", iptR);
    c->RegisterProperty("Index", "Integer", iptRW);
    c->RegisterProperty("DisplayName", "String", iptRW);
}

void DeclareCollection(TPSPascalCompiler& comp) {
    TPSCompileTimeClass* c = comp.AddClass(ClassOf(comp, "TPersistent"), rtl::TCollection::StaticClass());
    c->RegisterMethod("function Owner : TPersistent");
    c->RegisterMethod("function Add : TCollectionItem");
    c->RegisterMethod("procedure BeginUpdate");
    c->RegisterMethod("procedure Clear");
    c->RegisterMethod("procedure Delete( Index : Integer)");
    c->RegisterMethod("procedure EndUpdate");
    c->RegisterMethod("function FindItemId( Id : Integer) : TCollectionItem");
    c->RegisterMethod("function Insert( Index : Integer) : TCollectionItem");
    c->RegisterProperty("Count", "Integer", iptR);
    // No script type TCollectionItemClass exists (scripts have no class-reference types), so
    // this declaration registers nothing.
    c->RegisterProperty("ItemClass", "TCollectionItemClass", iptR);
    c->RegisterProperty("Items", "TCollectionItem Integer", iptRW);

    // TOwnedCollection takes TCollection as its parent and registers no members of its own here.
    comp.AddClass(c, rtl::TOwnedCollection::StaticClass());
}

}  // namespace

// The enum must precede the set type built from it. TObject, TPersistent and TComponent are
// declared in that order because each looks up the one before by name.
void DeclareClassesBasic(TPSPascalCompiler& comp) {
    comp.AddTypeS("TComponentStateE",
                  "(csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups, "
                  "csFreeNotification, csInline, csDesignInstance)");
    comp.AddTypeS("TComponentState", "set of TComponentStateE");
    comp.AddTypeS("TRect", "record Left, Top, Right, Bottom: Integer; end;");
    DeclareObject(comp);
    DeclarePersistent(comp);
    DeclareComponent(comp);
}

// Parents are looked up as "TObject" and "TPersistent", which DeclareClassesBasic declares, so
// that function runs first.
void DeclareClassesPart(TPSPascalCompiler& comp, bool streams) {
    DeclareConstantsAndTypes(comp);
    // TStream is declared only with streams, and DeclareStreamDescendants below needs it as their
    // parent.
    if (streams) DeclareStream(comp);
    DeclareStrings(comp, streams);
    DeclareStringList(comp);
    DeclareBits(comp);
    if (streams) DeclareStreamDescendants(comp);
    DeclareParser(comp);
    // TCollectionItem comes before DeclareCollection so that the TCollectionItem result types of
    // Add, FindItemId and Insert resolve.
    DeclareCollectionItem(comp);
    DeclareCollection(comp);
}

}  // namespace ps
