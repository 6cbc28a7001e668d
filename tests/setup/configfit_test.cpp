/*
 * Builds dialogs and windows in code, shows them, hands them to the fitting functions and checks
 * where they end up, how large they are and which widgets were moved into a scroll area. Content
 * is given a fixed minimum size, so each case decides by plain numbers whether moving, widening or
 * scrolling is needed. Each widget is shown before it is fitted, and where the result depends on
 * layout or posted events these are run before measuring. The return value of a fitting call is
 * checked as well: true when something was changed, false when the window was left alone.
 */
#include "setup/configfit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Fitting dialogs into an area given explicitly, so the tests do not depend on the screen.

namespace {

// Covers x 0 to 639 and y 0 to 399; QRect::contains counts the edges as inside.
const QRect Area(0, 0, 640, 400);

// The minimum size is what forces the overflow: a layout may not squeeze the widget below it, so
// two blocks of height 300 need at least 600. The parent owns the widget.
QWidget *block(int width, int height, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setMinimumSize(width, height);
    return widget;
}

// Wholly inside the area, frame margins aside.
bool inside(const QDialog &dialog, const QRect &area)
{
    return area.contains(dialog.geometry());
}

// Looks at direct children only, so it also checks that the scroll area sits in the dialog itself
// and not deeper. Null means the dialog was not wrapped.
FitScrollArea *scrollOf(QDialog &dialog)
{
    return dialog.findChild<FitScrollArea *>(QStringLiteral("dialogFitScroll"), Qt::FindDirectChildrenOnly);
}

TEST(DialogFit, SmallDialogIsOnlyMoved)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Small"), &dialog));
    dialog.resize(200, 120);
    dialog.show();
    // At this place the dialog would reach to about 800 x 500, past the right and bottom edges,
    // though its size fits easily.
    dialog.move(600, 380);
    EXPECT_TRUE(fitDialog(&dialog, Area));
    EXPECT_EQ(dialog.size(), QSize(200, 120));
    EXPECT_TRUE(inside(dialog, Area)) << dialog.geometry().x() << "," << dialog.geometry().y();
    EXPECT_EQ(scrollOf(dialog), nullptr);
    // One well inside is left alone.
    dialog.move(100, 100);
    EXPECT_FALSE(fitDialog(&dialog, Area));
    EXPECT_EQ(dialog.pos(), QPoint(100, 100));
    EXPECT_EQ(dialog.size(), QSize(200, 120));
}

TEST(DialogFit, OversizedDialogWrappedWithButtonsAndHiddenMessageOutside)
{
    // The buttons come in two shapes, a bare row layout holding a push button and a
    // QDialogButtonBox; both must be recognised as the part that stays below the scroll area.
    for (const bool buttonRow : {false, true}) {
        SCOPED_TRACE(buttonRow);
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        QWidget *top = block(300, 300, &dialog);
        QWidget *bottom = block(300, 300, &dialog);
        layout->addWidget(top);
        layout->addWidget(bottom);
        auto *message = new QLabel(QStringLiteral("Shown later"), &dialog);
        // Hidden explicitly, so that showing the dialog does not show it. It stands directly above
        // the buttons, which is what keeps it out of the scroll area here.
        message->hide();
        layout->addWidget(message);
        QWidget *buttons = nullptr;
        if (buttonRow) {
            auto *row = new QHBoxLayout;
            row->addStretch();
            auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
            row->addWidget(ok);
            layout->addLayout(row);
            buttons = ok;
        } else {
            buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
            layout->addWidget(buttons);
        }
        dialog.show();
        ASSERT_TRUE(fitDialog(&dialog, Area));
        FitScrollArea *area = scrollOf(dialog);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(layout->itemAt(0)->widget(), area);
        EXPECT_TRUE(area->widget()->isAncestorOf(top));
        EXPECT_TRUE(area->widget()->isAncestorOf(bottom));
        EXPECT_FALSE(area->widget()->isAncestorOf(message));
        EXPECT_FALSE(area->widget()->isAncestorOf(buttons));
        // Four items went in: two blocks, the message and the buttons. The blocks now share the
        // scroll area's single item, which leaves 4 - 2 + 1 = 3.
        EXPECT_EQ(layout->count(), 3);
        EXPECT_LE(dialog.height(), Area.height());
        EXPECT_TRUE(inside(dialog, Area));

        // Shown again: the same scroll area, not a second one.
        dialog.hide();
        dialog.show();
        fitDialog(&dialog, Area);
        EXPECT_FALSE(wrapInScrollArea(&dialog));
        // Searches at every depth, so a scroll area nested inside the first would be counted too.
        EXPECT_EQ(dialog.findChildren<FitScrollArea *>().size(), 1);
    }
}

