// Compile-time descriptions of host interfaces: parent, GUID and the method table, in the
// order of the host interface's own method table (placeholders keep the slots of methods
// that scripts never call).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/common/calling_convention.h"
#include "engine/compiler/compile_types.h"

namespace ps {

class TPSPascalParser;

using TGUID = std::array<std::uint8_t, 16>;

// Parses the braced text form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} into the in-memory layout
// (the first three groups little-endian, the last eight bytes in order). False on malformed text.
bool StringToGUID(std::string_view text, TGUID& guid);
// The message given when a text is not a GUID.
AnsiString InvalidGUIDMessage(std::string_view text);

class TPSInterface;

struct TPSInterfaceMethod {
    AnsiString FName;  // upper-cased; empty for a placeholder
    std::unique_ptr<TPSParametersDecl> FDecl;
    std::uint32_t FNameHash = 0;
    TPSCallingConvention FCC = cdStdCall;
    std::int32_t FScriptProcNo = -1;
    AnsiString FOrgName;
    TPSInterface* FOwner = nullptr;
    std::int32_t FOffsetCache = -1;

    // Position in the owner's items plus the item counts of every ancestor.
    std::uint32_t AbsoluteProcOffset();
};

class TPSInterface {
public:
    TPSInterface(TPSPascalCompiler& owner, TPSInterface* inheritedFrom, const TGUID& guid, const AnsiString& name,
                 TPSType* type);

    // Grammar-B method declaration (no constructor); an unreadable declaration still appends an
    // empty item and returns false.
    bool RegisterMethod(const AnsiString& declaration, TPSCallingConvention cc);
    bool RegisterMethodEx(const AnsiString& declaration, TPSCallingConvention cc, TPSPascalParser* customParser);
    void RegisterDummyMethod();
    // Own items last to first, then the parent's.
    TPSInterfaceMethod* Func_Find(const AnsiString& upperName);
    // Any class type, or an interface type that is this interface or a descendant.
    bool IsCompatibleWith(TPSType* type) const;

    TPSPascalCompiler& FOwner;
    TPSType* FType;
    TPSInterface* FInheritedFrom;
    TGUID FGuid;
    std::int32_t FCastProc = -1;
    std::int32_t FNilProc = -1;
    std::vector<std::unique_ptr<TPSInterfaceMethod>> FItems;
    AnsiString FName;
    std::uint32_t FNameHash;
};

}  // namespace ps
