// The IDE's code editor: a Scintilla editor with the eight options the IDE stores and its
// options dialog edits, and caret helpers that count rows and columns from 1 as the IDE shows
// them. It highlights Pascal (comments green, identifiers maroon, strings blue), shows line
// numbers and breakpoint marks in its gutter, paints breakpoint rows white on red and the
// execution row white on blue, and offers a completion list on Ctrl+Space. Which rows carry
// a breakpoint or the execution point is the IDE window's knowledge; it hands them over.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QStringList>

#include <algorithm>
#include <vector>

namespace tav::ide {

class CodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    // Tab widths outside this range are brought into it, as the editor accepts no others.
    static constexpr int MinTabWidth = 1;
    static constexpr int MaxTabWidth = 256;

    explicit CodeEditor(QWidget* parent = nullptr);

    // The eight options, with the editor's design settings as initial values.
    bool AutoIndent() const { return autoIndent(); }
    void SetAutoIndent(bool on) { setAutoIndent(on); }
    bool ShowSpecialCharacters() const { return showSpecialCharacters_; }
    void SetShowSpecialCharacters(bool on);
    bool SmartTabs() const { return smartTabs_; }
    void SetSmartTabs(bool on) { smartTabs_ = on; }
    bool TabIndent() const { return tabIndents(); }
    void SetTabIndent(bool on) { setTabIndents(on); }
    bool TabsToSpaces() const { return !indentationsUseTabs(); }
    void SetTabsToSpaces(bool on) { setIndentationsUseTabs(!on); }
    int TabWidth() const { return tabWidth(); }
    void SetTabWidth(int width);
    bool TrimTrailingSpaces() const { return trimTrailingSpaces_; }
    void SetTrimTrailingSpaces(bool on) { trimTrailingSpaces_ = on; }
    bool WordWrap() const { return wrapMode() != WrapNone; }
    void SetWordWrap(bool on) { setWrapMode(on ? WrapWord : WrapNone); }

    // The caret as the status bar shows it: row and column from 1.
    int CaretRow() const;
    int CaretColumn() const;
    void SetCaretRowColumn(int row, int column);

    // Rows as the window counts them (from 1).
    int RowCount() const { return lines(); }
    // The row's text without its line break.
    QString RowText(int row) const;
    int TopRow() const { return firstVisibleLine() + 1; }
    void SetTopRow(int row) { setFirstVisibleLine(std::max(row, 1) - 1); }
    // How many rows the window shows at once.
    int RowsInWindow() const;

    // Breakpoint rows get the gutter mark and white text on red; the execution row (0: none)
    // white text on blue, also where it has a breakpoint.
    void ShowLineMarks(const std::vector<int>& breakpointRows, int activeRow);

    // The completion list (Ctrl+Space) offers these items; choosing one replaces the token
    // before the caret (the text back to a blank, a bracket, a parenthesis or a dot).
    static constexpr const char* CompletionTitle = "Code completion list";
    void SetCompletionItems(QStringList items) { completionItems_ = std::move(items); }
    const QStringList& CompletionItems() const { return completionItems_; }
    void ShowCompletionList();
    // What choosing an item does: the token replaced, then the caret one column right when
    // the row now ends with "=", else one column left.
    void InsertCompletion(const QString& item);

signals:
    // A click in the gutter, on this row.
    void gutterClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpHighlighting();
    void setUpGutter();
    void setUpLineColours();
    void fitLineNumberMargin();
    void insertSmartTab();
    void trimTrailingSpacesOfLine(int line);
    // Column (0-based) where the token that ends at the caret starts.
    int completionTokenStart() const;

    QStringList completionItems_;

    bool showSpecialCharacters_ = false;
    bool smartTabs_ = false;
    bool trimTrailingSpaces_ = true;
};

}  // namespace tav::ide
