// A file-name box: a line edit with a browse button beside it. The button opens a file dialog
// with the box's filter, starting in the folder of the name in the box, and puts the chosen
// name into the box.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tav {

// Turns a filter in the form "Text|patterns|Text|patterns" (patterns separated by ";") into a
// file dialog's filter: each text keeps its wording and is followed by its patterns in
// parentheses, filters separated by ";;".
QString DialogFileFilter(const QString& filter);

class TFileNameBox : public QWidget {
    Q_OBJECT

public:
    TFileNameBox(const QString& name, const QString& filter, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    const QString& Filter() const { return filter_; }
    QLineEdit* Edit() const { return edit_; }
    QToolButton* BrowseButton() const { return browse_; }

private:
    void browse();

    QString filter_;
    QLineEdit* edit_;
    QToolButton* browse_;
};

}  // namespace tav
