#pragma once

#include <QRect>
#include <QScrollArea>
#include <QSize>

class QDialog;
class QWidget;
class QMessageBox;

// Every dialog of the tool, message boxes too, is fitted into its screen when it is shown or
// laid out again: shrunk with its content in a scroll area when it is too large, moved back in
// when it sticks out. One application-wide filter does it; no dialog has to take part.

// The least height at which the window's layout shows everything it holds at that width,
// wrapped texts at their height for that width.
int readableHeight(const QWidget *window, int width);
// The least size at which everything the window holds is readable: from the width given (at
// least the layout's own minimum width) and that height; wider while the height does not fit
// the space.
QSize readableMinimumSize(const QWidget *window, int width, const QSize &space);
// The room the window's inside has in the area, or in its screen's available area when the area
// is not valid: the area less the window's frame.
QSize fitSpace(const QWidget *window, const QRect &area = QRect());
// Fits a window that is not a message box into the area (its screen's when not valid) as a
// dialog is fitted: its declared minimum the least size at which everything it holds is whole,
// as far as the space allows; its content in a scroll area, apart from its buttons, when even
// that does not fit; no larger than the space, and moved back in unless place is false (before it
// is first shown, where the window system still places it). True when it changed it.
bool fitWindow(QWidget *window, const QRect &area = QRect(), bool place = true);

// Installs the filter once per application; again while it exists does nothing.
void installDialogFitter();
// Fits the dialog into the area, or into its screen's available area when the area is not
// valid. True when it changed the dialog.
bool fitDialog(QDialog *dialog, const QRect &area = QRect());
// Puts the window's content, apart from its buttons and a hidden message line above them, into
// a scroll area. True when it did.
bool wrapInScrollArea(QWidget *window);
// Puts the text labels of a message box into height-limited scroll areas until it fits the
// space. True when it changed something.
bool fitMessageBox(QMessageBox *box, const QSize &space);

// A frameless scroll area that looks like the content it holds, asks for the content's size,
// and brings a label inside into view when that label is shown.
class FitScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit FitScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Whether the content shows: its own Show event comes after those of the labels in it.
    bool contentShown = false;
};
