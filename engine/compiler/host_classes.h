// Compile-time descriptions of host classes. The class registration (members, properties,
// constructors) is completed together with member access in expressions; what exists now is
// what the type model refers to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/compiler/compile_types.h"

namespace ps {

class TPSCompileTimeClass {
public:
    TPSCompileTimeClass(TPSPascalCompiler& owner, const AnsiString& className, TPSCompileTimeClass* inheritsFrom,
                        TPSType* type)
        : FInheritsFrom(inheritsFrom), FClassName(className), FClassNameHash(NameHash(className.view())),
          FType(type), FOwner(owner) {}

    // True when `type` is a class type whose class is this class or a descendant.
    bool IsCompatibleWith(TPSType* type) const;

    TPSCompileTimeClass* FInheritsFrom;
    AnsiString FClassName;  // upper-cased
    std::uint32_t FClassNameHash;
    std::int32_t FDefaultProperty = -1;
    bool FIsAbstract = false;
    std::int32_t FCastProc = -1;
    std::int32_t FNilProc = -1;
    TPSType* FType;
    TPSPascalCompiler& FOwner;
};

}  // namespace ps
