// String built-ins: searching, copying, deleting and inserting, character access, letter
// case, trimming and padding. Functions that take "AnyString" work in the string kind of
// their first parameter: a 16-bit reference-counted string (tcUnicodeString), the platform's
// 16-bit non-counted string (tcWideString), or else an 8-bit string.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "engine/runtime/builtins/builtin_support.h"
#include "platform/string_utils.h"

namespace ps::builtins {

namespace {

constexpr std::int64_t Result = FunctionResult;

// ---- Helpers over the three string kinds ----

// 1-based position of `sub` in `text`; 0 when absent or when `sub` is empty.
template <typename S>
std::int32_t PositionOf(const S& sub, const S& text) {
    if (sub.empty()) return 0;
    const auto hit = text.view().find(sub.view());
    return hit == S::view_type::npos ? 0 : static_cast<std::int32_t>(hit + 1);
}

// `text` widened to `width` characters with `fill` in front of it or after it.
template <typename S>
S Padded(const S& text, std::int32_t width, typename S::value_type fill, bool inFront) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (width <= length) return text;
    const S padding(static_cast<std::size_t>(width - length), fill);
    S result = inFront ? padding : text;
    result += inFront ? text.view() : padding.view();
    return result;
}

// `count` characters removed from the 1-based position `from`; nothing happens when the
// position lies outside the text or the count is not positive.
template <typename S>
S Deleted(const S& text, std::int32_t from, std::int32_t count) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (from < 1 || from > length || count <= 0) return text;
    const std::int64_t removed = std::min<std::int64_t>(count, length - from + 1);
    S result = rtl::Copy(text, 1, from - 1);
    result += text.view().substr(static_cast<std::size_t>(from - 1 + removed));
    return result;
}

// `insert` placed before the 1-based position `at`, which is clamped to 1 .. length + 1.
template <typename S>
S Inserted(const S& insert, const S& text, std::int32_t at) {
    const auto length = static_cast<std::int64_t>(text.size());
    const auto offset = static_cast<std::size_t>(std::clamp<std::int64_t>(at, 1, length + 1) - 1);
    S result(text.view().substr(0, offset));
    result += insert.view();
    result += text.view().substr(offset);
    return result;
}

template <typename S>
S StringAt(const void* p) {
    return *BorrowedString<S>(p);
}

inline void StoreString(void* p, rtl::AnsiString s) { StoreAnsi(p, std::move(s)); }
inline void StoreString(void* p, rtl::UnicodeString s) { StoreUnicode(p, std::move(s)); }
inline void StoreString(void* p, rtl::WideString s) { StoreWide(p, std::move(s)); }

// Hands the string variable's text to `edit`, which changes it and returns whether it
// succeeded; the changed text is stored back. `allowed` lists the string codes the caller
// takes; any other variable fails.
template <typename Edit>
bool EditStringVariable(const ValueRef& variable, std::initializer_list<std::uint8_t> allowed, Edit edit) {
    const std::uint8_t code = variable.Type->FBaseType;
    if (std::find(allowed.begin(), allowed.end(), code) == allowed.end()) return false;
    auto apply = [&](auto text) {
        if (!edit(text)) return false;
        StoreString(variable.Data, std::move(text));
        return true;
    };
    switch (code) {
        case tcAnsiString: return apply(StringAt<rtl::AnsiString>(variable.Data));
        case tcWideString: return apply(StringAt<rtl::WideString>(variable.Data));
        case tcUnicodeString: return apply(StringAt<rtl::UnicodeString>(variable.Data));
        default: return false;
    }
}

// Hands the text of a string variable of one of the allowed codes to `read`.
template <typename Read>
bool ReadStringVariable(const ValueRef& variable, std::initializer_list<std::uint8_t> allowed, Read read) {
    const std::uint8_t code = variable.Type->FBaseType;
    if (std::find(allowed.begin(), allowed.end(), code) == allowed.end()) return false;
    switch (code) {
        case tcAnsiString: return read(*BorrowedAnsi(variable.Data));
        case tcWideString: return read(*BorrowedWide(variable.Data));
        case tcUnicodeString: return read(*BorrowedUnicode(variable.Data));
        default: return false;
    }
}

