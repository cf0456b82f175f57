/*
 * Reads the embedded SCRIPT_HELP text, parses it into a FunctionNode tree and turns that tree into
 * tree-widget items and a completion list. ParseFunctionReference builds the tree through a stack
 * of pointers to the last entry at each depth, then sorts every level. FillFunctionTree and
 * CompletionItemsOf both walk that tree depth first.
 */
#include "ide/function_reference.h"

#include <QFile>
#include <QTreeWidget>

#include <algorithm>

// Resources of a static library are registered by name from the global namespace.
static void registerIdeResources() { Q_INIT_RESOURCE(ide); }

namespace tav::ide {

namespace {

// The sort is stable, so entries that differ only in case keep their order in the file.
void sortLevel(std::vector<FunctionNode>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(), [](const FunctionNode& a, const FunctionNode& b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    for (FunctionNode& node : nodes) sortLevel(node.children);
}

// A null parent makes the items top-level items of the tree.
void addItems(QTreeWidgetItem* parent, QTreeWidget& tree, const std::vector<FunctionNode>& nodes) {
    for (const FunctionNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        item->setText(0, node.text);
        addItems(item, tree, node.children);
    }
}

void collectLeaves(const std::vector<FunctionNode>& nodes, QStringList& leaves) {
    for (const FunctionNode& node : nodes) {
        // Only entries without children are added, each before the leaves of its later siblings.
        if (node.children.empty()) leaves.append(node.text);
        collectLeaves(node.children, leaves);
    }
}

}  // namespace

QString FunctionReferenceText() {
    // The resource is registered before it is opened; if it still cannot be opened, the result is
    // an empty text.
    registerIdeResources();
    QFile file(QStringLiteral(":/SCRIPT_HELP"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

std::vector<FunctionNode> ParseFunctionReference(const QString& text) {
    std::vector<FunctionNode> roots;
    // The path from a root to the entry read last: path[d] is the last entry of depth d.
    std::vector<FunctionNode*> path;
    for (QString line : text.split(QStringLiteral("\n"))) {
        // Splitting at LF and then dropping a trailing CR reads both LF and CR LF texts.
        if (line.endsWith(u'\r')) line.chop(1);
        qsizetype depth = 0;
        while (depth < line.size() && line[depth] == u'\t') ++depth;
        const QString entry = line.mid(depth);
        if (entry.isEmpty()) continue;
        // The depth is clamped to one below the previous entry. For example, after a depth-0
        // entry, a line with three tabs gets depth 1 and becomes that entry's child.
        depth = std::min<qsizetype>(depth, static_cast<qsizetype>(path.size()));
        path.resize(static_cast<std::size_t>(depth));
        // After the resize, path.back() is the last entry one level up, which is the new entry's
        // parent.
        std::vector<FunctionNode>& level = depth == 0 ? roots : path.back()->children;
        level.push_back(FunctionNode{entry, {}});
        path.push_back(&level.back());
    }
    // Sorting moves nodes, so it waits until parsing ends and no pointer in path is used again.
    sortLevel(roots);
    return roots;
}

void FillFunctionTree(QTreeWidget& tree, const std::vector<FunctionNode>& nodes) {
    tree.clear();
    addItems(nullptr, tree, nodes);
}

QStringList CompletionItemsOf(const std::vector<FunctionNode>& nodes) {
    QStringList items;
    collectLeaves(nodes, items);
    // The fixed item comes after every leaf.
    items.append(QStringLiteral("Rezultat :="));
    return items;
}

}  // namespace tav::ide
