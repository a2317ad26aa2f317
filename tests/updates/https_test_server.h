#pragma once
// A small HTTPS server on 127.0.0.1 for the network tests. Its certificate is made when
// the server starts and is trusted only through client_tls(); nothing leaves loopback.
#include <QByteArray>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTemporaryDir>
#include <string>

#include "support/test_support.h"

namespace vf::test {

struct Route {
    enum class Mode {
        Complete,  // status, headers and the whole body, then close
        Silent,    // accept the request and never answer
        Hold,      // send the body but keep the connection open as if more were coming
        Trickle,   // send the body in small pieces with pauses between them
    };
    Route(int status_code = 200, QByteArray body_bytes = {}, Mode how = Mode::Complete,
          QByteArray redirect_to = {}, qint64 declared = -1)
        : status(status_code),
          body(std::move(body_bytes)),
          mode(how),
          location(std::move(redirect_to)),
          declared_length(declared) {}
    int status;
    QByteArray body;
    Mode mode;
    QByteArray location;     // for redirects
    qint64 declared_length;  // Content-Length when it should differ from the body
};

class HttpsTestServer : public QObject {
public:
    HttpsTestServer();
    bool ok() const { return ok_; }
    void set_route(const QString& path, const Route& route) { routes_[path] = route; }
    std::string url(const QString& path) const;
    QSslConfiguration client_tls() const;
    int requests(const QString& path) const { return hits_.value(path); }
    const QByteArray& last_request_head() const { return last_head_; }
    quint16 port() const { return server_.serverPort(); }

private:
    void serve(QSslSocket* socket);
    void answer(QSslSocket* socket, const QByteArray& head);

    // Qt's TLS back end expects the application object to exist when it first loads.
    bool app_ready_;
    QTemporaryDir dir_;
    QSslServer server_;
    QSslCertificate certificate_;
    QMap<QString, Route> routes_;
    QMap<QString, int> hits_;
    QByteArray last_head_;
    bool ok_ = false;
};

}  // namespace vf::test
