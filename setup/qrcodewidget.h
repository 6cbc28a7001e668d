#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

// Paints a text as a QR code, centred with a quiet zone of four modules, in whole pixels per
// module; paints nothing when there is no text or it is too long for a symbol.
class QrCodeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QrCodeWidget(QWidget *parent = nullptr);

    // Encodes the text's UTF-8 bytes anew, even when it has not changed, and repaints.
    void setText(const QString &text);
    // Whether the last text gave a symbol (false for no text or one too long).
    bool hasSymbol() const { return !modules.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text;
    QList<QByteArray> modules;
};
