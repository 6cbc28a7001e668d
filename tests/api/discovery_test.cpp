#include "server/api/discoveryresponder.h"
#include "server/api/ssdp.h"
#include "server/app/serverconfig.h"
#include "support/logcapture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUdpSocket>
#include <QUuid>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

QByteArrayList linesOf(const QByteArray &message)
{
    return message.split('\n');
}

// ---- parsing -------------------------------------------------------------------------------

struct KindCase
{
    const char *what;
    QByteArray datagram;
    int kind;
};

TEST(SsdpParse, Kinds)
{
    const KindCase cases[] = {
        {"search", "M-SEARCH * HTTP/1.1\r\nST: ssdp:all\r\n\r\n", SsdpMessage::SearchRequest},
        {"search written in lower case", "m-search * http/1.1\r\n\r\n", SsdpMessage::SearchRequest},
        {"search with blanks before it", "  M-SEARCH * HTTP/1.0  \n", SsdpMessage::SearchRequest},
        {"notification", "NOTIFY * HTTP/1.1\r\n\r\n", SsdpMessage::Notification},
        {"answer", "HTTP/1.1 200 OK\r\n\r\n", SsdpMessage::Answer},
        {"answer with blanks before the status", "HTTP/1.1   200 OK\r\n", SsdpMessage::Answer},
        {"other status", "HTTP/1.1 404 Not Found\r\n\r\n", SsdpMessage::None},
        {"other method", "GET / HTTP/1.1\r\nST: ssdp:all\r\n\r\n", SsdpMessage::None},
        {"search for another path", "M-SEARCH /x HTTP/1.1\r\n\r\n", SsdpMessage::None},
        {"empty", "", SsdpMessage::None},
        {"garbage", "\x01\x02\xff", SsdpMessage::None},
    };
    for (const KindCase &c : cases) {
        const SsdpMessage message = parseSsdpMessage(c.datagram);
        EXPECT_EQ(message.kind, c.kind) << c.what;
        if (c.kind == SsdpMessage::None) {
            EXPECT_TRUE(message.headers.isEmpty()) << c.what;
        }
    }
}

TEST(SsdpParse, Headers)
{
    const SsdpMessage message = parseSsdpMessage(
        "M-SEARCH * HTTP/1.1\r\n"
        "st:ssdp:all\r\n"
        "ST: upnp:rootdevice\r\n"
        "  Man :  \"ssdp:discover\"  \r\n"
        "no colon here\r\n"
        ": no name\r\n"
        "X-Name: Caf\xc3\xa9\r\n"
        "\r\n"
        "MX: 3\r\n");
    EXPECT_EQ(message.headers.value("ST"), QStringLiteral("ssdp:all")) << "the first line of a name wins";
    EXPECT_EQ(message.headers.value("MAN"), QStringLiteral("\"ssdp:discover\""));
    EXPECT_EQ(message.headers.value("X-NAME"), QStringLiteral("Caf\u00e9"));
    EXPECT_FALSE(message.headers.contains("MX")) << "lines after the empty line are not headers";
    EXPECT_EQ(message.headers.size(), 3);
}

TEST(SsdpParse, Mx)
{
    const struct { const char *value; int mx; } cases[] = {
        {nullptr, 1}, {"abc", 1}, {"", 1}, {"0", 1}, {"-4", 1}, {"1", 1}, {" 3 ", 3}, {"5", 5}, {"10", 5},
    };
    for (const auto &c : cases) {
        QByteArray datagram = "M-SEARCH * HTTP/1.1\r\n";
        if (c.value)
            datagram += "MX: " + QByteArray(c.value) + "\r\n";
        EXPECT_EQ(parseSsdpMessage(datagram + "\r\n").mx(), c.mx) << (c.value ? c.value : "(missing)");
    }
}

TEST(SsdpParse, AnswerDelayStaysBelowTheBound)
{
    for (int mx = 1; mx <= 5; ++mx) {
        EXPECT_EQ(answerDelayMs(mx, 0), 0);
        EXPECT_EQ(answerDelayMs(mx, 0xffffffffu), 599);
        EXPECT_EQ(answerDelayMs(mx, 0x80000000u), 300);
    }
}

