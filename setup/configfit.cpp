/*
 * Makes dialogs fit the screen by shrinking and moving them and, where the content is still too
 * large, letting it scroll. installDialogFitter puts one Fitter on the application; it watches
 * dialogs being shown or laid out and calls fitDialog after the event. Message boxes go on to
 * fitMessageBox, which puts their text labels into scroll areas, and ordinary dialogs to
 * fitWindow, which sets a readable minimum size and wraps the content if that is too large. Both
 * run inside fitInto, which works out the space, marks the window busy and finally corrects its
 * position.
 */
#include "setup/configfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

namespace {

// Dynamic property on the window being fitted: fitInto sets it, and Fitter, fitWindow and
// fitDialog leave a window alone while it is true.
const char BusyProperty[] = "dialogFitBusy";
// The object name by which wrapInScrollArea recognises a window it has already wrapped.
const QString ScrollName = QStringLiteral("dialogFitScroll");
constexpr int MinAreaWidth = 160;
constexpr int MinAreaHeight = 80;
constexpr int MinLabelAreaHeight = 60;
// Qt's maximum size for a widget without a limit; fitMessageBox uses it to tell whether a label's
// area has been given a height yet.
constexpr int WidgetSizeMax = 16777215;

class Fitter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::LayoutRequest) {
            // A dialog embedded in another widget is no window and is skipped. A layout request
            // counts only once the dialog is visible; before that, its Show event will bring it
            // here.
            auto *dialog = qobject_cast<QDialog *>(object);
            if (dialog && dialog->isWindow() && !dialog->property(BusyProperty).toBool()
                && (type == QEvent::Show || dialog->isVisible())) {
                // Never inside the event: after it, once the dialog has its size and place.
                QPointer<QDialog> guarded(dialog);
                QTimer::singleShot(0, dialog, [guarded] {
                    if (guarded && guarded->isVisible())
                        fitDialog(guarded);
                });
            }
        }
        // The event is only observed: the base class answers false, so it goes on to its receiver.
        return QObject::eventFilter(object, event);
    }
};

// The fitter belongs to the application object and dies with it. The QPointer then turns null, so
// installDialogFitter can install a new one for a later application.
QPointer<Fitter> &theFitter()
{
    static QPointer<Fitter> fitter;
    return fitter;
}

// Measured from the real frame when there is one: a frame at x 100 around content at x 108 gives a
// left margin of 8. A window that is not visible, or whose frame equals its content, gets an
// estimate from the style.
QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (window->isVisible() && frame.isValid() && frame != inner && frame.contains(inner))
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    const int frameWidth = window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window) + 6;
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(frameWidth, titleBar + frameWidth, frameWidth, frameWidth);
}

QSize spaceIn(const QRect &area, const QMargins &margins)
{
    return QSize(area.width() - margins.left() - margins.right(), area.height() - margins.top() - margins.bottom());
}

// The available area leaves out space the desktop reserves, such as a taskbar. Without a screen
// the result is an invalid rectangle, which callers have to test for.
QRect screenArea(const QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool tooLarge(const QSize &size, const QSize &space)
{
    return size.height() > space.height() || size.width() > space.width();
}

// A row made only of buttons, spacers apart, with at least one button.
bool onlyButtons(QLayout *layout)
{
    int buttons = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->spacerItem())
            continue;
        QWidget *widget = item->widget();
        // A nested layout has no widget, so a row that contains one is treated as content and not
        // as buttons.
        if (!widget || !(qobject_cast<QAbstractButton *>(widget) || qobject_cast<QDialogButtonBox *>(widget)))
            return false;
        ++buttons;
    }
    return buttons > 0;
}

// Buttons stay out of the scroll area so that they remain in reach however far the content is
// scrolled.
bool staysOutside(QLayoutItem *item)
{
    if (qobject_cast<QDialogButtonBox *>(item->widget()))
        return true;
    return item->layout() && onlyButtons(item->layout());
}

