#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

// The setup code pairs an app with a server: it carries the server's HTTPS base URLs and the
// fingerprint of its certificate, so the app can reach the server and trust exactly that
// certificate without any certificate authority. Both programs build this in.

inline constexpr char setupCodePrefix[] = "vellart-server:";
inline constexpr int setupCodeMaxUrls = 4;

// Lower-case hexadecimal SHA-256 of data; the certificate fingerprint is this of its DER bytes.
QString sha256Hex(const QByteArray &data);

QString setupCode(const QStringList &baseUrls, const QString &fingerprint);
QString setupCodeForAddress(const QString &baseUrl, const QString &fingerprint);

// What the address ranking needs to know of one network interface; kept apart from
// QNetworkInterface so the ranking can be checked against made-up interfaces.
struct NetworkInterfaceInfo
{
    QString humanReadableName;
    QString name;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
    QList<QHostAddress> addresses;
};

// Words that mark a virtual, tunnel or otherwise unsuitable interface in its label.
QStringList unsuitableInterfaceWords();

QList<NetworkInterfaceInfo> networkInterfaceInfos();
QList<QHostAddress> rankUsableAddresses(const QList<NetworkInterfaceInfo> &interfaces);
// The addresses a server on this machine can be reached at, best first.
QList<QHostAddress> usableAddresses();

// The pairing document: one setup code per address the HTTPS listener can be reached at,
// or the reason why there is none.
QJsonObject setupCodeInfo(const QString &name, const QString &host, const QString &httpsAddress, int httpsPort,
                          const QString &fingerprint, const QList<QHostAddress> &addresses);
