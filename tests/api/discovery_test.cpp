/*
 * Checks how the server makes itself found over SSDP, from single message functions up to the real
 * program on a network. The first tests feed fixed datagrams, names and addresses to the parsing,
 * identity, message and location functions and compare exact results; one more starts a
 * DiscoveryResponder with settings that must keep it off. The SsdpNetwork fixture then joins two
 * network namespaces by a link, moves the test's thread into the client one and launches the
 * server in the other. Its tests compare what arrives there with what the same message functions
 * build in the test, and skip where namespaces cannot be made.
 */
#include "server/api/discoveryresponder.h"
#include "server/api/ssdp.h"
#include "server/config/serverconfig.h"
#include "support/httpsclient.h"
#include "support/logcapture.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUdpSocket>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Splits at the line feeds, so a failed comparison shows the differing line and not one long text.
// The carriage returns stay at the line ends and are compared as well.
QByteArrayList linesOf(const QByteArray &message)
{
    return message.split('\n');
}

// ---- parsing -------------------------------------------------------------------------------

struct KindCase
{
    const char *what;
    QByteArray datagram;
    // An SsdpMessage kind; None is expected for whatever is neither a search, a notification nor
    // an answer with status 200.
    int kind;
};

// Blanks around the words of the start line and the case of a search do not matter, and a search
// may name HTTP/1.0 or end in a bare line feed. The path of a search must be *, though, and the
// status of an answer 200.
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
        // A refused datagram must not hand out headers either, so a caller that reads them without
        // looking at the kind finds none. The GET row carries an ST line to show it.
        if (c.kind == SsdpMessage::None) {
            EXPECT_TRUE(message.headers.isEmpty()) << c.what;
        }
    }
}

TEST(SsdpParse, Headers)
{
    // Of the lines after the start line three give a header. The second ST loses to the first, the
    // line without a colon and the one without a name are skipped, and MX comes too late, after
    // the empty line.
    const SsdpMessage message = parseSsdpMessage("M-SEARCH * HTTP/1.1\r\n"
                                                 "st:ssdp:all\r\n"
                                                 "ST: upnp:rootdevice\r\n"
                                                 "  Man :  \"ssdp:discover\"  \r\n"
                                                 "no colon here\r\n"
                                                 ": no name\r\n"
                                                 "X-Name: Caf\xc3\xa9\r\n"
                                                 "\r\n"
                                                 "MX: 3\r\n");
    // Names are stored in upper case whatever the sender wrote. The line is cut at its first colon
    // only, so st:ssdp:all keeps the colon inside its value.
    EXPECT_EQ(message.headers.value("ST"), QStringLiteral("ssdp:all")) << "the first line of a name wins";
    // Blanks around name and value go, but the quotes stay part of the value, so code that
    // compares MAN has to allow for them.
    EXPECT_EQ(message.headers.value("MAN"), QStringLiteral("\"ssdp:discover\""));
    // The bytes c3 a9 must become one character: values are read as UTF-8, not byte by byte.
    EXPECT_EQ(message.headers.value("X-NAME"), QStringLiteral("Caf\u00e9"));
    EXPECT_FALSE(message.headers.contains("MX")) << "lines after the empty line are not headers";
    EXPECT_EQ(message.headers.size(), 3);
}

// The value is held between 1 and 5: -4 gives 1 and 10 gives 5. A missing or unreadable number
// counts as 1, and blanks around the digits are ignored.
TEST(SsdpParse, Mx)
{
    const struct
    {
        // Null leaves the MX line out of the datagram altogether, which is another case than a
        // line without a value.
        const char *value;
        int mx;
    } cases[] = {
        {nullptr, 1}, {"abc", 1}, {"", 1}, {"0", 1}, {"-4", 1}, {"1", 1}, {" 3 ", 3}, {"5", 5}, {"10", 5},
    };
    for (const auto &c : cases) {
        QByteArray datagram = "M-SEARCH * HTTP/1.1\r\n";
        if (c.value)
            datagram += "MX: " + QByteArray(c.value) + "\r\n";
        EXPECT_EQ(parseSsdpMessage(datagram + "\r\n").mx(), c.mx) << (c.value ? c.value : "(missing)");
    }
}

// The second argument is a 32-bit number that is scaled onto the delay range. The expected values
// fit 600 * number / 2^32: 0x80000000 gives 300, and the largest number gives 599, never 600. An
// MX from 1 to 5 does not change the result, so an asker that allows more time is still answered
// early.
TEST(SsdpParse, AnswerDelayStaysBelowTheBound)
{
    for (int mx = 1; mx <= 5; ++mx) {
        EXPECT_EQ(answerDelayMs(mx, 0), 0);
        EXPECT_EQ(answerDelayMs(mx, 0xffffffffu), 599);
        EXPECT_EQ(answerDelayMs(mx, 0x80000000u), 300);
    }
}

