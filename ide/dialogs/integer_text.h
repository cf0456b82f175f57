// Reading a typed number with the platform's integer conversion, so that a box holding
// something else fails with the platform's own conversion error and text.
#pragma once

#include <QString>

namespace tav::ide {

// The text as a 32-bit integer; fails with rtl::EConvertError "'<text>' is not a valid integer
// value".
int TextToInteger(const QString& text);

}  // namespace tav::ide
