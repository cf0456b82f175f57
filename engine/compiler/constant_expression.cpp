// Constant expressions of declarations (constant sections, array bounds, attribute values).
// The expression is read into a small tree first and folded afterwards, so that folding errors
// are reported at the token after the whole expression.
//
// Grammar, loosest first, every binary level left-associative:
//   relational     = additive {("=" | "<>" | ">" | ">=" | "<" | "<=") additive}
//   additive       = multiplicative {("+" | "-" | "or" | "xor") multiplicative}
//   multiplicative = factor {("*" | "/" | "div" | "mod" | "and" | "shl" | "shr") factor}
//   factor         = constant-name | "(" relational ")" | "-" multiplicative | "not" factor | literal
#include <memory>
#include <optional>
#include <utility>

#include "engine/compiler/compiler.h"
#include "engine/compiler/constant_folding.h"
#include "engine/compiler/literals.h"
#include "engine/compiler/operator_tokens.h"

namespace ps {

namespace {

// A node of a constant expression tree, with the position where it was read.
class TConstOperation {
public:
    virtual ~TConstOperation() = default;
    // Folds the subtree into one value; nullptr with the reason in `error`.
    virtual TKrRVariantPtr Evaluate(TPSPascalCompiler& compiler, TPSFoldError& error) = 0;

    // The position of the token the node was read at, filled in by the reader.
    std::uint32_t FDeclPosition = 0;
    std::uint32_t FDeclRow = 0;
    std::uint32_t FDeclCol = 0;
};

using TConstOperationPtr = std::unique_ptr<TConstOperation>;

class TConstData final : public TConstOperation {
public:
    explicit TConstData(TKrRVariantPtr data) : FData(std::move(data)) {}
    // The value is moved out, so a data node yields it once; ReadConstant evaluates the tree a
    // single time.
    TKrRVariantPtr Evaluate(TPSPascalCompiler&, TPSFoldError&) override { return std::move(FData); }

    TKrRVariantPtr FData;
};

class TUnConstOperation final : public TConstOperation {
public:
    TUnConstOperation(TPSUnOperatorType opType, TConstOperationPtr val1) : FOpType(opType), FVal1(std::move(val1)) {}
    TKrRVariantPtr Evaluate(TPSPascalCompiler& compiler, TPSFoldError& error) override {
        // Folds in place: FoldUnary changes the operand's value, which is then returned. If the
        // operand or the fold fails, error holds that failure's reason.
        TKrRVariantPtr value = FVal1->Evaluate(compiler, error);
        if (!value || !FoldUnary(FOpType, *value, error)) return nullptr;
        return value;
    }

    TPSUnOperatorType FOpType;
    TConstOperationPtr FVal1;
};

class TBinConstOperation final : public TConstOperation {
public:
    TBinConstOperation(TPSBinOperatorType opType, TConstOperationPtr val1, TConstOperationPtr val2)
        : FOpType(opType), FVal2(std::move(val2)), FVal1(std::move(val1)) {}
    TKrRVariantPtr Evaluate(TPSPascalCompiler& compiler, TPSFoldError& error) override {
        // The left side is evaluated first. If it fails, the right side is never evaluated, so
        // error keeps the first failure. The result is folded into the left value.
        TKrRVariantPtr left = FVal1->Evaluate(compiler, error);
        if (!left) return nullptr;
        TKrRVariantPtr right = FVal2->Evaluate(compiler, error);
        if (!right || !FoldBinary(compiler, FOpType, *left, *right, error)) return nullptr;
        return left;
    }

    TPSBinOperatorType FOpType;
    TConstOperationPtr FVal2;
    TConstOperationPtr FVal1;
};

// Reads one constant expression into a tree. Errors are reported only on the compiler's own
// parser; on a parser over a declaration string the failure is silent.
class ConstantExpressionReader {
public:
    ConstantExpressionReader(TPSPascalCompiler& compiler, TPSPascalParser& parser)
        : compiler_(compiler), parser_(parser), report_(&parser == &compiler.FParser) {}

    TConstOperationPtr ReadRelational() {
        return ReadBinaryLevel(&ConstantExpressionReader::ReadAdditive, ConstantRelationalOperator);
    }

private:
    using OperandReader = TConstOperationPtr (ConstantExpressionReader::*)();
    using OperatorOf = std::optional<TPSBinOperatorType> (*)(TPSPasToken);

    TConstOperationPtr ReadAdditive() {
        return ReadBinaryLevel(&ConstantExpressionReader::ReadMultiplicative, AdditiveOperator);
    }
    TConstOperationPtr ReadMultiplicative() {
        return ReadBinaryLevel(&ConstantExpressionReader::ReadFactor, ConstantMultiplicativeOperator);
    }

    // The operator node is built and positioned before Next, so it carries the operator token's
    // position. For example, "1 - 2 - 3" becomes Bin(-, Bin(-, 1, 2), 3). A failed right operand
    // discards the partial tree; the operand reader has already reported the error.
    TConstOperationPtr ReadBinaryLevel(OperandReader readOperand, OperatorOf operatorOf) {
        TConstOperationPtr left = (this->*readOperand)();
        while (left) {
            std::optional<TPSBinOperatorType> op = operatorOf(parser_.CurrTokenID());
            if (!op) break;
            TConstOperationPtr node = std::make_unique<TBinConstOperation>(*op, std::move(left), nullptr);
            MarkPosition(*node);
            parser_.Next();
            TConstOperationPtr right = (this->*readOperand)();
            if (!right) return nullptr;
            static_cast<TBinConstOperation&>(*node).FVal2 = std::move(right);
            left = std::move(node);
        }
        return left;
    }

