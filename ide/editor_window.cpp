// The IDE window's construction and layout: the function tree on the left, the editor with the
// output pane and the message list in the centre, watches and the call stack on the right, a
// menu bar above and a status bar below; and the public properties.
#include "ide/editor_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/support/form_storage.h"
#include "ide/text_lines.h"

namespace tav::ide {

namespace {

// Side panels start 150 pixels wide; the centre gets what remains of the 736-pixel default width
// after both side panels and two 12-pixel handles.
constexpr int SidePanelWidth = 150;
constexpr int SplitterHandleWidth = 12;
constexpr int OutputHeight = 50;
constexpr int MessagesHeight = 50;
// Text given to the editor when SetScriptText receives an empty string, with CR LF line breaks
// like every other text set there.
const QString TemplateText = QStringLiteral("begin\r\n\r\nend.");

// A title bar over a panel's content ("Functions", "Watches").
QLabel* titleBar(const QString& caption, QWidget* parent) {
    auto* title = new QLabel(caption, parent);
    title->setFixedHeight(20);
    title->setIndent(4);
    title->setAutoFillBackground(true);
    // Palette roles rather than fixed colours, so the title bar follows the current style.
    title->setBackgroundRole(QPalette::Mid);
    title->setForegroundRole(QPalette::BrightText);
    return title;
}

QWidget* titledPanel(const QString& caption, QWidget* content, QWidget* parent, QToolButton* closeButton = nullptr) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (closeButton) {
        auto* bar = new QWidget(panel);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(0, 0, 0, 0);
        barLayout->setSpacing(0);
        // With a close button, title and button share a row and the title takes all the spare
        // width.
        barLayout->addWidget(titleBar(caption, bar), 1);
        barLayout->addWidget(closeButton);
        layout->addWidget(bar);
    } else {
        layout->addWidget(titleBar(caption, panel));
    }
    // Stretch 1 gives the content all the height below the 20-pixel title.
    layout->addWidget(content, 1);
    return panel;
}

}  // namespace

