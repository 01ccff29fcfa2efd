#pragma once

#include "FakeHttpServer.h"

#include <QNetworkProxy>
#include <QString>

// Sends every request of the test process to the fake server, standing in
// for a proxy, while it lives: a client may then be given any host name and
// still reach nothing beyond this machine.
class ProxyThrough
{
public:
    explicit ProxyThrough(const FakeHttpServer &server)
    {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.serverPort()));
    }
    ~ProxyThrough() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
    ProxyThrough(const ProxyThrough &) = delete;
    ProxyThrough &operator=(const ProxyThrough &) = delete;
};