TEST(SsdpSearch, WhoIsAnswered)
{
    const QString uuid = deviceUuid(QStringLiteral("VellartServer"));
    const struct { const char *what; QByteArray request; bool answered; QByteArray st; } cases[] = {
        {"everything", "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: ssdp:all\r\n\r\n", true,
         deviceType()},
        {"everything, upper case", "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: SSDP:ALL\r\n\r\n",
         true, deviceType()},
        {"root devices", "M-SEARCH * HTTP/1.1\r\nMAN: ssdp:discover\r\nST: upnp:rootdevice\r\n\r\n", true,
         "upnp:rootdevice"},
        {"the device type", "M-SEARCH * HTTP/1.1\r\nMAN: SSDP:DISCOVER\r\nST: " + deviceType() + "\r\n\r\n",
         true, deviceType()},
        {"own UUID in upper case",
         "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: uuid:" + uuid.toUpper().toUtf8() + "\r\n\r\n",
         true, "uuid:" + uuid.toUpper().toUtf8()},
        {"another device type",
         "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n",
         false, {}},
        {"another UUID",
         "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: uuid:00000000-0000-0000-0000-000000000000\r\n\r\n",
         false, {}},
        {"no MAN", "M-SEARCH * HTTP/1.1\r\nST: ssdp:all\r\n\r\n", false, {}},
        {"MAN naming something else", "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:update\"\r\nST: ssdp:all\r\n\r\n",
         false, {}},
        {"a notification", "NOTIFY * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: ssdp:all\r\n\r\n", false, {}},
    };
    for (const auto &c : cases) {
        const SsdpMessage message = parseSsdpMessage(c.request);
        EXPECT_EQ(isSearchForDevice(message, uuid), c.answered) << c.what;
        if (c.answered) {
            EXPECT_EQ(answerSearchTarget(message.headers.value("ST")), c.st) << c.what;
        }
    }
}

// ---- device identity and messages ----------------------------------------------------------

TEST(SsdpIdentity, DeviceUuidIsNameBasedVersion5)
{
    const QString uuid = deviceUuid(QStringLiteral("VellartServer"));
    EXPECT_EQ(uuid, deviceUuid(QStringLiteral("VellartServer")));
    EXPECT_NE(uuid, deviceUuid(QStringLiteral("Second")));
    EXPECT_EQ(uuid, uuid.toLower());
    EXPECT_FALSE(uuid.contains(QLatin1Char('{')));

    // Worked out by hand: SHA-1 over the name space bytes and the name, version and variant set.
    const QByteArray space = QUuid(QStringLiteral("{6f1c2a54-8e0b-4c3d-9a57-3b1f0e9d7c21}")).toRfc4122();
    QByteArray digest = QCryptographicHash::hash(
                            space + QSysInfo::machineUniqueId() + "/VellartServer", QCryptographicHash::Sha1)
                            .left(16);
    digest[6] = char((digest[6] & 0x0f) | 0x50);
    digest[8] = char((digest[8] & 0x3f) | 0x80);
    EXPECT_EQ(uuid, QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces));
}

TEST(SsdpIdentity, HeaderSafe)
{
    EXPECT_EQ(headerSafe(QStringLiteral("  Shop\r\nfloor\t\u007f2 ")), QStringLiteral("Shopfloor2"));
    EXPECT_EQ(headerSafe(QStringLiteral("A & B")), QStringLiteral("A & B"));
}

SsdpDeviceInfo sampleInfo()
{
    return SsdpDeviceInfo{QStringLiteral("https://192.168.1.20:8443/upnp/description.xml"),
                          QStringLiteral("0d6c1f52-5a0e-5b39-8f8b-111111111111"),
                          QStringLiteral("Shop & floor\r\nX-Evil: 1"), QStringLiteral("0.2.4 Beta")};
}

TEST(SsdpMessages, AliveAndByebye)
{
    const SsdpDeviceInfo info = sampleInfo();
    const QByteArray usn = "USN: uuid:0d6c1f52-5a0e-5b39-8f8b-111111111111::urn:vellart-inventory:device:VellartServer:1";
    EXPECT_EQ(notifyMessage(info, true),
              "NOTIFY * HTTP/1.1\r\n"
              "HOST: 239.255.255.250:1900\r\n"
              "NT: urn:vellart-inventory:device:VellartServer:1\r\n"
              "NTS: ssdp:alive\r\n"
                  + usn + "\r\n"
                  "CACHE-CONTROL: max-age=1800\r\n"
                  "LOCATION: https://192.168.1.20:8443/upnp/description.xml\r\n"
                  "SERVER: " + serverHeaderValue(info) + "\r\n"
                  "X-VELLARTSERVER-NAME: Shop & floorX-Evil: 1\r\n"
                  "\r\n");
    EXPECT_EQ(notifyMessage(info, false),
              "NOTIFY * HTTP/1.1\r\n"
              "HOST: 239.255.255.250:1900\r\n"
              "NT: urn:vellart-inventory:device:VellartServer:1\r\n"
              "NTS: ssdp:byebye\r\n"
                  + usn + "\r\n\r\n");
    EXPECT_TRUE(serverHeaderValue(info).endsWith(" UPnP/1.1 VellartServer/0.2.4 Beta"));
}