TEST(DialogFit, LabelShownInsideIsScrolledIntoView)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(block(300, 900, &dialog));
    auto *late = new QLabel(QStringLiteral("Shown later"), &dialog);
    late->hide();
    layout->addWidget(late);
    // This small block separates the hidden label from the buttons, so the label goes into the
    // scroll area with the rest, unlike the message in the test above.
    layout->addWidget(block(300, 10, &dialog));
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Close, &dialog));
    dialog.show();
    ASSERT_TRUE(fitDialog(&dialog, Area));
    FitScrollArea *area = scrollOf(dialog);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->widget()->isAncestorOf(late));
    QApplication::processEvents();
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    late->show();
    QApplication::processEvents();
    // A second pass runs whatever the first one left queued, so the scroll position is read after
    // the layout has taken in the label.
    QApplication::processEvents();
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    // The label in the viewport's coordinates: a negative top or a bottom past the viewport's
    // would mean it is still partly scrolled away.
    const QRect shown(late->mapTo(area->viewport(), QPoint(0, 0)), late->size());
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), area->viewport()->rect().bottom());
}

TEST(DialogFit, LongMessageBoxTextGoesIntoAScrollAreaFirst)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Long"), QStringLiteral("Something went wrong."),
                    QMessageBox::Ok);
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << QStringLiteral("Line %1 of what the other program said.").arg(i);
    // The informative label exists only once this text is set, so the lookup by name has to come
    // after it.
    box.setInformativeText(lines.join(QLatin1Char('\n')));
    // The box's own label names, which the fitting relies on; a Qt that renames them breaks it.
    auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    auto *main = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(informative, nullptr) << "Qt renamed the message box's informative label";
    ASSERT_NE(main, nullptr) << "Qt renamed the message box's text label";
    box.show();
    QApplication::processEvents();
    // Without a box taller than the area there would be nothing to fit, and the checks below would
    // prove nothing.
    ASSERT_GT(box.height(), Area.height());
    EXPECT_TRUE(fitDialog(&box, Area));
    QApplication::processEvents();
    ASSERT_NE(informative->parentWidget(), nullptr);
    // A scroll area's widget is a child of its viewport, so the label's grandparent is the scroll
    // area when the label alone was put into it.
    EXPECT_NE(qobject_cast<FitScrollArea *>(informative->parentWidget()->parentWidget()), nullptr);
    EXPECT_EQ(qobject_cast<FitScrollArea *>(main->parentWidget()->parentWidget()), nullptr);
    EXPECT_LE(box.height(), Area.height());
}

TEST(DialogFit, FileDialogsAreLeftAlone)
{
    QFileDialog dialog;
    // Forces Qt's own widget dialog, whose geometry the test can set and compare.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(1200, 900);
    dialog.show();
    dialog.move(500, 300);
    const QRect before = dialog.geometry();
    EXPECT_FALSE(fitDialog(&dialog, Area));
    EXPECT_EQ(dialog.geometry(), before);
}

