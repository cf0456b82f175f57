// Statements: reading the blocks of a procedure body or the main block and lowering every
// statement to its instruction sequence. B is a Boolean temporary for a condition, S a
// temporary holding a case selector.
//
// Multi-statement blocks (a body, a compound statement, the statements of repeat and of each
// part of try) take any number of statements with or without ";" between them. One-statement
// blocks (the parts of if, the bodies of while, for and with, the branches of case) take exactly
// one statement, possibly empty, which must be followed by ";", "else" or "end".
#include <memory>
#include <utility>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/compiler/expression_types.h"
#include "engine/compiler/expressions.h"
#include "engine/compiler/procedure_labels.h"

namespace ps {

namespace {

constexpr std::uint32_t kNoHandler = 0xFFFFFFFFu;

enum class BlockKind { Main, ProcBody, Compound, Repeat, TryProtected, TryHandler };

// The last value a for loop can give a variable of a type narrower than 32 bits, as a constant
// of that type: the type's largest value counting up (to), its smallest counting down (downto).
// Null for the other loop variables (32 and 64 bits, Variant), which step as they always did.
TKrRVariantPtr LastNarrowValue(TPSPascalCompiler& compiler, TPSType* type, bool downTo) {
    TKrRVariantPtr value;
    switch (type->BaseType) {
        case tcU8:
            value = compiler.NewVariant(type);
            value->tu8 = downTo ? 0 : 0xFF;
            break;
        case tcS8:
            value = compiler.NewVariant(type);
            value->tS8 = downTo ? -0x80 : 0x7F;
            break;
        case tcU16:
            value = compiler.NewVariant(type);
            value->tu16 = downTo ? 0 : 0xFFFF;
            break;
        case tcS16:
            value = compiler.NewVariant(type);
            value->ts16 = downTo ? -0x8000 : 0x7FFF;
            break;
        default: break;
    }
    return value;
}

// A loop being compiled: its pending jumps (the exit tests, break and continue), and how much of
// the stack and of the exception handlers a jump out of its body has to undo (counted from the
// loop body only). OpenLoop starts it, CloseLoop patches its jumps and ends it.
struct LoopScope {
    std::vector<PendingJump> Exits;
    std::vector<std::uint32_t> Breaks;
    std::vector<std::uint32_t> Continues;
    int Handlers = 0;   // enclosing finally or except parts
    int Tries = 0;      // enclosing protected parts
    int WithItems = 0;  // with subjects on the stack
    int Cases = 0;      // enclosing case statements (each keeps S and B on the stack)
};

class StatementCompiler {
public:
    explicit StatementCompiler(TPSProcContext& context)
        : ctx_(context), c_(context.Compiler), p_(context.Parser), gen_(context.Gen) {}

    bool CompileBody(bool mainBlock);

private:
    // ---- blocks ----
    bool ReadStatements(BlockKind kind);
    bool ReadOneStatement();
    bool ReadStatement();
    bool EndsOneStatement() const;

    // ---- statements ----
    bool ReadSimpleStatement();
    bool ReadAssignment(TPSValuePtr dest, TPSExpressionReader& reader);
    bool ReadLabelPlacement(std::uint32_t labelIndex);
    bool ReadLoopJump(bool isBreak);
    bool ReadCompound();
    bool ReadIf();
    bool ReadWhile();
    bool ReadRepeat();
    bool ReadFor();
    bool ReadCase();
    bool ReadCaseBranch(const TPSValueVar& selector, const TPSValueVar& flag, std::vector<std::uint32_t>& toEnd);
    TPSValuePtr ReadCaseLabel(const TPSValueVar& selector);
    bool ReadWith();
    bool ReadTry();
    bool ReadTryPart(std::uint32_t handlerAt, int offsetIndex, HandlerSubCode endCode);
    bool ReadExit();
    bool ReadGoto();

