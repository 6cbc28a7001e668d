#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// SSDP (the discovery part of UPnP) as text: parsing datagrams and building the server's
// announcements, search answers and device description. No sockets here.

inline constexpr char ssdpMulticastGroup[] = "239.255.255.250";
inline constexpr quint16 ssdpPort = 1900;
inline constexpr int ssdpAnnouncePeriodMs = 900000;
inline constexpr int ssdpMaxAgeSeconds = 1800;
inline constexpr int ssdpMaxDatagramBytes = 2048;
inline constexpr int ssdpAnswerDelayBoundMs = 600;
inline constexpr int ssdpMulticastTtl = 2;
inline constexpr char ssdpUuidNamespace[] = "{6f1c2a54-8e0b-4c3d-9a57-3b1f0e9d7c21}";

// The texts every message is built from.
struct SsdpDeviceInfo
{
    QString location;
    QString uuid;
    QString friendlyName;
    QString version;
};

struct SsdpMessage
{
    enum Kind { None = 0, SearchRequest = 1, Notification = 2, Answer = 3 };

    int kind = None;
    // Upper-cased header name -> value; the first line of a name wins.
    QMap<QByteArray, QString> headers;

    // The MX header clamped to 1..5; 1 when missing or not a number.
    int mx() const;
};

SsdpMessage parseSsdpMessage(const QByteArray &datagram);
bool searchTargetMatches(const QString &st, const QString &uuid);
// A search request that asks for ssdp:discover and looks for this device.
bool isSearchForDevice(const SsdpMessage &message, const QString &uuid);
// The search target an answer carries: ssdp:all is answered with the device type.
QByteArray answerSearchTarget(const QString &st);
// Milliseconds to wait before answering, from a 32-bit random number r: uniform in
// [0, min(mx * 1000, 600)).
int answerDelayMs(int mx, quint32 r);

QString deviceUuid(const QString &instanceName);
QByteArray deviceType();
QString headerSafe(const QString &text);
QByteArray serverHeaderValue(const SsdpDeviceInfo &info);
QByteArray usnValue(const SsdpDeviceInfo &info);
QByteArray notifyMessage(const SsdpDeviceInfo &info, bool alive);
QByteArray searchResponse(const SsdpDeviceInfo &info, const QByteArray &searchTarget);
QByteArray deviceDescriptionXml(const SsdpDeviceInfo &info);