// Checks two functions that belong together: isSearchForDevice decides whether a request is
// answered, and answerSearchTarget gives the ST line of that answer. An answer needs a search, a
// MAN of ssdp:discover with or without quotes, and an ST for everything, root devices, this device
// type or this device's UUID. Case does not matter in either value.
TEST(SsdpSearch, WhoIsAnswered)
{
    // The UUID depends on the machine the test runs on, so the row that asks for it has to be put
    // together at run time.
    const QString uuid = deviceUuid(QStringLiteral("VellartServer"));
    const struct
    {
        const char *what;
        QByteArray request;
        bool answered;
        // Compared only for answered rows, so the others leave it out. A search for everything is
        // answered with the device type; the other targets come back just as the asker wrote them,
        // an upper-case UUID included.
        QByteArray st;
    } cases[] = {
        {"everything", "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: ssdp:all\r\n\r\n", true, deviceType()},
        {"everything, upper case", "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: SSDP:ALL\r\n\r\n", true,
         deviceType()},
        {"root devices", "M-SEARCH * HTTP/1.1\r\nMAN: ssdp:discover\r\nST: upnp:rootdevice\r\n\r\n", true,
         "upnp:rootdevice"},
        {"the device type", "M-SEARCH * HTTP/1.1\r\nMAN: SSDP:DISCOVER\r\nST: " + deviceType() + "\r\n\r\n", true,
         deviceType()},
        {"own UUID in upper case",
         "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: uuid:" + uuid.toUpper().toUtf8() + "\r\n\r\n", true,
         "uuid:" + uuid.toUpper().toUtf8()},
        {"another device type",
         "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n",
         false,
         {}},
        {"another UUID",
         "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nST: uuid:00000000-0000-0000-0000-000000000000\r\n\r\n",
         false,
         {}},
        {"no MAN", "M-SEARCH * HTTP/1.1\r\nST: ssdp:all\r\n\r\n", false, {}},
        {"MAN naming something else", "M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:update\"\r\nST: ssdp:all\r\n\r\n", false, {}},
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
    // The same name must give the same UUID at each call, so that the device stays recognisable,
    // while another instance name on the same machine must give another one.
    const QString uuid = deviceUuid(QStringLiteral("VellartServer"));
    EXPECT_EQ(uuid, deviceUuid(QStringLiteral("VellartServer")));
    EXPECT_NE(uuid, deviceUuid(QStringLiteral("Second")));
    EXPECT_EQ(uuid, uuid.toLower());
    // The messages put the text straight behind "uuid:", where braces have no place.
    EXPECT_FALSE(uuid.contains(QLatin1Char('{')));

    // Worked out by hand: SHA-1 over the name space bytes and the name, version and variant set.
    const QByteArray space = QUuid(QStringLiteral("{6f1c2a54-8e0b-4c3d-9a57-3b1f0e9d7c21}")).toRfc4122();
    // The hashed name is the machine's id, a slash and the instance name, behind the 16 bytes of
    // the name space. SHA-1 gives 20 bytes, of which a UUID takes the first 16.
    QByteArray digest =
        QCryptographicHash::hash(space + QSysInfo::machineUniqueId() + "/VellartServer", QCryptographicHash::Sha1)
            .left(16);
    // Byte 6 keeps its low four bits and gets version 5 in the high four: 0xa7 becomes 0x57.
    digest[6] = char((digest[6] & 0x0f) | 0x50);
    // Byte 8 keeps its low six bits and gets the variant bits 10 on top: 0xff becomes 0xbf.
    digest[8] = char((digest[8] & 0x3f) | 0x80);
    // fromRfc4122 takes the bytes in the order in which the text shows them, so bytes 6 and 8 set
    // above end up in the version and variant places.
    EXPECT_EQ(uuid, QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces));
}

TEST(SsdpIdentity, HeaderSafe)
{
    EXPECT_EQ(headerSafe(QStringLiteral("  Shop\r\nfloor\t\u007f2 ")), QStringLiteral("Shopfloor2"));
    // Blanks inside the name stay, and so does the ampersand: escaping is a matter for the XML
    // document, not for headers.
    EXPECT_EQ(headerSafe(QStringLiteral("A & B")), QStringLiteral("A & B"));
}

// Fixed values, so that the message tests can write out the whole expected text. The name holds an
// ampersand and a line break followed by something that looks like a header, which shows whether
// the message functions strip the name themselves.
SsdpDeviceInfo sampleInfo()
{
    return SsdpDeviceInfo{QStringLiteral("https://192.168.1.20:8443/upnp/description.xml"),
                          QStringLiteral("0d6c1f52-5a0e-5b39-8f8b-111111111111"),
                          QStringLiteral("Shop & floor\r\nX-Evil: 1"), QStringLiteral("0.2.4 Beta")};
}

