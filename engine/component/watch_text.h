// Watch texts: how the debugger shows a script value. Numbers in decimal, floats in a fixed
// 23-character scientific form, texts quoted with control characters as #nn codes, records as
// "(a, b)", arrays as "[a, b]", objects by class name or by walking a path of published
// properties ("Owner.Name"), Variants by their text.
#pragma once

#include <string_view>

#include "engine/runtime/values/type_records.h"
#include "engine/runtime/values/value_layout.h"
#include "platform/ansi_string.h"
#include "platform/object.h"

namespace ps {

// A text in quoted form: runs of printable characters between single quotes (a quote doubled),
// each control character (below 32) as "#" and its decimal code: 'a'#13#10'b'. Empty: ''.
rtl::AnsiString QuotedWatchText(std::string_view text);

// A float as the runtime's plain conversion with width 23 gives it: a blank or "-", one digit,
// ".", 14 digits, "E", the exponent's sign and 4 digits (" 1.50000000000000E+0000").
rtl::AnsiString FloatWatchText(long double value);

// The watch text of a value cell: a by-reference item shows the value it refers to; an absent
// cell or an item without a target shows "nil". `path` (upper case, "." between names) is
// walked through the published properties when the value is an object.
rtl::AnsiString CellWatchText(const TPSVariant* cell, std::string_view path);

// The watch text of a value of type `type` (a pointer met here shows "Nil").
rtl::AnsiString ValueWatchText(const void* value, const TPSTypeRec* type, std::string_view path);

// The watch text of a Variant: "Variant(IDispatch)", "Null", a quoted text for string
// Variants, else the Variant's text ("Exception: ..." when it has none).
rtl::AnsiString VariantWatchText(const rtl::Variant& v);

// An object's watch text: its class name for an empty path, else the published property that
// the path names, followed through object properties; "nil" for a nil object.
rtl::AnsiString ObjectWatchText(rtl::TObject* object, std::string_view path);

}  // namespace ps
