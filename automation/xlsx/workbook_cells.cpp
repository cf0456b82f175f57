// Cell values of a workbook: reading a cell's content as a Variant and turning a Variant into
// the content written to a cell (see workbook_document.h).
#include "automation/xlsx/workbook_document.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "automation/xlsx/formula_references.h"
#include "automation/xlsx/message_text.h"
#include "automation/xlsx/number_formats.h"
#include "automation/xlsx/variant_text.h"
#include "automation/xlsx/xml_scanner.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "platform/wide_string.h"

namespace rtl::xlsx {

namespace {

// The longest text a cell holds.
constexpr std::size_t kMaxCellText = 32767;
// Serial number of 1904-01-01 in the 1900 date system.
constexpr double k1904Offset = 1462.0;
// Automation error values are this base plus the spreadsheet's error number.
constexpr std::int32_t kErrorBase = static_cast<std::int32_t>(0x800A0000u);

// One table serves both directions: ReadCell maps Text to an error Variant and ContentFor maps
// Number back to Text, so an entry added here becomes both readable and writable.
struct ErrorLiteral {
    std::string_view Text;
    std::int32_t Number;
};
constexpr ErrorLiteral kErrors[] = {
    {"#NULL!", 2000}, {"#DIV/0!", 2007}, {"#VALUE!", 2015},        {"#REF!", 2023},   {"#NAME?", 2029},
    {"#NUM!", 2036},  {"#N/A", 2042},    {"#GETTING_DATA", 2043}, {"#SPILL!", 2045}, {"#CALC!", 2050},
};

// Strips only ASCII space, tab, line feed and carriage return, the white space that XML values may
// carry around a number or index.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The whole trimmed text must parse: one leading '+' is dropped because from_chars rejects it, and
// empty text, trailing characters, out-of-range values, infinities and NaN all fail with out
// untouched. Example: " +1.5e3 " gives 1500.
bool ParseDouble(std::string_view text, double& out) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
    // Zero is written as "0" so that a negative zero is not stored as "-0".
    if (value == 0) return "0";
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// The 1900 date system counts 1900-02-29, which never was: its serial numbers below 60 are one
// day ahead of the platform's dates.
double SerialToDate(double serial, bool date1904) {
    // In the 1904 system serial 0 is 1904-01-01, so it becomes platform date 1462.
    if (date1904) return serial + k1904Offset;
    // Example: serial 1 becomes date 2 and serial 59 becomes 60; serial 60 and above pass through
    // unchanged.
    return serial >= 1 && serial < 60 ? serial + 1 : serial;
}

double DateToSerial(double date, bool date1904) {
    if (date1904) return date - k1904Offset;
    // Inverse of SerialToDate: dates 1 to 60 move back one day, so date 60 gives serial 59 and no
    // date ever yields serial 60.
    return date >= 1 && date < 61 ? date - 1 : date;
}

// "2024-03-15", "2024-03-15T10:30:00", "2024-03-15T10:30:00.250Z", "10:30:00".
bool ParseIsoDate(std::string_view text, double& out) {
    text = Trimmed(text);
    // Reads exactly the given number of decimal digits from at, failing if the text is too short
    // or any of them is not a digit, so every field must be zero-padded.
    auto number = [&](std::size_t at, std::size_t digits, int& value) {
        if (at + digits > text.size()) return false;
        value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    double date = 0;
    std::size_t at = 0;
    int y = 0, m = 0, d = 0;
    // A date part is taken only when both dashes sit at their fixed places; otherwise the text
    // must begin with a time and the date stays 0.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d) || !TryEncodeDate(y, m, d, date)) return false;
        at = 10;
        if (at < text.size() && text[at] == 'T') ++at;
    }
    // A time is read only when something other than a zone marker follows, so "2024-03-15Z" yields
    // just the date.
    if (at < text.size() && text[at] != 'Z' && text[at] != '+' && text[at] != '-') {
        int h = 0, n = 0, s = 0, ms = 0;
        // Hours and minutes are required as HH:MM; the size test guards the read of the colon.
        if (!number(at, 2, h) || at + 2 >= text.size() || text[at + 2] != ':' || !number(at + 3, 2, n)) return false;
        at += 5;
        if (at < text.size() && text[at] == ':') {
            if (!number(at + 1, 2, s)) return false;
            at += 3;
            if (at < text.size() && text[at] == '.') {
                std::size_t digits = 0;
                double fraction = 0, scale = 0.1;
                while (at + 1 + digits < text.size() && text[at + 1 + digits] >= '0' && text[at + 1 + digits] <= '9') {
                    fraction += (text[at + 1 + digits] - '0') * scale;
                    scale /= 10;
                    ++digits;
                }
                // The fraction is rounded to milliseconds and held at 999, so ".9996" gives 999
                // instead of spilling into the next second.
                ms = static_cast<int>(std::lround(fraction * 1000));
                if (ms > 999) ms = 999;
                at += 1 + digits;
            }
        }
        double time = 0;
        if (!TryEncodeTime(h, n, s, ms, time)) return false;
        // A negative date takes its time by subtraction: date -5 with 06:00 becomes -5.25.
        date = date >= 0 ? date + time : date - time;
    }
    out = date;
    return true;  // a time zone, if any, is not applied: the spreadsheet shows local times
}

// Text that the spreadsheet takes as a number when it is entered: blanks, a sign, digits with
// at most one decimal separator (the regional one), an exponent.
bool NumericText(std::u16string_view text, double& out) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    // The number is rebuilt as ASCII with '.' as separator so ParseDouble reads it whatever the
    // regional separator is; a '+' kept here is dropped by ParseDouble.
    std::string ascii;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ascii.push_back(static_cast<char>(text[i++]));
    bool digits = false, separator = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            ascii.push_back(static_cast<char>(c));
            digits = true;
        } else if (c == FormatSettings.DecimalSeparator && !separator) {
            ascii.push_back('.');
            separator = true;
        } else {
            break;
        }
    }
    // At least one digit is needed, so a lone sign or separator stays text.
    if (!digits) return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ascii.push_back(static_cast<char>(text[i++]));
        bool exponent = false;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            ascii.push_back(static_cast<char>(text[i]));
            exponent = true;
        }
        // An exponent mark without digits, as in "12e", makes the text non-numeric.
        if (!exponent) return false;
    }
    // Anything left after the number, such as the space in "1 000", makes the whole text
    // non-numeric.
    return i == text.size() && ParseDouble(ascii, out);
}

}  // namespace