// Places the window inside the area less its frame: right and bottom first, so that top and left
// win when it is larger.
bool clampPosition(QWidget *window, const QRect &area, const QMargins &margins)
{
    const QRect allowed = area.marginsRemoved(margins);
    QRect geometry = window->geometry();
    const QPoint before = geometry.topLeft();
    if (geometry.right() > allowed.right())
        geometry.moveRight(allowed.right());
    if (geometry.bottom() > allowed.bottom())
        geometry.moveBottom(allowed.bottom());
    if (geometry.left() < allowed.left())
        geometry.moveLeft(allowed.left());
    if (geometry.top() < allowed.top())
        geometry.moveTop(allowed.top());
    if (geometry.topLeft() == before)
        return false;
    window->move(geometry.topLeft());
    return true;
}

// The width a window is read at: its own, but no wider than its layout asks for, so that one
// made wider by hand can be made narrow again.
int readingWidth(const QWidget *window)
{
    // A window pulled to 900 whose layout asks for 480 is read at 480. Read at 900, that width
    // would become its minimum in fitContent and it could not be narrowed again.
    const QLayout *layout = window->layout();
    return layout ? std::min(window->width(), layout->totalSizeHint().width()) : window->width();
}

bool fitContent(QWidget *window, const QSize &space)
{
    bool changed = false;
    QSize minimum = readableMinimumSize(window, readingWidth(window), space);
    // wrapInScrollArea answers false for a window it has wrapped before or whose layout is not
    // vertical; such a window is only capped below. After wrapping, the layout is activated at
    // once so that the second measurement sees the scroll area.
    if (tooLarge(minimum, space) && wrapInScrollArea(window)) {
        window->layout()->activate();
        changed = true;
        minimum = readableMinimumSize(window, readingWidth(window), space);
    }
    // It grows to what it shows, as far as the space allows.
    const QSize declared(std::min(minimum.width(), space.width()), std::min(minimum.height(), space.height()));
    // Raising the minimum also enlarges a smaller window. A minimum of 500 x 1300 in a space of
    // 1900 x 1000 is declared as 500 x 1000.
    if (window->layout() && declared != window->minimumSize()) {
        window->setMinimumSize(declared);
        changed = true;
    }
    const QSize target(std::min(window->width(), space.width()), std::min(window->height(), space.height()));
    if (target != window->size()) {
        // A resize stops at the minimum size, so the minimum is lowered first. This matters for a
        // window without a layout, whose own minimum was not capped above.
        window->setMinimumSize(std::min(window->minimumWidth(), space.width()),
                               std::min(window->minimumHeight(), space.height()));
        window->resize(target);
        changed = true;
        if (tooLarge(window->size(), space))
            qWarning().noquote() << QStringLiteral("the dialog \"%1\" does not fit the screen and could not be made "
                                                   "to (%2 x %3 in %4 x %5)")
                                        .arg(window->windowTitle())
                                        .arg(window->width())
                                        .arg(window->height())
                                        .arg(space.width())
                                        .arg(space.height());
    }
    return changed;
}

// The frame, the space and the position of a window around the step that fits what it holds.
template <typename FitInside>
bool fitInto(QWidget *window, const QRect &givenArea, FitInside fitInside, bool place = true)
{
    const QRect area = givenArea.isValid() ? givenArea : screenArea(window);
    if (!area.isValid())
        return false;
    // Resizing and laying out send events that would start another pass through Fitter, so they
    // are ignored until the flag is taken back below. A return added in between would leave the
    // window busy, and it would not be fitted again.
    window->setProperty(BusyProperty, true);
    const QMargins margins = frameMargins(window);
    bool changed = fitInside(spaceIn(area, margins));
    // The position comes after the fitting because it depends on the final size.
    if (place && clampPosition(window, area, margins))
        changed = true;
    window->setProperty(BusyProperty, false);
    return changed;
}

