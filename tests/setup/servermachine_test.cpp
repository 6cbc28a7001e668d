/*
 * Checks how the server machine layer turns raw system answers into states, sentences, command
 * lines and firewall rules, without touching a real service or firewall. Most tests call static
 * functions of ServerMachine and hand in the system part as a lambda: error text, netsh, drive
 * type, or a query with its sleep. That makes failures, remote drives and a 30 second wait quick
 * to produce. Three tests do reach the system: the port test opens real sockets, the Linux test
 * asks the Linux machine directly, and the last one drives the fake through the base class
 * reference.
 */
#include "setup/linuxservermachine.h"

#include "fakeservermachine.h"
#include "support/testsupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using State = ServerMachine::ServiceState;

TEST(ServerMachineText, StatesAndRuleNames)
{
    EXPECT_EQ(ServerMachine::serviceStateText(State::NotInstalled),
              QStringLiteral("The server is not installed as a service on this PC."));
    EXPECT_EQ(ServerMachine::serviceStateText(State::Running), QStringLiteral("The server is running."));
    // A state made from a bare number must still give a sentence, here the one that admits the
    // reading failed, and not an empty text.
    EXPECT_EQ(ServerMachine::serviceStateText(State(9)),
              QStringLiteral("Whether the server is running cannot be read."));
    // Seven numbers fold into four states: 7 counts as Stopped like 1, 5 as Starting like 2, 6 as
    // Stopping like 3, and 4 alone is Running. 0 and 8, just outside that range, must be
    // Unreadable and not a guess.
    const struct
    {
        quint32 windows;
        State state;
    } states[] = {{1, State::Stopped},  {7, State::Stopped},    {2, State::Starting},
                  {5, State::Starting}, {4, State::Running},    {3, State::Stopping},
                  {6, State::Stopping}, {0, State::Unreadable}, {8, State::Unreadable}};
    for (const auto &c : states)
        EXPECT_EQ(ServerMachine::fromWindowsState(c.windows), c.state) << c.windows;

    // The default service name gets the plain rule name in whatever letter case it is spelt here,
    // and so does an empty name. Another name is appended, so two servers on one PC do not share,
    // and delete, one rule.
    EXPECT_EQ(ServerMachine::appsRuleName(QStringLiteral("VELLARTSERVER")),
              QStringLiteral("Vellart Inventory Server (apps)"));
    EXPECT_EQ(ServerMachine::appsRuleName(QString()), QStringLiteral("Vellart Inventory Server (apps)"));
    EXPECT_EQ(ServerMachine::appsRuleName(QStringLiteral("VellartServer-Lab")),
              QStringLiteral("Vellart Inventory Server (apps) - VellartServer-Lab"));
}

TEST(ServerMachineText, ErrorSentencesWithTheSystemTextInjected)
{
    // Stands in for the system's message table. Only 1058 has a text, padded with blanks and a
    // line end, which the finished sentence must not show.
    const auto systemText = [](quint32 code) {
        return code == 1058 ? QStringLiteral("  The service cannot be started.\r\n") : QString();
    };
    // Code 5 has its own sentence: the injected table has no text for it, yet the result is not
    // "error 5".
    EXPECT_EQ(ServerMachine::windowsErrorText(QStringLiteral("Starting the server"), 5, systemText),
              QStringLiteral("Starting the server takes the rights of an administrator of this PC."));
    EXPECT_EQ(ServerMachine::windowsErrorText(QStringLiteral("Stopping the server"), 1058, systemText),
              QStringLiteral("Stopping the server did not work: The service cannot be started."));
    // With no system text the number itself is shown, so the user still has something to pass on.
    EXPECT_EQ(ServerMachine::windowsErrorText(QStringLiteral("Starting the server"), 4242, systemText),
              QStringLiteral("Starting the server did not work: error 4242"));
}

