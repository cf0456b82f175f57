// The built-in procedures every script can call without importing anything. The compiler
// declares them; the executor binds their implementations here by upper-case name, when it is
// created and again whenever its registration list is cleared.
#pragma once

namespace ps {

class TPSExec;

void RegisterStandardLibrary(TPSExec& exec);

}  // namespace ps