template <typename S>
bool IndexInString(const S& text, std::int32_t index) {
    return index >= 1 && static_cast<std::int64_t>(index) <= static_cast<std::int64_t>(text.size());
}

// A character value given as a character, a number or a one-character string.
std::uint32_t CharacterCode(TPSStack& stack, std::int64_t itemNo) {
    ValueRef value;
    if (VariableOf(stack, itemNo, value)) {
        switch (value.Type->FBaseType) {
            case tcAnsiString: case tcPChar: {
                const rtl::AnsiString s = stack.GetAnsiString(itemNo);
                return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
            }
            case tcWideString: case tcUnicodeString: {
                const rtl::UnicodeString s = stack.GetUnicodeString(itemNo);
                return s.empty() ? 0 : s[0];
            }
            default: break;
        }
    }
    return stack.GetUInt(itemNo);
}

// Applies `change` to the first parameter in its string kind and writes the result in that kind.
template <typename Change>
bool MapFirstParameter(TPSStack& stack, Change change) {
    const std::int64_t source = FunctionParam(1);
    WithStringOfKind(stack, source, StringKindOf(stack, source),
                     [&](const auto& text) { SetStringItem(stack, Result, change(text)); });
    return true;
}

// ---- The selector handlers ----

bool Pos(TPSExec&, TPSStack& stack) {
    const std::int64_t sub = FunctionParam(1), text = FunctionParam(2);
    WithStringOfKind(stack, sub, StringKindOf(stack, sub), [&](const auto& needle) {
        using S = std::decay_t<decltype(needle)>;
        stack.SetInt(Result, PositionOf(needle, GetStringItem<S>(stack, text)));
    });
    return true;
}

bool Copy(TPSExec&, TPSStack& stack) {
    const std::int32_t from = stack.GetInt(FunctionParam(2));
    const std::int32_t count = stack.GetInt(FunctionParam(3));
    return MapFirstParameter(stack, [&](const auto& text) { return rtl::Copy(text, from, count); });
}

bool Delete(TPSExec&, TPSStack& stack) {
    ValueRef variable;
    if (!VariableOf(stack, ProcedureParam(1), variable)) return false;
    const std::int32_t from = stack.GetInt(ProcedureParam(2));
    const std::int32_t count = stack.GetInt(ProcedureParam(3));
    return EditStringVariable(variable, {tcAnsiString, tcWideString, tcUnicodeString}, [&](auto& text) {
        text = Deleted(text, from, count);
        return true;
    });
}

bool Insert(TPSExec&, TPSStack& stack) {
    ValueRef variable;
    if (!VariableOf(stack, ProcedureParam(2), variable)) return false;
    const std::int32_t at = stack.GetInt(ProcedureParam(3));
    return EditStringVariable(variable, {tcAnsiString, tcWideString, tcUnicodeString}, [&](auto& text) {
        using S = std::decay_t<decltype(text)>;
        text = Inserted(GetStringItem<S>(stack, ProcedureParam(1)), text, at);
        return true;
    });
}

// Character I of S: StrGet for 8-bit and reference-counted 16-bit strings, WStrGet for the
// two 16-bit kinds.
bool GetCharacter(TPSExec& exec, TPSStack& stack, std::initializer_list<std::uint8_t> allowed) {
    ValueRef variable;
    if (!VariableOf(stack, FunctionParam(1), variable)) return false;
    const std::int32_t index = stack.GetInt(FunctionParam(2));
    return ReadStringVariable(variable, allowed, [&](const auto& text) {
        if (!IndexInString(text, index)) return ReportOutOfStringRange(exec);
        using Char = typename std::decay_t<decltype(text)>::value_type;
        const auto c = static_cast<std::make_unsigned_t<Char>>(text.view()[static_cast<std::size_t>(index - 1)]);
        stack.SetUInt(Result, c);
        return true;
    });
}

