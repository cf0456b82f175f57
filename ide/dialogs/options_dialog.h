// The editor options dialog: eight settings of the IDE's code editor, read from the editor
// when it opens and written back on OK. It stores nothing itself; the IDE window keeps the
// settings with its placement.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tav::ide {

class CodeEditor;

class TfmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfmOptions(QWidget* parent = nullptr);

    // Fills the controls from the editor's settings.
    void GetSettings(const CodeEditor& editor);
    // Writes the controls into the editor: the tab width first (a text that is not an integer
    // fails with the platform's conversion error before anything changes), then word wrap,
    // then the six option flags.
    void SetSettings(CodeEditor& editor) const;

private:
    QCheckBox* cbAutoIndent;
    QCheckBox* cbWordWrap;
    QCheckBox* cbTrimTrailingSpaces;
    QCheckBox* cbShowSpecialCharacters;
    QLineEdit* edTabWidth;
    QCheckBox* cbSmartTabs;
    QCheckBox* cbTabIndent;
    QCheckBox* cbTabsToSpaces;
    QPushButton* btOK;
    QPushButton* btCancel;
};

}  // namespace tav::ide
