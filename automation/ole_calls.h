// Late-bound calls from C++ on Variants that hold automation objects, the way code written
// against "Excel.Application" reads and writes properties and calls methods by name. Every
// argument is copied; a Variant that holds no automation object fails with EOleError.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/variant.h"

namespace rtl {

struct NamedArgument {
    std::u16string_view Name;
    Variant Value;
};

// Reads property `member` (with index arguments, if any).
Variant OleGet(const Variant& object, std::u16string_view member, std::initializer_list<Variant> args = {});
// Calls method `member` with positional arguments, then named ones.
Variant OleCall(const Variant& object, std::u16string_view member, std::initializer_list<Variant> args = {},
                std::initializer_list<NamedArgument> named = {});
// Writes property `member` (with index arguments before the value, if any).
void OlePut(const Variant& object, std::u16string_view member, const Variant& value,
            std::initializer_list<Variant> index = {});

// The dispatch interface a Variant holds (borrowed); EOleError when it holds none.
IDispatch& DispatchOf(const Variant& object, std::u16string_view member);

}  // namespace rtl
