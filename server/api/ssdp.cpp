/*
 * Turns SSDP datagrams into a message kind plus headers, decides whether a search is meant for
 * this device, and builds the texts that announce or describe it. An incoming datagram passes
 * through parseSsdpMessage and then isSearchForDevice; for a match, answerSearchTarget yields the
 * ST value that searchResponse expects, and mx() yields the wait limit for answerDelayMs. The
 * functions share no state. Texts from SsdpDeviceInfo go through headerSafe before they enter a
 * header line or the XML.
 */
#include "server/api/ssdp.h"

#include <QByteArrayList>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>

int SsdpMessage::mx() const
{
    bool ok = false;
    // A missing header reads as an empty string, which toInt rejects, so absent and malformed
    // values share the fallback.
    const int value = headers.value(QByteArrayLiteral("MX")).trimmed().toInt(&ok);
    if (!ok)
        return 1;
    // MX 0 becomes 1 and MX 120 becomes 5.
    return std::clamp(value, 1, 5);
}

// An empty datagram or an unknown start line gives kind None and no headers.
SsdpMessage parseSsdpMessage(const QByteArray &datagram)
{
    SsdpMessage message;
    if (datagram.isEmpty())
        return message;
    // Splitting at the line feed and trimming each line accepts both CRLF and bare LF endings.
    const QByteArrayList lines = datagram.split('\n');

    const QByteArray first = lines.first().trimmed().toUpper();
    if (first.startsWith("M-SEARCH * HTTP/1."))
        message.kind = SsdpMessage::SearchRequest;
    else if (first.startsWith("NOTIFY * HTTP/1."))
        message.kind = SsdpMessage::Notification;
    else if (first.startsWith("HTTP/1.") && first.mid(8).trimmed().startsWith("200"))
        message.kind = SsdpMessage::Answer;
    else
        return message;

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        // The empty line ends the headers; whatever follows is not parsed.
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon (-1) and lines with an empty name (0).
        if (colon < 1)
            continue;
        const QByteArray name = line.left(colon).trimmed().toUpper();
        // Only the first colon separates, so a URL value keeps its own colons.
        if (!message.headers.contains(name))
            message.headers.insert(name, QString::fromUtf8(line.mid(colon + 1)).trimmed());
    }
    return message;
}

QByteArray deviceType()
{
    return QByteArrayLiteral("urn:vellart-inventory:device:VellartServer:1");
}

// Compares whole strings, ignoring case; uuid is passed bare, without the "uuid:" prefix.
bool searchTargetMatches(const QString &st, const QString &uuid)
{
    const QString target = st.trimmed();
    const auto is = [&target](const QString &candidate) { return target.compare(candidate, Qt::CaseInsensitive) == 0; };
    return is(QStringLiteral("ssdp:all")) || is(QStringLiteral("upnp:rootdevice")) || is(QStringLiteral("uuid:") + uuid)
           || is(QString::fromLatin1(deviceType()));
}

// A missing MAN or ST header reads as empty and so refuses the search.
bool isSearchForDevice(const SsdpMessage &message, const QString &uuid)
{
    if (message.kind != SsdpMessage::SearchRequest)
        return false;
    // Quotes around the value do not matter: a substring test covers both spellings.
    if (!message.headers.value(QByteArrayLiteral("MAN")).contains(QLatin1String("ssdp:discover"), Qt::CaseInsensitive))
        return false;
    return searchTargetMatches(message.headers.value(QByteArrayLiteral("ST")), uuid);
}

// Any other target is echoed in the requester's own spelling.
QByteArray answerSearchTarget(const QString &st)
{
    if (st.trimmed().compare(QLatin1String("ssdp:all"), Qt::CaseInsensitive) == 0)
        return deviceType();
    return st.toUtf8();
}

int answerDelayMs(int mx, quint32 r)
{
    // Even mx 1 gives 1000, so with the present constant the bound is 600 for every mx.
    const quint64 bound = std::min<quint64>(quint64(std::max(mx, 1)) * 1000, ssdpAnswerDelayBoundMs);
    // Scales r by multiply and shift: r = 2^31 gives 300, the largest r gives 599. The product
    // needs 64 bits.
    return int((quint64(r) * bound) >> 32);
}

