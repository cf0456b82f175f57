// Reading formula text into tokens (see formula_tokenizer.h).
#include "automation/xlsx/formula_tokenizer.h"

#include <cctype>

#include "automation/xlsx/cell_reference.h"

namespace rtl::xlsx {

namespace {

bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
// Characters of names, references and sheet names written without quotes.
bool IsNameChar(char c) noexcept {
    // Bytes of 0x80 and above are accepted one by one, so UTF-8 names and sheet names pass through
    // without being decoded.
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' ||
           static_cast<unsigned char>(c) >= 0x80;
}
// Digits, '.' and '?' may continue a name but never start one.
bool IsNameStart(char c) noexcept {
    return IsLetter(c) || c == '_' || c == '$' || c == '\\' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Each literal is written in upper case because StartsWithIgnoringCase upper-cases only the
// formula text.
constexpr std::string_view kErrorLiterals[] = {
    "#NULL!", "#DIV/0!", "#VALUE!",  "#REF!",     "#NAME?",    "#NUM!",     "#N/A",  "#GETTING_DATA",
    "#SPILL!", "#CALC!", "#FIELD!", "#BLOCKED!", "#CONNECT!", "#UNKNOWN!", "#BUSY!",
};

// Only `text` is upper-cased, so `head` must already be upper case; "#n/a" in a formula matches
// "#N/A".
bool StartsWithIgnoringCase(std::string_view text, std::string_view head) {
    if (text.size() < head.size()) return false;
    for (std::size_t i = 0; i < head.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(head[i])) return false;
    return true;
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
        // A column number of 0 rejects the word, and this includes a word with no letters where a
        // column is wanted.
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
        // A row takes one to seven digits with no leading zero and must not exceed kMaxRows, so
        // "A01" and "A0" are not references.
        if (digits.empty() || digits.size() > 7 || digits[0] == '0') return false;
        std::int32_t row = 0;
        for (char d : digits) row = row * 10 + (d - '0');
        if (row > kMaxRows) return false;
        c.Row = row;
    }
    // The corner must use up the whole word, so "A1x" is not a corner.
    if (i != text.size()) return false;
    out = c;
    return true;
}

// Two words around a ':' as an area of cells, of whole columns or of whole rows.
bool ReadArea(std::string_view first, std::string_view second, FormulaReference& out) {
    FormulaReference r;
    r.IsArea = true;
    // Three readings are tried in order: cell to cell ("A1:B2"), whole columns ("A:C"), then whole
    // rows ("2:5"). Both sides must be of the same kind, so "A1:C" fails.
    if ((ReadCorner(first, true, true, r.First) && ReadCorner(second, true, true, r.Last)) ||
        (ReadCorner(first, false, true, r.First) && ReadCorner(second, false, true, r.Last)) ||
        (ReadCorner(first, true, false, r.First) && ReadCorner(second, true, false, r.Last))) {
        out = r;
        return true;
    }
    return false;
}

// Parts with a number of 0 are left out, so a whole-column corner prints letters only and a
// whole-row corner prints digits only.
std::string CornerText(const ReferenceCorner& c) {
    std::string text;
    if (c.Column) text += (c.ColumnAbsolute ? "$" : "") + ColumnName(c.Column);
    if (c.Row) text += (c.RowAbsolute ? "$" : "") + std::to_string(c.Row);
    return text;
}

class FormulaReader {
public:
    explicit FormulaReader(std::string_view formula) : f_(formula) {}

    TokenizedFormula Read() {
        TokenizedFormula result;
        // Reading stops at the end of the text or at the first failure, since every failing reader
        // returns false through Fail.
        while (pos_ < f_.size() && ReadToken()) {
        }
        // Groups still open at the end are reported only when no earlier failure already set the
        // problem.
        if (problem_.empty() && !open_.empty())
            Fail(open_.back() == '(' ? "a parenthesis is not closed" : "an array constant is not closed");
        // Tokens are handed over only on success, so a failed read carries a problem and an empty
        // token list.
        if (problem_.empty()) result.Tokens = std::move(tokens_);
        result.Problem = std::move(problem_);
        return result;
    }

private:
    bool Fail(std::string why) {
        // The position in the message counts characters from 1.
        problem_ = std::move(why) + " (at character " + std::to_string(pos_ + 1) + ")";
        return false;
    }

