/*
 * Ties a line edit to a "..." button. Clicking the button runs browse, which opens a file dialog
 * in the folder of the current text, with the filter converted by DialogFileFilter. A chosen name
 * is written back into the edit.
 */
#include "app/file_name_box.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStringList>
#include <QToolButton>

namespace tav {

QString DialogFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes text and patterns two parts at a time, and a trailing text without patterns is
    // dropped. For example, "Script (*.kvps)|*.kvps" gives "Script (*.kvps) (*.kvps)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Spaces around each pattern are trimmed before joining, so "*.xls; *.xlsx" becomes "*.xls
        // *.xlsx".
        for (QString& pattern : patterns) pattern = pattern.trimmed();
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

TFileNameBox::TFileNameBox(const QString& name, const QString& filter, QWidget* parent)
    : QWidget(parent), filter_(filter), edit_(new QLineEdit(this)), browse_(new QToolButton(this)) {
    setObjectName(name);
    edit_->setObjectName(name + QStringLiteral("_Edit"));
    // The box first shows its own name until a stored or chosen value replaces it.
    edit_->setText(name);
    browse_->setText(QStringLiteral("..."));
    // Focus stays on the edit, and setFocusProxy below sends focus given to the box there as well.
    browse_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(edit_, 1);
    row->addWidget(browse_);
    setFocusProxy(edit_);
    connect(browse_, &QToolButton::clicked, this, &TFileNameBox::browse);
}

QString TFileNameBox::Text() const { return edit_->text(); }

void TFileNameBox::SetText(const QString& text) { edit_->setText(text); }

void TFileNameBox::browse() {
    // For an empty or relative name, absolutePath resolves against the current folder.
    const QString folder = QFileInfo(Text()).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), folder, DialogFileFilter(filter_));
    // A cancelled dialog returns an empty name and leaves the text unchanged.
    if (!chosen.isEmpty()) SetText(chosen);
}

}  // namespace tav