// A version 5 UUID is a hash of its inputs, so the same machine and instance name give the same
// identity at every start with nothing stored. Changing the namespace constant or the joined data
// makes the server appear as a new device.
QString deviceUuid(const QString &instanceName)
{
    const QByteArray data = QSysInfo::machineUniqueId() + '/' + instanceName.toUtf8();
    return QUuid::createUuidV5(QUuid(QLatin1String(ssdpUuidNamespace)), data).toString(QUuid::WithoutBraces);
}

// Drops control characters, above all CR and LF: inside a value they would end the header line and
// turn the rest into another header. "a\r\nb" becomes "ab".
QString headerSafe(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        result.append(c);
    }
    return result.trimmed();
}

QByteArray serverHeaderValue(const SsdpDeviceInfo &info)
{
    return headerSafe(QSysInfo::productType() + QLatin1Char('/') + QSysInfo::productVersion()).toUtf8()
           + " UPnP/1.1 VellartServer/" + headerSafe(info.version).toUtf8();
}

QByteArray usnValue(const SsdpDeviceInfo &info)
{
    return "uuid:" + headerSafe(info.uuid).toUtf8() + "::" + deviceType();
}

namespace {

QByteArray hostLine()
{
    return "HOST: " + QByteArray(ssdpMulticastGroup) + ':' + QByteArray::number(ssdpPort);
}

// The extra CRLF forms the empty line that ends the headers.
QByteArray messageOf(const QByteArrayList &lines)
{
    QByteArray message;
    for (const QByteArray &line : lines)
        message += line + "\r\n";
    return message + "\r\n";
}

} // namespace

QByteArray notifyMessage(const SsdpDeviceInfo &info, bool alive)
{
    QByteArrayList lines = {
        QByteArrayLiteral("NOTIFY * HTTP/1.1"),
        hostLine(),
        "NT: " + deviceType(),
        alive ? QByteArrayLiteral("NTS: ssdp:alive") : QByteArrayLiteral("NTS: ssdp:byebye"),
        "USN: " + usnValue(info),
    };
    // A byebye carries only what identifies the device; lifetime and location matter only while it
    // is there.
    if (alive) {
        // The lifetime of 1800 s is twice the announce period of 900 s, so one lost announcement
        // does not expire the device.
        lines << "CACHE-CONTROL: max-age=" + QByteArray::number(ssdpMaxAgeSeconds)
              << "LOCATION: " + headerSafe(info.location).toUtf8() << "SERVER: " + serverHeaderValue(info)
              << "X-VELLARTSERVER-NAME: " + headerSafe(info.friendlyName).toUtf8();
    }
    return messageOf(lines);
}

QByteArray searchResponse(const SsdpDeviceInfo &info, const QByteArray &searchTarget)
{
    return messageOf({
        QByteArrayLiteral("HTTP/1.1 200 OK"),
        "CACHE-CONTROL: max-age=" + QByteArray::number(ssdpMaxAgeSeconds),
        QByteArrayLiteral("EXT:"),
        "LOCATION: " + headerSafe(info.location).toUtf8(),
        "SERVER: " + serverHeaderValue(info),
        "ST: " + searchTarget,
        "USN: " + usnValue(info),
        "X-VELLARTSERVER-NAME: " + headerSafe(info.friendlyName).toUtf8(),
    });
}

QByteArray deviceDescriptionXml(const SsdpDeviceInfo &info)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                        "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
                                        "  <specVersion><major>1</major><minor>1</minor></specVersion>\n"
                                        "  <device>\n"
                                        "    <deviceType>%1</deviceType>\n"
                                        "    <friendlyName>%2</friendlyName>\n"
                                        "    <manufacturer>Vellart Inventory</manufacturer>\n"
                                        "    <modelName>VellartServer</modelName>\n"
                                        "    <modelNumber>%3</modelNumber>\n"
                                        "    <UDN>uuid:%4</UDN>\n"
                                        "  </device>\n"
                                        "</root>\n");
    // One arg call with all four texts replaces the markers in a single pass, so a "%3" inside a
    // friendly name stays as it is; chained calls would replace it.
    return text
        .arg(QString::fromLatin1(deviceType()), headerSafe(info.friendlyName).toHtmlEscaped(),
             headerSafe(info.version).toHtmlEscaped(), headerSafe(info.uuid).toHtmlEscaped())
        .toUtf8();
}