    // ReferenceBegin starts equal to Begin, which gives tokens without a sheet prefix an empty
    // prefix. pos_ jumps to the end, so each token starts where the previous one ended. The
    // returned reference is valid only until the next token is added.
    FormulaToken& Add(FormulaTokenKind kind, std::size_t end) {
        FormulaToken token;
        token.Kind = kind;
        token.Begin = pos_;
        token.End = end;
        token.ReferenceBegin = pos_;
        tokens_.push_back(std::move(token));
        pos_ = end;
        return tokens_.back();
    }

    std::size_t NameRunEnd(std::size_t i) const {
        while (i < f_.size() && IsNameChar(f_[i])) ++i;
        return i;
    }

    // The end of a quoted part ('...' or "...", the quote doubled inside); npos when open.
    std::size_t QuotedEnd(std::size_t i, char quote) const {
        // A doubled quote is skipped as one escaped quote: for "'It''s'", the end is just past the
        // last quote.
        for (++i; i < f_.size(); ++i) {
            if (f_[i] != quote) continue;
            if (i + 1 < f_.size() && f_[i + 1] == quote) {
                ++i;
                continue;
            }
            return i + 1;
        }
        return std::string_view::npos;
    }

    // The end of a bracketed part ("[1]", "[[#This Row],[Sales]]"); npos when open.
    std::size_t BracketEnd(std::size_t i) const {
        int depth = 0;
        for (; i < f_.size(); ++i) {
            // Inside a table reference a single quote escapes the next character, so a bracket
            // after it neither opens nor closes.
            if (f_[i] == '\'') {
                ++i;  // an escaped character inside a table reference
                continue;
            }
            if (f_[i] == '[') ++depth;
            // Depth counts nested brackets, so "[[#This Row],[Sales]]" ends only after the
            // outermost ']'.
            if (f_[i] == ']' && --depth == 0) return i + 1;
        }
        return std::string_view::npos;
    }

    // A reference at `at` (after any prefix): its end, or npos when there is none.
    std::size_t ReferenceEnd(std::size_t at, FormulaReference& out) const {
        const std::size_t firstEnd = NameRunEnd(at);
        if (firstEnd == at) return std::string_view::npos;
        // A word followed by '(', '[' or '!' is a function, table or sheet name, not a reference;
        // without this check "LOG10(" would read as a cell.
        auto endsHere = [&](std::size_t end) {
            return end >= f_.size() || (f_[end] != '(' && f_[end] != '[' && f_[end] != '!');
        };
        const std::string_view first = f_.substr(at, firstEnd - at);
        // The area form is tried first so that "A1:B2" becomes one token rather than "A1", an
        // operator and "B2"; a name character must follow the colon.
        if (firstEnd + 1 < f_.size() && f_[firstEnd] == ':' && IsNameChar(f_[firstEnd + 1])) {
            const std::size_t secondEnd = NameRunEnd(firstEnd + 1);
            if (ReadArea(first, f_.substr(firstEnd + 1, secondEnd - firstEnd - 1), out) && endsHere(secondEnd))
                return secondEnd;
        }
        FormulaReference cell;
        // A single corner needs both a column and a row, so "A" or "5" alone is never a reference.
        if (ReadCorner(first, true, true, cell.First) && endsHere(firstEnd)) {
            cell.Last = cell.First;
            out = cell;
            return firstEnd;
        }
        return std::string_view::npos;
    }

