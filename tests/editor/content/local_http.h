// A small HTTP server on 127.0.0.1 for the tests, on the test's own event
// loop: each path answers with a status, headers and a body, or one of the
// misbehaviours a download has to survive (a body far larger than it says,
// a server that stops sending, one that takes the request and never
// answers).
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zib::test {

class LocalHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        QByteArray location;   // for redirects
        bool hang = false;     // sends the headers and part of the body, then nothing
        bool noLength = false; // no Content-Length: the body runs until the connection closes
        bool silent = false;   // reads the request and never sends a byte
    };

    LocalHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    buffer->clear();
                    answer(s, line.size() > 1 ? line[1] : QByteArray("/"));
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    s->deleteLater();
                });
            }
        });
    }
    ~LocalHttpServer()
    {
        for (const auto& s : hanging_)
            if (s)
                s->abort();
    }

    quint16 port() const { return server_.serverPort(); }
    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(port()); }
    QByteArray url(const QByteArray& path) const { return base() + path; }

    // By path without the query; "*" answers every path not listed.
    QMap<QByteArray, Reply> routes;
    QList<QByteArray> requested;

private:
    void answer(QTcpSocket* s, const QByteArray& path)
    {
        requested.append(path);
        const QByteArray route = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
        Reply r;
        if (routes.contains(route))
            r = routes[route];
        else if (routes.contains("*"))
            r = routes["*"];
        else {
            r.status = 404;
            r.body = "not here";
            r.contentType = "text/plain";
        }
        if (r.silent) {
            hanging_.append(s);
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.contentType +
                          "\r\nConnection: close\r\n";
        if (!r.location.isEmpty())
            head += "Location: " + r.location + "\r\n";
        if (!r.noLength)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        head += "\r\n";
        if (r.hang) {
            s->write(head + r.body.left(r.body.size() / 2));
            hanging_.append(s);
            return;
        }
        s->write(head + r.body);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> hanging_;
};

}  // namespace zib::test
