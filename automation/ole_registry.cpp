// The table of programmatic identifiers (see ole_registry.h).
#include "automation/ole_registry.h"

#include <map>
#include <new>
#include <string>
#include <utility>

#include "automation/dispatch_object.h"
#include "automation/xlsx/server.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// Identifiers folded to upper case, so that lookups ignore letter case.
std::u16string Folded(std::u16string_view progId) {
    std::u16string key(progId);
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return key;
}

std::map<std::u16string, OleObjectFactory>& Registry() {
    // Built on first use with the built-in entry; keys are folded, so "excel.application" finds
    // it.
    static std::map<std::u16string, OleObjectFactory> registry{
        {Folded(u"Excel.Application"), [] { return xlsx::NewApplication(); }},
    };
    return registry;
}

}  // namespace

OleObjectFactory RegisterOleObject(std::u16string_view progId, OleObjectFactory factory) {
    auto& registry = Registry();
    const std::u16string key = Folded(progId);
    OleObjectFactory previous;
    // The old entry is removed and its factory returned. An empty factory only removes, so
    // re-registering what was returned restores the earlier state, absence included.
    if (auto found = registry.find(key); found != registry.end()) {
        previous = std::move(found->second);
        registry.erase(found);
    }
    if (factory) registry.emplace(key, std::move(factory));
    return previous;
}

Variant CreateOleObject(std::u16string_view progId) {
    const auto& registry = Registry();
    const auto found = registry.find(Folded(progId));
    if (found == registry.end()) throw EOleError("Invalid class string");
    Variant object;
    // Any failure of a factory leaves as EOleError with the error's own text; bad_alloc is caught
    // before std::exception, from which it derives.
    try {
        object = found->second();
    } catch (const EOleError&) {
        throw;
    } catch (const Exception& e) {
        throw EOleError(e.Message());
    } catch (const std::bad_alloc&) {
        throw EOleError("Out of memory");
    } catch (const std::exception& e) {
        throw EOleError(e.what());
    }
    // A factory that returns no live dispatch object counts as a failure.
    if (object.VType != varDispatch || !object.VDispatch)
        throw EOleError(AnsiString("The server of " + std::string(MessageText(progId).view()) + " made no object"));
    return object;
}

ScopedOleObject::ScopedOleObject(std::u16string_view progId, OleObjectFactory factory)
    : progId_(progId), previous_(RegisterOleObject(progId, std::move(factory))) {}

// Puts back the factory replaced at construction; when there was none, the empty factory removes
// the entry.
ScopedOleObject::~ScopedOleObject() { RegisterOleObject(progId_, std::move(previous_)); }

}  // namespace rtl