    // After a sheet prefix ending at `at`: a reference or a sheet-level name.
    bool ReadAfterPrefix(std::size_t at, SheetScope scope, std::string first, std::string last) {
        FormulaReference reference;
        FormulaTokenKind kind = FormulaTokenKind::Reference;
        std::size_t end = ReferenceEnd(at, reference);
        // With no reference after the prefix, the word is a sheet-level name, as in "Data!Total";
        // its Reference stays default.
        if (end == std::string_view::npos) {
            if (at >= f_.size() || !IsNameStart(f_[at])) return Fail("a sheet name is not followed by a reference");
            kind = FormulaTokenKind::Name;
            end = NameRunEnd(at);
        }
        FormulaToken& token = Add(kind, end);
        token.Scope = scope;
        // ReferenceBegin marks where the prefix ends, so RewriteReferences can hand "Data!" to its
        // callback separately from "A1".
        token.ReferenceBegin = at;
        token.FirstSheet = std::move(first);
        token.LastSheet = std::move(last);
        token.Reference = reference;
        return true;
    }

    // "First:Last" or "[1]Data" as written inside or without quotes.
    bool ReadSheetPrefix(std::string name, std::size_t after) {
        // For an external prefix the whole "[1]Data" text is stored as both the first and the last
        // sheet.
        if (!name.empty() && name.front() == '[') return ReadAfterPrefix(after, SheetScope::External, name, name);
        const std::size_t colon = name.find(':');
        // Both "'Jan:Mar'!A1" and the unquoted span arrive here; a colon inside the name makes the
        // prefix a range of sheets.
        if (colon == std::string::npos) return ReadAfterPrefix(after, SheetScope::Sheet, name, name);
        return ReadAfterPrefix(after, SheetScope::SheetSpan, name.substr(0, colon), name.substr(colon + 1));
    }

    bool ReadQuotedSheet() {
        const std::size_t end = QuotedEnd(pos_, '\'');
        if (end == std::string_view::npos) return Fail("a quoted sheet name is not closed");
        if (end >= f_.size() || f_[end] != '!') return Fail("a quoted sheet name is not followed by '!'");
        std::string name;
        // The quotes are stripped and doubled quotes made single: "'It''s'!A1" gives the name
        // "It's".
        for (std::size_t i = pos_ + 1; i + 1 < end; ++i) {
            name.push_back(f_[i]);
            if (f_[i] == '\'') ++i;
        }
        return ReadSheetPrefix(std::move(name), end + 1);
    }

    bool ReadBracket() {
        const std::size_t end = BracketEnd(pos_);
        if (end == std::string_view::npos) return Fail("a bracket is not closed");
        const std::size_t nameEnd = NameRunEnd(end);
        // The run of name characters may be empty, so "[1]!Name" gives the prefix "[1]".
        if (nameEnd < f_.size() && f_[nameEnd] == '!')  // "[1]Data!A1" or "[1]!Name"
            return ReadSheetPrefix(std::string(f_.substr(pos_, nameEnd - pos_)), nameEnd + 1);
        Add(FormulaTokenKind::Name, end);  // a table reference inside a table: "[@Sales]"
        return true;
    }

    bool ReadError() {
        for (std::string_view literal : kErrorLiterals) {
            if (!StartsWithIgnoringCase(f_.substr(pos_), literal)) continue;
            const std::size_t end = pos_ + literal.size();
            FormulaReference reference;
            // "#REF!" directly followed by a reference, as in "#REF!A1", stays one token with the
            // Deleted scope and empty sheet names; its prefix is "#REF!".
            if (literal == "#REF!" && ReferenceEnd(end, reference) != std::string_view::npos)
                return ReadAfterPrefix(end, SheetScope::Deleted, "", "");
            Add(FormulaTokenKind::Error, end);
            return true;
        }
        return Fail("an unknown error value");
    }

