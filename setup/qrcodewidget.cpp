/*
 * Keeps the modules of the last text and scales them to the current size at each paint, so
 * resizing needs no new encoding.
 */
#include "setup/qrcodewidget.h"

#include "setup/qrcode.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

QrCodeWidget::QrCodeWidget(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void QrCodeWidget::setText(const QString &newText)
{
    text = newText;
    modules = text.isEmpty() ? QList<QByteArray>() : encodeQrCode(text.toUtf8());
    update();
}

QSize QrCodeWidget::sizeHint() const
{
    return QSize(300, 300);
}

QSize QrCodeWidget::minimumSizeHint() const
{
    return QSize(180, 180);
}

void QrCodeWidget::paintEvent(QPaintEvent *)
{
    if (modules.isEmpty())
        return;
    // Whole pixels per module keep every module the same size, which readers need; the
    // 8 are the quiet zone of four modules on each side.
    const int n = int(modules.size());
    // At 300 by 300 pixels a version 1 symbol (n = 21) gets 300 / 29 = 10 pixels per module. The
    // lower bound of 1 avoids an empty image in a tiny widget, where the symbol is cut off at the
    // edges.
    const int moduleSize = std::max(1, std::min(width(), height()) / (n + 8));
    const int side = moduleSize * (n + 8);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends this painter before the image is drawn.
        QPainter imagePainter(&image);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (modules[i][j])
                    imagePainter.fillRect(moduleSize * (j + 4), moduleSize * (i + 4), moduleSize, moduleSize,
                                          Qt::black);
            }
        }
    }
    QPainter painter(this);
    painter.drawImage((width() - side) / 2, (height() - side) / 2, image);
}
