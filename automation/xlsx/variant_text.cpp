// Variant text in UTF-8 (see variant_text.h).
#include "automation/xlsx/variant_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "platform/codepage.h"
#include "platform/wide_string.h"

namespace rtl::xlsx {

// Converts the UTF-8 text to UTF-16 and wraps it as a WideString, so the Variant carries one of
// the string types that IsTextVariant accepts.
Variant TextVariant(std::string_view utf8) { return Variant(WideString(Utf8ToUtf16(utf8).view())); }

std::string Utf8Of(const Variant& value) { return Utf16ToUtf8(value.AsUnicodeString().view()); }

bool IsTextVariant(const Variant& value) noexcept {
    // Only the three string types count, so a number or date that could be converted to text is
    // not text here.
    return value.VType == varOleStr || value.VType == varUString || value.VType == varString;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    const UnicodeString x = Utf8ToUtf16(a), y = Utf8ToUtf16(b);
    UErrorCode status = U_ZERO_ERROR;
    const auto chars = [](const UnicodeString& s) { return reinterpret_cast<const UChar*>(s.c_str()); };
    // Compares with default case folding over the full UTF-16 lengths; a failing ICU status makes
    // the names differ even when the comparison returned 0.
    return u_strCaseCompare(chars(x), static_cast<int32_t>(x.size()), chars(y), static_cast<int32_t>(y.size()),
                            U_FOLD_CASE_DEFAULT, &status) == 0 &&
           U_SUCCESS(status);
}

}  // namespace rtl::xlsx
