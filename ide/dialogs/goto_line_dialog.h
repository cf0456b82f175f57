// The go-to dialog: a line and a column typed as decimal numbers. Reading a box that does not
// hold an integer fails with the platform's conversion error ("'x' is not a valid integer
// value").
#pragma once

#include <QDialog>
#include <QPoint>

class QLineEdit;
class QPushButton;

namespace tav::ide {

class TfrmGotoLine : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGotoLine(QWidget* parent = nullptr);

    int Line() const;
    void SetLine(int line);
    int Char() const;
    void SetChar(int column);
    // Column (x) and line (y) together.
    QPoint CaretXY() const;
    void SetCaretXY(QPoint columnAndLine);

protected:
    // The line box has the focus whenever the dialog opens.
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edtLineNumber;
    QLineEdit* edtCharNumber;
    QPushButton* btnGoto;
    QPushButton* btnCancel;
};

}  // namespace tav::ide
