/*
 * Makes the server findable on the local network by answering SSDP searches and announcing itself
 * over one UDP socket. start() chooses the listener to advertise, binds, joins the multicast group
 * and only then marks the responder as running; the timer repeats the announcement until stop().
 * Both answers and announcements carry a URL worked out by locationForPeer from a fresh list of
 * interfaces, so an address that changes while running is picked up. stop() has to say goodbye
 * before it closes the socket.
 */
#include "server/api/discoveryresponder.h"

#include "server/api/listeners.h"
#include "server/config/serverconfig.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

Q_LOGGING_CATEGORY(lcDiscovery, "vellart.discovery")

namespace {

const QHostAddress &multicastGroup()
{
    static const QHostAddress group{QLatin1String(ssdpMulticastGroup)};
    return group;
}

// A listener on a wildcard has no single address to put into a URL, so all three wildcard forms
// have to be recognised here.
bool isAnyAddress(const QHostAddress &address)
{
    return address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6)
           || address == QHostAddress(QHostAddress::Any);
}

} // namespace

// Gives one entry per address, so an interface with two IPv4 addresses appears twice; callers that
// act once per interface skip repeats by name. An entry without a positive prefix length is
// dropped, because its subnet is unknown or would take in every peer.
QList<InterfaceAddress> usableIpv4Interfaces()
{
    QList<InterfaceAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || !flags.testFlag(QNetworkInterface::CanMulticast) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() <= 0)
                continue;
            result.append(InterfaceAddress{iface, entry.ip(), entry.prefixLength()});
        }
    }
    return result;
}

// The first entry whose subnet holds the peer decides. With prefix length 24, a peer that differs
// from the entry only in the last number matches, and a wildcard listener then gets that entry's
// address in the URL. The result is empty when no subnet matches or the API listens on a fixed
// address that is not IPv4; callers then send nothing.
QString locationForPeer(const QList<InterfaceAddress> &interfaces, const QString &scheme,
                        const QHostAddress &apiAddress, int apiPort, const QHostAddress &peer)
{
    for (const InterfaceAddress &entry : interfaces) {
        if (!peer.isInSubnet(entry.address, entry.prefixLength))
            continue;
        const QHostAddress host = isAnyAddress(apiAddress) ? entry.address : apiAddress;
        if (host.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        return QStringLiteral("%1://%2:%3%4")
            .arg(scheme, host.toString(), QString::number(apiPort), DiscoveryResponder::descriptionPath());
    }
    return QString();
}

DiscoveryResponder::DiscoveryResponder(const ServerConfig &config, QObject *parent)
    : QObject(parent), config(config), socket(new QUdpSocket(this)), announceTimer(new QTimer(this))
{
    connect(socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::readPending);
    connect(announceTimer, &QTimer::timeout, this, &DiscoveryResponder::announce);
}

// The socket is a child object and is deleted only after this body, so the goodbye can still be
// sent.
DiscoveryResponder::~DiscoveryResponder()
{
    stop();
}

QString DiscoveryResponder::descriptionPath()
{
    return QStringLiteral("/upnp/description.xml");
}

// Does nothing while running or when discovery is switched off. Every early return leaves running
// false, so a later call tries again from the beginning.
void DiscoveryResponder::start()
{
    if (running || !config.discoveryEnabled)
        return;

    QHostAddress httpsAddress;
    QHostAddress httpAddress;
    const bool httpsUsable =
        config.httpsEnabled && parseListenAddress(config.httpsAddress, httpsAddress) && !httpsAddress.isLoopback();
    const bool httpUsable =
        config.httpEnabled && parseListenAddress(config.httpAddress, httpAddress) && !httpAddress.isLoopback();
    // HTTPS wins when both listeners qualify. A loopback listener does not count, since other
    // devices could not reach the URL.
    if (httpsUsable) {
        scheme = QStringLiteral("https");
        apiAddress = httpsAddress;
        apiPort = config.httpsPort;
    } else if (httpUsable) {
        scheme = QStringLiteral("http");
        apiAddress = httpAddress;
        apiPort = config.httpPort;
    } else {
        qCInfo(lcDiscovery, "discovery: not started - the API only listens on this machine");
        return;
    }

    // Sharing the port lets the responder run beside other SSDP software on the same PC that
    // shares it too.
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), ssdpPort,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qCWarning(lcDiscovery, "%s",
                  qUtf8Printable(QStringLiteral("discovery: not started - cannot listen on UDP port %1: %2")
                                     .arg(ssdpPort)
                                     .arg(socket->errorString())));
        return;
    }

    const QList<InterfaceAddress> interfaces = usableIpv4Interfaces();
    QSet<QString> seen;
    int joined = 0;
    // Membership belongs to the interface, not the address, so each interface name is joined once.
    // A single successful join is enough to go on.
    for (const InterfaceAddress &entry : interfaces) {
        if (seen.contains(entry.iface.name()))
            continue;
        seen.insert(entry.iface.name());
        if (socket->joinMulticastGroup(multicastGroup(), entry.iface))
            ++joined;
    }
    if (joined == 0) {
        const QString why = interfaces.isEmpty() ? QStringLiteral("no network connection") : socket->errorString();
        qCWarning(lcDiscovery, "%s",
                  qUtf8Printable(QStringLiteral("discovery: not started - no network to listen on (%1)").arg(why)));
        // Releases the port, so that a later start() can bind again.
        socket->close();
        return;
    }

    // The time to live bounds how many routers an announcement may cross; loopback lets programs
    // on this PC hear it as well.
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(ssdpMulticastTtl));
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(1));
    // Must be set before the first announcement, which carries it, and before searches are matched
    // against it.
    uuid = deviceUuid(config.name);
    running = true;
    qCInfo(lcDiscovery, "%s",
           qUtf8Printable(QStringLiteral("discovery: answering searches for %1 on UDP port %2 (%3 port %4)")
                              .arg(QString::fromLatin1(deviceType()))
                              .arg(ssdpPort)
                              .arg(scheme)
                              .arg(apiPort)));
    notifyAll(true);
    announceTimer->start(ssdpAnnouncePeriodMs);
}

