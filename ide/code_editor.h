// The IDE's code editor: a Scintilla editor with the eight options the IDE stores and its
// options dialog edits, and caret helpers that count rows and columns from 1 as the IDE shows
// them. Highlighting, the gutter with line numbers and breakpoint marks, and line colours are
// set up by the IDE window.
#pragma once

#include <Qsci/qsciscintilla.h>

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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void insertSmartTab();
    void trimTrailingSpacesOfLine(int line);

    bool showSpecialCharacters_ = false;
    bool smartTabs_ = false;
    bool trimTrailingSpaces_ = true;
};

}  // namespace tav::ide