// The script object exists before any widget is built, so the later setup steps can use it.
Tfmide_editor::Tfmide_editor(QWidget* parent) : QDialog(parent), FMyScript(std::make_unique<TtavIdeDebugScript>()) {
    setObjectName(QStringLiteral("fmide_editor"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildLayout();
    createActions();
    buildMenus();
    connectDebugger();
    // Caret moves, edits, selection changes and the modified flag all refresh the window through
    // the same handler.
    connect(ed, &QsciScintilla::cursorPositionChanged, this, &Tfmide_editor::edStatusChange);
    connect(ed, &QsciScintilla::textChanged, this, &Tfmide_editor::edStatusChange);
    connect(ed, &QsciScintilla::selectionChanged, this, &Tfmide_editor::edStatusChange);
    connect(ed, &QsciScintilla::modificationChanged, this, &Tfmide_editor::edStatusChange);
    resize(736, 666);
    createFormStorage();
    updateCaption();
    updateActions();
}

Tfmide_editor::~Tfmide_editor() {
    // Controls destroyed after this point must not signal a half-destroyed window.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void Tfmide_editor::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(this);
    // setMenuBar places the menu bar above everything else in the layout.
    layout->setMenuBar(MainMenu1);

    splMain = new QSplitter(Qt::Horizontal, this);
    splMain->setHandleWidth(SplitterHandleWidth);
    splMain->addWidget(buildFunctionPanel());
    splMain->addWidget(buildCentrePanel());
    splMain->addWidget(buildDebugPanel());
    // Only the centre grows when the window is resized; it also cannot collapse, while either side
    // panel can.
    splMain->setStretchFactor(0, 0);
    splMain->setStretchFactor(1, 1);
    splMain->setStretchFactor(2, 0);
    splMain->setCollapsible(1, false);
    // 736 minus 300 minus 24 gives the centre 412 pixels.
    splMain->setSizes({SidePanelWidth, 736 - 2 * SidePanelWidth - 2 * SplitterHandleWidth, SidePanelWidth});
    layout->addWidget(splMain, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(true);
    auto* caretPanel = new QLabel(StatusBar);
    caretPanel->setObjectName(QStringLiteral("caretPanel"));
    // The caret panel is kept at least 50 pixels wide in the status bar.
    caretPanel->setMinimumWidth(50);
    StatusBar->addWidget(caretPanel);
    layout->addWidget(StatusBar);
}

QWidget* Tfmide_editor::buildFunctionPanel() {
    tvFunctions = new QTreeWidget(this);
    tvFunctions->setObjectName(QStringLiteral("tvFunctions"));
    tvFunctions->setHeaderHidden(true);
    tvFunctions->setIndentation(20);
    tvFunctions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFunctions->setMouseTracking(true);  // hot tracking
    tvFunctions->setToolTip(QStringLiteral("Functions"));
    QFont font(QStringLiteral("Century Gothic"));
    font.setPixelSize(11);
    tvFunctions->setFont(font);
    connect(tvFunctions, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { InsertFunctionFromTree(item); });
    paScript = titledPanel(QStringLiteral("Functions"), tvFunctions, this);
    paScript->setObjectName(QStringLiteral("paScript"));
    return paScript;
}

QWidget* Tfmide_editor::buildCentrePanel() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumWidth(20);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    splCentre = new QSplitter(Qt::Vertical, Panel1);
    splCentre->setHandleWidth(6);

    ed = new CodeEditor(splCentre);
    ed->setObjectName(QStringLiteral("ed"));
    ed->setToolTip(QString());
    // A right-click emits customContextMenuRequested instead of showing the editor's built-in
    // menu.
    ed->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events arrive at the viewport, not at the editor widget, so the filter is installed
    // there; mouse tracking also delivers moves with no button pressed.
    ed->viewport()->installEventFilter(this);
    ed->viewport()->setMouseTracking(true);

    output = new QPlainTextEdit(splCentre);
    output->setObjectName(QStringLiteral("output"));
    output->setReadOnly(true);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    output->setToolTip(QStringLiteral("Debug output"));
    // The output splitter's close button hides the output panel.
    auto* closeOutput = new QToolButton(splCentre);
    closeOutput->setObjectName(QStringLiteral("splOutputClose"));
    closeOutput->setText(QStringLiteral("\u00D7"));
    closeOutput->setAutoRaise(true);
    closeOutput->setFixedSize(20, 20);
    connect(closeOutput, &QToolButton::clicked, this, [this] { SetOutputVisible(false); });
    paOutput = titledPanel(QStringLiteral("Output"), output, splCentre, closeOutput);
    paOutput->setObjectName(QStringLiteral("paOutput"));

    messages = new QListWidget(splCentre);
    messages->setObjectName(QStringLiteral("messages"));
    messages->setToolTip(QStringLiteral("Messages"));
    connect(messages, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The item's text is captured by value, so the command does not keep a pointer to the list
        // item.
        if (item) runCommand([this, text = item->text()] { JumpToMessage(text); });
    });

    splCentre->addWidget(ed);
    splCentre->addWidget(paOutput);
    splCentre->addWidget(messages);
    splCentre->setStretchFactor(0, 1);
    splCentre->setStretchFactor(1, 0);
    splCentre->setStretchFactor(2, 0);
    splCentre->setCollapsible(0, false);
    // Heights: 666 minus 50 minus 20 minus 50 leaves 546 for the editor; the output gets 70,
    // including its 20-pixel title bar, and the messages get 50.
    splCentre->setSizes({666 - OutputHeight - 20 - MessagesHeight, OutputHeight + 20, MessagesHeight});
    layout->addWidget(splCentre);
    return Panel1;
}

QWidget* Tfmide_editor::buildDebugPanel() {
    lvWatches = new QTreeWidget(this);
    lvWatches->setObjectName(QStringLiteral("lvWatches"));
    lvWatches->setColumnCount(2);
    lvWatches->setHeaderLabels({QStringLiteral("Ime"), QStringLiteral("Vrijednost")});
    lvWatches->setRootIsDecorated(false);
    // Extended selection lets several watches be selected together.
    lvWatches->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvWatches->header()->setStretchLastSection(true);
    lvWatches->setColumnWidth(0, 70);
    lvWatches->setToolTip(QStringLiteral("Watches"));
    lvWatches->setContextMenuPolicy(Qt::CustomContextMenu);

    lvCallStack = new QListWidget(this);
    lvCallStack->setObjectName(QStringLiteral("lvCallStack"));
    lvCallStack->setToolTip(QStringLiteral("Call stack"));

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(titledPanel(QStringLiteral("Watches"), lvWatches, split));
    split->addWidget(titledPanel(QStringLiteral("Call stack"), lvCallStack, split));
    split->setSizes({400, 150});
    // The splitter itself serves as the debug panel, with no wrapping widget.
    paDebug = split;
    paDebug->setObjectName(QStringLiteral("paDebug"));
    return paDebug;
}

// The text is split into lines and joined again with CR LF before it is returned.
QString Tfmide_editor::ScriptText() const { return JoinLinesCrLf(SplitTextLines(ed->text())); }

void Tfmide_editor::SetScriptText(const QString& text) {
    if (text.isEmpty()) {
        // An empty script shows the template instead of a blank editor.
        ed->setText(TemplateText);
    } else {
        // The text is rejoined with CR LF, whatever line breaks it arrived with.
        ed->setText(SplitTextLines(text).join(QStringLiteral("\r\n")));
    }
    // Loading clears the modified flag, so a freshly set script does not count as an unsaved
    // change.
    ed->setModified(false);
    updateCaption();
}

void Tfmide_editor::SetNaziv(const QString& value) {
    FNaziv = value;
    updateCaption();
}

// isHidden rather than isVisible, so the answer does not depend on whether the window itself is
// shown yet.
bool Tfmide_editor::OutputVisible() const { return !paOutput->isHidden(); }

void Tfmide_editor::SetOutputVisible(bool visible) {
    paOutput->setVisible(visible);
    // Keeps the menu action's check mark in step; the output's close button also comes through
    // here.
    aiViewOutput->setChecked(visible);
}

}  // namespace tav::ide