    // ---- helpers ----
    TPSValuePtr ReadCondition(TPSPasToken follows, TPSPascalCompilerErrorType missing);
    bool WriteCondition(const TPSValue& flag, const TPSValue& condition);
    bool WriteNextValueTest(const TPSValueVar& var, const TPSValue& flag, TKrRVariantPtr last, bool downTo);
    std::unique_ptr<TPSValueLocalVar> VarOf(const TPSValueVar& temp, TPSType* type) const;
    void DebugPosition() { c_.WriteDebugPosition(ctx_.ProcNo, ctx_.Proc); }
    bool OpenLoop(const TPSValue* exitFlag);
    bool AddLoopExit(const TPSValue& exitFlag);
    void CloseLoop(std::uint32_t continueTarget);
    bool CheckJumps(std::uint32_t start, std::uint32_t end);
    LoopScope* CurrentLoop() { return loops_.empty() ? nullptr : &loops_.back(); }
    bool At(TPSPasToken kind) const { return p_.CurrTokenID() == kind; }
    void Next() { p_.Next(); }
    bool Expect(TPSPasToken kind, TPSPascalCompilerErrorType error) {
        if (!At(kind)) return Error(error);
        Next();
        return true;
    }
    bool Error(TPSPascalCompilerErrorType kind, const AnsiString& param = AnsiString()) {
        c_.MakeError("", kind, param);
        return false;
    }

