// Which token stands for which binary operator at each precedence level of an expression.
// Constant expressions use the same levels without "in", "is" and "as".
#pragma once

#include <optional>

#include "engine/compiler/constant_folding.h"
#include "engine/compiler/tokenizer.h"

namespace ps {

// "=" "<>" ">" ">=" "<" "<=" "in" "is"
std::optional<TPSBinOperatorType> RelationalOperator(TPSPasToken token);
// "+" "-" "or" "xor"
std::optional<TPSBinOperatorType> AdditiveOperator(TPSPasToken token);
// "*" "/" "div" "mod" "and" "shl" "shr" "as"
std::optional<TPSBinOperatorType> MultiplicativeOperator(TPSPasToken token);

// The same levels as constant expressions know them (no "in", "is" or "as").
std::optional<TPSBinOperatorType> ConstantRelationalOperator(TPSPasToken token);
std::optional<TPSBinOperatorType> ConstantMultiplicativeOperator(TPSPasToken token);

}  // namespace ps