TEST(SsdpMessages, SearchResponse)
{
    const SsdpDeviceInfo info = sampleInfo();
    EXPECT_EQ(searchResponse(info, "upnp:rootdevice"),
              "HTTP/1.1 200 OK\r\n"
              "CACHE-CONTROL: max-age=1800\r\n"
              "EXT:\r\n"
              "LOCATION: https://192.168.1.20:8443/upnp/description.xml\r\n"
              "SERVER: " + serverHeaderValue(info) + "\r\n"
              "ST: upnp:rootdevice\r\n"
              "USN: uuid:0d6c1f52-5a0e-5b39-8f8b-111111111111::urn:vellart-inventory:device:VellartServer:1\r\n"
              "X-VELLARTSERVER-NAME: Shop & floorX-Evil: 1\r\n"
              "\r\n");
}

TEST(SsdpMessages, DescriptionDocument)
{
    SsdpDeviceInfo info = sampleInfo();
    info.friendlyName = QStringLiteral("Tom & \"Jerry\" <B>\n");
    EXPECT_EQ(deviceDescriptionXml(info),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
              "  <specVersion><major>1</major><minor>1</minor></specVersion>\n"
              "  <device>\n"
              "    <deviceType>urn:vellart-inventory:device:VellartServer:1</deviceType>\n"
              "    <friendlyName>Tom &amp; &quot;Jerry&quot; &lt;B&gt;</friendlyName>\n"
              "    <manufacturer>Vellart Inventory</manufacturer>\n"
              "    <modelName>VellartServer</modelName>\n"
              "    <modelNumber>0.2.4 Beta</modelNumber>\n"
              "    <UDN>uuid:0d6c1f52-5a0e-5b39-8f8b-111111111111</UDN>\n"
              "  </device>\n"
              "</root>\n");
}

