/*
 * Turns a server's addresses and certificate fingerprint into setup codes. usableAddresses copies
 * the machine's interfaces into plain structs and ranks their addresses. setupCodeInfo takes such
 * a list, decides by the HTTPS listen address whether it applies, and makes one code per address
 * or gives the reason for none. The codes keep the order of the list, so the ranking decides which
 * comes first.
 */
#include "shared/setupcode.h"

#include <QCryptographicHash>
#include <QJsonArray>

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString setupCode(const QStringList &baseUrls, const QString &fingerprint)
{
    // URLs beyond the fourth are dropped, so the order of the list decides which stay.
    const QStringList kept = baseUrls.mid(0, setupCodeMaxUrls);
    // URLs u1 and u2 with fingerprint AB12 give vellart-server:1;u1,u2;ab12. The two-argument
    // arg() fills both places in one pass, so a "%2" inside a URL is not taken for a place to
    // fill.
    return QLatin1String(setupCodePrefix)
           + QStringLiteral("1;%1;%2").arg(kept.join(QLatin1Char(',')), fingerprint.toLower());
}

QString setupCodeForAddress(const QString &baseUrl, const QString &fingerprint)
{
    return setupCode(QStringList{baseUrl}, fingerprint);
}

QStringList unsuitableInterfaceWords()
{
    // The words are sought in a lower-cased label, so a new one must be lower case too. They match
    // inside longer names: "tun" also finds tun0.
    return {QStringLiteral("vethernet"), QStringLiteral("virtual"),  QStringLiteral("hyper-v"),
            QStringLiteral("wsl"),       QStringLiteral("docker"),   QStringLiteral("vmware"),
            QStringLiteral("vbox"),      QStringLiteral("vmnet"),    QStringLiteral("loopback"),
            QStringLiteral("tap"),       QStringLiteral("tun"),      QStringLiteral("vpn"),
            QStringLiteral("tailscale"), QStringLiteral("zerotier"), QStringLiteral("wireguard"),
            QStringLiteral("bluetooth")};
}

QList<NetworkInterfaceInfo> networkInterfaceInfos()
{
    QList<NetworkInterfaceInfo> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        NetworkInterfaceInfo info;
        info.humanReadableName = iface.humanReadableName();
        info.name = iface.name();
        info.type = iface.type();
        info.flags = iface.flags();
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            info.addresses.append(entry.ip());
        result.append(info);
    }
    return result;
}

namespace {

bool isPreferredInterface(const NetworkInterfaceInfo &iface)
{
    // Other types go by type alone; a virtual adapter that reports itself as Ethernet is caught by
    // the words below.
    if (iface.type != QNetworkInterface::Ethernet && iface.type != QNetworkInterface::Wifi)
        return false;
    const QString label = (iface.humanReadableName + QLatin1Char(' ') + iface.name).toLower();
    const QStringList words = unsuitableInterfaceWords();
    for (const QString &word : words) {
        if (label.contains(word))
            return false;
    }
    return true;
}

bool isOfferable(const QHostAddress &address)
{
    // The range a machine picks from by itself when no DHCP server answers; parsed once for all
    // calls.
    static const QPair<QHostAddress, int> linkLocal = QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16"));
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
           && !address.isInSubnet(linkLocal);
}

} // namespace

QList<QHostAddress> rankUsableAddresses(const QList<NetworkInterfaceInfo> &interfaces)
{
    QList<QHostAddress> preferred;
    QList<QHostAddress> others;
    for (const NetworkInterfaceInfo &iface : interfaces) {
        if (!iface.flags.testFlag(QNetworkInterface::IsUp) || !iface.flags.testFlag(QNetworkInterface::IsRunning)
            || iface.flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const bool prefer = isPreferredInterface(iface);
        for (const QHostAddress &address : iface.addresses) {
            // An address seen on two interfaces is offered once, in the group where it was met
            // first.
            if (!isOfferable(address) || preferred.contains(address) || others.contains(address))
                continue;
            (prefer ? preferred : others).append(address);
        }
    }
    // An address on a less suitable interface is kept, but ranked behind the preferred ones.
    return preferred + others;
}

QList<QHostAddress> usableAddresses()
{
    return rankUsableAddresses(networkInterfaceInfos());
}

QJsonObject setupCodeInfo(const QString &name, const QString &host, const QString &httpsAddress, int httpsPort,
                          const QString &fingerprint, const QList<QHostAddress> &addresses)
{
    const QString address = httpsAddress.trimmed();
    // These three mean every interface and are no address an app could call, so the ranked list
    // stands in for them.
    const bool everyAddress =
        address == QLatin1String("*") || address == QLatin1String("0.0.0.0") || address == QLatin1String("::");

    QString reason;
    QList<QHostAddress> candidates;
    // Tells a list that was taken and found empty from one that was never taken, so the message
    // about the network does not replace a more exact reason.
    bool tookCandidates = false;
    if (address.isEmpty() || fingerprint.isEmpty()) {
        reason =
            QStringLiteral("The server has no HTTPS listener, so there is no certificate an app could know it by.");
    } else if (everyAddress) {
        candidates = addresses;
        tookCandidates = true;
    } else {
        const QHostAddress parsed(address);
        // QHostAddress parses numeric addresses and looks nothing up, so a host name ends here.
        if (parsed.isNull()) {
            reason =
                QStringLiteral("The server's HTTPS address (%1) is not one a setup code can be made for.").arg(address);
        } else if (parsed.isLoopback()) {
            reason = QStringLiteral("The server only listens at its own machine ([Https] "
                                    "Address=%1), so no other device can reach it.")
                         .arg(address);
        } else {
            candidates.append(parsed);
            tookCandidates = true;
        }
    }

    QJsonArray codes;
    for (const QHostAddress &candidate : std::as_const(candidates)) {
        const QString text = candidate.toString();
        // An IPv6 address needs brackets in a URL, or its own colons would run into the one before
        // the port.
        const QString urlHost =
            candidate.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(text) : text;
        const QString url = QStringLiteral("https://%1:%2").arg(urlHost).arg(httpsPort);
        codes.append(QJsonObject{{QStringLiteral("address"), text},
                                 {QStringLiteral("url"), url},
                                 {QStringLiteral("code"), setupCodeForAddress(url, fingerprint)}});
    }
    if (tookCandidates && codes.isEmpty())
        reason = QStringLiteral("The server's machine is in no network at the moment.");

    // With codes the reason is empty: the branches that set it leave the candidates empty.
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("host"), host},
                       {QStringLiteral("available"), !codes.isEmpty()},
                       {QStringLiteral("reason"), reason},
                       {QStringLiteral("fingerprint"), fingerprint},
                       {QStringLiteral("codes"), codes}};
}
