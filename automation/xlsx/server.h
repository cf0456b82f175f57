// The built-in spreadsheet server: the object that "Excel.Application" creates. It works on
// Office Open XML workbooks (.xlsx, .xlsm) directly; see server_objects.h for its members.
#pragma once

#include "platform/variant.h"

namespace rtl::xlsx {

// A new application object (a Variant holding its dispatch interface).
Variant NewApplication();

}  // namespace rtl::xlsx
