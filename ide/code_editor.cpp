/*
 * Sets up a Scintilla editor for Pascal scripts and translates between the editor's 0-based lines
 * and indices and the 1-based rows and columns the IDE window uses. The constructor sets the
 * editing defaults, then installs highlighting, the gutter and the row colours, and sends picks
 * from the completion list back to InsertCompletion. keyPressEvent handles Ctrl+Space itself, and
 * also a plain Tab (when smart tabs are on and nothing is selected) and a plain Enter (when
 * trimming is on); every other key goes to the base editor. ShowLineMarks clears all marks and
 * repaints them on each call, so the caller passes the complete set of breakpoint rows every time.
 */
#include "ide/code_editor.h"

#include <Qsci/qscilexerpascal.h>

#include <QKeyEvent>

#include <algorithm>

namespace tav::ide {

namespace {

// Gutter margins, markers and the indicator that turns marked rows' text white.
constexpr int LineNumberMargin = 0;
// Marker 0 is the gutter circle. Markers 1 and 2 colour the whole row background. Marker 2 is
// added after marker 1, so on a breakpoint row the execution colour wins.
constexpr int BreakpointMargin = 1;
constexpr int BreakpointMarkMarker = 0;
constexpr int BreakpointLineMarker = 1;
constexpr int ActiveLineMarker = 2;  // drawn over the breakpoint colour
constexpr int WhiteTextIndicator = 8;
// userListActivated carries the list's id. Only a pick from the list with this id is inserted as a
// completion.
constexpr int CompletionListId = 1;

QFont editorFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(11);  // 15 pixels at 96 dots per inch; the editor takes point sizes
    return font;
}

}  // namespace

CodeEditor::CodeEditor(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    setEolMode(EolWindows);
    setAutoIndent(true);
    setTabIndents(true);
    setIndentationsUseTabs(false);
    setTabWidth(4);
    setWrapMode(WrapNone);
    setBackspaceUnindents(true);  // smart tab delete
    // The caret may stand beyond the end of a row, as after completing "Rezultat :=".
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE);
    setUpHighlighting();
    setUpGutter();
    setUpLineColours();
    setText(QStringLiteral("begin\r\nend."));
    // The starting text is marked unmodified, so an untouched new script does not count as
    // changed.
    setModified(false);
    connect(this, &QsciScintilla::userListActivated, this, [this](int id, const QString& item) {
        if (id == CompletionListId) InsertCompletion(item);
    });
}

void CodeEditor::setUpHighlighting() {
    auto* lexer = new QsciLexerPascal(this);
    lexer->setDefaultFont(editorFont());
    lexer->setFont(editorFont());
    const QColor green(0x00, 0x80, 0x00), maroon(0x80, 0x00, 0x00), blue(0x00, 0x00, 0xFF);
    for (int style : {QsciLexerPascal::CommentLine, QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis})
        lexer->setColor(green, style);
    lexer->setColor(maroon, QsciLexerPascal::Identifier);
    lexer->setColor(blue, QsciLexerPascal::SingleQuotedString);
    lexer->setColor(blue, QsciLexerPascal::UnclosedString);
    setLexer(lexer);
}

void CodeEditor::setUpGutter() {
    QFont numbers(QStringLiteral("Terminal"));
    numbers.setStyleHint(QFont::Monospace);
    numbers.setPointSize(8);
    setMarginsFont(numbers);
    setMarginType(LineNumberMargin, NumberMargin);
    setMarginLineNumbers(LineNumberMargin, true);
    setMarginType(BreakpointMargin, SymbolMargin);
    setMarginWidth(BreakpointMargin, 16);
    // Only the circle marker shows in the breakpoint margin and no marker shows in the number
    // margin; the background markers colour only the text area.
    setMarginMarkerMask(BreakpointMargin, 1 << BreakpointMarkMarker);
    setMarginMarkerMask(LineNumberMargin, 0);
    for (int margin : {LineNumberMargin, BreakpointMargin}) setMarginSensitivity(margin, true);
    markerDefine(Circle, BreakpointMarkMarker);
    setMarkerBackgroundColor(QColor(0xE0, 0x00, 0x00), BreakpointMarkMarker);
    setMarkerForegroundColor(QColor(0x80, 0x00, 0x00), BreakpointMarkMarker);
    fitLineNumberMargin();
    connect(this, &QsciScintilla::linesChanged, this, &CodeEditor::fitLineNumberMargin);
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { emit gutterClicked(line + 1); });
}

void CodeEditor::fitLineNumberMargin() {
    // The margin is sized for a string of zeros one longer than the digit count. For example, 250
    // lines measure "0000". The max with 1 keeps an empty document at two digits.
    setMarginWidth(LineNumberMargin, QString(QString::number(std::max(lines(), 1)).size() + 1, u'0'));
}

void CodeEditor::setUpLineColours() {
    markerDefine(Background, BreakpointLineMarker);
    setMarkerBackgroundColor(Qt::red, BreakpointLineMarker);
    markerDefine(Background, ActiveLineMarker);
    setMarkerBackgroundColor(Qt::blue, ActiveLineMarker);
    // A text-colour indicator changes only the colour of the glyphs in its range, so the row
    // backgrounds from the markers stay visible behind the white text.
    indicatorDefine(TextColorIndicator, WhiteTextIndicator);
    setIndicatorForegroundColor(Qt::white, WhiteTextIndicator);
}