// ---- Reading ----

Variant WorkbookDocument::ReadCell(const SheetEntry& sheet, std::int32_t row, std::int32_t column) const {
    const std::string cell = CellName(row, column);
    if (!sheet.Content) RaiseOleError("The " + Where(sheet) + " is not a worksheet and has no cells");
    CellContent content;
    try {
        // A damaged sheet part raises XmlError, which is turned into an automation error naming
        // the cell.
        content = sheet.Content->Content(row, column);
    } catch (const XmlError& e) {
        RaiseOleError("Cell " + cell + " of " + Where(sheet) + " is damaged: " + e.what());
    }
    if (!content.HasValue) return Variant();
    const std::string place = "Cell " + cell + " of " + Where(sheet) + " holds ";
    switch (content.Type) {
        case CellType::Number: {
            double value = 0;
            // A formula whose result was never calculated may be written with an empty value.
            if (content.HasFormula && Trimmed(content.Value).empty()) return Variant();
            if (!ParseDouble(content.Value, value)) RaiseOleError(place + "\"" + content.Value + "\", which is not a number");
            // Numbers are stored as serials; only the number format of the cell's style decides
            // whether one comes back as a date, converted through SerialToDate for the workbook's
            // date system.
            if (styles_.KindOf(content.Style) == NumberFormatKind::DateTime)
                return Variant::FromDate(SerialToDate(value, date1904_));
            return Variant(value);
        }
        case CellType::SharedString: {
            std::size_t index = 0;
            const std::string_view text = Trimmed(content.Value);
            // The value is a zero-based index into the shared string table; a non-numeric index or
            // one at or beyond Count() is reported as missing.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
            if (ec != std::errc() || end != text.data() + text.size() || index >= sharedStrings_.Count())
                RaiseOleError(place + "shared string \"" + content.Value + "\", which does not exist");
            return TextVariant(sharedStrings_.At(index));
        }
        case CellType::InlineString:
        case CellType::FormulaString: return TextVariant(content.Value);
        case CellType::Boolean: {
            const std::string_view text = Trimmed(content.Value);
            if (text == "1" || text == "true") return Variant(true);
            if (text == "0" || text == "false") return Variant(false);
            RaiseOleError(place + "\"" + content.Value + "\", which is not a Boolean");
        }
        case CellType::Error: {
            // The Variant is kErrorBase plus the literal's number, e.g. "#DIV/0!" gives kErrorBase
            // + 2007.
            for (const ErrorLiteral& literal : kErrors)
                if (Trimmed(content.Value) == literal.Text) return Variant::FromError(kErrorBase + literal.Number);
            RaiseOleError(place + "the unknown error value \"" + content.Value + "\"");
        }
        case CellType::Date: {
            double date = 0;
            // Cells typed as dates hold ISO text and are returned as platform dates with no serial
            // conversion.
            if (!ParseIsoDate(content.Value, date)) RaiseOleError(place + "\"" + content.Value + "\", which is not a date");
            return Variant::FromDate(date);
        }
    }
    // Reached only for a CellType value outside the cases above.
    return Variant();
}

