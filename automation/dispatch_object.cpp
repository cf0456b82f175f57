// Member lookup and argument placement of automation objects (see dispatch_object.h).
#include "automation/dispatch_object.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// Every argument error raised here is EOleError, which Invoke passes through without a second
// prefix.
[[noreturn]] void Fail(const std::string& text) { throw EOleError(AnsiString(text)); }

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

// Index arguments of a property write: everything before the assigned value.
std::span<Variant> IndexPart(std::span<Variant> args, InvokeKind kind) {
    // For a put the last argument is the assigned value: with (2, 3, v) the index part is (2, 3).
    // An empty put keeps the empty span, which InvokeMember then rejects.
    return kind == InvokeKind::PropertyPut && !args.empty() ? args.first(args.size() - 1) : args;
}

}  // namespace

Variant EmptyParam() noexcept { return Variant::FromError(kParamNotFound); }

// Only a varError holding kParamNotFound counts as omitted; other error Variants are real values.
bool IsEmptyParam(const Variant& v) noexcept { return v.VType == varError && v.VError == kParamNotFound; }

bool SameMemberName(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // Only ASCII a to z fold, so "item" matches "ITEM" while other characters must match code
        // unit for code unit.
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

AnsiString MessageText(std::u16string_view text) { return UnicodeToAnsi(text); }

// ---- DispatchArgs ----

const Variant& DispatchArgs::Required(std::size_t index) const {
    if (!Has(index)) {
        // The message names the parameter when one is declared, else its 1-based position: index 2
        // with only two names gives "the argument 3 is missing".
        const std::string param = index < params_.size() ? Utf8(params_[index]) : std::to_string(index + 1);
        Fail(Utf8(member_) + ": the argument " + param + " is missing");
    }
    return values_[index];
}

// ---- DispatchTable ----

DispatchTable& DispatchTable::Add(DispatchMember member) {
    members_.push_back(std::move(member));
    return *this;
}

const DispatchMember* DispatchTable::Find(std::u16string_view name) const noexcept {
    if (name.empty()) name = default_;
    // A linear scan; the first member with a matching name wins, so a later duplicate is never
    // found.
    for (const DispatchMember& m : members_)
        if (SameMemberName(m.Name, name)) return &m;
    return nullptr;
}

// ---- TDispatchObject ----

HRESULT TDispatchObject::QueryInterface(const TGUID& iid, void** obj) {
    // Both interfaces are served by the same pointer, and each success adds a reference that the
    // caller must release.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *obj = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t TDispatchObject::Release() {
    // The count is read into a local before a possible delete, so nothing touches the object
    // afterwards.
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

bool TDispatchObject::HasMember(std::u16string_view name) { return Members().Find(name) != nullptr; }

Variant TDispatchObject::Invoke(std::u16string_view name, InvokeKind kind, std::span<Variant> args,
                                std::span<const std::u16string_view> argNames) {
    const DispatchMember* member = Members().Find(name);
    if (!member) {
        if (name.empty()) Fail(Utf8(ClassName()) + " has no default member");
        Fail(Utf8(ClassName()) + " has no member \"" + Utf8(name) + "\"");
    }
    // The object stays alive for the call even when the call drops the caller's reference.
    InterfacePtr<IDispatch> keep(this);
    // EOleError passes unchanged. Platform errors and std::exceptions get a "Class.Member: "
    // prefix, and bad_alloc gets a fixed text. bad_alloc must be caught before std::exception,
    // from which it derives.
    try {
        return InvokeMember(*member, kind, args, argNames);
    } catch (const EOleError&) {
        throw;
    } catch (const Exception& e) {
        throw EOleError(AnsiString(Utf8(ClassName()) + "." + Utf8(member->Name) + ": " + e.Message().str()));
    } catch (const std::bad_alloc&) {
        Fail(Utf8(ClassName()) + "." + Utf8(member->Name) + ": out of memory");
    } catch (const std::exception& e) {
        Fail(Utf8(ClassName()) + "." + Utf8(member->Name) + ": " + e.what());
    }
}

Variant TDispatchObject::InvokeMember(const DispatchMember& member, InvokeKind kind, std::span<Variant> args,
                                      std::span<const std::u16string_view> argNames) {
    const std::span<Variant> indexArgs = IndexPart(args, kind);
    if (kind == InvokeKind::PropertyPut && args.empty()) Fail(Utf8(member.Name) + ": no value to assign");
    if (kind == InvokeKind::PropertyPut && !argNames.empty())
        Fail(Utf8(member.Name) + ": named arguments are not accepted in an assignment");
    // Named arguments are the tail of the index part, so there cannot be more names than index
    // arguments.
    if (argNames.size() > indexArgs.size()) Fail(Utf8(member.Name) + ": more argument names than arguments");

    // A property without parameters given arguments: they go to the default member of its value.
    if (!member.IsMethod && member.Params.empty() && !indexArgs.empty()) {
        const DispatchArgs none(member.Name, member.Params, {});
        Variant value = member.Get(*this, none);
        if (value.VType != varDispatch || !value.VDispatch) Fail(Utf8(member.Name) + " takes no arguments");
        InterfacePtr<IDispatch> target(value.VDispatch);
        return target->Invoke(u"", kind, args, argNames);
    }

    // Positional arguments first, then each named one at its parameter's position.
    const std::size_t positional = indexArgs.size() - argNames.size();
    std::vector<Variant> values(indexArgs.begin(), indexArgs.begin() + static_cast<std::ptrdiff_t>(positional));
    for (std::size_t i = 0; i < argNames.size(); ++i) {
        const auto found = std::find_if(member.Params.begin(), member.Params.end(),
                                        [&](std::u16string_view p) { return SameMemberName(p, argNames[i]); });
        if (found == member.Params.end())
            Fail(Utf8(member.Name) + " has no parameter named " + Utf8(argNames[i]));
        const auto at = static_cast<std::size_t>(found - member.Params.begin());
        // With Params (RowIndex, ColumnIndex), a positional 1 and a named ColumnIndex 5 give [1]
        // resized to [1, Empty], then [1, 5]. A named RowIndex beside that positional 1 fails as
        // given twice, but a positional EmptyParam may be filled by name.
        if (at < values.size() && !IsEmptyParam(values[at]))
            Fail(Utf8(member.Name) + ": the argument " + Utf8(argNames[i]) + " is given twice");
        if (values.size() <= at) values.resize(at + 1, EmptyParam());
        values[at] = indexArgs[positional + i];
    }
    // Named arguments always land inside Params, so only surplus positional arguments can trigger
    // this.
    if (values.size() > member.Params.size())
        Fail(Utf8(member.Name) + " takes at most " + std::to_string(member.Params.size()) + " argument(s), " +
             std::to_string(values.size()) + " given");

    const DispatchArgs call(member.Name, member.Params, std::move(values));
    // Property reads and method calls both go through Get.
    if (kind != InvokeKind::PropertyPut) return member.Get(*this, call);
    if (!member.Put) {
        if (member.IsMethod) Fail(Utf8(member.Name) + " is a method and cannot be assigned");
        Fail("the property " + Utf8(member.Name) + " is read-only");
    }
    // The setter receives the index arguments, placed by parameter, in call and the assigned value
    // separately.
    member.Put(*this, call, args.back());
    return Variant();
}

}  // namespace rtl
