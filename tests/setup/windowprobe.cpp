#include "windowprobe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>

// Loaded by the setup program tests into the real program (QT_QPA_GENERIC_PLUGINS, with the
// file to write as its specification): ten times a second it writes down where the program's
// windows are and, on the screen, where each shown button, label and named widget lies, how much
// of it shows and whether a label has the room its text needs. A test checks the layout by
// geometry from that; the program itself knows nothing of it.

namespace {

QJsonArray rectJson(const QRect &rect)
{
    return QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()};
}

QJsonObject widgetJson(const QWidget *widget)
{
    QJsonObject entry{{QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
                      {QStringLiteral("name"), widget->objectName()},
                      {QStringLiteral("rect"), rectJson(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()))}};
    // The part not cut off by the widgets around it (a scroll area's viewport, the window).
    const QRect shown = widget->visibleRegion().boundingRect();
    entry.insert(QStringLiteral("shown"), rectJson(QRect(widget->mapToGlobal(shown.topLeft()), shown.size())));
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        entry.insert(QStringLiteral("text"), button->text());
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        entry.insert(QStringLiteral("text"), label->text());
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        const bool wideEnough = label->wordWrap() || label->width() >= label->minimumSizeHint().width();
        entry.insert(QStringLiteral("whole"), label->height() >= needed && wideEnough);
    }
    return entry;
}

class WindowProbe : public QObject
{
public:
    explicit WindowProbe(const QString &path) : path(path)
    {
        connect(&timer, &QTimer::timeout, this, &WindowProbe::write);
        timer.start(100);
    }

private:
    void write()
    {
        QJsonArray windows;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            QJsonArray widgets;
            for (QWidget *widget : window->findChildren<QWidget *>()) {
                const bool listed = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLabel *>(widget)
                                    || !widget->objectName().isEmpty();
                if (listed && widget->isVisible() && !widget->objectName().startsWith(QLatin1String("qt_")))
                    widgets.append(widgetJson(widget));
            }
            QScreen *screen = window->screen();
            windows.append(
                QJsonObject{{QStringLiteral("title"), window->windowTitle()},
                            {QStringLiteral("frame"), rectJson(window->frameGeometry())},
                            {QStringLiteral("geometry"), rectJson(window->geometry())},
                            {QStringLiteral("minimum"), QJsonArray{window->minimumWidth(), window->minimumHeight()}},
                            {QStringLiteral("screen"), rectJson(screen ? screen->geometry() : QRect())},
                            {QStringLiteral("widgets"), widgets}});
        }
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(windows).toJson(QJsonDocument::Compact));
            file.commit();
        }
    }

    QString path;
    QTimer timer;
};

} // namespace

QObject *WindowProbePlugin::create(const QString &, const QString &specification)
{
    return new WindowProbe(specification);
}