void CodeEditor::ShowLineMarks(const std::vector<int>& breakpointRows, int activeRow) {
    for (int marker : {BreakpointMarkMarker, BreakpointLineMarker, ActiveLineMarker}) markerDeleteAll(marker);
    const int lastLine = std::max(lines() - 1, 0);
    // The indicator is cleared from the document start to the end of the last line before any row
    // is repainted.
    clearIndicatorRange(0, 0, lastLine, text(lastLine).size(), WhiteTextIndicator);
    auto paintWhite = [this](int line) {
        // paintWhite takes a 0-based line, while RowText counts from 1; the painted range stops
        // before the line break.
        fillIndicatorRange(line, 0, line, RowText(line + 1).size(), WhiteTextIndicator);
    };
    for (int row : breakpointRows) {
        // Rows outside 1..lines() are skipped, so stale breakpoints on deleted rows draw nothing.
        if (row < 1 || row > lines()) continue;
        markerAdd(row - 1, BreakpointMarkMarker);
        markerAdd(row - 1, BreakpointLineMarker);
        paintWhite(row - 1);
    }
    if (activeRow >= 1 && activeRow <= lines()) {
        markerAdd(activeRow - 1, ActiveLineMarker);
        paintWhite(activeRow - 1);
    }
}

QString CodeEditor::RowText(int row) const {
    QString content = text(row - 1);
    while (content.endsWith(u'\n') || content.endsWith(u'\r')) content.chop(1);
    return content;
}

int CodeEditor::RowsInWindow() const { return static_cast<int>(SendScintilla(SCI_LINESONSCREEN)); }

int CodeEditor::completionTokenStart() const {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    const QString before = text(line).left(index);
    int start = static_cast<int>(before.size());
    while (start > 0 && !QStringLiteral("()[]. ").contains(before[start - 1])) --start;
    return start;
}

void CodeEditor::ShowCompletionList() {
    if (completionItems_.isEmpty()) return;
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    const QString token = text(line).mid(completionTokenStart(), index - completionTokenStart());
    showUserList(CompletionListId, completionItems_);
    // A non-empty token preselects the first list entry that matches it.
    if (!token.isEmpty()) SendScintilla(SCI_AUTOCSELECT, token.toUtf8().constData());
}

void CodeEditor::InsertCompletion(const QString& item) {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    // Selecting and replacing the token form one undo step.
    beginUndoAction();
    setSelection(line, completionTokenStart(), line, index);
    replaceSelectedText(item);
    endUndoAction();
    // Virtual space is enabled in the constructor, so moving right after a row that ends with "="
    // places the caret beyond the row's end.
    SendScintilla(RowText(line + 1).endsWith(u'=') ? SCI_CHARRIGHT : SCI_CHARLEFT);
}

void CodeEditor::SetShowSpecialCharacters(bool on) {
    showSpecialCharacters_ = on;
    setWhitespaceVisibility(on ? WsVisible : WsInvisible);
    setEolVisibility(on);
}

void CodeEditor::SetTabWidth(int width) { setTabWidth(std::clamp(width, MinTabWidth, MaxTabWidth)); }

int CodeEditor::CaretRow() const {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    return line + 1;
}

int CodeEditor::CaretColumn() const {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    return index + 1;
}

void CodeEditor::SetCaretRowColumn(int row, int column) {
    // Values below 1 are raised to 1 before being converted to 0-based.
    setCursorPosition(std::max(row, 1) - 1, std::max(column, 1) - 1);
    ensureCursorVisible();
}

// A smart tab moves the caret to the column under the next word start of the nearest line
// above that reaches further than the caret; without one it is an ordinary tab.
void CodeEditor::insertSmartTab() {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    for (int above = line - 1; above >= 0; --above) {
        const QString previous = text(above);
        // The scan starts at the caret's column in the line above. It first skips the rest of any
        // word there, then the blanks after it. For example, with the caret at index 0 under "if a
        // then", the scan passes "if" and one blank and stops at column 3 on "a".
        int column = index;
        while (column < previous.size() && !previous[column].isSpace()) ++column;
        while (column < previous.size() && previous[column].isSpace() && previous[column] != '\n' &&
               previous[column] != '\r')
            ++column;
        // A word start must exist strictly to the right of the caret. Otherwise the next line up
        // is tried.
        if (column > index && column < previous.size() && !previous[column].isSpace()) {
            // Spaces are inserted to reach that column; in the example, 3 spaces.
            insert(QString(column - index, ' '));
            setCursorPosition(line, column);
            return;
        }
    }
    // No line above reaches further than the caret, so the editor's own Tab runs.
    SendScintilla(SCI_TAB);
}

void CodeEditor::trimTrailingSpacesOfLine(int line) {
    const QString content = text(line);
    int end = content.size();
    while (end > 0 && (content[end - 1] == '\n' || content[end - 1] == '\r')) --end;
    int trimmed = end;
    while (trimmed > 0 && (content[trimmed - 1] == ' ' || content[trimmed - 1] == '\t')) --trimmed;
    if (trimmed == end) return;
    setSelection(line, trimmed, line, end);
    removeSelectedText();
}

void CodeEditor::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so the keypad Enter counts as a plain key.
    const bool plainKey = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier) {
        ShowCompletionList();
        return;
    }
    if (plainKey && event->key() == Qt::Key_Tab && smartTabs_ && !hasSelectedText()) {
        insertSmartTab();
        return;
    }
    if (plainKey && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && trimTrailingSpaces_) {
        int line = 0, index = 0;
        getCursorPosition(&line, &index);
        // The Enter, including any auto-indent, runs first as its own undo step. Then the line it
        // left is trimmed as a second step.
        QsciScintilla::keyPressEvent(event);
        beginUndoAction();
        int newLine = 0, newIndex = 0;
        getCursorPosition(&newLine, &newIndex);
        trimTrailingSpacesOfLine(line);
        // Trimming changes only the earlier line, so the caret position read after the Enter stays
        // valid and is restored.
        setCursorPosition(newLine, newIndex);
        endUndoAction();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

}  // namespace tav::ide
