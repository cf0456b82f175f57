// Shared pieces of the built-in procedures: where a handler finds its result and parameters,
// by-reference targets, the three string kinds, and the tables that bind names to handlers.
//
// Calling shape: the caller pushes the parameters last to first, then the result. A function
// finds its result at item -1 and parameter k at item -1-k; a procedure finds parameter k at
// item -k.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/value_layout.h"
#include "platform/ansi_string.h"
#include "platform/unicode_string.h"
#include "platform/wide_string.h"

namespace ps::builtins {

inline constexpr std::int64_t FunctionResult = -1;
constexpr std::int64_t FunctionParam(int k) { return -1 - k; }
constexpr std::int64_t ProcedureParam(int k) { return -k; }

// A handler of the common built-in handler, chosen by the selector number in FExt1.
using SelectorHandler = bool (*)(TPSExec& exec, TPSStack& stack);

struct SelectorBuiltin {
    std::string_view Name;
    std::uint32_t Selector;
    SelectorHandler Handler;
};

// The selector built-ins of each concern.
std::span<const SelectorBuiltin> StringSelectorBuiltins();
std::span<const SelectorBuiltin> NumberSelectorBuiltins();
std::span<const SelectorBuiltin> ExceptionSelectorBuiltins();
std::span<const SelectorBuiltin> ValueSelectorBuiltins();

// Built-ins with handlers of their own.
void RegisterNumberHandlers(TPSExec& exec);
void RegisterArrayHandlers(TPSExec& exec);
void RegisterVariantHandlers(TPSExec& exec);

// A value somewhere in memory with its type.
struct ValueRef {
    void* Data = nullptr;
    TPSTypeRec* Type = nullptr;
};

// The item itself; false when there is no such item.
bool ItemValue(TPSStack& stack, std::int64_t itemNo, ValueRef& out);
// The variable a by-reference item refers to (an item that is not a reference stands for
// itself); false when the item or the reference's target is missing.
bool VariableOf(TPSStack& stack, std::int64_t itemNo, ValueRef& out);

// The string kind of an item's value (a reference is followed): tcUnicodeString,
// tcWideString, or tcAnsiString for everything else.
std::uint8_t StringKindOf(TPSStack& stack, std::int64_t itemNo);

// Reads the item as a string of the kind and hands it to `use`.
template <typename Use>
void WithStringOfKind(TPSStack& stack, std::int64_t itemNo, std::uint8_t kind, Use use) {
    switch (kind) {
        case tcUnicodeString: use(stack.GetUnicodeString(itemNo)); break;
        case tcWideString: use(stack.GetWideString(itemNo)); break;
        default: use(stack.GetAnsiString(itemNo)); break;
    }
}

// Reads the item as a string of the type S.
template <typename S>
S GetStringItem(TPSStack& stack, std::int64_t itemNo) {
    if constexpr (std::is_same_v<S, rtl::UnicodeString>) return stack.GetUnicodeString(itemNo);
    else if constexpr (std::is_same_v<S, rtl::WideString>) return stack.GetWideString(itemNo);
    else return stack.GetAnsiString(itemNo);
}

inline void SetStringItem(TPSStack& stack, std::int64_t itemNo, const rtl::AnsiString& s) {
    stack.SetAnsiString(itemNo, s);
}
inline void SetStringItem(TPSStack& stack, std::int64_t itemNo, const rtl::UnicodeString& s) {
    stack.SetUnicodeString(itemNo, s);
}
inline void SetStringItem(TPSStack& stack, std::int64_t itemNo, const rtl::WideString& s) {
    stack.SetWideString(itemNo, s);
}

// Reports "Out of string range" (erCustomError) through the executor; returns false so that a
// handler can end with it.
bool ReportOutOfStringRange(TPSExec& exec);

}  // namespace ps::builtins
