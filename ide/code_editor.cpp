#include "ide/code_editor.h"

#include <QKeyEvent>

#include <algorithm>

namespace tav::ide {

CodeEditor::CodeEditor(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    setEolMode(EolWindows);
    setAutoIndent(true);
    setTabIndents(true);
    setIndentationsUseTabs(false);
    setTabWidth(4);
    setWrapMode(WrapNone);
    setBackspaceUnindents(true);  // smart tab delete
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
        int column = index;
        while (column < previous.size() && !previous[column].isSpace()) ++column;
        while (column < previous.size() && previous[column].isSpace() && previous[column] != '\n' && previous[column] != '\r') ++column;
        if (column > index && column < previous.size() && !previous[column].isSpace()) {
            insert(QString(column - index, ' '));
            setCursorPosition(line, column);
            return;
        }
    }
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
    const bool plainKey = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plainKey && event->key() == Qt::Key_Tab && smartTabs_ && !hasSelectedText()) {
        insertSmartTab();
        return;
    }
    if (plainKey && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && trimTrailingSpaces_) {
        int line = 0, index = 0;
        getCursorPosition(&line, &index);
        QsciScintilla::keyPressEvent(event);
        beginUndoAction();
        int newLine = 0, newIndex = 0;
        getCursorPosition(&newLine, &newIndex);
        trimTrailingSpacesOfLine(line);
        setCursorPosition(newLine, newIndex);
        endUndoAction();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

}  // namespace tav::ide