TEST(SsdpMessages, AliveAndByebye)
{
    const SsdpDeviceInfo info = sampleInfo();
    const QByteArray usn =
        "USN: uuid:0d6c1f52-5a0e-5b39-8f8b-111111111111::urn:vellart-inventory:device:VellartServer:1";
    // With the line break gone, "X-Evil: 1" stays inside the value of the name line and does not
    // become a header. The last line break makes the empty line that ends the headers.
    EXPECT_EQ(notifyMessage(info, true), "NOTIFY * HTTP/1.1\r\n"
                                         "HOST: 239.255.255.250:1900\r\n"
                                         "NT: urn:vellart-inventory:device:VellartServer:1\r\n"
                                         "NTS: ssdp:alive\r\n"
                                             + usn
                                             + "\r\n"
                                               "CACHE-CONTROL: max-age=1800\r\n"
                                               "LOCATION: https://192.168.1.20:8443/upnp/description.xml\r\n"
                                               "SERVER: "
                                             + serverHeaderValue(info)
                                             + "\r\n"
                                               "X-VELLARTSERVER-NAME: Shop & floorX-Evil: 1\r\n"
                                               "\r\n");
    // A goodbye names only the host, the type, the kind of notice and the USN. It must have the
    // same USN as the announcement, as that tells listeners which device leaves.
    EXPECT_EQ(notifyMessage(info, false), "NOTIFY * HTTP/1.1\r\n"
                                          "HOST: 239.255.255.250:1900\r\n"
                                          "NT: urn:vellart-inventory:device:VellartServer:1\r\n"
                                          "NTS: ssdp:byebye\r\n"
                                              + usn + "\r\n\r\n");
    // The comparison above takes the SERVER value from the function under test, so the part that
    // does not depend on the machine is checked here by itself.
    EXPECT_TRUE(serverHeaderValue(info).endsWith(" UPnP/1.1 VellartServer/0.2.4 Beta"));
}

TEST(SsdpMessages, SearchResponse)
{
    const SsdpDeviceInfo info = sampleInfo();
    // The ST line repeats what the caller passes, while the USN keeps the device type even when
    // root devices were asked for. EXT has no value, but its line belongs in the answer.
    EXPECT_EQ(searchResponse(info, "upnp:rootdevice"),
              "HTTP/1.1 200 OK\r\n"
              "CACHE-CONTROL: max-age=1800\r\n"
              "EXT:\r\n"
              "LOCATION: https://192.168.1.20:8443/upnp/description.xml\r\n"
              "SERVER: "
                  + serverHeaderValue(info)
                  + "\r\n"
                    "ST: upnp:rootdevice\r\n"
                    "USN: uuid:0d6c1f52-5a0e-5b39-8f8b-111111111111::urn:vellart-inventory:device:VellartServer:1\r\n"
                    "X-VELLARTSERVER-NAME: Shop & floorX-Evil: 1\r\n"
                    "\r\n");
}

TEST(SsdpMessages, DescriptionDocument)
{
    SsdpDeviceInfo info = sampleInfo();
    // Ampersand, quotes and angle brackets must come out escaped in the document, and the line
    // feed must be gone.
    info.friendlyName = QStringLiteral("Tom & \"Jerry\" <B>\n");
    EXPECT_EQ(deviceDescriptionXml(info), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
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

// When the API listens on every address, the host of the location is the PC's address in the
// asker's subnet. When it listens on one IPv4 address, that one is used whoever asks.
TEST(SsdpLocation, ForPeer)
{
    const QList<InterfaceAddress> interfaces = {
        {QNetworkInterface(), QHostAddress(QStringLiteral("192.168.1.20")), 24},
        {QNetworkInterface(), QHostAddress(QStringLiteral("192.168.1.21")), 24},
        {QNetworkInterface(), QHostAddress(QStringLiteral("10.0.0.5")), 8},
    };
    const QHostAddress any(QHostAddress::AnyIPv4);
    const struct
    {
        const char *what;
        QString scheme;
        QHostAddress api;
        QString peer;
        // Empty when there is no location to give: the asker is in none of the subnets, or the API
        // has only an IPv6 address.
        QString expected;
    } cases[] = {
        {"any address: the PC's address in the asker's subnet", QStringLiteral("https"), any,
         QStringLiteral("192.168.1.77"), QStringLiteral("https://192.168.1.20:8443/upnp/description.xml")},
        {"any address, other subnet", QStringLiteral("https"), QHostAddress(QHostAddress::Any),
         QStringLiteral("10.3.4.5"), QStringLiteral("https://10.0.0.5:8443/upnp/description.xml")},
        {"one address is used for every subnet", QStringLiteral("http"), QHostAddress(QStringLiteral("192.168.1.21")),
         QStringLiteral("10.3.4.5"), QStringLiteral("http://192.168.1.21:8443/upnp/description.xml")},
        {"asker outside every subnet", QStringLiteral("https"), any, QStringLiteral("172.16.0.9"), QString()},
        {"IPv6 API address gives no IPv4 location", QStringLiteral("https"), QHostAddress(QStringLiteral("fd00::1")),
         QStringLiteral("192.168.1.77"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(locationForPeer(interfaces, c.scheme, c.api, 8443, QHostAddress(c.peer)), c.expected) << c.what;
}

// An announcement is of use only if another device can open its location. The responder must
// therefore stay off when the enabled listeners are all on loopback, written as a name or as an
// IPv4 or IPv6 address, and when no listener is enabled. The last row has open addresses with both
// listeners off, so looking at the addresses alone is not enough.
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
        // Made before the responder, so that the line written by start() is captured.
        testsupport::LogCapture log;
        DiscoveryResponder responder(config);
        responder.start();
        EXPECT_FALSE(responder.isRunning()) << c.what;
        const QStringList lines = log.matching(QStringLiteral("discovery:"));
        // Compares the whole list: a second discovery line fails a row just as a missing one does,
        // and a responder that is switched off must say nothing.
        EXPECT_EQ(lines, c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine}) << c.what;
    }
}

// ---- the real server on a network of its own -----------------------------------------------

// The ip tool, also where root's PATH may not reach it.
QString ipProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (!found.isEmpty())
        return found;
    const QString fallback =
        QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                              QStringLiteral("/usr/bin")});
    // With the bare name the later start fails, run() answers -1 and the fixture skips its tests.
    return fallback.isEmpty() ? QStringLiteral("ip") : fallback;
}