    TConstOperationPtr ReadFactor() {
        switch (parser_.CurrTokenID()) {
            case CSTI_Identifier:
                return ReadConstantName();
            case CSTI_OpenRound: {
                parser_.Next();
                TConstOperationPtr inner = ReadRelational();
                if (!inner) return nullptr;
                // A missing ")" is reported at whatever token stands there.
                if (parser_.CurrTokenID() != CSTI_CloseRound) return Fail(ecCloseRoundExpected);
                parser_.Next();
                return inner;
            }
            case CSTI_Minus:
                // Unary minus takes a whole multiplicative operand, so "-2*3" reads as -(2*3).
                // "not" takes only a factor, so "not a and b" reads as (not a) and b.
                return ReadUnary(otMinus, &ConstantExpressionReader::ReadMultiplicative);
            case CSTII_not:
                return ReadUnary(otNot, &ConstantExpressionReader::ReadFactor);
            default:
                if (IsLiteralToken(parser_.CurrTokenID())) return ReadLiteralValue();
                return Fail(ecSyntaxError);
        }
    }

    TConstOperationPtr ReadUnary(TPSUnOperatorType op, OperandReader readOperand) {
        // The position is taken before Next, so the node points at the operator token, not at its
        // operand.
        TPSDeclarePosition position = CurrentPosition();
        parser_.Next();
        TConstOperationPtr operand = (this->*readOperand)();
        if (!operand) return nullptr;
        auto node = std::make_unique<TUnConstOperation>(op, std::move(operand));
        SetPosition(*node, position);
        return node;
    }

    TConstOperationPtr ReadLiteralValue() {
        TPSDeclarePosition position = CurrentPosition();
        TKrRVariantPtr value = ReadLiteral(compiler_, parser_);
        if (!value) return Fail(ecSyntaxError);  // two string tokens in a row
        auto node = std::make_unique<TConstData>(std::move(value));
        SetPosition(*node, position);
        return node;
    }

    // The newest constant of that name; an AnsiString of one character reads as a Char.
    TConstOperationPtr ReadConstantName() {
        // The newest constant of that name wins. A constant without a Value counts as unknown. The
        // value is copied, so folding never changes the registered constant.
        const std::uint32_t newest = compiler_.ConstNames().Newest(parser_.GetToken().view());
        const TPSConstant* found = newest == TPSNameIndex::kNone ? nullptr : compiler_.FConstants[newest].get();
        if (!found || !found->Value) return Fail(ecUnknownIdentifier);
        auto value = std::make_unique<TKrRVariant>(*found->Value);
        const TPSType* type = ResolveTypeLink(value->FType);
        // For example, a constant 'x' stored as AnsiString becomes a Char value 'x' of the
        // anonymous tcChar type.
        if (type && type->BaseType == tcAnsiString && value->tstring.size() == 1) {
            const char c = value->tstring[0];
            value = compiler_.NewVariant(compiler_.AnonymousBaseType(tcChar));
            value->tchar = c;
        }
        auto node = std::make_unique<TConstData>(std::move(value));
        // The node is marked before Next, so it takes the identifier's position.
        MarkPosition(*node);
        parser_.Next();
        return node;
    }

    TPSDeclarePosition CurrentPosition() const {
        return TPSDeclarePosition{parser_.CurrTokenPos(), parser_.Row(), parser_.Col()};
    }
    static void SetPosition(TConstOperation& node, const TPSDeclarePosition& position) {
        node.FDeclPosition = position.Pos;
        node.FDeclRow = position.Row;
        node.FDeclCol = position.Col;
    }
    void MarkPosition(TConstOperation& node) const { SetPosition(node, CurrentPosition()); }

    // The error is placed at the current token with an empty module and param. Fail always returns
    // nullptr, so callers can return its result directly.
    TConstOperationPtr Fail(TPSPascalCompilerErrorType kind) {
        if (report_) compiler_.MakeError("", kind, "");
        return nullptr;
    }

    TPSPascalCompiler& compiler_;
    TPSPascalParser& parser_;
    const bool report_;
};

}  // namespace

TKrRVariantPtr TPSPascalCompiler::ReadConstant(TPSPascalParser& parser) {
    TConstOperationPtr tree = ConstantExpressionReader(*this, parser).ReadRelational();
    // A read failure has already been reported by the reader.
    if (!tree) return nullptr;
    TPSFoldError error;
    TKrRVariantPtr value = tree->Evaluate(*this, error);
    // A fold failure is reported with the kind and param that TPSFoldError carries, and only for
    // the compiler's own parser; otherwise nullptr is returned silently.
    if (!value && &parser == &FParser) MakeError("", error.Kind, error.Param);
    return value;
}

TKrRVariantPtr TPSPascalCompiler::NewVariant(TPSType* type) {
    auto value = std::make_unique<TKrRVariant>();
    // InitializeVariant sets up the new value for that type.
    InitializeVariant(*value, type);
    return value;
}

}  // namespace ps
