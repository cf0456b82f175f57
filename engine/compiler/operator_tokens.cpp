/*
 * Maps a scanner token to the binary operator it stands for at one of three precedence levels,
 * giving nullopt for any token that is no operator of that level. The constant variants filter out
 * "in", "is" and "as" first, then delegate to the general mappers.
 */
#include "engine/compiler/operator_tokens.h"

namespace ps {

std::optional<TPSBinOperatorType> RelationalOperator(TPSPasToken token) {
    switch (token) {
        case CSTI_Equal: return otEqual;
        case CSTI_NotEqual: return otNotEqual;
        case CSTI_Greater: return otGreater;
        case CSTI_GreaterEqual: return otGreaterEqual;
        case CSTI_Less: return otLess;
        case CSTI_LessEqual: return otLessEqual;
        case CSTII_in: return otIn;
        case CSTII_Is: return otIs;
        // Tokens of other levels fall here too, so CSTI_Plus gives nullopt from this function.
        default: return std::nullopt;
    }
}

std::optional<TPSBinOperatorType> AdditiveOperator(TPSPasToken token) {
    switch (token) {
        case CSTI_Plus: return otAdd;
        case CSTI_Minus: return otSub;
        case CSTII_or: return otOr;
        case CSTII_xor: return otXor;
        default: return std::nullopt;
    }
}

std::optional<TPSBinOperatorType> MultiplicativeOperator(TPSPasToken token) {
    switch (token) {
        case CSTI_Multiply: return otMul;
        case CSTI_Divide: return otDiv;
        case CSTII_div: return otIntDiv;
        case CSTII_mod: return otMod;
        case CSTII_and: return otAnd;
        case CSTII_shl: return otShl;
        case CSTII_shr: return otShr;
        case CSTII_As: return otAs;
        default: return std::nullopt;
    }
}

std::optional<TPSBinOperatorType> ConstantRelationalOperator(TPSPasToken token) {
    // The filter runs before delegation, so CSTII_Is yields nullopt here although
    // RelationalOperator maps it to otIs.
    if (token == CSTII_in || token == CSTII_Is) return std::nullopt;
    return RelationalOperator(token);
}

std::optional<TPSBinOperatorType> ConstantMultiplicativeOperator(TPSPasToken token) {
    // The same filter for CSTII_As, which MultiplicativeOperator maps to otAs.
    if (token == CSTII_As) return std::nullopt;
    return MultiplicativeOperator(token);
}

}  // namespace ps
