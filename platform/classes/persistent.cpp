// TPersistent's copy protocol and its metadata.
#include "platform/classes/persistent.h"

#include <string>

#include "platform/exceptions.h"

namespace rtl {

TClass TPersistent::StaticClass() {
    static const TClassInfo info = TClassInfo("TPersistent", TObject::StaticClass())
                                       .Creates([](TObject*) -> TObject* { return new TPersistent(); });
    return &info;
}

// A non-null source gets the work through its AssignTo, so a source class can copy itself into
// targets that do not know it; a null source fails at once with nil named in the message.
void TPersistent::Assign(TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

// The fallback when no class knows the other: dest raises the error, naming this object as the
// source.
void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
    std::string text = "Cannot assign a ";
    text.append(source ? source->ClassName().view() : std::string_view("nil"));
    text.append(" to a ").append(ClassName().view());
    throw EConvertError(AnsiString(text));
}

}  // namespace rtl
