// TPersistent: the base of host objects that can copy their content from another object of a
// compatible class. Assign asks the target first (Assign overrides) and then the source
// (AssignTo overrides); when neither knows the other, it fails with EConvertError
// "Cannot assign a <source class> to a <target class>" ("nil" for an empty source).
#pragma once

#include "platform/object.h"

namespace rtl {

class TPersistent : public TObject {
    RTL_CLASS(TPersistent, TObject)

public:
    // Copies the content of `source` into this object.
    virtual void Assign(TPersistent* source);

protected:
    // Copies this object's content into `dest`; the fallback of dest->Assign(this).
    virtual void AssignTo(TPersistent* dest);
    // Raises the assign error for copying `source` into this object.
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

}  // namespace rtl