// One message-box label in its scroll area, sized for the limit; gives the height it got.
int setLabelAreaHeight(QLabel *label, FitScrollArea *area, QMessageBox *box, const QSize &space, int limit)
{
    const int scrollBar = area->verticalScrollBar()->sizeHint().width();
    int width = 0;
    if (box->width() > space.width()) {
        // The box's excess width comes off the area's minimum: with a box of 1200, a space of 1000
        // and an area minimum of 700, the new minimum is 500. It does not go below MinAreaWidth.
        area->setMinimumWidth(std::max(MinAreaWidth, area->minimumWidth() - box->width() + space.width()));
        width = area->minimumWidth();
    } else {
        width = std::max(area->width(), area->minimumWidth());
    }
    width -= 2 * area->frameWidth();
    int height = label->hasHeightForWidth() ? label->heightForWidth(width) : label->sizeHint().height();
    // Text over the limit brings a vertical scroll bar, which narrows the line, so the height is
    // measured again at the width that is left.
    if (height > limit && label->hasHeightForWidth())
        height = label->heightForWidth(width - scrollBar);
    // With a limit of 300, a text of 500 gets 300 and a text of 40 gets the floor of 60.
    const int result =
        std::max(MinLabelAreaHeight, std::min(std::max(MinLabelAreaHeight, limit), height + 2 * area->frameWidth()));
    // Equal minimum and maximum pin the height, and fitMessageBox reads the maximum back as the
    // limit on a later pass.
    area->setMinimumHeight(result);
    area->setMaximumHeight(result);
    area->updateGeometry();
    box->layout()->invalidate();
    // Sent, not posted, so that the box has its new size before this returns; fitMessageBox
    // measures it right after.
    QEvent request(QEvent::LayoutRequest);
    QApplication::sendEvent(box, &request);
    return result;
}

// The label's scroll area: the one it is in already, or a new one in its grid cell.
FitScrollArea *labelArea(QLabel *label, QMessageBox *box, QGridLayout *grid, const QSize &space)
{
    QWidget *parent = label->parentWidget();
    // A label inside a scroll area has the viewport as its parent and the area as its grandparent.
    if (auto *existing = qobject_cast<FitScrollArea *>(parent ? parent->parentWidget() : nullptr))
        return existing;
    const int index = grid->indexOf(label);
    if (index < 0)
        return nullptr;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    // The cell has to be read before removeWidget, which drops it; the area then takes the same
    // cell and spans.
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    const int labelWidth = label->width();
    grid->removeWidget(label);
    auto *area = new FitScrollArea(box);
    area->setObjectName(ScrollName);
    area->setWidget(label);
    // The label's width is kept up to the space less 120: a label of 700 stays at 700 in a space
    // of 1000 but gets 480 in one of 600.
    area->setMinimumWidth(std::max(MinAreaWidth, std::min(labelWidth, std::max(MinAreaWidth, space.width() - 120))));
    grid->addWidget(area, row, column, rowSpan, columnSpan);
    area->show();
    return area;
}

// Stores no list: it makes the area an event filter of the labels present now, which is how
// FitScrollArea::eventFilter learns that one is shown later.
void collectLabels(QWidget *widget, FitScrollArea *area)
{
    for (QLabel *label : widget->findChildren<QLabel *>())
        label->installEventFilter(area);
}

} // namespace

int readableHeight(const QWidget *window, int width)
{
    const QLayout *layout = window->layout();
    if (!layout)
        return window->minimumSizeHint().height();
    int height = layout->totalMinimumSize().height();
    // Wrapped texts need their height at this width, which the plain minimum does not count.
    if (layout->hasHeightForWidth())
        height = std::max(height, layout->totalMinimumHeightForWidth(width));
    return height;
}

QSize readableMinimumSize(const QWidget *window, int width, const QSize &space)
{
    const QLayout *layout = window->layout();
    int w = std::max(width, layout ? layout->totalMinimumSize().width() : window->minimumSizeHint().width());
    int h = readableHeight(window, w);
    // Narrow, wrapped texts grow tall: wider, until the height fits the space.
    constexpr int Step = 16;
    // If the height at 300 is too much, 316 is tried, then 332, up to the width of the space. The
    // result can still be too tall, and fitContent takes that as the sign to wrap the content.
    while (h > space.height() && w < space.width()) {
        w = std::min(w + Step, space.width());
        h = readableHeight(window, w);
    }
    return QSize(w, h);
}