    bool ReadNumber() {
        std::size_t i = pos_;
        while (i < f_.size() && IsDigit(f_[i])) ++i;
        if (i < f_.size() && f_[i] == '.') ++i;
        while (i < f_.size() && IsDigit(f_[i])) ++i;
        if (i < f_.size() && (f_[i] == 'E' || f_[i] == 'e')) {
            std::size_t j = i + 1;
            if (j < f_.size() && (f_[j] == '+' || f_[j] == '-')) ++j;
            if (j < f_.size() && IsDigit(f_[j])) {
                while (j < f_.size() && IsDigit(f_[j])) ++j;
                i = j;
            }
        }
        // A number running straight into name characters, such as "2x" or the "1E" of an exponent
        // without digits, fails rather than splitting into two tokens.
        if (i < f_.size() && IsNameChar(f_[i])) return Fail("a number runs into a name");
        Add(FormulaTokenKind::Number, i);
        return true;
    }

    // A word: a sheet prefix, a reference, a function or a name.
    bool ReadWord() {
        const std::size_t end = NameRunEnd(pos_);
        const std::string name(f_.substr(pos_, end - pos_));
        // A word directly followed by '!' is a sheet prefix, as in "Data!A1".
        if (end < f_.size() && f_[end] == '!') return ReadSheetPrefix(name, end + 1);
        // An unquoted range of sheets, "Jan:Mar!A1", is recognised before references. Without a
        // '!' after the second word, reading falls through, so "A1:B2" is still read as an area.
        if (end + 1 < f_.size() && f_[end] == ':' && IsNameStart(f_[end + 1])) {
            const std::size_t lastEnd = NameRunEnd(end + 1);
            if (lastEnd < f_.size() && f_[lastEnd] == '!')
                return ReadAfterPrefix(lastEnd + 1, SheetScope::SheetSpan, name,
                                       std::string(f_.substr(end + 1, lastEnd - end - 1)));
        }
        FormulaReference reference;
        const std::size_t referenceEnd = ReferenceEnd(pos_, reference);
        if (referenceEnd != std::string_view::npos) {
            Add(FormulaTokenKind::Reference, referenceEnd).Reference = reference;
            return true;
        }
        // A word reaches this check only when ReferenceEnd refused it, so "SUM(" becomes a
        // function.
        if (end < f_.size() && f_[end] == '(') {
            Add(FormulaTokenKind::Function, end);
            return true;
        }
        if (end < f_.size() && f_[end] == '[') {  // a table reference: "Sales[Amount]"
            const std::size_t bracketEnd = BracketEnd(end);
            if (bracketEnd == std::string_view::npos) return Fail("a bracket is not closed");
            Add(FormulaTokenKind::Name, bracketEnd);
            return true;
        }
        // Any other word stays a name token and is passed through as written.
        Add(FormulaTokenKind::Name, end);
        return true;
    }

    bool Close(char opening, FormulaTokenKind kind) {
        // Only the innermost open group can close, so "{1,(2}" fails.
        if (open_.empty() || open_.back() != opening)
            return Fail(opening == '(' ? "a parenthesis closes that was not opened" : "an array constant closes that was not opened");
        open_.pop_back();
        Add(kind, pos_ + 1);
        return true;
    }

