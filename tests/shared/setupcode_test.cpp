/*
 * Checks the way from a machine's network interfaces to the text that tells an app where a server
 * is and which certificate it has. Interfaces are ranked into usable IPv4 addresses, an address
 * and a port become a URL, and URLs and a fingerprint are joined into a code. setupCodeInfo covers
 * the last steps and gives either a list of codes or the reason why there are none. The stages are
 * tested one by one with input from tables, so apart from one test nothing depends on the
 * machine's own network.
 */
#include "shared/setupcode.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// The SHA-256 digest of the three bytes abc, as the digest test confirms. The other tests just
// need a well-formed fingerprint of 64 lower-case digits.
const QString fingerprint = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

TEST(Sha256Hex, KnownDigests)
{
    // No bytes at all still have a digest, so a null array must give 64 digits and not an empty
    // text.
    EXPECT_EQ(sha256Hex(QByteArray()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(sha256Hex(QByteArrayLiteral("abc")), fingerprint);
}

struct CodeCase
{
    const char *what;
    QStringList urls;
    QString fingerprint;
    QString expected;
};

TEST(SetupCode, Text)
{
    // Two more than one code holds, so the test shows both the limit and that the later ones are
    // dropped.
    const QStringList six = {QStringLiteral("https://10.0.0.1:8443"), QStringLiteral("https://10.0.0.2:8443"),
                             QStringLiteral("https://10.0.0.3:8443"), QStringLiteral("https://10.0.0.4:8443"),
                             QStringLiteral("https://10.0.0.5:8443"), QStringLiteral("https://10.0.0.6:8443")};
    // Semicolons separate the parts of a code and commas the URLs within its middle part. The URLs
    // keep the order they were given in.
    const CodeCase cases[] = {
        {"one IPv4 URL",
         {QStringLiteral("https://192.168.1.20:8443")},
         fingerprint,
         QStringLiteral("vellart-server:1;https://192.168.1.20:8443;") + fingerprint},
        {"upper-case fingerprint is written lower-case",
         {QStringLiteral("https://192.168.1.20:8443")},
         fingerprint.toUpper(),
         QStringLiteral("vellart-server:1;https://192.168.1.20:8443;") + fingerprint},
        {"more than four URLs keep the first four", six, fingerprint,
         QStringLiteral("vellart-server:1;https://10.0.0.1:8443,https://10.0.0.2:8443,"
                        "https://10.0.0.3:8443,https://10.0.0.4:8443;")
             + fingerprint},
        {"IPv6 URL",
         {QStringLiteral("https://[fd00::5]:9443")},
         fingerprint,
         QStringLiteral("vellart-server:1;https://[fd00::5]:9443;") + fingerprint},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(setupCode(c.urls, c.fingerprint), c.expected) << c.what;

    // The call for a single address must equal the one for a list of one, with the fingerprint's
    // letters lowered there too.
    EXPECT_EQ(setupCodeForAddress(QStringLiteral("https://10.0.0.1:1"), fingerprint.toUpper()),
              setupCode({QStringLiteral("https://10.0.0.1:1")}, fingerprint));
}

// Describes an interface without needing a real one. Flags that are passed replace the default
// rather than add to it, so the loopback row has to repeat IsUp and IsRunning; otherwise it would
// be skipped for lacking those and would prove nothing about IsLoopBack.
NetworkInterfaceInfo iface(const QString &human, const QString &name, QNetworkInterface::InterfaceType type,
                           const QStringList &addresses,
                           QNetworkInterface::InterfaceFlags flags = QNetworkInterface::IsUp
                                                                     | QNetworkInterface::IsRunning)
{
    NetworkInterfaceInfo info;
    info.humanReadableName = human;
    info.name = name;
    info.type = type;
    info.flags = flags;
    for (const QString &text : addresses)
        info.addresses.append(QHostAddress(text));
    return info;
}

// Keeps the order, which is what a ranking is judged by, and makes a failed comparison readable.
QStringList texts(const QList<QHostAddress> &addresses)
{
    QStringList result;
    for (const QHostAddress &address : addresses)
        result.append(address.toString());
    return result;
}

struct RankCase
{
    const char *what;
    QList<NetworkInterfaceInfo> interfaces;
    QStringList expected;
};

TEST(UsableAddresses, Ranking)
{
    using NI = QNetworkInterface;
    // In the rows about order, the interface that must come last is given first, so returning the
    // input unchanged would fail. Those marked by a word in their name have the type Ethernet like
    // a real card, so nothing but the name can set them back.
    const RankCase cases[] = {
        {"virtual switch comes after the real card, whatever the case of its name",
         {iface(QStringLiteral("vEthernet (Default Switch)"), QStringLiteral("eth1"), NI::Ethernet,
                {QStringLiteral("172.17.0.1")}),
          iface(QStringLiteral("Ethernet"), QStringLiteral("eth0"), NI::Ethernet, {QStringLiteral("192.168.1.20")})},
         {QStringLiteral("192.168.1.20"), QStringLiteral("172.17.0.1")}},
        {"a word inside a longer word still marks the interface",
         {iface(QStringLiteral("Realtek Tapestry Controller"), QStringLiteral("enp1"), NI::Ethernet,
                {QStringLiteral("10.1.0.5")}),
          iface(QStringLiteral("Wi-Fi"), QStringLiteral("wlan0"), NI::Wifi, {QStringLiteral("10.2.0.5")})},
         {QStringLiteral("10.2.0.5"), QStringLiteral("10.1.0.5")}},
        {"the system name counts too",
         {iface(QStringLiteral("Ethernet 3"), QStringLiteral("docker0"), NI::Ethernet, {QStringLiteral("172.18.0.1")}),
          iface(QStringLiteral("Ethernet 4"), QStringLiteral("eth4"), NI::Ethernet, {QStringLiteral("10.4.0.1")})},
         {QStringLiteral("10.4.0.1"), QStringLiteral("172.18.0.1")}},
        {"other interface types are offered after Ethernet and Wi-Fi",
         {iface(QStringLiteral("Dial-up"), QStringLiteral("ppp0"), NI::Ppp, {QStringLiteral("100.64.0.9")}),
          iface(QStringLiteral("Ethernet"), QStringLiteral("eth0"), NI::Ethernet, {QStringLiteral("192.168.1.20")})},
         {QStringLiteral("192.168.1.20"), QStringLiteral("100.64.0.9")}},
        {"link-local, loopback and IPv6 addresses are never offered; duplicates once",
         {iface(QStringLiteral("Ethernet"), QStringLiteral("eth0"), NI::Ethernet,
                {QStringLiteral("169.254.3.4"), QStringLiteral("127.0.0.2"), QStringLiteral("fe80::1"),
                 QStringLiteral("fd00::7"), QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.20")}),
          iface(QStringLiteral("Ethernet 2"), QStringLiteral("eth1"), NI::Ethernet,
                {QStringLiteral("192.168.1.20"), QStringLiteral("192.168.2.20")})},
         {QStringLiteral("192.168.1.20"), QStringLiteral("192.168.2.20")}},
        {"interfaces that are down, not running or loopback are skipped",
         {iface(QStringLiteral("Down"), QStringLiteral("eth0"), NI::Ethernet, {QStringLiteral("10.0.0.1")},
                NI::IsRunning),
          iface(QStringLiteral("Not running"), QStringLiteral("eth1"), NI::Ethernet, {QStringLiteral("10.0.0.2")},
                NI::IsUp),
          iface(QStringLiteral("lo"), QStringLiteral("lo"), NI::Ethernet, {QStringLiteral("10.0.0.3")},
                NI::IsUp | NI::IsRunning | NI::IsLoopBack),
          iface(QStringLiteral("Ethernet"), QStringLiteral("eth3"), NI::Ethernet, {QStringLiteral("10.0.0.4")})},
         {QStringLiteral("10.0.0.4")}},
        {"no interfaces", {}, {}},
    };
    // Whole lists are compared, so a wrong order, a lost address and one too many all fail. In the
    // row with duplicates one address is listed three times over two interfaces and must come out
    // once, at its first place.
    for (const RankCase &c : cases)
        EXPECT_EQ(texts(rankUsableAddresses(c.interfaces)), c.expected) << c.what;
}

TEST(UsableAddresses, OfThisMachineAreUsableIpv4)
{
    // What this machine has is unknown, so just the properties that hold for whatever comes back
    // are checked. Without a network the list may be empty, and the test passes.
    const auto addresses = usableAddresses();
    for (const QHostAddress &address : addresses) {
        EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol) << address.toString().toStdString();
        EXPECT_FALSE(address.isLoopback());
    }
}

struct InfoCase
{
    const char *what;
    // The address the server listens at, as a setting would give it, blanks included; null means
    // there is no HTTPS listener.
    QString httpsAddress;
    QString fingerprint;
    // The machine's own addresses. They count only where httpsAddress means every address.
    QStringList addresses;
    QStringList expectedUrls;
    // Empty in the rows that expect URLs; in the others the whole sentence has to match.
    QString expectedReason;
};

TEST(SetupCodeInfo, Document)
{
    // Shared by two rows: no HTTPS address at all, and an address without a fingerprint. Either
    // one missing rules out a code.
    const QString noHttps =
        QStringLiteral("The server has no HTTPS listener, so there is no certificate an app could know it by.");
    const QStringList lan = {QStringLiteral("192.168.1.20"), QStringLiteral("172.17.0.1")};
    // One more than a single code holds. Here each address gets a code of its own, so the limit of
    // four must not cut the list.
    const QStringList many = {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3"),
                              QStringLiteral("10.0.0.4"), QStringLiteral("10.0.0.5")};
    // The two wildcard addresses and the star take the machine's addresses from the list. A
    // specific address stands for itself, which is why its row lists a different one that must not
    // turn up. An IPv6 address needs brackets in the URL, or its colons would run into the one
    // before the port. The remaining rows give no codes, each with the reason that applies.
    const InfoCase cases[] = {
        {"every address",
         QStringLiteral("0.0.0.0"),
         fingerprint,
         lan,
         {QStringLiteral("https://192.168.1.20:8443"), QStringLiteral("https://172.17.0.1:8443")},
         QString()},
        {"star with blanks means every address",
         QStringLiteral("  *  "),
         fingerprint,
         lan,
         {QStringLiteral("https://192.168.1.20:8443"), QStringLiteral("https://172.17.0.1:8443")},
         QString()},
        {"more than four addresses each get their code",
         QStringLiteral("::"),
         fingerprint,
         many,
         {QStringLiteral("https://10.0.0.1:8443"), QStringLiteral("https://10.0.0.2:8443"),
          QStringLiteral("https://10.0.0.3:8443"), QStringLiteral("https://10.0.0.4:8443"),
          QStringLiteral("https://10.0.0.5:8443")},
         QString()},
        {"a specific address ignores the interfaces",
         QStringLiteral("192.168.1.20"),
         fingerprint,
         {QStringLiteral("10.9.9.9")},
         {QStringLiteral("https://192.168.1.20:8443")},
         QString()},
        {"IPv6 goes into brackets",
         QStringLiteral("fd00::20"),
         fingerprint,
         lan,
         {QStringLiteral("https://[fd00::20]:8443")},
         QString()},
        {"loopback only",
         QStringLiteral("127.0.0.1"),
         fingerprint,
         lan,
         {},
         QStringLiteral("The server only listens at its own machine ([Https] Address=127.0.0.1), "
                        "so no other device can reach it.")},
        {"IPv6 loopback",
         QStringLiteral("::1"),
         fingerprint,
         lan,
         {},
         QStringLiteral("The server only listens at its own machine ([Https] Address=::1), "
                        "so no other device can reach it.")},
        {"HTTP only: no HTTPS address", QString(), QString(), lan, {}, noHttps},
        {"HTTPS address without a certificate", QStringLiteral("0.0.0.0"), QString(), lan, {}, noHttps},
        {"not an address",
         QStringLiteral("server.local"),
         fingerprint,
         lan,
         {},
         QStringLiteral("The server's HTTPS address (server.local) is not one a setup code can "
                        "be made for.")},
        {"every address but no network",
         QStringLiteral("0.0.0.0"),
         fingerprint,
         {},
         {},
         QStringLiteral("The server's machine is in no network at the moment.")},
    };
    for (const InfoCase &c : cases) {
        // Filled in the order of the row, since the URLs are expected in that same order.
        QList<QHostAddress> addresses;
        for (const QString &text : c.addresses)
            addresses.append(QHostAddress(text));
        // The port is the same for every row and reappears in each expected URL.
        const QJsonObject info = setupCodeInfo(QStringLiteral("Shop floor"), QStringLiteral("pc1"), c.httpsAddress,
                                               8443, c.fingerprint, addresses);
        // Names the row in any failure further down in this round of the loop, so the checks need
        // not add it themselves.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(info.value(QStringLiteral("name")).toString(), QStringLiteral("Shop floor"));
        EXPECT_EQ(info.value(QStringLiteral("host")).toString(), QStringLiteral("pc1"));
        EXPECT_EQ(info.value(QStringLiteral("fingerprint")).toString(), c.fingerprint);
        // A reason that is absent reads as an empty text, just like an empty one, so rows with
        // codes accept both.
        EXPECT_EQ(info.value(QStringLiteral("reason")).toString(), c.expectedReason);
        // The flag has to agree with the list: true exactly when at least one URL is expected.
        EXPECT_EQ(info.value(QStringLiteral("available")).toBool(), !c.expectedUrls.isEmpty());
        // toArray gives an empty array for a value that is no array, so without this check the
        // rows that expect no codes would pass even if the list were left out.
        ASSERT_TRUE(info.value(QStringLiteral("codes")).isArray());
        const QJsonArray codes = info.value(QStringLiteral("codes")).toArray();
        QStringList urls;
        for (const auto &value : codes) {
            const QJsonObject code = value.toObject();
            const QString url = code.value(QStringLiteral("url")).toString();
            urls.append(url);
            // Each entry holds the code for its own URL alone, and it must be the text
            // setupCodeForAddress makes of that URL and the row's fingerprint.
            EXPECT_EQ(code.value(QStringLiteral("code")).toString(), setupCodeForAddress(url, c.fingerprint));
            // The address is given bare; only the URL has the brackets.
            EXPECT_FALSE(code.value(QStringLiteral("address")).toString().contains(QLatin1Char('[')));
            // Ties the two fields together: the bare address has to be found inside the URL of the
            // same entry.
            EXPECT_TRUE(url.contains(code.value(QStringLiteral("address")).toString()));
        }
        // Compared after the loop as one list, so number and order are checked together; for a row
        // without codes both sides are empty.
        EXPECT_EQ(urls, c.expectedUrls);
    }
}

} // namespace