// Splits a command line as the Windows splitter does, to see the arguments come back unchanged.
QStringList splitWindowsCommandLine(const QString &line)
{
    QStringList result;
    QString current;
    bool inQuotes = false;
    // Tells an empty argument from no argument. A pair of quotes adds no character to current but
    // sets this, so "" is kept as an argument while extra blanks between arguments are not.
    bool any = false;
    for (int i = 0; i < line.size();) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\')) {
            // Backslashes are counted as a run because their meaning depends on what follows.
            // Before a quote each pair stands for one backslash, and an odd one left over makes
            // the quote literal: three and a quote give one backslash and a quote character.
            int n = 0;
            while (i < line.size() && line.at(i) == QLatin1Char('\\')) {
                ++n;
                ++i;
            }
            if (i < line.size() && line.at(i) == QLatin1Char('"')) {
                current += QString(n / 2, QLatin1Char('\\'));
                if (n % 2 == 1) {
                    current += QLatin1Char('"');
                    // Steps over the literal quote. After an even run the quote is left in place,
                    // so the next round treats it as an opening or closing one.
                    ++i;
                }
            } else {
                // Away from a quote backslashes are ordinary characters, which is why C:\Program
                // Files\x needs no doubling.
                current += QString(n, QLatin1Char('\\'));
            }
            any = true;
            // The index already stands behind the run, so the increment at the end of the loop
            // must be skipped or a character would be lost.
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            any = true;
        } else if (c == QLatin1Char(' ') && !inQuotes) {
            if (any)
                result << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
        ++i;
    }
    // The last argument has no blank after it to finish it.
    if (any)
        result << current;
    return result;
}

TEST(ServerMachineText, WindowsCommandLineGivesEveryArgumentBack)
{
    const struct
    {
        QStringList arguments;
        const char *line;
    } cases[] = {
        {{QStringLiteral("--data-dir"), QStringLiteral("D:\\"), QStringLiteral("--elevated")},
         "\"--data-dir\" \"D:\\\\\" \"--elevated\""},
        {{QStringLiteral("say \"hi\"")}, "\"say \\\"hi\\\"\""},
        {{QStringLiteral("a\\\"b")}, "\"a\\\\\\\"b\""},
        {{QStringLiteral("C:\\Program Files\\x")}, "\"C:\\Program Files\\x\""},
        {{QString()}, "\"\""},
    };
    for (const auto &c : cases) {
        const QString line = ServerMachine::windowsCommandLine(c.arguments);
        EXPECT_EQ(line, QString::fromUtf8(c.line));
        // Reading the line back checks the quoting by its effect and not only against the expected
        // text, so a wrong expectation in the table would show too.
        EXPECT_EQ(splitWindowsCommandLine(line), c.arguments) << c.line;
    }
}

TEST(ServerMachineText, ProgramOfAServiceCommandLine)
{
    const struct
    {
        const char *line;
        const char *program;
    } cases[] = {
        {"  \"C:\\Program Files\\Vellart\\VellartServer.exe\" --service --name X",
         "C:/Program Files/Vellart/VellartServer.exe"},
        {"C:\\Program Files\\Vellart\\VellartServer.EXE --service", "C:/Program Files/Vellart/VellartServer.EXE"},
        {"C:\\tools\\server --service", "C:/tools/server"},
        {"C:\\a\\.\\b\\..\\VellartServer.exe", "C:/a/VellartServer.exe"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerMachine::programOfCommandLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.program))
            << c.line;
}

