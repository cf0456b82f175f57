// Finding and rewriting references in formula text (see formula_references.h).
#include "automation/xlsx/formula_references.h"

#include "automation/xlsx/cell_reference.h"

namespace rtl::xlsx {

namespace {

bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
// Characters that continue a name, a number or a reference.
bool IsWordChar(char c) noexcept {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Reads "$?letters$?digits", "$?letters" or "$?digits" as a corner of the kind asked for.
bool ReadCorner(std::string_view text, bool wantRow, bool wantColumn, ReferenceCorner& out) {
    ReferenceCorner c;
    std::size_t i = 0;
    if (wantColumn) {
        if (i < text.size() && text[i] == '$') {
            c.ColumnAbsolute = true;
            ++i;
        }
        const std::size_t begin = i;
        while (i < text.size() && IsLetter(text[i])) ++i;
        c.Column = ColumnNumber(text.substr(begin, i - begin));
        if (c.Column == 0) return false;
    }
    if (wantRow) {
        if (i < text.size() && text[i] == '$') {
            c.RowAbsolute = true;
            ++i;
        }
        const std::size_t begin = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        const std::string_view digits = text.substr(begin, i - begin);
        if (digits.empty() || digits.size() > 7 || digits[0] == '0') return false;
        std::int32_t row = 0;
        for (char d : digits) row = row * 10 + (d - '0');
        if (row > kMaxRows) return false;
        c.Row = row;
    }
    if (i != text.size()) return false;
    out = c;
    return true;
}

// A word of formula text and the word after a ':' (if any), as a reference.
bool ReadReference(std::string_view first, std::string_view second, bool hasSecond, FormulaReference& out) {
    FormulaReference r;
    if (ReadCorner(first, true, true, r.First)) {
        r.Last = r.First;
        if (hasSecond) {
            if (!ReadCorner(second, true, true, r.Last)) return false;
            r.IsArea = true;
        }
        out = r;
        return true;
    }
    if (!hasSecond) return false;
    if ((ReadCorner(first, false, true, r.First) && ReadCorner(second, false, true, r.Last)) ||
        (ReadCorner(first, true, false, r.First) && ReadCorner(second, true, false, r.Last))) {
        r.IsArea = true;
        out = r;
        return true;
    }
    return false;
}

std::size_t SkipQuoted(std::string_view text, std::size_t i, char quote) {
    ++i;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

std::size_t SkipBracketed(std::string_view text, std::size_t i) {
    int depth = 0;
    while (i < text.size()) {
        if (text[i] == '[') ++depth;
        if (text[i] == ']' && --depth == 0) return i + 1;
        if (text[i] == '\'' && depth > 0 && i + 1 < text.size()) {
            i += 2;  // an escaped character inside a structured reference
            continue;
        }
        ++i;
    }
    return i;
}

std::string CornerText(const ReferenceCorner& c) {
    std::string text;
    if (c.Column) text += (c.ColumnAbsolute ? "$" : "") + ColumnName(c.Column);
    if (c.Row) text += (c.RowAbsolute ? "$" : "") + std::to_string(c.Row);
    return text;
}

}  // namespace

std::string RewriteReferences(std::string_view formula,
                              const std::function<std::optional<std::string>(const FormulaReference&)>& rewrite) {
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = SkipQuoted(formula, i, c);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '[') {
            const std::size_t end = SkipBracketed(formula, i);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '#') {  // an error literal such as #REF! or #N/A
            std::size_t end = i + 1;
            while (end < formula.size() && (IsWordChar(formula[end]) || formula[end] == '/')) ++end;
            if (end < formula.size() && (formula[end] == '!' || formula[end] == '?')) ++end;
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (!IsWordChar(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < formula.size() && IsWordChar(formula[end])) ++end;
        const std::string_view word = formula.substr(i, end - i);
        // A function name or a sheet name is no reference; neither is a word glued to a number.
        const bool function = end < formula.size() && (formula[end] == '(' || formula[end] == '!');
        const bool afterWord = i > 0 && (IsWordChar(formula[i - 1]));
        std::string_view second;
        std::size_t secondEnd = end;
        const bool hasSecond = end + 1 < formula.size() && formula[end] == ':' && IsWordChar(formula[end + 1]);
        if (hasSecond) {
            secondEnd = end + 1;
            while (secondEnd < formula.size() && IsWordChar(formula[secondEnd])) ++secondEnd;
            second = formula.substr(end + 1, secondEnd - end - 1);
        }
        FormulaReference ref;
        if (!function && !afterWord && ReadReference(word, second, hasSecond, ref)) {
            const std::size_t stop = ref.IsArea ? secondEnd : end;
            const bool followedByWord = stop < formula.size() && (formula[stop] == '(');
            if (!followedByWord) {
                if (auto replaced = rewrite(ref)) {
                    out += *replaced;
                } else {
                    out.append(formula.substr(i, stop - i));
                }
                i = stop;
                continue;
            }
        }
        out.append(word);
        i = end;
    }
    return out;
}

std::string ShiftRelativeReferences(std::string_view formula, std::int32_t rows, std::int32_t columns) {
    return RewriteReferences(formula, [&](const FormulaReference& ref) -> std::optional<std::string> {
        FormulaReference moved = ref;
        for (ReferenceCorner* c : {&moved.First, &moved.Last}) {
            const bool hasRow = c->Row != 0, hasColumn = c->Column != 0;
            if (hasRow && !c->RowAbsolute) c->Row += rows;
            if (hasColumn && !c->ColumnAbsolute) c->Column += columns;
            if ((hasRow && (c->Row < 1 || c->Row > kMaxRows)) ||
                (hasColumn && (c->Column < 1 || c->Column > kMaxColumns)))
                return std::string("#REF!");
        }
        std::string text = CornerText(moved.First);
        if (ref.IsArea) text += ":" + CornerText(moved.Last);
        return text;
    });
}

}  // namespace rtl::xlsx
