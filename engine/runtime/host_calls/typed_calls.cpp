// RunProcP, RunProcPVar, RunProcPN: calling a script procedure with Variants. The
// procedure's export declaration gives the parameter and result types; each Variant is
// assigned into a cell of its parameter's type.
#include <charconv>
#include <memory>
#include <vector>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/assignment.h"
#include "engine/runtime/values/value_readers.h"
#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

// Heap cells from CreateHeapCell are freed through DestroyHeapCell, so cells already prepared are
// released when a later check raises and the TypedCall unwinds.
struct CellDeleter {
    void operator()(TPSVariant* cell) const noexcept { DestroyHeapCell(cell); }
};
using OwnedCell = std::unique_ptr<TPSVariant, CellDeleter>;

// One word of an export declaration: "-1" or a type number, the parameters prefixed by "@"
// (by value) or "!" (by reference).
struct DeclWord {
    bool byReference = false;
    std::int64_t typeNo = -1;
};

// Splits on single spaces and drops empty pieces, so doubled or trailing spaces add no words: "5
// @3 " gives "5" and "@3". The loop runs while start <= size so that the last word, which has no
// space after it, is taken when find returns npos, clamped to size; an empty declaration gives no
// words.
std::vector<std::string_view> SplitWords(std::string_view decl) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= decl.size()) {
        const std::size_t end = std::min(decl.find(' ', start), decl.size());
        if (end > start) words.push_back(decl.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Succeeds only when the whole text is a decimal integer: "-1" parses to -1, while "12x" or ""
// fail.
bool ParseTypeNumber(std::string_view text, std::int64_t& typeNo) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), typeNo);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

[[noreturn]] void Raise(const char* message) { throw rtl::Exception(message); }

}  // namespace

namespace {

// The cells of one typed call: parameters from the last to the first, then the result.
struct TypedCall {
    std::vector<OwnedCell> params;  // in the order RunProc pushes them
    OwnedCell result;
};

// Pairs the declaration's parameter words with the values from the back: the last word takes the
// last value. Example: declaration "5 @3 !4" and values {a, b}: "!4" takes b and "@3" takes a,
// params becomes [b as type 4, a as type 3], and the result is a cell of type 5.
TypedCall PrepareTypedCall(const TPSExec& exec, const TPSInternalProcRec& proc, std::span<const rtl::Variant> values) {
    const std::vector<std::string_view> words = SplitWords(proc.ExportDecl().view());
    TypedCall call;
    std::int64_t resultType = -1;
    // With an empty declaration resultType stays -1, meaning no result, and any value at all ends
    // in "Too many parameters".
    if (!words.empty() && !ParseTypeNumber(words[0], resultType)) Raise("Invalid parameter");

    std::size_t remaining = values.size();
    // Stops before word 0, which is the result type and not a parameter.
    for (std::size_t w = words.size(); w-- > 1;) {
        const std::string_view word = words[w];
        std::int64_t typeNo = -1;
        if (word.empty() || (word[0] != '@' && word[0] != '!') || !ParseTypeNumber(word.substr(1), typeNo))
            Raise("Invalid parameter");
        // Checked before the decrement so that too few values raise here instead of wrapping
        // remaining below zero.
        if (remaining == 0) Raise("Not enough parameters");
        --remaining;
        TPSTypeRec* type = typeNo >= 0 ? exec.GetTypeNo(static_cast<std::uint32_t>(typeNo)) : nullptr;
        // A number above 32 bits raises here even when its truncated value named a type.
        if (!type || typeNo > 0xFFFFFFFF) Raise("Invalid parameter");
        OwnedCell cell(CreateHeapCell(type));
        AssignStatus status = AssignStatus::TypeMismatch;
        // An exception from the conversion counts as a mismatch, so every failed conversion
        // reports "Invalid parameter".
        try {
            status = AssignValue(cell->Data(), type, &values[remaining], exec.VariantType());
        } catch (const rtl::Exception&) {
            status = AssignStatus::TypeMismatch;
        }
        if (status != AssignStatus::Ok) Raise("Invalid parameter");
        call.params.push_back(std::move(cell));
    }
    // Values left over after every parameter word is paired.
    if (remaining != 0) Raise("Too many parameters");
    // -1 marks a procedure with no result; any other negative number raises below.
    if (resultType != -1) {
        TPSTypeRec* type = resultType >= 0 ? exec.GetTypeNo(static_cast<std::uint32_t>(resultType)) : nullptr;
        if (!type || resultType > 0xFFFFFFFF) Raise("Invalid parameter");
        call.result.reset(CreateHeapCell(type));
    }
    return call;
}

// No result cell (a procedure) or a value that cannot become a Variant gives Null.
rtl::Variant CellToVariant(const TPSVariant* cell) {
    rtl::Variant value;
    if (!cell || !ValueToVariant(cell->Data(), cell->FType, value)) return rtl::Variant::Null();
    return value;
}

}  // namespace

rtl::Variant TPSExec::RunProcPVar(std::span<rtl::Variant> Params, std::uint32_t ProcNo) {
    TPSProcRec* proc = GetProcNo(ProcNo);
    // Only internal procedures have the export declaration the typed call reads.
    if (!proc || proc->IsExternal()) Raise("Unknown procedure");
    TypedCall call = PrepareTypedCall(*this, *static_cast<TPSInternalProcRec*>(proc), Params);

    // Parameter cells as prepared (last parameter first), then the result cell on top.
    std::vector<TPSVariant*> cells;
    for (const OwnedCell& cell : call.params) cells.push_back(cell.get());
    if (call.result) cells.push_back(call.result.get());
    RunProc(cells, ProcNo);
    // Comes before the copy-back, so when it raises the host's Params keep their old values.
    RaiseCurrentException();

    // The cells stand from the last parameter to the first.
    for (std::size_t i = 0; i < call.params.size(); ++i) {
        // i = 0 is the last parameter: with 3 parameters it writes Params[2]. Every parameter is
        // copied back, not only by-reference ones; a cell that cannot be read as a Variant leaves
        // the old value.
        rtl::Variant& value = Params[Params.size() - 1 - i];
        rtl::Variant back;
        if (ValueToVariant(call.params[i]->Data(), call.params[i]->FType, back)) value = std::move(back);
    }
    return CellToVariant(call.result.get());
}

rtl::Variant TPSExec::RunProcP(std::span<const rtl::Variant> Params, std::uint32_t ProcNo) {
    // The copies take the copy-back from RunProcPVar, so the caller's const values stay as they
    // were.
    std::vector<rtl::Variant> copies(Params.begin(), Params.end());
    return RunProcPVar(copies, ProcNo);
}

rtl::Variant TPSExec::RunProcPN(std::span<const rtl::Variant> Params, std::string_view ProcName) {
    // A negative number means no procedure has that name.
    const std::int32_t procNo = GetProc(ProcName);
    if (procNo < 0) Raise("Unknown procedure");
    return RunProcP(Params, static_cast<std::uint32_t>(procNo));
}

}  // namespace ps