TEST(ServerMachineText, NetshArgumentsAndTheFirewallSequence)
{
    // Each list entry is one argument, so the blank in "R x" needs no quotes here. The program
    // path comes in with forward slashes and must leave with backslashes, and the public profile
    // is left out of the rule.
    EXPECT_EQ(ServerMachine::addRuleArguments(QStringLiteral("R x"), QStringLiteral("TCP"), 8443,
                                              QStringLiteral("C:/Vellart/VellartServer.exe")),
              QStringList({"advfirewall", "firewall", "add", "rule", "name=R x", "dir=in", "action=allow",
                           "protocol=TCP", "localport=8443", "profile=private,domain",
                           "program=C:\\Vellart\\VellartServer.exe"}));
    EXPECT_EQ(ServerMachine::showRuleArguments(QStringLiteral("R")),
              QStringList({"advfirewall", "firewall", "show", "rule", "name=R"}));

    for (const bool elevated : {true, false}) {
        QList<QStringList> runs;
        int failAt = -1;
        // Records each run and fails the one whose index is failAt; -1 matches none. The output
        // says "no rule" even on success, so the code under test has to judge by the exit code.
        const auto netsh = [&](const QStringList &arguments, QString &output) {
            runs << arguments;
            output = QStringLiteral("no rule");
            return runs.size() - 1 == failAt ? 1 : 0;
        };
        QString error;
        EXPECT_TRUE(ServerMachine::allowThroughFirewallWith(netsh, elevated, 9443, QStringLiteral("C:/v.exe"), error,
                                                            QStringLiteral("VellartServer-Lab")));
        // Delete then add, first for the apps rule and then for discovery. Deleting first matters
        // because netsh adds a second rule of the same name beside the old one. The check is an
        // ASSERT because the lines below index into the list.
        ASSERT_EQ(runs.size(), 4);
        EXPECT_EQ(runs.at(0), ServerMachine::deleteRuleArguments(
                                  QStringLiteral("Vellart Inventory Server (apps) - VellartServer-Lab")));
        EXPECT_EQ(runs.at(1).at(8), QStringLiteral("localport=9443"));
        EXPECT_EQ(runs.at(2),
                  ServerMachine::deleteRuleArguments(QStringLiteral("Vellart Inventory Server (Find on Network)")));
        EXPECT_EQ(runs.at(3).at(7), QStringLiteral("protocol=UDP"));

        // A failed apps rule leaves the discovery rule alone.
        runs.clear();
        // Index 1 is the add of the apps rule; the delete before it is index 0. That is why two
        // runs are expected afterwards.
        failAt = 1;
        EXPECT_FALSE(ServerMachine::allowThroughFirewallWith(netsh, elevated, 9443, QStringLiteral("C:/v.exe"), error,
                                                             QString()));
        EXPECT_EQ(runs.size(), 2);
        EXPECT_EQ(error,
                  elevated ? QStringLiteral("The firewall rule could not be made: no rule")
                           : QStringLiteral("Changing the firewall takes the rights of an administrator of this PC."));
    }
    // Lines are trimmed and blank ones dropped, but a blank inside a name such as "Ethernet 2"
    // stays.
    EXPECT_EQ(ServerMachine::parsePublicNetworks(QStringLiteral("Ethernet 2\r\n\r\n   \nWi-Fi \n")),
              QStringList({"Ethernet 2", "Wi-Fi"}));
}

TEST(ServerMachineText, DriveLetterRule)
{
    const auto driveType = [](const QString &root) {
        if (root == QLatin1String("C:\\"))
            return 3; // fixed
        if (root == QLatin1String("N:\\"))
            return 4; // remote
        if (root == QLatin1String("E:\\"))
            return 2; // removable
        return 1;     // no such root
    };
    // Fixed and removable drives are usable, remote and absent ones are not. A path without a
    // drive letter passes, even a network share, because the rule is about drive letters only.
    const struct
    {
        const char *folder;
        bool usable;
    } cases[] = {
        {"C:\\Backups", true}, {" n:/Backups", false},   {"N:", false},     {"Q:\\x", false},
        {"E:/x", true},        {"\\\\nas\\share", true}, {"backups", true}, {"/srv/backups", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerMachine::folderUsableWith(QString::fromUtf8(c.folder), driveType), c.usable) << c.folder;
}

TEST(ServerMachineText, WaitLoopWithAnInjectedClock)
{
    int queries = 0;
    int slept = 0;
    // Adds up the requested time instead of waiting, so the full 30000 ms pass at once. 30000 ms
    // in steps of 250 ms make the 120 sleeps.
    const auto sleep = [&](int ms) { slept += ms; };
    // Never reached: 120 asks and sleeps, then one last ask.
    EXPECT_FALSE(ServerMachine::waitForState([&] { return ++queries, 1; }, 4, sleep));
    EXPECT_EQ(queries, 121);
    EXPECT_EQ(slept, 30000);
    // Reached on the third ask.
    queries = 0;
    slept = 0;
    // Asks 1 and 2 answer 2 and are each followed by a sleep of 250 ms; ask 3 answers 4 and
    // returns at once, which leaves 500 ms.
    EXPECT_TRUE(ServerMachine::waitForState([&] { return ++queries == 3 ? 4 : 2; }, 4, sleep));
    EXPECT_EQ(slept, 500);
    // Already there: no sleep at all.
    slept = 0;
    EXPECT_TRUE(ServerMachine::waitForState([] { return 4; }, 4, sleep));
    EXPECT_EQ(slept, 0);
    // Given up after the second ask.
    queries = 0;
    EXPECT_FALSE(
        ServerMachine::waitForState([&] { return ++queries, 1; }, 4, sleep, 30000, 250, [&] { return queries == 2; }));
    EXPECT_EQ(queries, 2);
}

// The comparison is by exact text: a leading blank or the long spelling of the same IPv6 address
// is not recognised, and an empty address is no wildcard.
TEST(ServerMachineText, WildcardAddresses)
{
    for (const char *address : {"0.0.0.0", "*", "::"})
        EXPECT_TRUE(isWildcardAddress(QString::fromUtf8(address))) << address;
    for (const char *address : {" 0.0.0.0", "0:0:0:0:0:0:0:0", "any", "127.0.0.1", ""})
        EXPECT_FALSE(isWildcardAddress(QString::fromUtf8(address))) << address;
}

TEST(ServerMachineText, PortInUse)
{
    EXPECT_FALSE(ServerMachine::tcpPortTaken(0));
    EXPECT_FALSE(ServerMachine::tcpPortTaken(65536));
    QTcpServer listener;
    // Port 0 lets the system pick a free port, so the test depends on no fixed number.
    ASSERT_TRUE(listener.listen(QHostAddress::AnyIPv4, 0));
    EXPECT_TRUE(ServerMachine::tcpPortTaken(listener.serverPort()));
    // Must be read before close(): a closed QTcpServer reports port 0, and for 0 the answer is
    // false anyway, so the check would prove nothing.
    const int port = listener.serverPort();
    listener.close();
    EXPECT_FALSE(ServerMachine::tcpPortTaken(port));
    // A UDP socket does not take the TCP port of its number. On a busy machine a TCP connection
    // elsewhere may hold that number by chance (both come from the same range), so a number that
    // a TCP socket of this test cannot take either is passed over.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QUdpSocket udp;
        ASSERT_TRUE(udp.bind(QHostAddress::AnyIPv4, 0));
        QTcpSocket probe;
        if (!probe.bind(QHostAddress::AnyIPv4, udp.localPort(), QAbstractSocket::DontShareAddress))
            continue;
        // The probe has to let go of the number first, or it could itself be what makes the port
        // look taken. The UDP socket stays bound while the question is asked.
        probe.close();
        EXPECT_FALSE(ServerMachine::tcpPortTaken(udp.localPort()));
        return;
    }
    FAIL() << "every UDP port tried was taken for TCP as well";
}

