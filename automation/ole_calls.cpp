// Late-bound calls on Variants (see ole_calls.h).
#include "automation/ole_calls.h"

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// The arguments are owned by this call's vector and passed as a span, so the member works on
// copies; the names line up with the tail of that vector.
Variant InvokeOn(const Variant& object, std::u16string_view member, InvokeKind kind, std::vector<Variant> args,
                 std::span<const std::u16string_view> names) {
    IDispatch& target = DispatchOf(object, member);
    // The call holds a reference of its own: the member may drop the object's last other one.
    InterfacePtr<IDispatch> keep(&target);
    return target.Invoke(member, kind, args, names);
}

}  // namespace

// A platform error from AsDispatch is folded into the same EOleError as a null interface, so every
// failure names the member.
IDispatch& DispatchOf(const Variant& object, std::u16string_view member) {
    IDispatch* target = nullptr;
    try {
        target = object.AsDispatch();
    } catch (const Exception&) {
        target = nullptr;
    }
    if (!target)
        throw EOleError(AnsiString("Cannot call " + Utf16ToUtf8(member) + ": the value is not an automation object"));
    return *target;
}

Variant OleGet(const Variant& object, std::u16string_view member, std::initializer_list<Variant> args) {
    return InvokeOn(object, member, InvokeKind::PropertyGet, std::vector<Variant>(args), {});
}

Variant OleCall(const Variant& object, std::u16string_view member, std::initializer_list<Variant> args,
                std::initializer_list<NamedArgument> named) {
    // Named values follow the positional ones in matching order: positional a plus ReadOnly = t
    // passes (a, t) with the names (ReadOnly), the layout InvokeMember expects.
    std::vector<Variant> values(args);
    std::vector<std::u16string_view> names;
    for (const NamedArgument& arg : named) {
        values.push_back(arg.Value);
        names.push_back(arg.Name);
    }
    return InvokeOn(object, member, InvokeKind::Method, std::move(values), names);
}

void OlePut(const Variant& object, std::u16string_view member, const Variant& value,
            std::initializer_list<Variant> index) {
    std::vector<Variant> values(index);
    // The value goes last, where IndexPart splits it from the index arguments.
    values.push_back(value);
    InvokeOn(object, member, InvokeKind::PropertyPut, std::move(values), {});
}

}  // namespace rtl