// Runs a command to its end; answers its exit code and, in output, what it printed.
int run(const QString &program, const QStringList &args, QByteArray *output = nullptr)
{
    QProcess process;
    // Error text lands in the same output, because the skip messages print it as the reason.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // The answer -1 covers a program that does not start within 10 seconds, one that does not end
    // within 30, and, further down, one that crashed. In the first two cases output keeps its old
    // content.
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Moves only the calling thread; others stay where they are. A negative descriptor answers false,
// so the result of a failed open may be passed in unchecked.
bool enterNamespace(int fd)
{
    return fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
}

// Follows the links of one network namespace through a route netlink socket made inside it
// (a socket stays in the namespace it was made in).
class LinkWatch
{
public:
    // Makes the socket in the namespace nsFd, then takes this thread back to backFd.
    LinkWatch(int nsFd, int backFd)
    {
        // Leaves fd at -1, on which waitUntilRunning answers false at once.
        if (!enterNamespace(nsFd))
            return;
        fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        // Joins the group for link changes before the list of links is asked for, so a change
        // between the list and the first read still arrives as a notice.
        local.nl_groups = RTMGRP_LINK;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            ::close(fd);
            // Keeps the destructor from closing the same number a second time.
            fd = -1;
        }
        // Done also when the socket could not be made; the thread would otherwise stay in the
        // watched namespace and open its next sockets there.
        enterNamespace(backFd);
    }
    ~LinkWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The object owns its socket, and a copy would close it twice.
    LinkWatch(const LinkWatch &) = delete;
    LinkWatch &operator=(const LinkWatch &) = delete;

    // Waits until the link is up and running. A link that was just set up counts as running
    // only once the kernel has seen its carrier, a moment later (longer on a busy machine);
    // before that it is listed as not running and drops what is sent on it. The current
    // state is asked for first, then the change notices are read.
    bool waitUntilRunning(const QByteArray &name, int timeoutMs)
    {
        if (fd < 0 || !askForLinks())
            return false;
        // One deadline for the whole wait, so a run of notices about other links cannot stretch
        // it.
        QDeadlineTimer deadline(timeoutMs);
        // Aligned because the received bytes are read in place as message headers. One receive can
        // bring several messages, which the inner loop walks through.
        alignas(nlmsghdr) char buffer[32768];
        while (!deadline.hasExpired()) {
            pollfd ready{fd, POLLIN, 0};
            // Waits for the time left, but at least 1 ms, as the deadline may pass between the
            // loop's check and this call. After a timeout or an interrupted wait the loop's check
            // decides whether to go on.
            if (::poll(&ready, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
            if (received < 0) {
                // Notices were lost: ask for the whole list again.
                if (errno == ENOBUFS && !askForLinks())
                    return false;
                // Other receive errors, such as an interrupted call, are tried again until the
                // deadline.
                continue;
            }
            int left = int(received);
            // NLMSG_OK compares the header's unsigned length with the int the kernel's macros want.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
            for (auto *message = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(message, left);
                 message = NLMSG_NEXT(message, left)) {
                // The entries of the list and the later change notices have the same type, so one
                // check serves both. The message that ends the list has another type and is passed
                // over.
                if (message->nlmsg_type == RTM_NEWLINK && isRunningLink(message, name))
                    return true;
            }
#pragma GCC diagnostic pop
        }
        return false;
    }

private:
    // Only sends the request and tells whether it went out; the answers arrive on the same socket
    // as the notices and are read by waitUntilRunning.
    bool askForLinks()
    {
        struct
        {
            nlmsghdr header;
            ifinfomsg info;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = RTM_GETLINK;
        // The dump flag asks for all links of the namespace, so the request needs no link index
        // and the rest of it stays zero.
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.info.ifi_family = AF_UNSPEC;
        return ::send(fd, &request, sizeof request, 0) == ssize_t(sizeof request);
    }

    static bool isRunningLink(nlmsghdr *message, const QByteArray &name)
    {
        // NLMSG_DATA's own cast would be one of this file's old-style casts to gcc.
        const auto *info = reinterpret_cast<const ifinfomsg *>(reinterpret_cast<const char *>(message) + NLMSG_HDRLEN);
        // Both flags are needed: IFF_UP only says that the link was switched on, IFF_RUNNING that
        // it can carry traffic.
        const unsigned wanted = IFF_UP | IFF_RUNNING;
        if ((info->ifi_flags & wanted) != wanted)
            return false;
        // Starts as the length of the attributes behind the two headers. RTA_NEXT takes each
        // attribute's padded length off it, so RTA_OK ends the loop at the end of the message.
        int left = int(IFLA_PAYLOAD(message));
        for (auto *attribute = IFLA_RTA(info); RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
            // The name attribute settles the question, so the loop stops there whether it matches
            // or not. The kernel ends the name with a zero byte, which qstrcmp needs.
            if (attribute->rta_type == IFLA_IFNAME)
                return qstrcmp(static_cast<const char *>(RTA_DATA(attribute)), name.constData()) == 0;
        }
        return false;
    }

    int fd = -1;
};

// Two network namespaces joined by a veth link: the real server runs in "server", the test's
// own sockets live in "client". Nothing of it touches the PC's real networks. The ports the
// server listens on are fixed because the namespace is this test's own: nothing else is there.
class SsdpNetwork : public ::testing::Test
{
protected:
    // Skips when the machine does not let the test build its network, and fails when something
    // goes wrong that should work once the network is there. GoogleTest calls TearDown after
    // either, so made, insideClient and originalNs record how far this came.
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time apart. It also keeps the
        // link names short, as Linux allows them 15 characters: "vls" and a seven-digit id take
        // 10.
        const QString tag = QString::number(QCoreApplication::applicationPid());
        serverNs = QStringLiteral("vlt-ssdp-%1-s").arg(tag);
        clientNs = QStringLiteral("vlt-ssdp-%1-c").arg(tag);
        serverLink = QStringLiteral("vls%1").arg(tag);
        clientLink = QStringLiteral("vlc%1").arg(tag);

        const testsupport::TestCerts &certs = testsupport::testCerts();
        ASSERT_TRUE(certs.ok) << certs.error.toStdString();

        QByteArray output;
        if (run(ipProgram(), {QStringLiteral("netns"), QStringLiteral("add"), serverNs}, &output) != 0)
            GTEST_SKIP() << "cannot create a network namespace (needs root and iproute2): "
                         << output.trimmed().constData();
        // From here on TearDown deletes both namespaces. If the client one was never made, its
        // delete command just fails, and the result is not looked at.
        made = true;
        const QList<QStringList> steps = {
            {QStringLiteral("netns"), QStringLiteral("add"), clientNs},
            {QStringLiteral("link"), QStringLiteral("add"), serverLink, QStringLiteral("netns"), serverNs,
             QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), clientLink,
             QStringLiteral("netns"), clientNs},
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

        // A namespace belongs to a thread, hence thread-self and not self. The descriptor stays
        // open until TearDown, which needs it to find the way back.
        originalNs = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int serverFd = openNamespace(serverNs);
        const int clientFd = openNamespace(clientNs);
        // Plain descriptors close nothing by themselves, so each way out between here and entering
        // the client namespace has to call this. It passes over those that did not open.
        const auto closeFds = [&] {
            for (int fd : {serverFd, clientFd})
                if (fd >= 0)
                    ::close(fd);
        };
        if (originalNs < 0 || serverFd < 0 || clientFd < 0) {
            closeFds();
            GTEST_SKIP() << "cannot open the test network namespaces";
        }

        // The server would find no network to announce itself on while its end of the link is
        // not running yet, and the client's requests would be dropped.
        {
            // Each constructor enters its namespace and comes back, so the thread is in its
            // original one again before the waiting starts. Changes on the client's side queue up
            // in its socket while the server's side is waited for.
            LinkWatch serverSide(serverFd, originalNs);
            LinkWatch clientSide(clientFd, originalNs);
            const bool up = serverSide.waitUntilRunning(serverLink.toUtf8(), 15000)
                            && clientSide.waitUntilRunning(clientLink.toUtf8(), 15000);
            // A failed ASSERT_TRUE returns from SetUp, so the descriptors have to be closed before
            // it.
            if (!up)
                closeFds();
            ASSERT_TRUE(up) << "the test link did not come up";
        }

        // This thread enters the client namespace, so every socket and interface look-up of the
        // test happens there, and the servers it starts begin there; TearDown returns.
        const bool entered = enterNamespace(clientFd);
        // The thread stays in the namespace without the descriptor, so both can go whether
        // entering worked or not.
        closeFds();
        if (!entered)
            GTEST_SKIP() << "cannot enter the test network namespace";
        insideClient = true;

        clientInterface = QNetworkInterface::interfaceFromName(clientLink);
        ASSERT_TRUE(clientInterface.isValid());
        // Bound and joined before a server starts, so its first announcement is not missed. What
        // arrives waits in the socket until a test reads it. Sharing the port allows other sockets
        // on it.
        ASSERT_TRUE(announcements.bind(QHostAddress(QHostAddress::AnyIPv4), ssdpPort,
                                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        // Membership in a group belongs to one interface, so the client's end of the link is named
        // and not left to the system's choice.
        ASSERT_TRUE(announcements.joinMulticastGroup(QHostAddress(QLatin1String(ssdpMulticastGroup)), clientInterface));
    }

    // Undoes SetUp backwards: the socket is closed and the thread goes home before the namespaces
    // are deleted. Deleting removes only the name, and a namespace lives on while a thread or
    // socket still uses it.
    void TearDown() override
    {
        announcements.close();
        if (insideClient)
            enterNamespace(originalNs);
        if (originalNs >= 0)
            ::close(originalNs);
        if (made) {
            run(ipProgram(), {QStringLiteral("netns"), QStringLiteral("del"), clientNs});
            run(ipProgram(), {QStringLiteral("netns"), QStringLiteral("del"), serverNs});
        }
    }

    static int openNamespace(const QString &name)
    {
        // The ip tool keeps a file here for each namespace it has named; opening it gives the
        // descriptor that setns wants, or -1 on failure.
        return ::open(QByteArray("/var/run/netns/" + name.toUtf8()).constData(), O_RDONLY | O_CLOEXEC);
    }

    // The real program, with these settings, run in the server's namespace until it has started.
    void startServer(testsupport::ServerProcess &server, const QByteArray &settings)
    {
        // The test's thread is in the client namespace by now, so the ip tool has to carry the
        // program over into the server's.
        server.setLauncher({ipProgram(), QStringLiteral("netns"), QStringLiteral("exec"), serverNs});
        // The discovery section is appended as text, so the settings passed in must end with a
        // line feed and have no such section of their own.
        server.writeServerIni(settings + "[Discovery]\nEnabled=true\n");
        ASSERT_TRUE(server.start());
        // The log file, not the console copy: the tests read the order of its lines.
        ASSERT_TRUE(
            server.waitUntil([&server] { return server.logText().contains(QStringLiteral("] server started")); },
                             30000))
            << server.allText().toStdString();
    }

    // The request to stop has an exit code of its own, apart from the server's, and both must be
    // 0.
    static void stopServer(testsupport::ServerProcess &server)
    {
        const auto stop = server.requestStop();
        EXPECT_EQ(stop.exitCode, 0) << stop.err.toStdString();
        ASSERT_TRUE(server.waitForExit());
        EXPECT_EQ(server.exitCode(), 0);
    }

    // Ends with a line feed because startServer appends a section. The address is written as
    // given, so forms such as * and localhost reach the server's own reading of it.
    static QByteArray httpsSettings(const QByteArray &address, const QByteArray &serverName = QByteArray())
    {
        const testsupport::TestCerts &certs = testsupport::testCerts();
        return "[Server]\nServerName=" + serverName + "\nHeartbeatSeconds=0\n[Https]\nAddress=" + address
               + "\nPort=9443\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8() + "\n";
    }

    // The description document behind a LOCATION, fetched from the client's side.
    static testsupport::HttpReply fetch(const QString &location)
    {
        const QUrl url(location);
        const bool tls = url.scheme() == QLatin1String("https");
        // Connects to the host and port in the location itself, so a location that names a wrong
        // address fails here.
        testsupport::HttpsClient client(quint16(url.port()), tls, QHostAddress(url.host()));
        if (tls) {
            client.setCaCertificates(testsupport::testCerts().rootCertificates());
            // The location holds an IP address, so the name to check the certificate against is
            // given separately.
            client.setPeerVerifyName(QStringLiteral("localhost"));
        }
        return client.get(url.path().toUtf8());
    }

    // Waits for the next datagram on the socket for which accept answers true.
    static QByteArray nextDatagram(QUdpSocket &socket, int timeoutMs,
                                   const std::function<bool(const QByteArray &)> &accept)
    {
        // One deadline covers the whole call; datagrams that accept refuses are used up but do not
        // lengthen the wait.
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            // Datagrams that came in earlier are read at once, without waiting for a new one.
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
            while (socket.hasPendingDatagrams()) {
                const QByteArray data = socket.receiveDatagram().data();
                if (accept(data))
                    return data;
            }
        }
        // An empty array means that nothing was accepted in time; the tests compare with it to
        // show that no answer came.
        return QByteArray();
    }

    static QByteArray nextAnswer(QUdpSocket &asker, int timeoutMs)
    {
        // Takes whatever comes first, so an unexpected answer is returned and fails the caller's
        // comparison instead of being passed over.
        return nextDatagram(asker, timeoutMs, [](const QByteArray &) { return true; });
    }

    void search(QUdpSocket &asker, const QByteArray &request)
    {
        // Sends the request out on the client's end of the link rather than on an interface the
        // system picks.
        asker.setMulticastInterface(clientInterface);
        ASSERT_EQ(asker.writeDatagram(request, QHostAddress(QLatin1String(ssdpMulticastGroup)), ssdpPort),
                  request.size());
    }

    static QByteArray searchFor(const QByteArray &st, const QByteArray &mx = "1")
    {
        return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: " + mx
               + "\r\nST: " + st + "\r\n\r\n";
    }

    // Asks the function from the server's code, so the expected name follows the same rule when no
    // server name is set.
    static QString displayName(const QString &serverName)
    {
        ServerConfig config;
        config.serverName = serverName;
        return serverDisplayName(config);
    }

    // The expected locations in the tests write this address out, so a change here has to be made
    // there too.
    const QString serverAddress = QStringLiteral("10.213.7.1");
    const QString clientAddress = QStringLiteral("10.213.7.2");
    QString serverNs, clientNs, serverLink, clientLink;
    bool made = false;
    bool insideClient = false;
    int originalNs = -1;
    QNetworkInterface clientInterface;
    // Listens on the SSDP group from SetUp on, and so also hears the searches that the tests send.
    QUdpSocket announcements;
};

TEST_F(SsdpNetwork, AnnouncesAnswersAndSaysGoodbye)
{
    const QString name = QStringLiteral("Shop & floor");
    testsupport::ServerProcess server;
    startServer(server, httpsSettings("0.0.0.0", name.toUtf8()));
    // A failed ASSERT in startServer only leaves that helper, so the test has to stop itself here.
    if (HasFatalFailure())
        return;
    const QString uuid = deviceUuid(server.instanceName());
    const QString log = server.logText();
    // The API must listen before discovery answers, since an asker may open the location as soon
    // as it has an answer. Both lines must come before the one that says the server has started.
    const int listening = log.indexOf(QStringLiteral("] JSON API listening on https://0.0.0.0:9443\n"));
    const int answering = log.indexOf(QStringLiteral("] discovery: answering searches for "
                                                     "urn:vellart-inventory:device:VellartServer:1 on UDP port 1900 "
                                                     "(https port 9443)\n"));
    // indexOf gives -1 for a missing line. With this position known to be 0 or more, the two
    // comparisons after it also prove that their lines exist.
    EXPECT_GE(listening, 0) << log.toStdString();
    EXPECT_GT(answering, listening) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("] server started")), answering);

    // What the server should say about itself. The expected messages are built from it with the
    // functions whose texts the tests above fix.
    const SsdpDeviceInfo info{QStringLiteral("https://10.213.7.1:9443/upnp/description.xml"), uuid, displayName(name),
                              QLatin1String(VellartVersionText)};

    QUdpSocket asker;
    // Port 0 lets the system pick a free port, and the answers come back to it.
    ASSERT_TRUE(asker.bind(QHostAddress(clientAddress), 0));

    // Searches it must answer, each with the answer's lines in order, on the server's
    // address in the client's network.
    const struct
    {
        QByteArray st;
        QByteArray answeredSt;
    } answered[] = {
        {"ssdp:all", deviceType()},
        {"upnp:rootdevice", "upnp:rootdevice"},
        {deviceType(), deviceType()},
        {"uuid:" + uuid.toUpper().toUtf8(), "uuid:" + uuid.toUpper().toUtf8()},
    };
    for (const auto &c : answered) {
        // Each search waits for its answer before the next goes out, so different delays cannot
        // swap the answers. An MX of 10 would allow ten seconds, but the answer has to be there
        // within five.
        search(asker, searchFor(c.st, "10"));
        EXPECT_EQ(linesOf(nextAnswer(asker, 5000)), linesOf(searchResponse(info, c.answeredSt))) << c.st.constData();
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
    // Sent before the valid search, so a wrong answer to one of these would arrive within the time
    // waited below.
    for (const QByteArray &request : ignored)
        search(asker, request);
    search(asker, searchFor("upnp:rootdevice"));
    QElapsedTimer sinceLast;
    sinceLast.start();
    EXPECT_EQ(nextAnswer(asker, 5000), searchResponse(info, "upnp:rootdevice"));
    // What is left of the longest delay plus 400 ms of slack, counted from the last search: with a
    // bound of 600 and a first answer after 250 ms, 750 ms remain. The lower limit of 0 matters
    // because QDeadlineTimer takes -1 as no time limit at all.
    const int window = std::max(0, int(ssdpAnswerDelayBoundMs + 400 - sinceLast.elapsed()));
    EXPECT_EQ(nextAnswer(asker, window), QByteArray()) << "a request that must be ignored was answered";

    // The LOCATION leads to the description document over the server's HTTPS.
    const testsupport::HttpReply description = fetch(info.location);
    ASSERT_EQ(description.status, 200) << description.error.toStdString();
    EXPECT_EQ(description.header("Content-Type"), "text/xml; charset=utf-8");
    SsdpDeviceInfo documentInfo = info;
    // The description has no place for a location, so emptying the field must make no difference
    // to the text.
    documentInfo.location.clear();
    EXPECT_EQ(description.body, deviceDescriptionXml(documentInfo));

    // The announcement at the start and the short goodbye at the stop, and nothing else: the
    // adapter has two addresses but is announced once, with the first one.
    stopServer(server);
    QByteArrayList notifications;
    // The function collects as it filters: the announcement is stored but refused, so reading goes
    // on until the goodbye ends it. The announcement has been waiting in the socket since the
    // server started.
    nextDatagram(announcements, 5000, [&notifications](const QByteArray &data) {
        const SsdpMessage message = parseSsdpMessage(data);
        // The test's own requests come back on this socket too; only the server's count.
        if (message.kind != SsdpMessage::Notification || !message.headers.contains("NTS"))
            return false;
        notifications.append(data);
        return message.headers.value("NTS") == QLatin1String("ssdp:byebye");
    });
    // One announcement and one goodbye. An announcement for the adapter's second address, or a
    // repeated one, would raise the count.
    ASSERT_EQ(notifications.size(), 2) << notifications.join("----\n").constData();
    EXPECT_EQ(linesOf(notifications.at(0)), linesOf(notifyMessage(info, true)));
    EXPECT_EQ(linesOf(notifications.at(1)), linesOf(notifyMessage(info, false)));
}

TEST_F(SsdpNetwork, LocationFollowsTheApiListener)
{
    const struct
    {
        const char *what;
        QByteArray settings;
        QString logLine;
        QString location; // empty: the search is not answered
    } cases[] = {
        {"plain HTTP on the server's address, no server name",
         "[Server]\nHeartbeatSeconds=0\n[Https]\nEnabled=false\n[Http]\nEnabled=true\nAddress=10.213.7.1\nPort=8080\n",
         QStringLiteral("discovery: answering searches for urn:vellart-inventory:device:VellartServer:1 on UDP "
                        "port 1900 (http port 8080)"),
         QStringLiteral("http://10.213.7.1:8080/upnp/description.xml")},
        {"HTTPS on every address written as *", httpsSettings("*"),
         QStringLiteral("discovery: answering searches for urn:vellart-inventory:device:VellartServer:1 on UDP "
                        "port 1900 (https port 9443)"),
         QStringLiteral("https://10.213.7.1:9443/upnp/description.xml")},
        {"HTTPS on this machine only", httpsSettings("localhost"),
         QStringLiteral("discovery: not started - the API only listens on this machine"), QString()},
    };
    // Each row runs a server of its own and stops it before the next begins, as they share the
    // namespace and partly the ports.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ServerProcess server;
        startServer(server, c.settings);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(server.logText().contains(QStringLiteral("] ") + c.logLine + QLatin1Char('\n')))
            << server.logText().toStdString();

        QUdpSocket asker;
        ASSERT_TRUE(asker.bind(QHostAddress(clientAddress), 0));
        search(asker, searchFor("ssdp:all"));
        if (c.location.isEmpty()) {
            // Silence can only be shown by waiting out the longest answer delay and some slack.
            EXPECT_EQ(nextAnswer(asker, ssdpAnswerDelayBoundMs + 400), QByteArray());
            stopServer(server);
            continue;
        }
        // If no answer comes, the empty datagram parses to kind None and the next check fails.
        const SsdpMessage answer = parseSsdpMessage(nextAnswer(asker, 5000));
        EXPECT_EQ(answer.kind, SsdpMessage::Answer);
        EXPECT_EQ(answer.headers.value("LOCATION"), c.location);
        const QString uuid = deviceUuid(server.instanceName());
        EXPECT_EQ(answer.headers.value("USN"),
                  QStringLiteral("uuid:%1::%2").arg(uuid, QString::fromLatin1(deviceType())));
        // Without a server name the apps see the host name of the server's PC.
        EXPECT_EQ(answer.headers.value("X-VELLARTSERVER-NAME"), headerSafe(displayName(QString())));

        const testsupport::HttpReply description = fetch(c.location);
        EXPECT_EQ(description.status, 200) << description.error.toStdString();
        // Looks only for the UUID of this instance; AnnouncesAnswersAndSaysGoodbye compares the
        // whole document.
        EXPECT_TRUE(description.body.contains("<UDN>uuid:" + uuid.toUtf8() + "</UDN>")) << description.body.constData();
        stopServer(server);
    }
}

} // namespace
