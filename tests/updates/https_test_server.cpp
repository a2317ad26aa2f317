/*
 * Runs the loopback HTTPS server used by the network tests. The constructor makes a throwaway EC
 * certificate with the openssl command line, loads it into a QSslServer and listens on a port the
 * system chooses. Each accepted socket buffers bytes until the blank line that ends the request
 * head. answer() then counts the hit for the path, looks up its route and writes the response in
 * the route's mode. Routes, hit counts and the last head are member state that tests set or read
 * between requests.
 */
#include "https_test_server.h"

#include <QFile>
#include <QSslKey>
#include <QTimer>

#include "support/test_support.h"

namespace vf::test {

namespace {

// Returns an empty array when the file cannot be opened; the certificate then loads as null and
// ok_ stays false.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reason phrase for the status line; codes not listed get a generic word.
QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

// The comma expression runs ensure_gui_app() while app_ready_, the first declared member, is
// initialised, so the application object exists before server_ is built.
HttpsTestServer::HttpsTestServer() : app_ready_((ensure_gui_app(), true)) {
    const QString key = dir_.filePath("key.pem");
    const QString cert = dir_.filePath("cert.pem");
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.toStdString() + "' -out '" + cert.toStdString() + "'";
    // If openssl fails, the constructor returns early with ok_ false and no listener.
    if (!run_command(command)) return;
    certificate_ = QSslCertificate(read_all(cert), QSsl::Pem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate_);
    config.setPrivateKey(QSslKey(read_all(key), QSsl::Ec, QSsl::Pem));
    server_.setSslConfiguration(config);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Drains every queued connection on each signal, since one signal may cover several.
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            // The cast relies on QSslServer handing out QSslSocket objects.
            serve(static_cast<QSslSocket*>(s));
        }
    });
    // Port 0 lets the system pick a free port; url() and port() read it back.
    ok_ = !certificate_.isNull() && server_.listen(QHostAddress::LocalHost, 0);
}

std::string HttpsTestServer::url(const QString& path) const {
    return "https://127.0.0.1:" + std::to_string(server_.serverPort()) + path.toStdString();
}

QSslConfiguration HttpsTestServer::client_tls() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Replacing the CA list makes this self-signed certificate the only trusted root in the
    // returned configuration.
    config.setCaCertificates({certificate_});
    return config;
}

void HttpsTestServer::serve(QSslSocket* socket) {
    // Parenting ties the socket's lifetime to the server object.
    socket->setParent(this);
    // Shared ownership keeps the buffer alive as long as the lambda that captures it.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Only the head is used; clear() drops any bytes after the blank line.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer->left(end);
        buffer->clear();
        answer(socket, head);
    });
}

void HttpsTestServer::answer(QSslSocket* socket, const QByteArray& head) {
    last_head_ = head;
    // A request line such as "GET /dl/a.dmg?x=1 HTTP/1.1" splits on spaces, so words[1] is the
    // target.
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    const QString target = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
    // The query string is cut off, so hits and route lookup key on the path alone.
    const QString path = target.section('?', 0, 0);
    hits_[path] += 1;
    // An unknown path gets a 404 with a small HTML body.
    const Route route = routes_.value(path, Route{404, "<html>not here</html>"});
    // Silent writes nothing and leaves the connection open.
    if (route.mode == Route::Mode::Silent) return;
    // declared_length lets a route announce a Content-Length that differs from the bytes it
    // actually sends.
    const qint64 length = route.declared_length >= 0 ? route.declared_length : route.body.size();
    QByteArray response = "HTTP/1.1 " + QByteArray::number(route.status) + " " +
                          reason(route.status) +
                          "\r\nContent-Length: " + QByteArray::number(length) + "\r\n";
    if (!route.location.isEmpty()) response += "Location: " + route.location + "\r\n";
    response += "Connection: close\r\n\r\n";
    socket->write(response);
    if (route.mode == Route::Mode::Trickle) {
        // 16 KiB every 10 ms: slow enough for a test to act between pieces.
        auto offset = std::make_shared<qsizetype>(0);
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, offset, route] {
            // Stops the timer once the client has closed, for example after a cancel.
            if (socket->state() != QAbstractSocket::ConnectedState) return timer->stop();
            socket->write(route.body.mid(*offset, 16384));
            *offset += 16384;
            // A 2,000,000-byte body needs 123 ticks, since 122 pieces of 16384 bytes reach only
            // 1,998,848.
            if (*offset >= route.body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(10);
        return;
    }
    socket->write(route.body);
    // Hold writes the same bytes but keeps the socket open, so a client still waiting for the
    // announced length stalls.
    if (route.mode == Route::Mode::Complete) socket->disconnectFromHost();
}

}  // namespace vf::test
