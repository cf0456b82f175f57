#include "engine/compiler/host_classes.h"

namespace ps {

bool TPSCompileTimeClass::IsCompatibleWith(TPSType* type) const {
    type = ResolveTypeLink(type);
    if (!type || type->BaseType != tcClass) return false;
    for (TPSCompileTimeClass* cls = static_cast<TPSClassType*>(type)->Cl; cls; cls = cls->FInheritsFrom) {
        if (cls == this) return true;
    }
    return false;
}

}  // namespace ps
