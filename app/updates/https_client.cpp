#include "updates/https_client.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "shell/app_info.h"

namespace vf {

namespace {

constexpr int MAX_REDIRECTS = 5;

int to_ms(double seconds) {
    return static_cast<int>(seconds * 1000.0);
}

class QtHttpsStream : public ByteStream {
public:
    QtHttpsStream(const HttpRequest& request, const QSslConfiguration& tls)
        : deadline_(request.total_timeout_s > 0 ? QDeadlineTimer(to_ms(request.total_timeout_s))
                                                : QDeadlineTimer(QDeadlineTimer::Forever)) {
        QNetworkRequest req(QUrl(QString::fromStdString(request.url)));
        for (const auto& [name, value] : request.headers) {
            req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        req.setTransferTimeout(to_ms(request.stall_timeout_s));
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
        req.setMaximumRedirectsAllowed(MAX_REDIRECTS);
        req.setSslConfiguration(tls);
        manager_.setAutoDeleteReplies(false);
        reply_.reset(manager_.get(req));
        // Bounded buffering: Qt stops reading the socket until the caller takes bytes.
        reply_->setReadBufferSize(1 << 20);
        wait_for_data();
        check_status();
    }

    ~QtHttpsStream() override {
        if (reply_ && !reply_->isFinished()) reply_->abort();
    }

    std::string read(size_t max_bytes) override {
        wait_for_data();
        check_status();
        if (reply_->bytesAvailable() > 0) {
            QByteArray bytes = reply_->read(static_cast<qint64>(max_bytes));
            return bytes.toStdString();
        }
        if (reply_->error() != QNetworkReply::NoError) {
            throw HttpError(reply_->errorString().toStdString());
        }
        return {};
    }

private:
    void wait_for_data() {
        if (reply_->bytesAvailable() > 0 || reply_->isFinished()) return;
        QEventLoop loop;
        QObject::connect(reply_.get(), &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(reply_.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (!deadline_.isForever()) deadline.start(static_cast<int>(deadline_.remainingTime()));
        while (reply_->bytesAvailable() == 0 && !reply_->isFinished()) {
            if (deadline_.hasExpired()) {
                reply_->abort();
                throw HttpError("timed out");
            }
            loop.exec();
        }
    }

    // Only a 2xx answer has a body worth reading; error pages and refused redirects
    // fail before a byte of them is used.
    void check_status() {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            const int code = status.toInt();
            if (code < 200 || code >= 300) {
                if (reply_->isFinished() && reply_->error() != QNetworkReply::NoError) {
                    throw HttpError(reply_->errorString().toStdString());
                }
                throw HttpError("HTTP status " + std::to_string(code));
            }
        } else if (reply_->isFinished() && reply_->error() != QNetworkReply::NoError) {
            throw HttpError(reply_->errorString().toStdString());
        }
    }

    QNetworkAccessManager manager_;
    std::unique_ptr<QNetworkReply> reply_;
    QDeadlineTimer deadline_;
};

}  // namespace

HttpOpener https_opener(const QSslConfiguration& tls) {
    return [tls](const HttpRequest& request) -> std::unique_ptr<ByteStream> {
        return std::make_unique<QtHttpsStream>(request, tls);
    };
}

WebJson http_get_json(const std::string& url, double timeout_s, const HttpOpener& opener) {
    HttpRequest request;
    request.url = url;
    request.headers = {{"User-Agent", std::string("VelnorFenzo/") + APP_VERSION},
                       {"Cache-Control", "no-cache"}};
    request.stall_timeout_s = timeout_s;
    request.total_timeout_s = timeout_s;
    std::unique_ptr<ByteStream> stream = opener(request);
    std::string body;
    for (std::string chunk = stream->read(65536); !chunk.empty(); chunk = stream->read(65536)) {
        body += chunk;
        if (body.size() > MAX_JSON_BYTES) throw HttpError("answer is too large");
    }
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) {
        throw HttpError("answer is not JSON: it starts with a byte-order mark");
    }
    try {
        // The parser refuses malformed UTF-8 as well as malformed JSON.
        return WebJson::parse(body);
    } catch (const WebJson::exception& e) {
        throw HttpError(std::string("answer is not JSON: ") + e.what());
    }
}

JsonFetch json_fetcher(HttpOpener opener) {
    return [opener = std::move(opener)](const std::string& url, double timeout_s) {
        return http_get_json(url, timeout_s, opener);
    };
}

}  // namespace vf