QSize fitSpace(const QWidget *window, const QRect &area)
{
    const QRect within = area.isValid() ? area : screenArea(window);
    // Without a screen the space is Qt's maximum, so no window counts as too large.
    return within.isValid() ? spaceIn(within, frameMargins(window)) : QSize(WidgetSizeMax, WidgetSizeMax);
}

bool fitWindow(QWidget *window, const QRect &area, bool place)
{
    if (!window || window->property(BusyProperty).toBool())
        return false;
    return fitInto(
        window, area, [window](const QSize &space) { return fitContent(window, space); }, place);
}

void installDialogFitter()
{
    QPointer<Fitter> &fitter = theFitter();
    // A second call does nothing, and so does a call before the application object exists.
    if (fitter || !QCoreApplication::instance())
        return;
    fitter = new Fitter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(fitter);
}

bool fitDialog(QDialog *dialog, const QRect &area)
{
    if (!dialog || dialog->property(BusyProperty).toBool())
        return false;
    // Compared by class name through the meta-object, which also covers subclasses and needs no
    // link to the print module.
    for (const char *untouched : {"QFileDialog", "QColorDialog", "QPrintDialog", "QAbstractPrintDialog"}) {
        if (dialog->inherits(untouched))
            return false;
    }
    auto *box = qobject_cast<QMessageBox *>(dialog);
    if (!box)
        return fitWindow(dialog, area);
    // A message box that fits keeps its size, but fitInto still moves it into the area. Its
    // minimum size is not touched the way fitContent does it.
    return fitInto(box, area,
                   [box](const QSize &space) { return tooLarge(box->size(), space) && fitMessageBox(box, space); });
}

bool wrapInScrollArea(QWidget *window)
{
    for (QObject *child : window->children()) {
        if (qobject_cast<FitScrollArea *>(child) && child->objectName() == ScrollName)
            return false;
    }
    auto *layout = qobject_cast<QBoxLayout *>(window->layout());
    if (!layout || (layout->direction() != QBoxLayout::TopToBottom && layout->direction() != QBoxLayout::BottomToTop)
        || layout->count() == 0)
        return false;

    // Counts the leading items that go into the scroll area. Two groups, a hidden message label
    // and a button box start at 4; the buttons make it 3 and the label 2, so just the groups move.
    int wrapped = layout->count();
    if (staysOutside(layout->itemAt(wrapped - 1)))
        --wrapped;
    // A message line that is shown only later stays with the buttons.
    while (wrapped > 1) {
        auto *label = qobject_cast<QLabel *>(layout->itemAt(wrapped - 1)->widget());
        // Children of a window not yet shown are hidden as well; the attribute singles out a label
        // on which hide() was really called.
        if (!label || !label->isHidden() || !label->testAttribute(Qt::WA_WState_ExplicitShowHide))
            break;
        --wrapped;
    }
    if (wrapped < 1)
        return false;

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(layout->spacing());
    for (int i = 0; i < wrapped; ++i) {
        // Index 0 each time, because takeAt moves the rest up. The stretch is read first, as it
        // leaves the layout with the item.
        const int stretch = layout->stretch(0);
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // The old item goes first: while it lives, the widget's new item is not the one its
            // size changes reach, and the layout keeps the height a text had when it was wrapped.
            const Qt::Alignment alignment = item->alignment();
            delete item;
            contentLayout->addWidget(widget, stretch, alignment);
        } else if (QLayout *sub = item->layout()) {
            // A layout that still has a parent cannot be added to another one.
            sub->setParent(nullptr);
            contentLayout->addLayout(sub, stretch);
        } else {
            contentLayout->addItem(item);
            contentLayout->setStretch(contentLayout->count() - 1, stretch);
        }
    }
    auto *area = new FitScrollArea(window);
    area->setObjectName(ScrollName);
    area->setWidget(content);
    // The stretch of 1 gives spare height to the content, and the buttons left behind keep theirs.
    layout->insertWidget(0, area, 1);
    collectLabels(content, area);
    return true;
}