// ---- Writing ----

void WorkbookDocument::WriteCell(SheetEntry& sheet, std::int32_t row, std::int32_t column, const Variant& value) {
    // The range is checked first, so an out-of-range write raises even on a sheet without cells.
    if (!IsValidCell(row, column))
        RaiseOleError("Cell (" + std::to_string(row) + ", " + std::to_string(column) + ") is outside the " +
                      Where(sheet) + ": rows run from 1 to 1048576 and columns from 1 to 16384");
    if (!sheet.Content) RaiseOleError("The " + Where(sheet) + " is not a worksheet and has no cells");
    Worksheet& ws = *sheet.Content;
    CellContent old;
    try {
        // The old content supplies the style to keep, the formula state and the input for the
        // protection check.
        old = ws.Content(row, column);
    } catch (const XmlError& e) {
        RaiseOleError("Cell " + CellName(row, column) + " of " + Where(sheet) + " is damaged: " + e.what());
    }
    CheckWritable(sheet, ws, row, column, old);
    // The new content is built before anything changes, so a value that cannot be stored raises
    // with the sheet and any shared formula group untouched.
    CellContent now = ContentFor(sheet, row, column, old, value);
    if (old.HasFormula) {
        // Only the group's anchor carries the formula text, its followers hold none; overwriting
        // the anchor would leave them empty, so they first get their own copies.
        if (FormulaKind(old) == "shared" && !old.Formula.empty()) ExpandSharedFormula(sheet, old, row, column);
        // Removing or adding a formula sets formulasChanged_, which makes BuildPackage drop the
        // calculation chain.
        formulasChanged_ = true;
    }
    if (now.HasFormula) formulasChanged_ = true;
    ws.SetContent(row, column, std::move(now));
    // Every write asks for full recalculation on the next open, since stored formula results may
    // no longer match.
    MarkFullCalculation();
}

void WorkbookDocument::CheckWritable(const SheetEntry& sheet, const Worksheet& ws, std::int32_t row,
                                     std::int32_t column, const CellContent& old) const {
    // Only array formulas spanning several cells block the write; a single-cell one may be
    // overwritten.
    for (const CellArea& area : ws.LockedFormulaAreas())
        if (area.Contains(row, column) && area.CellCount() > 1)
            RaiseOleError("Cell " + CellName(row, column) + " of " + Where(sheet) + " is part of the array formula " +
                          AreaName(area) + ", which cannot be changed one cell at a time");
    // A cell that does not exist yet is judged by the style it would inherit.
    const std::int32_t style = old.Present ? old.Style : ws.InheritedStyle(row, column);
    if (ws.IsProtected() && styles_.IsLocked(style)) RaiseOleError(kProtectedCellMessage);
}

