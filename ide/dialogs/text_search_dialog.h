// The search dialog and the replace dialog (the search dialog with a replacement field). Both
// are fixed-size dialogs; their values are read and written through the properties below, and
// on OK the typed texts move to the top of their histories before the dialog closes.
#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tav::ide {

class TTextSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextSearchDialog(QWidget* parent = nullptr);

    QString SearchText() const;
    void SetSearchText(const QString& text);
    // The drop-down list as text: entries joined by CR LF, at most ten.
    QString SearchTextHistory() const;
    void SetSearchTextHistory(const QString& history);
    // The "Direction" group's second choice, "&Backward".
    bool SearchBackwards() const;
    void SetSearchBackwards(bool backwards);
    bool SearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool on);
    bool SearchFromCursor() const;
    void SetSearchFromCursor(bool on);
    bool SearchInSelectionOnly() const;
    void SetSearchInSelectionOnly(bool on);
    bool SearchWholeWords() const;
    void SetSearchWholeWords(bool on);
    bool SearchRegularExpression() const;
    void SetSearchRegularExpression(bool on);

    // OK: the typed texts go to the top of their histories, then the dialog closes.
    void accept() override;

protected:
    // Room for one more row of controls above the options: the derived replace dialog.
    void MakeRoomForRow(int clientHeight, int rowHeight);
    virtual void PutTextsAtTopOfHistories();

    static constexpr int RowTop = 8;
    static constexpr int RowPitch = 29;

private:
    QComboBox* cbSearchText;
    QGroupBox* gbSearchOptions;
    QCheckBox* cbSearchCaseSensitive;
    QCheckBox* cbSearchWholeWords;
    QCheckBox* cbSearchFromCursor;
    QCheckBox* cbSearchSelectedOnly;
    QCheckBox* cbRegularExpression;
    QGroupBox* rgSearchDirection;
    QButtonGroup* directionButtons;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(QWidget* parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString& text);
    QString ReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString& history);

protected:
    void PutTextsAtTopOfHistories() override;

private:
    QComboBox* cbReplaceText;
};

}  // namespace tav::ide
