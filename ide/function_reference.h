// The function reference: the "SCRIPT_HELP" text (one entry per line, its depth given by its
// leading tab characters) read into a tree whose every level is sorted by text, shown in the
// IDE's function tree and feeding its completion list.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QTreeWidget;

namespace tav::ide {

struct FunctionNode {
    QString text;
    std::vector<FunctionNode> children;
};

// The resource's text.
QString FunctionReferenceText();
// The entries as a tree, each level sorted by text without regard to case. An entry indented
// deeper than one level below the entry before it hangs under that entry.
std::vector<FunctionNode> ParseFunctionReference(const QString& text);
// Shows the tree (replacing what the tree held).
void FillFunctionTree(QTreeWidget& tree, const std::vector<FunctionNode>& nodes);
// The texts of the entries without children in the tree's order, then "Rezultat :=".
QStringList CompletionItemsOf(const std::vector<FunctionNode>& nodes);

}  // namespace tav::ide