CellContent WorkbookDocument::ContentFor(const SheetEntry& sheet, std::int32_t row, std::int32_t column,
                                         const CellContent& old, const Variant& value) {
    CellContent now;
    now.Present = true;
    // The cell keeps its style, or takes the inherited one if new, so a write changes formatting
    // only in the date case below.
    now.Style = old.Present ? old.Style : sheet.Content->InheritedStyle(row, column);
    now.Attributes = WithoutValueMetadata(old.Attributes);
    const std::string cell = CellName(row, column) + " of " + Where(sheet);

    Variant v = value;
    // A null dispatch pointer is not invoked; it reaches the default case and raises.
    if (v.VType == varDispatch && v.VDispatch) {  // an object: its default value, as the spreadsheet takes it
        InterfacePtr<IDispatch> object(v.VDispatch);
        // The result replaces v and is stored like a directly given value; if it is again an
        // object, the default case refuses it.
        v = object->Invoke(u"", InvokeKind::PropertyGet, {}, {});
    }
    auto setNumber = [&](double number) {
        // A cell cannot hold NaN or an infinity; finite numbers are written in their shortest
        // round-trip text.
        if (!std::isfinite(number)) RaiseOleError("Cell " + cell + " cannot hold an infinite or undefined number");
        now.HasValue = true;
        now.Type = CellType::Number;
        now.Value = NumberText(number);
    };
    switch (v.VType) {
        case varEmpty:
        // Empty and Null leave a present cell that keeps its style but has no value.
        case varNull: break;
        case varBoolean:
            now.HasValue = true;
            now.Type = CellType::Boolean;
            // Stored as "1" and "0", the forms ReadCell reads back.
            now.Value = v.VBoolean ? "1" : "0";
            break;
        case varSmallInt:
        case varInteger:
        case varSingle:
        case varDouble:
        case varCurrency:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        // Every numeric Variant type, currency included, is stored through AsDouble.
        case varInt64: setNumber(v.AsDouble()); break;
        case varDate: {
            // Dates are stored as serials of the workbook's date system, the inverse of ReadCell's
            // conversion.
            setNumber(DateToSerial(v.VDate, date1904_));
            // If the style does not already show dates, a format is chosen: 45366.0 gets the short
            // date, 0.4375 the time and 45366.4375 the date-and-time format.
            if (styles_.KindOf(now.Style) != NumberFormatKind::DateTime) {
                const double whole = std::floor(v.VDate);
                const std::int32_t format = v.VDate == whole ? kShortDateFormat
                                            : whole == 0     ? kTimeFormat
                                                             : kDateTimeFormat;
                now.Style = styles_.WithNumberFormat(now.Style, format);
            }
            break;
        }
        case varOleStr:
        case varUString:
        case varString: {
            const UnicodeString text = v.AsUnicodeString();
            // The limit counts UTF-16 code units, so a character outside the Basic Multilingual
            // Plane counts as two.
            if (text.size() > kMaxCellText)
                RaiseOleError("Cell " + cell + " cannot hold a text of " + std::to_string(text.size()) +
                              " characters (at most 32767)");
            double number = 0;
            if (text.empty()) break;  // writing empty text empties the cell
            // In a cell formatted as text neither '=' nor numeric text is interpreted; the string
            // is stored as entered.
            if (styles_.KindOf(now.Style) != NumberFormatKind::Text) {
                // A leading '=' makes a formula, stored without the '=' and with no value, so
                // ReadCell returns Empty for it; a lone "=" stays text.
                if (text.size() > 1 && text[0] == u'=') {
                    now.HasFormula = true;
                    now.Formula = Utf16ToUtf8(text.view().substr(1));
                    break;
                }
                // Example: " 12.5 " with '.' as separator is stored as the number 12.5.
                if (NumericText(text.view(), number)) {
                    setNumber(number);
                    break;
                }
            }
            now.HasValue = true;
            now.Type = CellType::InlineString;
            now.Value = Utf16ToUtf8(text.view());
            break;
        }
        case varError: {
            // Both forms of a code are accepted: kErrorBase + 2042 and plain 2042 each map to
            // "#N/A".
            const std::int32_t number = v.VError >= kErrorBase && v.VError < kErrorBase + 0x10000 ? v.VError - kErrorBase
                                                                                                  : v.VError;
            for (const ErrorLiteral& e : kErrors) {
                if (e.Number == number) {
                    now.HasValue = true;
                    now.Type = CellType::Error;
                    now.Value = std::string(e.Text);
                }
            }
            // Any other code, including an automation error that is not a cell error, is refused.
            if (!now.HasValue) RaiseOleError("Cell " + cell + ": " + std::to_string(v.VError) + " is no error value of a cell");
            break;
        }
        default:
            // Every other Variant type raises, naming the type.
            RaiseOleError("Cell " + cell + " cannot hold a value of type " +
                          Utf16ToUtf8(VarTypeAsText(v.VType).view()));
    }
    return now;
}