TEST(SsdpLocation, ForPeer)
{
    const QList<InterfaceAddress> interfaces = {
        {QNetworkInterface(), QHostAddress(QStringLiteral("192.168.1.20")), 24},
        {QNetworkInterface(), QHostAddress(QStringLiteral("192.168.1.21")), 24},
        {QNetworkInterface(), QHostAddress(QStringLiteral("10.0.0.5")), 8},
    };
    const QHostAddress any(QHostAddress::AnyIPv4);
    const struct { const char *what; QString scheme; QHostAddress api; QString peer; QString expected; } cases[] = {
        {"any address: the PC's address in the asker's subnet", QStringLiteral("https"), any,
         QStringLiteral("192.168.1.77"), QStringLiteral("https://192.168.1.20:8443/upnp/description.xml")},
        {"any address, other subnet", QStringLiteral("https"), QHostAddress(QHostAddress::Any),
         QStringLiteral("10.3.4.5"), QStringLiteral("https://10.0.0.5:8443/upnp/description.xml")},
        {"one address is used for every subnet", QStringLiteral("http"),
         QHostAddress(QStringLiteral("192.168.1.21")), QStringLiteral("10.3.4.5"),
         QStringLiteral("http://192.168.1.21:8443/upnp/description.xml")},
        {"asker outside every subnet", QStringLiteral("https"), any, QStringLiteral("172.16.0.9"), QString()},
        {"IPv6 API address gives no IPv4 location", QStringLiteral("https"),
         QHostAddress(QStringLiteral("fd00::1")), QStringLiteral("192.168.1.77"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(locationForPeer(interfaces, c.scheme, c.api, 8443, QHostAddress(c.peer)), c.expected) << c.what;
}

TEST(DiscoveryStart, StaysOffWhenNoOtherDeviceCouldReachTheApi)
{
    const QString localOnly = QStringLiteral("discovery: not started - the API only listens on this machine");
    const struct
    {
        const char *what;
        bool enabled;
        bool https;
        QString httpsAddress;
        bool http;
        QString httpAddress;
        QString logLine; // empty: no discovery line at all
    } cases[] = {
        {"switched off", false, true, QStringLiteral("0.0.0.0"), false, QString(), QString()},
        {"HTTPS on localhost", true, true, QStringLiteral("localhost"), false, QString(), localOnly},
        {"both on loopback", true, true, QStringLiteral("127.0.0.1"), true, QStringLiteral("::1"), localOnly},
        {"no listener", true, false, QStringLiteral("0.0.0.0"), false, QStringLiteral("0.0.0.0"), localOnly},
    };
    for (const auto &c : cases) {
        ServerConfig config;
        config.discoveryEnabled = c.enabled;
        config.httpsEnabled = c.https;
        config.httpsAddress = c.httpsAddress;
        config.httpEnabled = c.http;
        config.httpAddress = c.httpAddress;
        testsupport::LogCapture log;
        DiscoveryResponder responder(config);
        responder.start();
        EXPECT_FALSE(responder.isRunning()) << c.what;
        const QStringList lines = log.matching(QStringLiteral("discovery:"));
        EXPECT_EQ(lines, c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine}) << c.what;
    }
}

// ---- the responder on a real network -------------------------------------------------------

// The ip tool, also where root's PATH may not reach it.
QString ipProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (!found.isEmpty())
        return found;
    const QString fallback = QStandardPaths::findExecutable(
        QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    return fallback.isEmpty() ? QStringLiteral("ip") : fallback;
}

// Runs a command to its end; answers its exit code and, in output, what it printed.
int run(const QString &program, const QStringList &args, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Two network namespaces joined by a veth link: the responder runs in "server", the test's
// own sockets live in "client". Nothing of it touches the PC's real networks.
class SsdpNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString tag = QString::number(QCoreApplication::applicationPid());
        serverNs = QStringLiteral("vlt-ssdp-%1-s").arg(tag);
        clientNs = QStringLiteral("vlt-ssdp-%1-c").arg(tag);
        serverLink = QStringLiteral("vls%1").arg(tag);
        clientLink = QStringLiteral("vlc%1").arg(tag);

        QByteArray output;
        if (run(ipProgram(), {QStringLiteral("netns"), QStringLiteral("add"), serverNs}, &output) != 0)
            GTEST_SKIP() << "cannot create a network namespace (needs root and iproute2): "
                         << output.trimmed().constData();
        made = true;
        const QList<QStringList> steps = {
            {QStringLiteral("netns"), QStringLiteral("add"), clientNs},
            {QStringLiteral("link"), QStringLiteral("add"), serverLink, QStringLiteral("netns"), serverNs,
             QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
             clientLink, QStringLiteral("netns"), clientNs},
            {QStringLiteral("-n"), serverNs, QStringLiteral("addr"), QStringLiteral("add"), serverAddress + "/24",
             QStringLiteral("dev"), serverLink},
            // A second network on the same adapter: announcements still go once per adapter.
            {QStringLiteral("-n"), serverNs, QStringLiteral("addr"), QStringLiteral("add"),
             QStringLiteral("10.213.9.1/24"), QStringLiteral("dev"), serverLink},
            {QStringLiteral("-n"), clientNs, QStringLiteral("addr"), QStringLiteral("add"), clientAddress + "/24",
             QStringLiteral("dev"), clientLink},
            {QStringLiteral("-n"), serverNs, QStringLiteral("link"), QStringLiteral("set"), serverLink,
             QStringLiteral("up")},
            {QStringLiteral("-n"), clientNs, QStringLiteral("link"), QStringLiteral("set"), clientLink,
             QStringLiteral("up")},
            {QStringLiteral("-n"), serverNs, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
             QStringLiteral("up")},
            {QStringLiteral("-n"), clientNs, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
             QStringLiteral("up")},
        };
        for (const QStringList &step : steps) {
            if (run(ipProgram(), step, &output) != 0)
                GTEST_SKIP() << "cannot set up the test network (ip " << step.join(QLatin1Char(' ')).toStdString()
                             << "): " << output.trimmed().constData();
        }

        // This thread enters the client namespace, so every socket and interface look-up of the
        // test happens there; TearDown returns to where it came from.
        originalNs = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int clientFd = ::open(QByteArray("/var/run/netns/" + clientNs.toUtf8()).constData(),
                                    O_RDONLY | O_CLOEXEC);
        const bool entered = originalNs >= 0 && clientFd >= 0 && ::setns(clientFd, CLONE_NEWNET) == 0;
        if (clientFd >= 0)
            ::close(clientFd);
        if (!entered)
            GTEST_SKIP() << "cannot enter the test network namespace";
        insideClient = true;

        clientInterface = QNetworkInterface::interfaceFromName(clientLink);
        ASSERT_TRUE(clientInterface.isValid());
        ASSERT_TRUE(announcements.bind(QHostAddress(QHostAddress::AnyIPv4), ssdpPort,
                                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        ASSERT_TRUE(announcements.joinMulticastGroup(QHostAddress(QLatin1String(ssdpMulticastGroup)), clientInterface));
    }

    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.closeWriteChannel();
            if (!host.waitForFinished(5000)) {
                host.kill();
                host.waitForFinished(5000);
            }
        }
        announcements.close();
        if (insideClient)
            ::setns(originalNs, CLONE_NEWNET);
        if (originalNs >= 0)
            ::close(originalNs);
        if (made) {
            run(ipProgram(), {QStringLiteral("netns"), QStringLiteral("del"), clientNs});
            run(ipProgram(), {QStringLiteral("netns"), QStringLiteral("del"), serverNs});
        }
    }

    // Starts the responder in the server namespace and waits for its first line.
    QByteArray startHost(const QStringList &args)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/ssdp_responder_host");
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(ipProgram(), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), serverNs, program} + args);
        return hostLine();
    }

    // The host's next line of its own; its log lines (on the same channel) are kept aside.
    QByteArray hostLine()
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            while (host.canReadLine()) {
                const QByteArray line = host.readLine().trimmed();
                if (!line.contains("discovery:"))
                    return line;
                hostLog.append(line);
            }
            if (!host.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return QByteArray();
    }

    void tellHost(const QByteArray &command) { host.write(command + '\n'); }

    // Waits for the next datagram on the socket for which accept answers true.
    static QByteArray nextDatagram(QUdpSocket &socket, int timeoutMs,
                                   const std::function<bool(const QByteArray &)> &accept)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
            while (socket.hasPendingDatagrams()) {
                const QByteArray data = socket.receiveDatagram().data();
                if (accept(data))
                    return data;
            }
        }
        return QByteArray();
    }

    QByteArray nextNotify(const QByteArray &nts)
    {
        return nextDatagram(announcements, 5000, [&nts](const QByteArray &data) {
            const SsdpMessage message = parseSsdpMessage(data);
            return message.kind == SsdpMessage::Notification && message.headers.value("NTS").toUtf8() == nts;
        });
    }

    void search(QUdpSocket &asker, const QByteArray &request)
    {
        asker.setMulticastInterface(clientInterface);
        ASSERT_EQ(asker.writeDatagram(request, QHostAddress(QLatin1String(ssdpMulticastGroup)), ssdpPort),
                  request.size());
    }

    static QByteArray searchFor(const QByteArray &st, const QByteArray &mx = "1")
    {
        return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: " + mx
            + "\r\nST: " + st + "\r\n\r\n";
    }

    const QString serverAddress = QStringLiteral("10.213.7.1");
    const QString clientAddress = QStringLiteral("10.213.7.2");
    QString serverNs, clientNs, serverLink, clientLink;
    bool made = false;
    bool insideClient = false;
    int originalNs = -1;
    QNetworkInterface clientInterface;
    QUdpSocket announcements;
    QProcess host;
    QByteArrayList hostLog;
};

