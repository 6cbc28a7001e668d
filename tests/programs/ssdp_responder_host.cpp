// Runs a DiscoveryResponder on its own so a test can put it into another network namespace.
// Arguments: instance name, server name, scheme ("https" or "http"), listen address, port.
// Standard input lines: "announce" sends an alive announcement, "stop" stops the responder;
// the end of input ends the program. It prints "started <uuid>" or "not started", then
// "announced" and "stopped" as it does them.
#include "server/api/discoveryresponder.h"
#include "server/app/serverconfig.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        say("usage: ssdp_responder_host NAME SERVER-NAME SCHEME ADDRESS PORT");
        return 2;
    }

    ServerConfig config;
    config.name = args.at(1);
    config.serverName = args.at(2);
    const bool https = args.at(3) == QLatin1String("https");
    config.httpsEnabled = https;
    config.httpEnabled = !https;
    (https ? config.httpsAddress : config.httpAddress) = args.at(4);
    (https ? config.httpsPort : config.httpPort) = args.at(5).toInt();

    DiscoveryResponder responder(config);
    responder.start();
    say(responder.isRunning() ? "started " + deviceUuid(config.name).toUtf8() : "not started");

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&]() {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            responder.stop();
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "announce") {
                responder.announce();
                say("announced");
            } else if (command == "stop") {
                responder.stop();
                say("stopped");
            }
        }
    });
    return app.exec();
}