std::optional<std::vector<std::pair<CellAddress, CellContent>>> WorkbookDocument::SharedFormulaCells(
    const Worksheet& ws, const SharedFormulaGroup& group) const {
    std::vector<std::pair<CellAddress, CellContent>> cells;
    bool readable = true;
    // Every cell of the area is visited; cells outside this group, and followers carrying their
    // own formula text, are left out.
    ws.ForEachCellIn(group.Area, [&](std::int32_t r, std::int32_t c) {
        CellContent content = ws.Content(r, c);
        const bool anchor = r == group.Anchor.Row && c == group.Anchor.Column;
        if (!content.HasFormula || FormulaKind(content) != "shared" || SharedFormulaIndex(content) != group.Index ||
            (!anchor && !content.Formula.empty()))
            return;
        // Each member gets the group's formula shifted by its offset from the anchor: a cell two
        // rows below it by (2, 0), the anchor itself by (0, 0).
        auto shifted = ShiftRelativeReferences(group.Formula, r - group.Anchor.Row, c - group.Anchor.Column);
        if (!shifted) {
            // One formula that cannot be shifted makes the whole group unreadable, so the caller
            // changes no cell.
            readable = false;
            return;
        }
        content.Formula = std::move(*shifted);
        // The shared-formula attributes are not carried into the cell's own copy.
        content.FormulaAttributes.clear();
        cells.emplace_back(CellAddress{r, c}, std::move(content));
    });
    if (!readable) return std::nullopt;
    return cells;
}

void WorkbookDocument::ExpandSharedFormula(SheetEntry& sheet, const CellContent& anchor, std::int32_t row,
                                           std::int32_t column) {
    Worksheet& ws = *sheet.Content;
    const std::int64_t index = SharedFormulaIndex(anchor);
    const SharedFormulaGroup* group = nullptr;
    // The group is matched by index and anchor position; if several match, the last one is used,
    // and a cell that is no group's anchor finds none and leaves the group as it is.
    for (const SharedFormulaGroup& g : ws.SharedFormulas())
        if (g.Index == index && g.Anchor.Row == row && g.Anchor.Column == column) group = &g;
    if (!group) return;
    // The other cells of the group take the formula as it reads in their place.
    auto cells = SharedFormulaCells(ws, *group);
    // Raising before any SetContent keeps the sheet unchanged when the group cannot be expanded.
    if (!cells)
        RaiseOleError("Cell " + CellName(row, column) + " of " + Where(sheet) +
                      " holds a shared formula that cannot be read, so the cells that share it cannot keep it: " +
                      group->Formula);
    for (auto& [address, content] : *cells)
        if (address.Row != row || address.Column != column) ws.SetContent(address.Row, address.Column, std::move(content));
    // Once every member holds its own formula, the group's definition is dropped.
    ws.ForgetSharedFormula(index);
}

}  // namespace rtl::xlsx