bool fitMessageBox(QMessageBox *box, const QSize &space)
{
    auto *grid = box ? qobject_cast<QGridLayout *>(box->layout()) : nullptr;
    if (!box || !box->isVisible() || !grid)
        return false;
    bool changed = false;
    // Qt 6.4's own names of the two text labels of a message box.
    for (const char *name : {"qt_msgbox_informativelabel", "qt_msgbox_label"}) {
        // The informative text gives way first; the main text is left whole if that was enough.
        if (!tooLarge(box->size(), space))
            break;
        auto *label = box->findChild<QLabel *>(QString::fromLatin1(name));
        if (!label || label->text().isEmpty())
            continue;
        FitScrollArea *area = labelArea(label, box, grid, space);
        if (!area)
            continue;
        changed = true;
        // A height set by an earlier pass stays the limit, so the area does not grow back and make
        // the box too large again.
        const int limit = area->maximumHeight() < WidgetSizeMax ? area->maximumHeight() : space.height();
        int height = setLabelAreaHeight(label, area, box, space, limit);
        for (int i = 0; i < 4; ++i) {
            const bool tooTall = box->height() > space.height() && height > MinLabelAreaHeight;
            const bool tooWide = box->width() > space.width() && area->minimumWidth() > MinAreaWidth;
            if (!tooTall && !tooWide)
                break;
            // The box's excess height comes off the area: a box of 900 in a space of 700 brings an
            // area of 400 to a limit of 200. The box may not shrink by exactly that much, hence up
            // to four rounds, ending early at the floors.
            height = setLabelAreaHeight(label, area, box, space, height - std::max(0, box->height() - space.height()));
        }
    }
    return changed;
}

FitScrollArea::FitScrollArea(QWidget *parent) : QScrollArea(parent)
{
    // The content follows the viewport's width, so texts wrap to it before any sideways scrolling
    // is needed.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
}

QSize FitScrollArea::sizeHint() const
{
    QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    QSize hint = content->sizeHint();
    // Before the area is visible its viewport has no dependable width, so the content's plain hint
    // is used until then.
    if (content->hasHeightForWidth() && width() > 0 && isVisible())
        hint.setHeight(content->heightForWidth(viewport()->width()));
    hint += QSize(2 * frameWidth(), 2 * frameWidth());
    // Applies to an area whose height was pinned: a hint of 400 x 500 under a maximum of 200
    // becomes 200 high and wider by the scroll bar.
    if (hint.height() > maximumHeight())
        hint = QSize(hint.width() + verticalScrollBar()->sizeHint().width(), maximumHeight());
    hint.setWidth(std::min(hint.width(), maximumWidth()));
    return hint;
}

// This small minimum is what lets a wrapped window shrink: content of 600 x 900 asks for just 160
// x 80, while content of 300 x 40 asks for 160 x 40.
QSize FitScrollArea::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return QSize(std::min(hint.width(), MinAreaWidth), std::min(hint.height(), MinAreaHeight));
}

bool FitScrollArea::eventFilter(QObject *object, QEvent *event)
{
    // Labels that show as the content appears with them are left where they are (the content
    // shows from its top); only one shown in it later is brought into view.
    if (object == widget() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        contentShown = event->type() == QEvent::Show;
    else if (event->type() == QEvent::Show && contentShown && object != viewport()) {
        auto *label = qobject_cast<QLabel *>(object);
        if (label && widget() && widget()->isAncestorOf(label)) {
            // Put off until the layout has given the label its place. The label may be gone or
            // hidden again by then, so both are checked.
            QPointer<QLabel> guarded(label);
            QTimer::singleShot(0, this, [this, guarded] {
                if (guarded && guarded->isVisible())
                    ensureWidgetVisible(guarded, 50, 50);
            });
        }
    }
    // QScrollArea follows size changes of its content through this same filter, so the base class
    // has to see the event too.
    return QScrollArea::eventFilter(object, event);
}