    TPSProcContext& ctx_;
    TPSPascalCompiler& c_;
    TPSPascalParser& p_;
    TPSCodeGen& gen_;
    std::vector<LoopScope> loops_;
};

// ---- blocks ----

// From "begin" to the closing "end": a debug position at "end", opReturn, then "." after the
// main block or ";" after a procedure body.
bool StatementCompiler::CompileBody(bool mainBlock) {
    Next();
    if (!ReadStatements(mainBlock ? BlockKind::Main : BlockKind::ProcBody)) return false;
    DebugPosition();
    gen_.EmitByte(opReturn);
    Next();
    return Expect(mainBlock ? CSTI_Period : CSTI_SemiColon, mainBlock ? ecPeriodExpected : ecSemicolonExpected);
}

// Reads statements up to the token that closes a block of this kind, which stays current.
bool StatementCompiler::ReadStatements(BlockKind kind) {
    for (;;) {
        switch (p_.CurrTokenID()) {
            case CSTI_SemiColon:
                Next();
                break;
            case CSTI_EOF:
                return Error(ecUnexpectedEndOfFile);
            case CSTII_end:
                if (kind == BlockKind::Repeat || kind == BlockKind::TryProtected) return Error(ecIdentifierExpected);
                return true;
            case CSTII_until:
                if (kind != BlockKind::Repeat) return Error(ecIdentifierExpected);
                return true;
            case CSTII_Except:
            case CSTII_Finally:
                if (kind != BlockKind::TryProtected && kind != BlockKind::TryHandler) return Error(ecEndExpected);
                return true;
            case CSTII_else:
                return Error(ecIdentifierExpected);
            default:
                if (!ReadStatement()) return false;
                break;
        }
    }
}

// Tokens at which a one-statement block holds the empty statement.
bool StatementCompiler::EndsOneStatement() const {
    switch (p_.CurrTokenID()) {
        case CSTI_SemiColon:
        case CSTII_else:
        case CSTII_end:
        case CSTII_until:
        case CSTII_Except:
        case CSTII_Finally:
            return true;
        default:
            return false;
    }
}

bool StatementCompiler::ReadOneStatement() {
    if (At(CSTI_EOF)) return Error(ecUnexpectedEndOfFile);
    if (!EndsOneStatement() && !ReadStatement()) return false;
    if (!At(CSTI_SemiColon) && !At(CSTII_else) && !At(CSTII_end)) return Error(ecSemicolonExpected);
    return true;
}

bool StatementCompiler::ReadStatement() {
    switch (p_.CurrTokenID()) {
        case CSTI_Identifier:
        case CSTI_OpenRound: return ReadSimpleStatement();
        case CSTII_begin: return ReadCompound();
        case CSTII_if: return ReadIf();
        case CSTII_while: return ReadWhile();
        case CSTII_repeat: return ReadRepeat();
        case CSTII_for: return ReadFor();
        case CSTII_case: return ReadCase();
        case CSTII_with: return ReadWith();
        case CSTII_Try: return ReadTry();
        case CSTII_exit: return ReadExit();
        case CSTII_Goto: return ReadGoto();
        default: return Error(ecIdentifierExpected);
    }
}

// ---- statements that start with a name or "(" ----

// A label placement, break or continue, an assignment or a call.
bool StatementCompiler::ReadSimpleStatement() {
    if (At(CSTI_Identifier)) {
        const AnsiString& name = p_.GetToken();
        const std::int32_t label = FindLabel(ctx_.Proc, name);
        if (label >= 0) return ReadLabelPlacement(static_cast<std::uint32_t>(label));
        if (name == "BREAK") return ReadLoopJump(true);
        if (name == "CONTINUE") return ReadLoopJump(false);
    }
    DebugPosition();
    TPSExpressionReader reader(ctx_);
    TPSValuePtr value = reader.ReadStatementValue();
    if (!value) return false;
    if (auto* call = As<TPSValueProc>(value.get())) return gen_.WriteCall(*call, nullptr, nullptr);
    if (As<TPSValueVar>(value.get())) return ReadAssignment(std::move(value), reader);
    return Error(ecInternalError, "20");
}

// variable ":=" expression.
bool StatementCompiler::ReadAssignment(TPSValuePtr dest, TPSExpressionReader& reader) {
    if (!Expect(CSTI_Assignment, ecAssignmentExpected)) return false;
    TPSValuePtr source = reader.ReadExpression();
    if (!source) return false;
    if (!ValueAssignable(c_, static_cast<TPSValueVar&>(*dest).SelectedType(), *source)) return Error(ecTypeMismatch);
    return gen_.WriteAssignment(*dest, *source);
}

// label ":" statement.
bool StatementCompiler::ReadLabelPlacement(std::uint32_t labelIndex) {
    Next();
    if (!Expect(CSTI_Colon, ecColonExpected)) return false;
    PlaceLabel(ctx_.Proc, labelIndex, gen_.CodeSize());
    if (EndsOneStatement() || At(CSTI_EOF)) return true;
    return ReadStatement();
}

// Break and continue leave the handlers, protected parts, with subjects and case items opened
// inside the loop body, then jump (patched when the loop ends).
bool StatementCompiler::ReadLoopJump(bool isBreak) {
    LoopScope* loop = CurrentLoop();
    if (!loop) return Error(ecNotInLoop);
    Next();
    for (int i = 0; i < loop->Handlers; ++i) {
        gen_.EmitByte(opPopExceptionHandler);
        gen_.EmitByte(ehEndFinally);
    }
    for (int i = 0; i < loop->Tries; ++i) {
        gen_.EmitByte(opPopExceptionHandler);
        gen_.EmitByte(ehEndTry);
        gen_.EmitByte(opPopExceptionHandler);
        gen_.EmitByte(ehEndFinally);
    }
    for (int i = 0; i < loop->WithItems; ++i) gen_.EmitByte(opPop);
    // Every case statement keeps S and B on the stack; the innermost pair goes with the jump.
    for (int i = 1; i < loop->Cases; ++i) {
        gen_.EmitByte(opPop);
        gen_.EmitByte(opPop);
    }
    const std::uint32_t at = gen_.EmitForwardJump(loop->Cases > 0 ? opPop2Jump : opJump);
    (isBreak ? loop->Breaks : loop->Continues).push_back(at);
    return true;
}

bool StatementCompiler::ReadCompound() {
    Next();
    if (!ReadStatements(BlockKind::Compound)) return false;
    Next();
    return true;
}

// ---- conditions ----

// An expression assignable to Boolean, followed by the given keyword.
TPSValuePtr StatementCompiler::ReadCondition(TPSPasToken follows, TPSPascalCompilerErrorType missing) {
    TPSExpressionReader reader(ctx_);
    TPSValuePtr condition = reader.ReadExpression();
    if (!condition) return nullptr;
    if (!ValueAssignable(c_, c_.FDefaultBoolType, *condition)) {
        Error(ecTypeMismatch);
        return nullptr;
    }
    if (!Expect(follows, missing)) return nullptr;
    return condition;
}

bool StatementCompiler::WriteCondition(const TPSValue& flag, const TPSValue& condition) {
    return gen_.WriteInto(flag, static_cast<const TPSValueVar&>(flag).VarNumber(), c_.FDefaultBoolType, condition);
}

std::unique_ptr<TPSValueLocalVar> StatementCompiler::VarOf(const TPSValueVar& temp, TPSType* type) const {
    auto var = std::make_unique<TPSValueLocalVar>();
    var->FLocalVarNo = static_cast<const TPSValueLocalVar&>(temp).FLocalVarNo;
    var->FVarType = type;
    var->SetPosition(p_.CurrTokenPos(), p_.Row(), p_.Col());
    return var;
}

// push B; B := condition; opSetFlag B, 1; pop B; opJumpIfFlag to the else part or the end;
// then part; with else: opJump to the end, else part.
bool StatementCompiler::ReadIf() {
    DebugPosition();
    Next();
    TPSValuePtr condition = ReadCondition(CSTII_then, ecThenExpected);
    if (!condition) return false;
    const std::size_t mark = gen_.Mark();
    auto flag = gen_.AllocTemp(c_.FDefaultBoolType);
    if (!WriteCondition(*flag, *condition)) return false;
    gen_.EmitByte(opSetFlag);
    if (!gen_.WriteOperand(*flag, false)) return false;
    gen_.EmitByte(1);
    gen_.ReleaseTo(mark);
    const std::uint32_t toElse = gen_.EmitForwardJump(opJumpIfFlag);
    if (!ReadOneStatement()) return false;
    if (!At(CSTII_else)) {
        gen_.PatchForwardJump(toElse, gen_.CodeSize());
        return true;
    }
    Next();
    const std::uint32_t toEnd = gen_.EmitForwardJump(opJump);
    gen_.PatchForwardJump(toElse, gen_.CodeSize());
    if (!ReadOneStatement()) return false;
    gen_.PatchForwardJump(toEnd, gen_.CodeSize());
    return true;
}

// ---- loops ----

// Opens a loop whose body starts here; with `exitFlag`, first opJumpIfFalse exitFlag to the
// loop's end.
bool StatementCompiler::OpenLoop(const TPSValue* exitFlag) {
    loops_.emplace_back();
    return !exitFlag || AddLoopExit(*exitFlag);
}

// opJumpIfFalse exitFlag to the end of the innermost loop.
bool StatementCompiler::AddLoopExit(const TPSValue& exitFlag) {
    return gen_.EmitConditionalJump(opJumpIfFalse, exitFlag, loops_.back().Exits.emplace_back());
}

// Ends the innermost loop here: its exit tests and breaks jump to this point, its continues to
// `continueTarget`.
void StatementCompiler::CloseLoop(std::uint32_t continueTarget) {
    const LoopScope& loop = loops_.back();
    const std::uint32_t end = gen_.CodeSize();
    for (const PendingJump& exit : loop.Exits) gen_.PatchJump(exit, end);
    for (std::uint32_t at : loop.Breaks) gen_.PatchForwardJump(at, end);
    for (std::uint32_t at : loop.Continues) gen_.PatchForwardJump(at, continueTarget);
    loops_.pop_back();
}

// push B; head: B := condition; opJumpIfFalse B to the exit; body; debug position; opJump to
// the head; exit: pop B.
bool StatementCompiler::ReadWhile() {
    DebugPosition();
    Next();
    TPSValuePtr condition = ReadCondition(CSTII_do, ecDoExpected);
    if (!condition) return false;
    const std::size_t mark = gen_.Mark();
    auto flag = gen_.AllocTemp(c_.FDefaultBoolType);
    const std::uint32_t head = gen_.CodeSize();
    if (!WriteCondition(*flag, *condition)) return false;
    if (!OpenLoop(flag.get())) return false;
    if (!ReadOneStatement()) return false;
    DebugPosition();
    gen_.EmitJumpTo(opJump, head);
    CloseLoop(head);
    gen_.ReleaseTo(mark);
    return CheckJumps(head, gen_.CodeSize());
}

// push B; body; at "until" B := condition; opJumpIfFalse B back to the body; pop B.
bool StatementCompiler::ReadRepeat() {
    DebugPosition();
    Next();
    const std::size_t mark = gen_.Mark();
    auto flag = gen_.AllocTemp(c_.FDefaultBoolType);
    const std::uint32_t first = gen_.CodeSize();
    if (!OpenLoop(nullptr)) return false;
    if (!ReadStatements(BlockKind::Repeat)) return false;
    DebugPosition();
    const std::uint32_t conditionAt = gen_.CodeSize();
    Next();
    TPSExpressionReader reader(ctx_);
    TPSValuePtr condition = reader.ReadExpression();
    if (!condition) return false;
    if (!ValueAssignable(c_, c_.FDefaultBoolType, *condition)) return Error(ecTypeMismatch);
    if (!WriteCondition(*flag, *condition)) return false;
    if (!gen_.EmitConditionalJumpTo(opJumpIfFalse, *flag, first)) return false;
    CloseLoop(conditionAt);
    gen_.ReleaseTo(mark);
    return CheckJumps(first, gen_.CodeSize());
}

// variable := start; push B; head: opCompare B, variable <= (>=) end; opJumpIfFalse B to the
// exit; body; continue point: opIncrement (opDecrement) variable; opJump to the head; exit: pop B.
// A variable narrower than 32 bits would wrap from the last value of its type to the first (a
// Byte from 255 to 0) and pass the head's test again, so its continue point first tests whether
// a next value exists: opCompare B, variable < (>) the last value of the type; opJumpIfFalse B
// to the exit. Such a loop runs its body once for the last value and ends with the variable
// still holding it; every other loop ends as before, one past the end value.
bool StatementCompiler::ReadFor() {
    DebugPosition();
    Next();
    TPSExpressionReader reader(ctx_);
    TPSValuePtr variable = reader.ReadForVariable();
    if (!variable) return false;
    auto& var = static_cast<TPSValueVar&>(*variable);
    TPSType* varType = ResolveTypeLink(var.SelectedType());
    auto countable = [](const TPSType* t) { return t && (IsIntegerCode(t->BaseType) || t->BaseType == tcVariant); };
    if (!countable(varType)) return Error(ecTypeMismatch);
    if (!Expect(CSTI_Assignment, ecAssignmentExpected)) return false;
    TPSValuePtr start = reader.ReadExpression();
    if (!start) return false;
    if (!ValueAssignable(c_, varType, *start)) return Error(ecTypeMismatch);
    const bool downTo = At(CSTII_downto);
    if (!At(CSTII_to) && !downTo) return Error(ecToExpected);
    Next();
    TPSValuePtr end = reader.ReadExpression();
    if (!end) return false;
    if (!countable(ValueType(*end))) return Error(ecTypeMismatch);
    if (!Expect(CSTII_do, ecDoExpected)) return false;

    if (!gen_.WriteAssignment(var, *start)) return false;
    const std::size_t mark = gen_.Mark();
    auto flag = gen_.AllocTemp(c_.FDefaultBoolType);
    const std::uint32_t head = gen_.CodeSize();
    {
        const std::size_t compareMark = gen_.Mark();
        TPSOperand current;
        TPSOperand limit;
        if (!gen_.Materialize(var, nullptr, current) || !gen_.Materialize(*end, varType, limit)) return false;
        gen_.EmitByte(opCompare);
        gen_.EmitByte(downTo ? cmpGreaterEqual : cmpLessEqual);
        if (!gen_.WriteOperand(*flag, false) || !gen_.WriteOperand(*current.Value, true) ||
            !gen_.WriteOperand(*limit.Value, true)) {
            return false;
        }
        gen_.ReleaseTo(compareMark);
    }
    if (!OpenLoop(flag.get())) return false;
    if (!ReadOneStatement()) return false;
    const std::uint32_t continueAt = gen_.CodeSize();
    TKrRVariantPtr last = LastNarrowValue(c_, varType, downTo);
    if (last && !WriteNextValueTest(var, *flag, std::move(last), downTo)) return false;
    {
        const std::size_t stepMark = gen_.Mark();
        TPSOperand current;
        if (!gen_.Materialize(var, nullptr, current)) return false;
        gen_.EmitByte(downTo ? opDecrement : opIncrement);
        if (!gen_.WriteOperand(*current.Value, false)) return false;
        gen_.ReleaseTo(stepMark);
    }
    gen_.EmitJumpTo(opJump, head);
    CloseLoop(continueAt);
    gen_.ReleaseTo(mark);
    return CheckJumps(head, gen_.CodeSize());
}

// The continue point's test of a narrow for loop: opCompare flag, variable < (>) last;
// opJumpIfFalse flag to the loop's end.
bool StatementCompiler::WriteNextValueTest(const TPSValueVar& var, const TPSValue& flag, TKrRVariantPtr last,
                                           bool downTo) {
    TPSValueData bound;
    bound.FData = std::move(last);
    const std::size_t mark = gen_.Mark();
    TPSOperand current;
    if (!gen_.Materialize(var, nullptr, current)) return false;
    gen_.EmitByte(opCompare);
    gen_.EmitByte(downTo ? cmpGreater : cmpLess);
    if (!gen_.WriteOperand(flag, false) || !gen_.WriteOperand(*current.Value, true) ||
        !gen_.WriteOperand(bound, true)) {
        return false;
    }
    gen_.ReleaseTo(mark);
    return AddLoopExit(flag);
}

// ---- case ----

// push S := selector; push B; per branch: B := the or of its label tests; opJumpIfFalse B to
// the next branch; statement; opJump to the end; optional else statement; end: pop B, pop S.
bool StatementCompiler::ReadCase() {
    DebugPosition();
    Next();
    TPSExpressionReader reader(ctx_);
    TPSValuePtr selector = reader.ReadExpression();
    if (!selector) return false;
    if (!Expect(CSTII_of, ecOfExpected)) return false;
    TPSType* selectorType = ValueType(*selector);
    if (!selectorType) return Error(ecTypeMismatch);

    const std::uint32_t start = gen_.CodeSize();
    const std::size_t mark = gen_.Mark();
    auto held = gen_.AllocTemp(selectorType);
    if (!gen_.WriteInto(*held, held->VarNumber(), selectorType, *selector)) return false;
    auto flag = gen_.AllocTemp(c_.FDefaultBoolType);
    if (LoopScope* loop = CurrentLoop()) ++loop->Cases;

    std::vector<std::uint32_t> toEnd;
    while (!At(CSTII_else) && !At(CSTII_end)) {
        if (!ReadCaseBranch(*held, *flag, toEnd)) return false;
        if (At(CSTI_SemiColon)) Next();
    }
    if (At(CSTII_else)) {
        Next();
        if (!ReadOneStatement()) return false;
        if (At(CSTI_SemiColon)) Next();
        if (!At(CSTII_end)) return Error(ecEndExpected);
    }
    Next();
    if (LoopScope* loop = CurrentLoop()) --loop->Cases;
    for (std::uint32_t at : toEnd) gen_.PatchForwardJump(at, gen_.CodeSize());
    gen_.ReleaseTo(mark);
    return CheckJumps(start, gen_.CodeSize());
}

bool StatementCompiler::ReadCaseBranch(const TPSValueVar& selector, const TPSValueVar& flag,
                                       std::vector<std::uint32_t>& toEnd) {
    TPSValuePtr test;
    for (;;) {
        TPSValuePtr label = ReadCaseLabel(selector);
        if (!label) return false;
        if (test) {
            auto either = std::make_unique<TPSBinValueOp>();
            either->CopyPosition(*test);
            either->FOperator = otOr;
            either->FType = c_.FDefaultBoolType;
            either->FVal1 = std::move(test);
            either->FVal2 = std::move(label);
            test = std::move(either);
        } else {
            test = std::move(label);
        }
        if (At(CSTI_Colon)) break;
        if (!Expect(CSTI_Comma, ecColonExpected)) return false;
    }
    Next();
    if (!WriteCondition(flag, *test)) return false;
    PendingJump toNext;
    if (!gen_.EmitConditionalJump(opJumpIfFalse, flag, toNext)) return false;
    if (!ReadOneStatement()) return false;
    toEnd.push_back(gen_.EmitForwardJump(opJump));
    gen_.PatchJump(toNext, gen_.CodeSize());
    return true;
}

// label = S, or (S >= low) and (S <= high) for a range low..high.
TPSValuePtr StatementCompiler::ReadCaseLabel(const TPSValueVar& selector) {
    TPSType* selectorType = selector.FVarType;
    auto compare = [&](TPSBinOperatorType op, TPSValuePtr left, TPSValuePtr right) -> TPSValuePtr {
        if (!BinaryResultType(c_, op, *left, *right)) {
            Error(ecTypeMismatch);
            return nullptr;
        }
        auto node = std::make_unique<TPSBinValueOp>();
        node->CopyPosition(*left);
        node->FOperator = op;
        node->FType = c_.FDefaultBoolType;
        node->FVal1 = std::move(left);
        node->FVal2 = std::move(right);
        return node;
    };
    TPSExpressionReader reader(ctx_);
    TPSValuePtr low = reader.ReadExpression();
    if (!low) return nullptr;
    if (!At(CSTI_TwoDots)) return compare(otEqual, std::move(low), VarOf(selector, selectorType));
    Next();
    TPSValuePtr high = reader.ReadExpression();
    if (!high) return nullptr;
    TPSValuePtr lower = compare(otGreaterEqual, VarOf(selector, selectorType), std::move(low));
    if (!lower) return nullptr;
    TPSValuePtr upper = compare(otLessEqual, VarOf(selector, selectorType), std::move(high));
    if (!upper) return nullptr;
    auto both = std::make_unique<TPSBinValueOp>();
    both->CopyPosition(*lower);
    both->FOperator = otAnd;
    both->FType = c_.FDefaultBoolType;
    both->FVal1 = std::move(lower);
    both->FVal2 = std::move(upper);
    return both;
}

// ---- with ----

// Each subject (a record or an object) gets a by-reference item pointed at it; names of the
// statement resolve through these items, which are popped afterwards.
bool StatementCompiler::ReadWith() {
    DebugPosition();
    Next();
    const std::uint32_t start = gen_.CodeSize();
    const std::size_t mark = gen_.Mark();
    const std::size_t subjectsBefore = ctx_.WithSubjects.size();
    int subjects = 0;
    for (;;) {
        TPSExpressionReader reader(ctx_);
        TPSValuePtr subject = reader.ReadExpression();
        if (!subject) return false;
        TPSType* type = ValueType(*subject);
        if (!type || (type->BaseType != tcRecord && type->BaseType != tcClass)) return Error(ecClassTypeExpected);
        auto item = gen_.AllocPointerTemp(type);
        const std::size_t subjectMark = gen_.Mark();
        TPSOperand target;
        if (!gen_.Materialize(*subject, type, target)) return false;
        // A subject that is not a variable (a call result) is copied into the item itself.
        gen_.EmitByte(As<TPSValueVar>(subject.get()) ? opSetPointer : opSetCopyPointer);
        if (!gen_.WriteOperand(*item, false) || !gen_.WriteOperand(*target.Value, false)) return false;
        gen_.ReleaseTo(subjectMark);
        ctx_.WithSubjects.push_back(TPSWithSubject{type, item->FLocalVarNo});
        ++subjects;
        if (At(CSTII_do)) break;
        if (!Expect(CSTI_Comma, ecDoExpected)) return false;
    }
    Next();
    if (LoopScope* loop = CurrentLoop()) loop->WithItems += subjects;
    if (!ReadOneStatement()) return false;
    if (LoopScope* loop = CurrentLoop()) loop->WithItems -= subjects;
    ctx_.WithSubjects.resize(subjectsBefore);
    gen_.ReleaseTo(mark);
    return CheckJumps(start, gen_.CodeSize());
}

// ---- try ----

// opPushExceptionHandler with four offsets (finally, except, second finally, end; all first
// 0xFFFFFFFF), the protected part ending in ehEndTry, then one or two handler parts.
bool StatementCompiler::ReadTry() {
    Next();
    gen_.EmitByte(opPushExceptionHandler);
    const std::uint32_t handlerAt = gen_.CodeSize();
    for (int i = 0; i < 4; ++i) gen_.EmitU32(kNoHandler);
    const std::uint32_t protectedStart = gen_.CodeSize();
    if (LoopScope* loop = CurrentLoop()) ++loop->Tries;
    if (!ReadStatements(BlockKind::TryProtected)) return false;
    gen_.EmitByte(opPopExceptionHandler);
    gen_.EmitByte(ehEndTry);
    if (LoopScope* loop = CurrentLoop()) --loop->Tries;
    if (!CheckJumps(protectedStart, gen_.CodeSize())) return false;

    const bool finallyFirst = At(CSTII_Finally);
    Next();
    if (!ReadTryPart(handlerAt, finallyFirst ? 0 : 1, finallyFirst ? ehEndFinally : ehEndExcept)) return false;
    if (finallyFirst && At(CSTII_Except)) {
        Next();
        if (!ReadTryPart(handlerAt, 1, ehEndExcept)) return false;
    } else if (!finallyFirst && At(CSTII_Finally)) {
        Next();
        if (!ReadTryPart(handlerAt, 2, ehEndFinally2)) return false;
    }
    if (!Expect(CSTII_end, ecEndExpected)) return false;
    gen_.PatchJump(handlerAt + 12, protectedStart, gen_.CodeSize());
    return true;
}

// One handler part: its offset (relative to the end of opPushExceptionHandler) marks its first
// instruction; it ends with opPopExceptionHandler and its sub-code.
bool StatementCompiler::ReadTryPart(std::uint32_t handlerAt, int offsetIndex, HandlerSubCode endCode) {
    const std::uint32_t start = gen_.CodeSize();
    gen_.PatchJump(handlerAt + 4 * static_cast<std::uint32_t>(offsetIndex), handlerAt + 16, start);
    if (LoopScope* loop = CurrentLoop()) ++loop->Handlers;
    if (!ReadStatements(BlockKind::TryHandler)) return false;
    if (LoopScope* loop = CurrentLoop()) --loop->Handlers;
    gen_.EmitByte(opPopExceptionHandler);
    gen_.EmitByte(endCode);
    return CheckJumps(start, gen_.CodeSize());
}

// ---- exit and goto ----

bool StatementCompiler::ReadExit() {
    DebugPosition();
    Next();
    gen_.EmitByte(opReturn);
    return true;
}

bool StatementCompiler::ReadGoto() {
    DebugPosition();
    Next();
    if (!At(CSTI_Identifier)) return Error(ecIdentifierExpected);
    const std::int32_t label = FindLabel(ctx_.Proc, p_.GetToken());
    if (label < 0) return Error(ecUnknownIdentifier, p_.OriginalToken());
    Next();
    const std::uint32_t at = gen_.EmitForwardJump(opJump);
    AddGoto(ctx_.Proc, at + 4, static_cast<std::uint32_t>(label));
    return true;
}

// A goto may neither leave nor enter the code [start, end) of a loop, with, case or try part:
// a jump inside must target a label placed inside, a jump outside must not target one.
bool StatementCompiler::CheckJumps(std::uint32_t start, std::uint32_t end) {
    for (std::uint32_t i = 0; i < ctx_.Proc.Gotos.Count(); ++i) {
        const AnsiString entry = ctx_.Proc.Gotos.GetItem(i);
        const std::uint32_t jumpAt = GotoOffset(entry) - 5;
        const std::uint32_t label = LabelOffset(ctx_.Proc.Labels.GetItem(GotoLabelIndex(entry)));
        const bool jumpInside = jumpAt >= start && jumpAt < end;
        const bool labelInside = label != kLabelNotPlaced && label >= start && label < end;
        if (jumpInside != labelInside) return Error(ecInvalidJump);
    }
    return true;
}

}  // namespace

bool TPSPascalCompiler::ProcessBlock(TPSBlockInfo& block) {
    TPSProcContext context(*this, *block.FProc, block.FProcNo);
    return StatementCompiler(context).CompileBody(block.FSubType == tMainBegin);
}

}  // namespace ps