TEST_F(SsdpNetwork, AnnouncesAnswersAndSaysGoodbye)
{
    const QString name = QStringLiteral("Shop & floor");
    const QByteArray started = startHost({QStringLiteral("VellartServer"), name, QStringLiteral("https"),
                                          QStringLiteral("0.0.0.0"), QStringLiteral("9443")});
    const QString uuid = deviceUuid(QStringLiteral("VellartServer"));
    ASSERT_EQ(started, "started " + uuid.toUtf8());
    ASSERT_EQ(hostLog.size(), 1);
    EXPECT_TRUE(hostLog.first().endsWith("discovery: answering searches for "
                                         "urn:vellart-inventory:device:VellartServer:1 on UDP port 1900 (https port 9443)"))
        << hostLog.first().constData();

    SsdpDeviceInfo info{QStringLiteral("https://10.213.7.1:9443/upnp/description.xml"), uuid, name,
                        QStringLiteral("0.2.4 Beta")};
    const QByteArray alive = notifyMessage(info, true);

    // The announcement at start, on the link towards the client, built on the server's address there.
    EXPECT_EQ(linesOf(nextNotify("ssdp:alive")), linesOf(alive));

    QUdpSocket asker;
    ASSERT_TRUE(asker.bind(QHostAddress(clientAddress), 0));
    const auto nextAnswer = [&asker](int timeoutMs) {
        return nextDatagram(asker, timeoutMs, [](const QByteArray &) { return true; });
    };

    // Searches it must answer, each with the answer's lines in order.
    const struct { QByteArray st; QByteArray answeredSt; } answered[] = {
        {"ssdp:all", deviceType()},
        {"upnp:rootdevice", "upnp:rootdevice"},
        {deviceType(), deviceType()},
        {"uuid:" + uuid.toUpper().toUtf8(), "uuid:" + uuid.toUpper().toUtf8()},
    };
    for (const auto &c : answered) {
        search(asker, searchFor(c.st, "10"));
        EXPECT_EQ(linesOf(nextAnswer(3000)), linesOf(searchResponse(info, c.answeredSt))) << c.st.constData();
    }

    // Requests it must drop, then one it answers: only that one answer may come back within
    // the longest answer delay after it.
    const QByteArray ignored[] = {
        searchFor("urn:schemas-upnp-org:device:MediaServer:1"),
        searchFor("uuid:00000000-0000-0000-0000-000000000000"),
        "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMX: 1\r\nST: ssdp:all\r\n\r\n",
        "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:update\"\r\nST: ssdp:all\r\n\r\n",
        "NOTIFY * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: ssdp:all\r\n\r\n",
        "HTTP/1.1 200 OK\r\nST: ssdp:all\r\n\r\n",
        "garbage",
    };
    for (const QByteArray &request : ignored)
        search(asker, request);
    search(asker, searchFor("upnp:rootdevice"));
    QElapsedTimer sinceLast;
    sinceLast.start();
    EXPECT_EQ(nextAnswer(3000), searchResponse(info, "upnp:rootdevice"));
    const int window = std::max(0, int(ssdpAnswerDelayBoundMs + 400 - sinceLast.elapsed()));
    EXPECT_EQ(nextAnswer(window), QByteArray()) << "a request that must be ignored was answered";

    // The periodic announcement, then the goodbye in its short form when stopping. The
    // adapter has two addresses but is announced once, with the first one.
    tellHost("announce");
    EXPECT_EQ(hostLine(), "announced");
    tellHost("stop");
    EXPECT_EQ(hostLine(), "stopped");
    QByteArrayList notifications;
    nextDatagram(announcements, 5000, [&notifications](const QByteArray &data) {
        const SsdpMessage message = parseSsdpMessage(data);
        // The test's own requests come back on this socket too; only the responder's count.
        if (message.kind != SsdpMessage::Notification || !message.headers.contains("NTS"))
            return false;
        notifications.append(data);
        return message.headers.value("NTS") == QLatin1String("ssdp:byebye");
    });
    EXPECT_EQ(notifications, QByteArrayList({alive, notifyMessage(info, false)}));
}

