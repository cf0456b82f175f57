// Rewriting references in formula text (see formula_references.h).
#include "automation/xlsx/formula_references.h"

#include <algorithm>

#include "automation/xlsx/variant_text.h"

namespace rtl::xlsx {

namespace {

// A line number (row or column) after the insertion, not yet limited to the sheet.
std::int64_t LineAfter(std::int32_t line, const Insertion& insertion) {
    return line >= insertion.At ? std::int64_t{line} + insertion.Count : line;
}

// Moves the corners' lines along the insertion's axis. A single cell pushed off the sheet, or
// an area pushed off entirely, is lost (false); an area partly pushed off ends at the edge.
bool ShiftCorners(std::int32_t& first, std::int32_t& last, bool isArea, std::int32_t limit, const Insertion& insertion) {
    // A corner line of 0 means the reference has no line on this axis, as for whole columns "B:D"
    // under a row insertion; such a reference spans every line and keeps its text.
    if (first == 0) return true;  // whole rows or columns across the axis
    const std::int64_t a = LineAfter(first, insertion), b = LineAfter(last, insertion);
    // A single cell is lost as soon as its line passes the limit. An area is lost only when both
    // ends pass it; otherwise the clamping below pulls its last line back to the edge.
    if (a > limit && (b > limit || !isArea)) return false;
    first = static_cast<std::int32_t>(std::min<std::int64_t>(a, limit));
    last = static_cast<std::int32_t>(std::min<std::int64_t>(b, limit));
    return true;
}

bool ShiftReference(FormulaReference& reference, const Insertion& insertion) {
    // Row insertions move row numbers against kMaxRows, and column insertions move column numbers
    // against kMaxColumns; the other axis is never touched.
    if (insertion.Along == Axis::Rows)
        return ShiftCorners(reference.First.Row, reference.Last.Row, reference.IsArea, kMaxRows, insertion);
    return ShiftCorners(reference.First.Column, reference.Last.Column, reference.IsArea, kMaxColumns, insertion);
}

// "First:Last!" for a range of sheets, quoted when either name needs it.
std::string SpanPrefix(std::string_view first, std::string_view last) {
    // Both ends naming the same sheet, ignoring case, collapse to one sheet's prefix: first "Jan"
    // and last "jan" give "Jan!".
    if (SameNameIgnoringCase(first, last)) return SheetPrefix(first);
    const std::string a = SheetPrefix(first), b = SheetPrefix(last);
    // SheetPrefix marks a name that needs quoting by opening it with a quote, so two plain names
    // can be joined without quotes, as in "Jan:Mar!".
    if (a.front() != '\'' && b.front() != '\'') return std::string(first) + ":" + std::string(last) + "!";
    // The joined name contains ':', which SheetPrefix never leaves plain, so the whole span comes
    // back inside one pair of quotes, with any quotes inside doubled.
    std::string quoted = SheetPrefix(std::string(first) + ":" + std::string(last));
    if (quoted.front() != '\'') quoted = "'" + quoted.substr(0, quoted.size() - 1) + "'!";
    return quoted;
}

}  // namespace

std::optional<std::string> RewriteReferences(std::string_view formula, const ReferenceRewrite& rewrite) {
    const TokenizedFormula tokens = TokenizeFormula(formula);
    // An unreadable formula yields nothing rather than a partial rewrite, so callers keep the
    // original text.
    if (!tokens.Readable()) return std::nullopt;
    std::string out;
    // A little room is added because replacements such as "#REF!" can make the text longer.
    out.reserve(formula.size() + 8);
    for (const FormulaToken& token : tokens.Tokens) {
        std::optional<std::string> replaced;
        // Names are offered too, because sheet deletion rewrites sheet-scoped names. The prefix is
        // the text from Begin to ReferenceBegin: "'My Data'!" for "'My Data'!B2", and empty for
        // tokens without a prefix.
        if (token.Kind == FormulaTokenKind::Reference || token.Kind == FormulaTokenKind::Name)
            replaced = rewrite(token, formula.substr(token.Begin, token.ReferenceBegin - token.Begin));
        // Tokens that are not replaced are copied byte for byte, so blanks, case and quoting
        // survive unchanged.
        if (replaced) out += *replaced;
        else out.append(formula.substr(token.Begin, token.End - token.Begin));
    }
    return out;
}

std::optional<std::string> ShiftRelativeReferences(std::string_view formula, std::int32_t rows, std::int32_t columns) {
    return RewriteReferences(formula, [&](const FormulaToken& token, std::string_view prefix) -> std::optional<std::string> {
        if (token.Kind != FormulaTokenKind::Reference) return std::nullopt;
        FormulaReference moved = token.Reference;
        for (ReferenceCorner* c : {&moved.First, &moved.Last}) {
            // A corner line of 0 (whole columns or whole rows) has nothing to move on that axis.
            // For example, "A$1" moved 2 rows and 1 column becomes "B$1".
            const bool hasRow = c->Row != 0, hasColumn = c->Column != 0;
            if (hasRow && !c->RowAbsolute) c->Row += rows;
            if (hasColumn && !c->ColumnAbsolute) c->Column += columns;
            // One corner out of range turns the whole reference into "#REF!" while keeping its
            // prefix. For example, "A1" moved up one row becomes "#REF!".
            if ((hasRow && (c->Row < 1 || c->Row > kMaxRows)) ||
                (hasColumn && (c->Column < 1 || c->Column > kMaxColumns)))
                return std::string(prefix) + "#REF!";
        }
        return std::string(prefix) + ReferenceText(moved);
    });
}

std::optional<CellArea> AreaAfterInsertion(const CellArea& area, const Insertion& insertion) {
    CellArea moved = area;
    // Extent is judged along the insertion's axis only. An area one row tall under a row insertion
    // is treated as a single cell, so it is dropped rather than clamped when pushed off.
    const bool isArea = insertion.Along == Axis::Rows ? area.Top != area.Bottom : area.Left != area.Right;
    const bool kept = insertion.Along == Axis::Rows
                          ? ShiftCorners(moved.Top, moved.Bottom, isArea, kMaxRows, insertion)
                          : ShiftCorners(moved.Left, moved.Right, isArea, kMaxColumns, insertion);
    if (!kept) return std::nullopt;
    return moved;
}

std::optional<std::string> FormulaAfterInsertion(std::string_view formula, std::string_view host,
                                                 std::string_view target, const Insertion& insertion) {
    return RewriteReferences(formula, [&](const FormulaToken& token, std::string_view prefix) -> std::optional<std::string> {
        if (token.Kind != FormulaTokenKind::Reference) return std::nullopt;
        // A reference without a prefix points at the host sheet, so it moves only when the host is
        // the target; a prefixed reference moves when its sheet is the target. Spans, external
        // references and deleted references never match.
        const bool onTarget = (token.Scope == SheetScope::Own && SameNameIgnoringCase(host, target)) ||
                              (token.Scope == SheetScope::Sheet && SameNameIgnoringCase(token.FirstSheet, target));
        if (!onTarget) return std::nullopt;
        FormulaReference moved = token.Reference;
        // The sheet prefix is kept in front of "#REF!", so "Data!A1" pushed off the sheet becomes
        // "Data!#REF!".
        if (!ShiftReference(moved, insertion)) return std::string(prefix) + "#REF!";
        return std::string(prefix) + ReferenceText(moved);
    });
}

std::optional<std::string> FormulaAfterSheetDeletion(std::string_view formula, std::string_view deleted,
                                                     const std::vector<std::string>& order) {
    // A sheet not found in the order gets order.size(), which the span check below treats as
    // unknown.
    const auto position = [&](std::string_view name) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (SameNameIgnoringCase(order[i], name)) return i;
        return order.size();
    };
    return RewriteReferences(formula, [&](const FormulaToken& token, std::string_view) -> std::optional<std::string> {
        // The text is rebuilt from the parsed reference. With Data deleted, "Data!A1" becomes
        // "#REF!A1", while a name scoped to Data becomes plain "#REF!", because names have no
        // reference text.
        const std::string reference = token.Kind == FormulaTokenKind::Reference ? ReferenceText(token.Reference) : "";
        if (token.Scope == SheetScope::Sheet && SameNameIgnoringCase(token.FirstSheet, deleted))
            return "#REF!" + reference;
        if (token.Scope != SheetScope::SheetSpan) return std::nullopt;
        const bool first = SameNameIgnoringCase(token.FirstSheet, deleted);
        const bool last = SameNameIgnoringCase(token.LastSheet, deleted);
        if (!first && !last) return std::nullopt;
        const std::size_t from = position(token.FirstSheet), to = position(token.LastSheet);
        // A span whose ends are unknown, or are the same sheet, has no sheets left to shrink to,
        // so it becomes a deleted reference.
        if (from >= order.size() || to >= order.size() || from == to) return "#REF!" + reference;
        // The span runs from `from` to `to` in either direction; its deleted end moves one
        // sheet inwards.
        const std::size_t step = from < to ? 1 : static_cast<std::size_t>(-1);
        // Moving the deleted end inwards may meet the other end: deleting A from "A:B" gives "B"
        // for both, which SpanPrefix collapses to "B!".
        const std::string& newFirst = first ? order[from + step] : order[from];
        const std::string& newLast = last ? order[to - step] : order[to];
        // A name keeps the text written after its prefix; a reference uses its rebuilt text.
        const std::string name = token.Kind == FormulaTokenKind::Name
                                     ? std::string(formula.substr(token.ReferenceBegin, token.End - token.ReferenceBegin))
                                     : reference;
        return SpanPrefix(newFirst, newLast) + name;
    });
}

}  // namespace rtl::xlsx