    bool ReadToken() {
        const char c = f_[pos_];
        if (IsBlank(c)) {
            std::size_t end = pos_;
            while (end < f_.size() && IsBlank(f_[end])) ++end;
            Add(FormulaTokenKind::Blank, end);
            return true;
        }
        switch (c) {
            case '"': {
                const std::size_t end = QuotedEnd(pos_, '"');
                if (end == std::string_view::npos) return Fail("a text is not closed");
                Add(FormulaTokenKind::Text, end);
                return true;
            }
            case '\'': return ReadQuotedSheet();
            case '[': return ReadBracket();
            case '#': return ReadError();
            case '(':
                open_.push_back('(');
                Add(FormulaTokenKind::Open, pos_ + 1);
                return true;
            case ')': return Close('(', FormulaTokenKind::Close);
            case '{':
                open_.push_back('{');
                Add(FormulaTokenKind::ArrayOpen, pos_ + 1);
                return true;
            case '}': return Close('{', FormulaTokenKind::ArrayClose);
            case ',':
            // Both ',' and ';' become separators, whether they part arguments or the rows and
            // columns of array constants.
            case ';': Add(FormulaTokenKind::Separator, pos_ + 1); return true;
            case '<': {
                const bool two = pos_ + 1 < f_.size() && (f_[pos_ + 1] == '>' || f_[pos_ + 1] == '=');
                Add(FormulaTokenKind::Operator, pos_ + (two ? 2 : 1));
                return true;
            }
            case '>': {
                const bool two = pos_ + 1 < f_.size() && f_[pos_ + 1] == '=';
                Add(FormulaTokenKind::Operator, pos_ + (two ? 2 : 1));
                return true;
            }
            // A ':' reaches this point only when no reference around it took it, as between two
            // function results.
            case '+': case '-': case '*': case '/': case '^': case '&': case '=': case '%': case '@': case ':':
                Add(FormulaTokenKind::Operator, pos_ + 1);
                return true;
            default: break;
        }
        if (IsDigit(c) || (c == '.' && pos_ + 1 < f_.size() && IsDigit(f_[pos_ + 1]))) {
            FormulaReference rows;  // whole rows such as "2:5" start with a digit
            const std::size_t end = ReferenceEnd(pos_, rows);
            // Only areas are taken here, because a single corner needs a column letter; "2:5"
            // becomes whole rows, while "2" and ".5" go on to be read as numbers.
            if (end != std::string_view::npos && rows.IsArea) {
                Add(FormulaTokenKind::Reference, end).Reference = rows;
                return true;
            }
            return ReadNumber();
        }
        if (IsNameStart(c)) return ReadWord();
        // Any other character, such as a '!' with no sheet name, ends the read with a problem.
        return Fail(std::string("the character '") + c + "' has no meaning in a formula");
    }

    std::string_view f_;
    std::size_t pos_ = 0;
    std::vector<FormulaToken> tokens_;
    std::vector<char> open_;
    std::string problem_;
};

}  // namespace

TokenizedFormula TokenizeFormula(std::string_view formula) { return FormulaReader(formula).Read(); }

std::string ReferenceText(const FormulaReference& reference) {
    std::string text = CornerText(reference.First);
    // Only areas print the ':' and their last corner; a single cell prints its first corner alone.
    if (reference.IsArea) text += ":" + CornerText(reference.Last);
    return text;
}

std::string SheetPrefix(std::string_view sheet) {
    // A name stays unquoted only when it is non-empty, does not start with a digit, and holds only
    // letters, digits, '_', '.' or bytes of 0x80 and above. "Q1 Sales" becomes "'Q1 Sales'!", and
    // an empty name becomes "''!".
    bool plain = !sheet.empty() && !IsDigit(sheet.front());
    for (char c : sheet)
        plain = plain && (IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80);
    CellAddress cell;
    // A name that reads as a cell, such as "AB12", is quoted so that the prefix is not read back
    // as a reference.
    if (plain && ParseCellName(sheet, cell)) plain = false;
    if (plain && (sheet.front() == 'R' || sheet.front() == 'r' || sheet.front() == 'C' || sheet.front() == 'c') &&
        sheet.size() > 1 && IsDigit(sheet[1]))
        plain = false;  // "R1C1", "C3" read as references in the other notation
    if (plain) return std::string(sheet) + "!";
    std::string text = "'";
    for (char c : sheet) {
        text.push_back(c);
        // A quote inside the name is doubled, as QuotedEnd expects: "It's" becomes "'It''s'!".
        if (c == '\'') text.push_back('\'');
    }
    return text + "'!";
}

}  // namespace rtl::xlsx