void DiscoveryResponder::stop()
{
    if (!running)
        return;
    announceTimer->stop();
    // Needs the open socket and the scheme, address and port that start() stored, so it comes
    // before the close.
    notifyAll(false);
    socket->close();
    running = false;
    // Makes answers still waiting on their timers stale.
    ++runGeneration;
}

void DiscoveryResponder::announce()
{
    notifyAll(true);
}

// Sends one message per interface: an announcement when alive is true, a goodbye otherwise.
// Further addresses of an interface already seen are passed over.
void DiscoveryResponder::notifyAll(bool alive)
{
    const QList<InterfaceAddress> interfaces = usableIpv4Interfaces();
    QSet<QString> seen;
    for (const InterfaceAddress &entry : interfaces) {
        if (seen.contains(entry.iface.name()))
            continue;
        seen.insert(entry.iface.name());
        const QString location = locationFor(entry.address);
        if (location.isEmpty())
            continue;
        // Set anew before each send, as the group address alone does not say which network the
        // datagram leaves by.
        socket->setMulticastInterface(entry.iface);
        // A failed send is left alone: the next announcement comes anyway.
        socket->writeDatagram(notifyMessage(deviceInfo(location), alive), multicastGroup(), ssdpPort);
    }
}

QString DiscoveryResponder::locationFor(const QHostAddress &address) const
{
    return locationForPeer(usableIpv4Interfaces(), scheme, apiAddress, apiPort, address);
}

SsdpDeviceInfo DiscoveryResponder::deviceInfo(const QString &location) const
{
    return SsdpDeviceInfo{location, uuid, serverDisplayName(config), QLatin1String(VellartVersionText)};
}

// Empties the queue on each signal, because QUdpSocket does not emit readyRead again for datagrams
// left unread. Datagrams that are invalid, are no search for this device or come from a peer
// without a URL are dropped silently.
void DiscoveryResponder::readPending()
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram(ssdpMaxDatagramBytes);
        if (!datagram.isValid())
            continue;
        const SsdpMessage message = parseSsdpMessage(datagram.data());
        if (!isSearchForDevice(message, uuid))
            continue;
        const QHostAddress peer = datagram.senderAddress();
        const int peerPort = datagram.senderPort();
        const QString location = locationFor(peer);
        if (location.isEmpty() || peerPort <= 0)
            continue;

        const QByteArray answer =
            searchResponse(deviceInfo(location), answerSearchTarget(message.headers.value(QByteArrayLiteral("ST"))));
        // The delay is drawn at random within what the asker's MX allows, so that many devices do
        // not answer at the same moment.
        const int delay = answerDelayMs(message.mx(), QRandomGenerator::global()->generate());
        const quint64 generation = runGeneration;
        // The answer is copied into the timer's callback, and the generation is compared when it
        // fires. A search taken at generation 0, followed by stop() and start(), finds running
        // true but the generation at 1, so nothing is sent. Having this object as context also
        // cancels the callback once it is destroyed.
        QTimer::singleShot(delay, this, [this, answer, peer, peerPort, generation]() {
            if (running && generation == runGeneration)
                socket->writeDatagram(answer, peer, quint16(peerPort));
        });
    }
}
