#pragma once

#include "server/api/ssdp.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QString>

class QTimer;
class QUdpSocket;
struct ServerConfig;

// One usable IPv4 address of this PC.
struct InterfaceAddress
{
    QNetworkInterface iface;
    QHostAddress address;
    int prefixLength = 0;
};

// Up, running, multicast-capable, non-loopback interfaces and their IPv4 addresses.
QList<InterfaceAddress> usableIpv4Interfaces();

// The description URL for an asker (or interface) at peer: built on the address of this PC in
// the peer's subnet, or on the API's own address when it listens on one address only.
QString locationForPeer(const QList<InterfaceAddress> &interfaces, const QString &scheme,
                        const QHostAddress &apiAddress, int apiPort, const QHostAddress &peer);

// Lets the apps find the server on the local network by SSDP: answers searches on UDP 1900
// and announces itself on every usable interface.
class DiscoveryResponder : public QObject
{
    Q_OBJECT

public:
    explicit DiscoveryResponder(const ServerConfig &config, QObject *parent = nullptr);
    ~DiscoveryResponder() override;

    void start();
    void stop();
    bool isRunning() const { return running; }

    static QString descriptionPath();

    void notifyAll(bool alive);
    QString locationFor(const QHostAddress &address) const;
    SsdpDeviceInfo deviceInfo(const QString &location) const;

public slots:
    void readPending();
    void announce();

private:
    const ServerConfig &config;
    QUdpSocket *socket = nullptr;
    QTimer *announceTimer = nullptr;
    QString scheme;
    QHostAddress apiAddress;
    int apiPort = 0;
    QString uuid;
    bool running = false;
    // Answers wait a random delay; a stop in between must keep them from going out, even
    // after a later start.
    quint64 runGeneration = 0;
};