// A window that is no dialog, fitted the same way: a long wrapped text that is too tall when
// narrow makes it wider where that is enough; where even the area's width is not, its content
// scrolls above its row of buttons. Its declared minimum never exceeds the area.
TEST(WindowFit, WiderWhereThatIsEnoughElseScrollsAboveItsButtons)
{
    // With 100 the text fits once the window is wider; 500 exceeds the area's height of 400 by
    // itself, so no width can help.
    for (const int blockHeight : {100, 500}) {
        SCOPED_TRACE(blockHeight);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *text = new QLabel(QStringLiteral("Words that wrap into many lines when narrow. ").repeated(20), &window);
        text->setWordWrap(true);
        layout->addWidget(text);
        layout->addWidget(block(200, blockHeight, &window));
        auto *row = new QHBoxLayout;
        auto *close = new QPushButton(QStringLiteral("Close"), &window);
        row->addStretch();
        row->addWidget(close);
        layout->addLayout(row);
        window.resize(200, 300);
        window.show();
        EXPECT_TRUE(fitWindow(&window, Area));
        // Applies a pending layout now, so that the minimum sizes and the text's height read below
        // are current.
        window.layout()->activate();

        const QSize space = fitSpace(&window, Area);
        EXPECT_LE(window.minimumWidth(), space.width());
        EXPECT_LE(window.minimumHeight(), space.height());
        EXPECT_LE(window.height(), space.height());
        EXPECT_TRUE(Area.contains(window.frameGeometry()));
        auto *scroll = window.findChild<FitScrollArea *>(QStringLiteral("dialogFitScroll"));
        if (blockHeight == 100) {
            // Wider, every line of the text in view.
            EXPECT_EQ(scroll, nullptr);
            EXPECT_GT(window.width(), 200);
            // The label is at least as tall as its wrapped text needs at the width it got, so no
            // line is cut.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        } else {
            ASSERT_NE(scroll, nullptr);
            EXPECT_TRUE(scroll->widget()->isAncestorOf(text));
            EXPECT_FALSE(scroll->widget()->isAncestorOf(close));
        }
    }
}

// Global because a Qt message handler is a plain function and cannot capture a local list.
QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("the dialog ")))
        warnings << message;
}

// A dialog that insists on its size, as a window manager may.
class StubbornDialog : public QDialog
{
protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QDialog::resizeEvent(event);
        // Each resize brings the large minimum back, so shrinking to 640 x 400 ends at 900 x 700
        // again. The nested resize this causes sets the same minimum, which changes nothing, and
        // so the recursion stops.
        setMinimumSize(900, 700);
    }
};

TEST(DialogFit, DialogThatCannotBeMadeToFitGivesOneWarning)
{
    StubbornDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Big"));
    auto *grid = new QGridLayout(&dialog);
    grid->addWidget(block(200, 200, &dialog), 0, 0);
    dialog.resize(900, 700);
    dialog.show();
    // Cleared after the dialog is shown, so that only warnings from the fitting call are counted.
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const bool changed = fitDialog(&dialog, Area);
    // Restored before any check, because a failing ASSERT returns from the test and would leave
    // the collector installed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(changed);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("the dialog \"Big\" does not fit the screen and could not be "
                                                      "made to (900 x 700 in ")))
        << warnings[0].toStdString();
    // Still placed at the area's top left.
    EXPECT_GE(dialog.geometry().left(), Area.left());
    // Only left and top are checked: a dialog of 900 x 700 cannot have its right and bottom edges
    // inside the area.
    EXPECT_GE(dialog.geometry().top(), Area.top());
}

TEST(DialogFit, FitterInstalledOnceFitsShownDialogs)
{
    installDialogFitter();
    // The second call must do no harm to the fitting of the dialog shown below.
    installDialogFitter();
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(block(200, 100, &dialog));
    dialog.show();
    // An unset property also reads as false, so this only rules out a busy mark left standing
    // after the show.
    EXPECT_FALSE(dialog.property("dialogFitBusy").toBool());
    QApplication::processEvents();
    // The installed fitter is given no area, so the real screen's available one is the measure
    // here.
    EXPECT_TRUE(inside(dialog, dialog.screen()->availableGeometry()));
}

} // namespace
