// The calling conventions a host routine or interface method can be declared with. Shared by
// the compiler (declarations of host interfaces) and the runtime (binding host functions), so
// neither side depends on the other for it.
#pragma once

#include <cstdint>

namespace ps {

enum TPSCallingConvention : std::uint8_t { cdRegister = 0, cdPascal = 1, cdCdecl = 2, cdStdCall = 3, cdSafeCall = 4 };

}  // namespace ps
