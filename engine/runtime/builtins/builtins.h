// The built-in procedures every script can call without importing anything. The compiler
// declares them; the executor binds their implementations here by upper-case name, when it is
// created and again whenever its registration list is cleared.
//
// The builtins folder:
//   builtins.h/.cpp          registration and the selector handler
//   builtin_support.h        parameters, results and name tables shared by the handlers
//   builtins_arrays.cpp      lengths, bounds, sizes, Assigned
//   builtins_numbers.cpp     number conversions, real functions, Inc and Dec
//   builtins_strings.cpp     string searching, editing, case, trimming, padding
//   builtins_variants.cpp    Variant tests, late-bound calls, host notification variants
//   builtins_exceptions.cpp  raising script errors and reading the handled one
#pragma once

namespace ps {

class TPSExec;

void RegisterStandardLibrary(TPSExec& exec);

}  // namespace ps
