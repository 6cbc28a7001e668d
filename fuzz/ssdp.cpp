// One SSDP datagram as the discovery responder reads it, and the answer it would send.
#include "fuzz/fuzzsupport.h"

#include "server/api/ssdp.h"

FUZZ_TARGET(ssdp)(const uint8_t *data, size_t size)
{
    if (size > size_t(ssdpMaxDatagramBytes))
        return 0; // the responder never reads more
    const QByteArray datagram = fuzzBytes(data, size);
    const SsdpMessage message = parseSsdpMessage(datagram);
    const int mx = message.mx();
    FUZZ_CHECK(mx >= 1 && mx <= 5, QString::number(mx));

    const quint32 random =
        size >= 4 ? quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | data[3] : 0xffffffffu;
    const int delay = answerDelayMs(mx, random);
    FUZZ_CHECK(delay >= 0 && delay < ssdpAnswerDelayBoundMs && delay < mx * 1000, QString::number(delay));

    const SsdpDeviceInfo info{QStringLiteral("https://127.0.0.1:8443/upnp/description.xml"),
                              QStringLiteral("6f1c2a54-8e0b-4c3d-9a57-3b1f0e9d7c21"),
                              QString::fromUtf8(datagram.left(64)), QStringLiteral("0.2.4")};
    if (isSearchForDevice(message, info.uuid)) {
        const QByteArray answer = searchResponse(info, answerSearchTarget(message.headers.value("ST")));
        // Eight header lines and the blank line: nothing from the datagram adds a line.
        FUZZ_CHECK(answer.count("\r\n") == 9 && answer.count('\n') == 9 && answer.count('\r') == 9,
                   QString::fromUtf8(answer));
    }
    const QByteArray notify = notifyMessage(info, true);
    FUZZ_CHECK(notify.count('\n') == 10 && notify.count('\r') == 10, QString::fromUtf8(notify));
    deviceDescriptionXml(info);
    return 0;
}
