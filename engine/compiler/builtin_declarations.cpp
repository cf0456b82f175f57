// The declarations every compilation starts with after the default types: the variant type
// codes, the exception kinds, the interfaces IUnknown, IInterface and IDispatch, and the
// built-in procedures and functions.
#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"

namespace ps {

namespace {

// Name and value of one TVarType constant; DefineBuiltinDeclarations stores the value with
// SetUInt.
struct NamedValue {
    const char* Name;
    std::uint32_t Value;
};

// The constants of TVarType, in their order of declaration.
constexpr std::array<NamedValue, 26> kVarTypeConstants = {{
    {"varEmpty", 0},       {"varNull", 1},      {"varSmallInt", 2},     {"varInteger", 3},   {"varSingle", 4},
    {"varDouble", 5},      {"varCurrency", 6},  {"varDate", 7},         {"varOleStr", 8},    {"varDispatch", 9},
    {"varError", 10},      {"varBoolean", 11},  {"varVariant", 12},     {"varUnknown", 13},  {"varShortInt", 16},
    {"varByte", 17},       {"varWord", 18},     {"varLongWord", 19},    {"varInt64", 20},    {"varStrArg", 72},
    {"varAny", 257},       {"varString", 256},  {"varTypeMask", 4095},  {"varArray", 8192},  {"varByRef", 0x4000},
    {"varUString", 258},
}};

// The runtime error kinds, as the script sees them.
constexpr const char* kExceptionTypeDeclaration =
    "(ErNoError, erCannotImport, erInvalidType, ErInternalError, erInvalidHeader, erInvalidOpcode, "
    "erInvalidOpcodeParameter, erNoMainProc, erOutOfGlobalVarsRange, erOutOfProcRange, ErOutOfRange, "
    "erOutOfStackRange, ErTypeMismatch, erUnexpectedEof, erVersionError, ErDivideByZero, ErMathError,"
    "erCouldNotCallProc, erOutofRecordRange, erOutOfMemory, erException, erNullPointerException, "
    "erNullVariantError, erInterfaceNotSupported, erCustomError)";

// Parsed by GuidOf through StringToGUID. IInterface below is given the IUnknown GUID as well.
constexpr const char* kIUnknownGuid = "{00000000-0000-0000-C000-000000000046}";
constexpr const char* kIDispatchGuid = "{00020400-0000-0000-C000-000000000046}";
// Numbers of dummy methods to register. IDispatch registers its own 4 with IUnknown as its parent.
constexpr int kIUnknownMethodCount = 3;
constexpr int kIDispatchOwnMethodCount = 4;

// A parameter added by hand to a declaration that has no parameter list; no type name means an
// untyped parameter.
struct HandBuiltParameter {
    // Name as written; RegisterBuiltin derives the upper-cased Name from it.
    const char* OrgName;
    TPSParameterMode Mode;
    // Looked up with FindType when set; nullptr leaves the parameter untyped.
    const char* TypeName;
};

// A built-in declaration string. Declarations without a parameter list of their own take the
// parameters listed with them; open-array parameters need the declaration grammar of
// AddDelphiFunction.
struct BuiltinDeclaration {
    const char* Text;
    // Empty for rows whose text carries its own parameter list, and RegisterBuiltin then adds
    // nothing.
    std::initializer_list<HandBuiltParameter> Parameters = {};
    // Selects AddDelphiFunction instead of AddFunction; in the table only IDispatchInvoke sets it.
    bool OpenArrays = false;
};

// Registered in this order by DefineBuiltinDeclarations. The types the texts name, such as
// TKRException, TVarType and IDispatch, are declared before that loop runs.
const BuiltinDeclaration kBuiltinDeclarations[] = {
    {"function IntToStr(i: Int64): String;"},
    {"function StrToInt(s: String): Longint;"},
    {"function StrToIntDef(s: String; def: Longint): Longint;"},
    {"function Pos(SubStr, S: AnyString): Longint;"},
    {"function Copy(s: AnyString; iFrom, iCount: Longint): AnyString;"},
    {"procedure Delete(var s: AnyString; ifrom, icount: Longint);"},
    {"procedure Insert(s: AnyString; var s2: AnyString; iPos: Longint);"},
    {"Function StrGet(var S : String; I : Integer) : Char;"},
    {"procedure StrSet(c : Char; I : Integer; var s : String);"},
    {"Function Uppercase(s : AnyString) : AnyString;"},
    {"Function Lowercase(s : AnyString) : AnyString;"},
    {"Function Trim(s : AnyString) : AnyString;"},
    {"function Length: Integer;", {{"s", pmIn, nullptr}}},
    {"procedure SetLength;", {{"s", pmInOut, nullptr}, {"NewLength", pmIn, "Longint"}}},
    {"function Low: Int64;", {{"x", pmIn, nullptr}}},
    {"function High: Int64;", {{"x", pmIn, nullptr}}},
    {"procedure Dec;", {{"x", pmInOut, nullptr}}},
    {"procedure Inc;", {{"x", pmInOut, nullptr}}},
    {"Function Sin(e : Extended) : Extended;"},
    {"Function Cos(e : Extended) : Extended;"},
    {"Function Sqrt(e : Extended) : Extended;"},
    {"Function Round(e : Extended) : Longint;"},
    {"Function Trunc(e : Extended) : Longint;"},
    {"Function Int(e : Extended) : Extended;"},
    {"Function Pi : Extended;"},
    {"Function Abs(e : Extended) : Extended;"},
    {"function StrToFloat(s: String): Extended;"},
    {"Function FloatToStr(e : Extended) : String;"},
    {"Function Padl(s : AnyString;I : longInt) : AnyString;"},
    {"Function Padr(s : AnyString;I : longInt) : AnyString;"},
    {"Function Padz(s : AnyString;I : longInt) : AnyString;"},
    {"Function Replicate(c : char;I : longInt) : String;"},
    {"Function StringOfChar(c : char;I : longInt) : String;"},
    {"procedure RaiseLastException;"},
    {"procedure RaiseException(Ex: TKRException; Param: String);"},
    {"function ExceptionType: TKRException;"},
    {"function ExceptionParam: String;"},
    {"function ExceptionProc: Cardinal;"},
    {"function ExceptionPos: Cardinal;"},
    {"function ExceptionToString(er: TKRException; Param: String): String;"},
    {"Function AnsiUppercase(s : String) : String;"},
    {"Function AnsiLowercase(s : String) : String;"},
    {"function StrToInt64(s: String): int64;"},
    {"function Int64ToStr(i: Int64): String;"},
    {"function SizeOf: Longint;", {{"Data", pmIn, nullptr}}},
    {"Function WStrGet(var S : AnyString; I : Integer) : WideChar;"},
    {"procedure WStrSet(c : AnyString; I : Integer; var s : AnyString);"},
    {"function GetArrayLength: integer;", {{"arr", pmInOut, nullptr}}},
    {"procedure SetArrayLength;", {{"arr", pmInOut, nullptr}, {"count", pmIn, nullptr}}},
    {"function Unassigned: Variant;"},
    {"function VarIsEmpty(const V: Variant): Boolean;"},
    {"function Null: Variant;"},
    {"function VarIsNull(const V: Variant): Boolean;"},
    {"function VarType(const V: Variant): TVarType;"},
    {"function IDispatchInvoke(Self: IDispatch; PropertySet: Boolean; const Name: String; Par: array of variant): "
     "variant;",
     {},
     true},
    // Declared for the compiler's use only; the executor registers no implementation for them.
    {"Function StrGet2(S : String; I : Integer) : Char;"},
    {"Function VarArrayGet(var S : Variant; I : Integer) : Variant;"},
    {"procedure VarArraySet(c : Variant; I : Integer; var s : Variant);"},
};

// Throws a compiler exception quoting the text when StringToGUID rejects it, which stops
// DefineBuiltinDeclarations at that interface.
TGUID GuidOf(const char* text) {
    TGUID guid{};
    if (!StringToGUID(text, guid)) throw ZORCompilerException(AnsiString("Invalid GUID ") + text);
    return guid;
}

TPSInterface* AddPlaceholderInterface(TPSPascalCompiler& compiler, TPSInterface* parent, const char* guid,
                                      const char* name, int methodCount) {
    TPSInterface* intf = compiler.AddInterface(parent, GuidOf(guid), name);
    // RegisterDummyMethod runs methodCount times, giving IUnknown and IInterface 3 entries each
    // and IDispatch 4.
    for (int i = 0; i < methodCount; ++i) intf->RegisterDummyMethod();
    return intf;
}

void RegisterBuiltin(TPSPascalCompiler& compiler, const BuiltinDeclaration& builtin) {
    // The open array of variant in IDispatchInvoke takes the AddDelphiFunction grammar; every
    // other row goes through AddFunction.
    TPSRegProc* proc =
        builtin.OpenArrays ? compiler.AddDelphiFunction(builtin.Text) : compiler.AddFunction(builtin.Text);
    // Rows without hand-built parameters stop here and keep the declaration exactly as parsed.
    if (builtin.Parameters.size() == 0) return;
    for (const HandBuiltParameter& parameter : builtin.Parameters) {
        TPSParameterDecl param;
        param.OrgName = parameter.OrgName;
        // Name is the upper-cased form, so "NewLength" becomes "NEWLENGTH".
        param.Name = UpperName(param.OrgName.view());
        param.Mode = parameter.Mode;
        // For SetLength, NewLength gets the Longint type while s stays untyped.
        param.aType = parameter.TypeName ? compiler.FindType(parameter.TypeName) : nullptr;
        proc->Decl.Params.push_back(std::move(param));
    }
    // ImportDecl is rebuilt from Decl only after every hand-built parameter is in Params;
    // SetLength, for example, ends with two.
    proc->ImportDecl = MakeImportDecl(proc->Decl);
}

}  // namespace

void TPSPascalCompiler::DefineBuiltinDeclarations() {
    // TVarType is a copy of Word, and each constant below is stored through SetUInt; the largest
    // value is 0x4000.
    AddTypeCopyN("TVarType", "Word");
    for (const NamedValue& constant : kVarTypeConstants)
        AddConstantN(constant.Name, "TVarType")->SetUInt(constant.Value);
    // The enumeration that RaiseException, ExceptionType and ExceptionToString use as
    // TKRException.
    AddTypeS("TKRException", kExceptionTypeDeclaration);

    // IUnknown has no parent. IInterface on the next line is added as a separate interface with
    // the same GUID and the same method count.
    TPSInterface* unknown = AddPlaceholderInterface(*this, nullptr, kIUnknownGuid, "IUnknown", kIUnknownMethodCount);
    AddPlaceholderInterface(*this, nullptr, kIUnknownGuid, "IInterface", kIUnknownMethodCount);
    TPSInterface* dispatch =
        AddPlaceholderInterface(*this, unknown, kIDispatchGuid, "IDispatch", kIDispatchOwnMethodCount);
    // Of the three interfaces, only IDispatch has ExportName set here.
    dispatch->FType->ExportName = true;

    for (const BuiltinDeclaration& builtin : kBuiltinDeclarations) RegisterBuiltin(*this, builtin);
}

}  // namespace ps