TEST_F(SsdpNetwork, SpecificApiAddressAndPlainHttp)
{
    const QByteArray started = startHost({QStringLiteral("Second"), QString(), QStringLiteral("http"),
                                          serverAddress, QStringLiteral("8080")});
    const QString uuid = deviceUuid(QStringLiteral("Second"));
    ASSERT_EQ(started, "started " + uuid.toUtf8());
    EXPECT_NE(uuid, deviceUuid(QStringLiteral("VellartServer")));

    QUdpSocket asker;
    ASSERT_TRUE(asker.bind(QHostAddress(clientAddress), 0));
    search(asker, searchFor("ssdp:all"));
    const SsdpMessage answer =
        parseSsdpMessage(nextDatagram(asker, 3000, [](const QByteArray &) { return true; }));
    EXPECT_EQ(answer.kind, SsdpMessage::Answer);
    EXPECT_EQ(answer.headers.value("LOCATION"), QStringLiteral("http://10.213.7.1:8080/upnp/description.xml"));
    EXPECT_EQ(answer.headers.value("USN"), QStringLiteral("uuid:%1::%2").arg(uuid, QString::fromLatin1(deviceType())));
    // Without a server name the apps see the host name of the server's PC.
    EXPECT_FALSE(answer.headers.value("X-VELLARTSERVER-NAME").isEmpty());
}

TEST_F(SsdpNetwork, LoopbackOnlyApiDoesNotStart)
{
    EXPECT_EQ(startHost({QStringLiteral("VellartServer"), QString(), QStringLiteral("https"),
                         QStringLiteral("localhost"), QStringLiteral("8443")}),
              "not started");
}

} // namespace