// On Linux the Windows-only steps are refused with a sentence or answered with nothing, and no
// folder rule applies: N:/x is just a path here.
TEST(ServerMachineLinux, NothingForTheFirewallNetworksOrElevation)
{
    LinuxServerMachine machine;
    QString error;
    EXPECT_FALSE(machine.firewallAvailable());
    EXPECT_FALSE(machine.allowThroughFirewall(8443, QStringLiteral("/x"), error, QString()));
    EXPECT_EQ(error, QStringLiteral("Changing the firewall is not available on this system."));
    EXPECT_FALSE(machine.markNetworksPrivate(error));
    EXPECT_EQ(error, QStringLiteral("Changing the network is not available on this system."));
    EXPECT_FALSE(machine.firewallRuleExists(ServerMachine::appsRuleName(QString())));
    EXPECT_TRUE(machine.publicNetworks().isEmpty());
    EXPECT_TRUE(machine.folderUsableByService(QStringLiteral("N:/x")));
    EXPECT_TRUE(machine.serviceProgram(QStringLiteral("VellartServer")).isEmpty());
    EXPECT_EQ(machine.isElevated(), ::geteuid() == 0);
    EXPECT_FALSE(machine.relaunchElevated({QStringLiteral("--elevated")}));
    // /bin/true would succeed if it were started, so false shows a refusal and not a failed
    // program.
    EXPECT_FALSE(machine.runElevated(QStringLiteral("/bin/true"), {}));
    // No server of this name runs.
    EXPECT_EQ(machine.serviceState({QStringLiteral("NoSuchInstance-") + QString::number(::getpid()), {}, {}, {}}),
              State::Stopped);
}

TEST(ServerMachineFake, RecordsAndAnswers)
{
    FakeServerMachine fake;
    // Calls go through the base class, as in the program, while the test sets the switches on the
    // fake itself.
    ServerMachine &machine = fake;
    const ServerMachine::Service lab{QStringLiteral("Lab"), {}, {}, {}};
    EXPECT_EQ(machine.serviceState(lab), State::NotInstalled);
    QString error;
    EXPECT_TRUE(machine.startService(lab, error));
    EXPECT_EQ(machine.serviceState(lab), State::Running);
    fake.stopWorks = false;
    EXPECT_FALSE(machine.stopService(lab, error));
    EXPECT_EQ(error, QStringLiteral("The server did not stop in time."));
    // The failed stop is recorded too, but asking for the state is not, so the list shows only
    // attempts to change something.
    EXPECT_EQ(fake.calls, QStringList({"start Lab", "stop Lab"}));
}

} // namespace
