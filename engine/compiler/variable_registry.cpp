// Constants and global variables registered by the host, and the setters that store host
// values into registered constants by the constant's type.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"
#include "platform/codepage.h"

namespace ps {

// ---- lookup ----

const TPSNameIndex& TPSPascalCompiler::VarNames() {
    // Called before each lookup with the current count of FVars and a getter for each entry's
    // upper-case Name.
    FVarNames.Update(FVars.size(), [this](std::size_t i) -> const AnsiString& { return FVars[i]->Name; });
    return FVarNames;
}

const TPSNameIndex& TPSPascalCompiler::ConstNames() {
    FConstNames.Update(FConstants.size(), [this](std::size_t i) -> const AnsiString& { return FConstants[i]->Name; });
    return FConstNames;
}

// ---- registration ----

TPSConstant* TPSPascalCompiler::AddConstant(const AnsiString& name, TPSType* fType) {
    // The type link is resolved first; a type that does not resolve raises with the constant's
    // name.
    CheckInCompilation();
    fType = ResolveTypeLink(fType);
    if (!fType) throw ZORCompilerException(FormatMessageText("Unable to register constant %s", name));
    auto constant = std::make_unique<TPSConstant>();
    constant->OrgName = name;
    // The upper-case Name and its hash are what lookups compare. OrgName keeps the spelling as
    // given.
    constant->Name = UpperName(name.view());
    constant->NameHash = NameHash(constant->Name.view());
    constant->Value = std::make_unique<TKrRVariant>();
    // The value is created with its type set here, and every setter below reads that type back
    // through AssignedValue.
    InitializeVariant(*constant->Value, fType);
    FConstants.push_back(std::move(constant));
    return FConstants.back().get();
}

TPSConstant* TPSPascalCompiler::AddConstantN(const AnsiString& name, const AnsiString& fType) {
    return AddConstant(name, FindType(fType));
}

TPSVar* TPSPascalCompiler::AddVariable(const AnsiString& name, TPSType* fType) {
    CheckInCompilation();
    // Only the resolved type is checked; aType below stores UseType of the type as passed.
    if (!ResolveTypeLink(fType)) throw ZORCompilerException(FormatMessageText("Invalid type for variable %s", name));
    AnsiString upper = UpperName(name.view());
    std::uint32_t hash = NameHash(upper.view());
    // RESULT is refused outright. Other duplicates are found only among registered variables, not
    // constants.
    const bool taken = upper == "RESULT" || VarNames().Newest(upper.view()) != TPSNameIndex::kNone;
    if (taken) throw ZORCompilerException(FormatMessageText("Duplicate identifier '%s'", name));
    auto var = std::make_unique<TPSVar>();
    var->OrgName = name;
    var->Name = upper;
    var->NameHash = hash;
    var->ExportName = upper;  // host variables are found by name at load time
    var->aType = UseType(fType);
    FVars.push_back(std::move(var));
    return FVars.back().get();
}

TPSVar* TPSPascalCompiler::AddVariableN(const AnsiString& name, const AnsiString& fType) {
    return AddVariable(name, FindType(fType));
}

TPSVar* TPSPascalCompiler::AddUsedVariable(const AnsiString& name, TPSType* fType) {
    TPSVar* var = AddVariable(name, fType);
    var->Used = true;
    return var;
}

TPSVar* TPSPascalCompiler::AddUsedVariableN(const AnsiString& name, const AnsiString& fType) {
    return AddUsedVariable(name, FindType(fType));
}

TPSVar* TPSPascalCompiler::AddUsedPtrVariable(const AnsiString& name, TPSType* fType) {
    TPSVar* var = AddUsedVariable(name, fType);
    // SaveAsPointer is added on top of the Used flag set by AddUsedVariable.
    var->SaveAsPointer = true;
    return var;
}

TPSVar* TPSPascalCompiler::AddUsedPtrVariableN(const AnsiString& name, const AnsiString& fType) {
    return AddUsedPtrVariable(name, FindType(fType));
}

// ---- constant setters ----

namespace {

[[noreturn]] void RaiseTypeMismatch() { throw ZORCompilerException("Constant Value Type Mismatch"); }

// The value to write into and its base code; raises when the constant has no value.
TKrRVariant& AssignedValue(TPSConstant& constant, std::uint8_t& code) {
    // Both a missing value and a value whose type does not resolve raise the same error.
    if (!constant.Value || !ResolveTypeLink(constant.Value->FType)) {
        throw ZORCompilerException("Constant Value is not assigned");
    }
    code = ResolveTypeLink(constant.Value->FType)->BaseType;
    return *constant.Value;
}

// Stores an integer: narrowed to the value's width, converted for reals, scaled for Currency.
// The caller has already widened a 32-bit value with or without its sign.
void StoreInteger(TPSConstant& constant, std::int64_t v) {
    std::uint8_t code = 0;
    TKrRVariant& value = AssignedValue(constant, code);
    switch (code) {
        case tcU8:
        // Signed and unsigned widths share storage and keep only the low bits. For example, 300
        // stored into a Byte gives 44 (300 - 256).
        case tcS8: value.tu8 = static_cast<std::uint8_t>(v); break;
        case tcU16:
        case tcS16: value.tu16 = static_cast<std::uint16_t>(v); break;
        case tcU32:
        case tcS32:
        case tcEnum: value.tu32 = static_cast<std::uint32_t>(v); break;
        case tcSingle: value.tsingle = static_cast<float>(v); break;
        case tcDouble: value.tdouble = static_cast<double>(v); break;
        case tcExtended: value.textended = static_cast<long double>(v); break;
        case tcS64: value.ts64 = v; break;
        // Currency is held as a fixed-point count of ten-thousandths, so 5 becomes 50000. The
        // multiply is done on the unsigned form, so an overflow wraps instead of being undefined.
        case tcCurrency: value.tcurrency = static_cast<std::int64_t>(static_cast<std::uint64_t>(v) * 10000u); break;
        default: RaiseTypeMismatch();
    }
}

// The 8-bit text in the system code page as UTF-16.
std::u16string Widened(std::string_view text) { return rtl::AnsiToUnicode(text).str(); }

// Stores UTF-16 text into an 8-bit or 16-bit string value.
void StoreText(TPSConstant& constant, std::u16string_view text) {
    std::uint8_t code = 0;
    TKrRVariant& value = AssignedValue(constant, code);
    switch (code) {
        case tcAnsiString: value.tstring = rtl::UnicodeToAnsi(text); break;
        case tcWideString: value.twidestring = std::u16string(text); break;
        case tcUnicodeString: value.tunistring = std::u16string(text); break;
        default: RaiseTypeMismatch();
    }
}

}  // namespace

// The int32 is sign-extended, so -1 stays -1 in an Int64 constant. SetUInt zero-extends instead,
// so 0xFFFFFFFF becomes 4294967295.
void TPSConstant::SetInt(std::int32_t v) { StoreInteger(*this, v); }

void TPSConstant::SetUInt(std::uint32_t v) { StoreInteger(*this, static_cast<std::int64_t>(v)); }

void TPSConstant::SetInt64(std::int64_t v) { StoreInteger(*this, v); }

void TPSConstant::SetExtended(long double v) {
    std::uint8_t code = 0;
    TKrRVariant& value = AssignedValue(*this, code);
    switch (code) {
        case tcSingle: value.tsingle = static_cast<float>(v); break;
        case tcDouble: value.tdouble = static_cast<double>(v); break;
        case tcExtended: value.textended = v; break;
        // Rounded to the nearest ten-thousandth: 1.23456 scales to 12345.6 and is stored as 12346.
        // Integer destinations are refused here.
        case tcCurrency: value.tcurrency = std::llroundl(v * 10000); break;
        default: RaiseTypeMismatch();
    }
}

void TPSConstant::SetString(const AnsiString& v) {
    std::uint8_t code = 0;
    TKrRVariant& value = AssignedValue(*this, code);
    switch (code) {
        case tcAnsiString: value.tstring = v; break;
        // Only the first byte is kept; an empty string stores #0.
        case tcChar: value.tchar = v.empty() ? '\0' : v[0]; break;
        case tcWideString: value.twidestring = Widened(v.view()); break;
        case tcUnicodeString: value.tunistring = Widened(v.view()); break;
        // The first byte becomes the character of the same number, e.g. 0xE9 gives U+00E9. The
        // wide string cases above convert through the system code page instead.
        case tcWideChar: value.twidechar = v.empty() ? u'\0' : static_cast<char16_t>(static_cast<unsigned char>(v[0])); break;
        default: RaiseTypeMismatch();
    }
}

void TPSConstant::SetChar(char v) {
    std::uint8_t code = 0;
    TKrRVariant& value = AssignedValue(*this, code);
    switch (code) {
        case tcAnsiString: value.tstring = AnsiString(1, v); break;
        case tcChar: value.tchar = v; break;
        case tcWideString: value.twidestring = Widened(std::string_view(&v, 1)); break;
        case tcUnicodeString: value.tunistring = Widened(std::string_view(&v, 1)); break;
        default: RaiseTypeMismatch();
    }
}

void TPSConstant::SetWideChar(char16_t v) {
    std::uint8_t code = 0;
    TKrRVariant& value = AssignedValue(*this, code);
    // A WideChar destination takes the character as is. Every other kind goes through StoreText,
    // which converts to the code page for AnsiString and raises for Char.
    if (code == tcWideChar) {
        value.twidechar = v;
        return;
    }
    StoreText(*this, std::u16string_view(&v, 1));
}

void TPSConstant::SetWideString(const std::u16string& v) { StoreText(*this, v); }

void TPSConstant::SetUnicodeString(const std::u16string& v) { StoreText(*this, v); }

void TPSConstant::SetSet(const AnsiString& bytes) {
    std::uint8_t code = 0;
    TKrRVariant& value = AssignedValue(*this, code);
    if (code != tcSet) RaiseTypeMismatch();
    // At most ByteSize bytes are copied. Longer input is cut off, and shorter input fills only the
    // leading bytes.
    std::size_t size = static_cast<const TPSSetType*>(ResolveTypeLink(value.FType))->ByteSize();
    value.tstring.resize(size);
    // The copy is written through the pointer unique() returns; when that is null, nothing is
    // copied.
    if (char* out = value.tstring.unique()) {
        std::memcpy(out, bytes.c_str(), std::min<std::size_t>(size, bytes.size()));
    }
}

}  // namespace ps