// Sets character I of the variable s (made unique first) to the code of c.
bool SetCharacter(TPSExec& exec, TPSStack& stack, std::initializer_list<std::uint8_t> allowed) {
    ValueRef variable;
    if (!VariableOf(stack, ProcedureParam(3), variable)) return false;
    const std::uint32_t code = CharacterCode(stack, ProcedureParam(1));
    const std::int32_t index = stack.GetInt(ProcedureParam(2));
    return EditStringVariable(variable, allowed, [&](auto& text) {
        if (!IndexInString(text, index)) return ReportOutOfStringRange(exec);
        using Char = typename std::decay_t<decltype(text)>::value_type;
        text.unique()[index - 1] = static_cast<Char>(code);
        return true;
    });
}

bool StrGet(TPSExec& exec, TPSStack& stack) { return GetCharacter(exec, stack, {tcAnsiString, tcUnicodeString}); }
bool StrSet(TPSExec& exec, TPSStack& stack) { return SetCharacter(exec, stack, {tcAnsiString, tcUnicodeString}); }
bool WStrGet(TPSExec& exec, TPSStack& stack) { return GetCharacter(exec, stack, {tcWideString, tcUnicodeString}); }
bool WStrSet(TPSExec& exec, TPSStack& stack) { return SetCharacter(exec, stack, {tcWideString, tcUnicodeString}); }

// Letter case: ASCII only for reference-counted 16-bit strings and for 8-bit strings (the
// rule of UpperName), the user's locale for the platform's wide strings.
bool UpperCase(TPSExec&, TPSStack& stack) {
    return MapFirstParameter(stack, [](const auto& text) {
        if constexpr (std::is_same_v<std::decay_t<decltype(text)>, rtl::WideString>) return rtl::AnsiUpperCase(text);
        else return rtl::UpperCase(text);
    });
}

bool LowerCase(TPSExec&, TPSStack& stack) {
    return MapFirstParameter(stack, [](const auto& text) {
        if constexpr (std::is_same_v<std::decay_t<decltype(text)>, rtl::WideString>) return rtl::AnsiLowerCase(text);
        else return rtl::LowerCase(text);
    });
}

bool Trim(TPSExec&, TPSStack& stack) {
    return MapFirstParameter(stack, [](const auto& text) { return rtl::Trim(text); });
}

template <char Fill, bool InFront>
bool Pad(TPSExec&, TPSStack& stack) {
    const std::int32_t width = stack.GetInt(FunctionParam(2));
    return MapFirstParameter(stack, [&](const auto& text) { return Padded(text, width, Fill, InFront); });
}

bool Replicate(TPSExec&, TPSStack& stack) {
    const auto c = static_cast<char>(CharacterCode(stack, FunctionParam(1)));
    const std::int32_t count = stack.GetInt(FunctionParam(2));
    stack.SetAnsiString(Result, count > 0 ? rtl::AnsiString(static_cast<std::size_t>(count), c) : rtl::AnsiString());
    return true;
}

bool AnsiUpperCase(TPSExec&, TPSStack& stack) {
    stack.SetAnsiString(Result, rtl::AnsiUpperCase(stack.GetAnsiString(FunctionParam(1))));
    return true;
}

bool AnsiLowerCase(TPSExec&, TPSStack& stack) {
    stack.SetAnsiString(Result, rtl::AnsiLowerCase(stack.GetAnsiString(FunctionParam(1))));
    return true;
}

const SelectorBuiltin kStringBuiltins[] = {
    {"POS", 3, Pos},
    {"COPY", 4, Copy},
    {"DELETE", 5, Delete},
    {"INSERT", 6, Insert},
    {"STRGET", 7, StrGet},
    {"STRSET", 8, StrSet},
    {"UPPERCASE", 10, UpperCase},
    {"LOWERCASE", 11, LowerCase},
    {"TRIM", 12, Trim},
    {"PADL", 25, Pad<' ', true>},
    {"PADR", 26, Pad<' ', false>},
    {"PADZ", 27, Pad<'0', true>},
    {"REPLICATE", 28, Replicate},
    {"STRINGOFCHAR", 28, Replicate},
    {"ANSIUPPERCASE", 37, AnsiUpperCase},
    {"ANSILOWERCASE", 38, AnsiLowerCase},
    {"WSTRGET", 42, WStrGet},
    {"WSTRSET", 43, WStrSet},
};

}  // namespace

std::span<const SelectorBuiltin> StringSelectorBuiltins() { return kStringBuiltins; }

}  // namespace ps::builtins
