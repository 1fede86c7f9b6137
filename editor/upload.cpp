#include "editor/upload.h"

#include "engine/util_common.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/ini.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace zib {

namespace {

const char* const kSection = "Upload";

QByteArray ansi(const QString& text) { return QByteArray::fromStdString(toAnsi(text.toStdString())); }

QByteArray iniBytes(const IniFile& ini, const char* key, const QByteArray& def)
{
    return QByteArray::fromStdString(ini.readString(kSection, key, def.toStdString()));
}

// Reads the body's segments one after the other as one device.
class BodyDevice : public QIODevice {
public:
    explicit BodyDevice(const std::vector<MultiPartFormData::Segment>& segments) : segments_(segments)
    {
        for (const auto& s : segments_)
            total_ += s.size;
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return total_; }
    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > total_ || !QIODevice::seek(pos))
            return false;
        cur_ = pos;
        return true;
    }
    bool atEnd() const override { return cur_ >= total_; }

protected:
    qint64 readData(char* data, qint64 maxlen) override
    {
        qint64 done = 0;
        qint64 segStart = 0;
        for (const auto& s : segments_) {
            if (done >= maxlen)
                break;
            const qint64 segEnd = segStart + s.size;
            if (cur_ < segEnd) {
                const qint64 off = cur_ - segStart;
                const qint64 n = std::min(maxlen - done, s.size - off);
                if (s.file) {
                    // A file that shrank since it was added cannot give the
                    // promised bytes: the transfer fails rather than sending
                    // a short body.
                    if (!s.file->seek(off) || s.file->read(data + done, n) != n) {
                        setErrorString(QStringLiteral("the file to send cannot be read"));
                        return -1;
                    }
                } else {
                    std::memcpy(data + done, s.bytes.constData() + off, size_t(n));
                }
                done += n;
                cur_ += n;
            }
            segStart = segEnd;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const std::vector<MultiPartFormData::Segment>& segments_;
    qint64 total_ = 0;
    qint64 cur_ = 0;
};

// The proxy from the usual environment variables (http_proxy, https_proxy,
// no_proxy).
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};

}  // namespace

// --- settings -----------------------------------------------------------

UploadSettings UploadSettings::fromIni(const IniFile& ini)
{
    UploadSettings s;
    s.address = QString::fromStdString(ini.readString(kSection, "Address", s.address.toStdString()));
    s.userAgent = iniBytes(ini, "UserAgent", s.userAgent);
    s.accept = iniBytes(ini, "Accept", s.accept);
    s.workKind = iniBytes(ini, "WorkKind", s.workKind);
    s.id = iniBytes(ini, "Id", s.id);
    s.nickname = iniBytes(ini, "Nickname", s.nickname);
    s.category = iniBytes(ini, "Category", s.category);
    s.title = iniBytes(ini, "Title", s.title);
    s.size = iniBytes(ini, "Size", s.size);
    s.time = iniBytes(ini, "Time", s.time);
    s.privateFlag = iniBytes(ini, "Private", s.privateFlag);
    s.useSystemProxy = ini.readBool(kSection, "UseSystemProxy", s.useSystemProxy);
    s.transferTimeoutMs = ini.readInteger(kSection, "TimeoutMs", s.transferTimeoutMs);
    return s;
}

QString UploadSettings::settingsPath()
{
    const std::string dir = userConfigDir();
    return dir.empty() ? QString() : QString::fromStdString(dir + "/editor.ini");
}

UploadSettings UploadSettings::load()
{
    IniFile ini;
    const QString path = settingsPath();
    if (!path.isEmpty())
        ini.load(path.toStdString());
    return fromIni(ini);
}

// --- small helpers ------------------------------------------------------

QByteArray GenerateUniqueBoundary(const QDateTime& now)
{
    return QByteArray(27, '-') + now.toString(QStringLiteral("MMddyyhhmmsszzz")).toLatin1();
}

QString FormatTimestamp(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("%02d%02d%02d%02d%02d%02d%d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec());
}

QString FormatUploadSpeed(qint64 bytes, qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        elapsedMs = 1;
    const double kb = double(bytes) / (double(elapsedMs) * 0.001) / 1024.0;
    if (kb < 1000.0)
        return QString::number(kb, 'f', 2) + QStringLiteral(" KByte / sec.");
    return QString::number(kb / 1024.0, 'f', 2) + QStringLiteral(" MByte / sec.");
}

QByteArray ThumbnailJpeg(const QImage& thumbnail)
{
    constexpr int kW = 434, kH = 324;
    QImage canvas(kW, kH, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    if (!thumbnail.isNull()) {
        const IntRect r = FitRect(0, 0, kW, kH, thumbnail.width(), thumbnail.height(), true, false);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r.toQRect(), thumbnail);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "JPG"))
        return {};
    return jpeg;
}

UploadReply ParseUploadReply(const QByteArray& reply)
{
    UploadReply r;
    std::string text = fromAnsi(reply.toStdString());
    if (text.empty() || QString::fromStdString(text).toUpper().contains(QStringLiteral("RESULT=FAIL")))
        return r;
    r.ok = true;
    r.field1 = QString::fromStdString(NextToken(text, "/nn"));
    r.field2 = QString::fromStdString(NextToken(text, "/nn"));
    r.field3 = QString::fromStdString(NextToken(text, "/nn"));
    return r;
}

// --- request body -------------------------------------------------------

MultiPartFormData::MultiPartFormData(QByteArray boundary) : boundary_(std::move(boundary)) {}

MultiPartFormData::~MultiPartFormData() = default;

void MultiPartFormData::addText(const QByteArray& text)
{
    if (!segments_.empty() && !segments_.back().file) {
        segments_.back().bytes += text;
        segments_.back().size = segments_.back().bytes.size();
        return;
    }
    segments_.push_back({text, nullptr, text.size()});
}

void MultiPartFormData::AddFormField(const QString& name, const QByteArray& value)
{
    QByteArray part = firstPart_ ? QByteArray() : QByteArray("\r\n");
    part += "--" + boundary_ + "\r\n";
    part += "Content-Disposition: form-data; name=\"" + ansi(name) + "\"\r\n\r\n";
    part += value;
    addText(part);
    firstPart_ = false;
}

static QByteArray fileHeader(const QByteArray& boundary, const QString& name, const QString& fileName,
                             const QByteArray& contentType)
{
    QByteArray h = "\r\n--" + boundary + "\r\n";
    h += "Content-Disposition: form-data; name=\"" + ansi(name) + "\"; filename=\"" + ansi(fileName) + "\"\r\n";
    h += "Content-Type: " + contentType + "\r\n\r\n";
    return h;
}

void MultiPartFormData::AddFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                                const QByteArray& data)
{
    addText(fileHeader(boundary_, name, fileName, contentType) + data);
}

bool MultiPartFormData::AddFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                                const QString& path)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    addText(fileHeader(boundary_, name, fileName, contentType));
    const qint64 size = file->size();
    segments_.push_back({QByteArray(), std::move(file), size});
    return true;
}

void MultiPartFormData::PrepareStreamForDispatch()
{
    addText("\r\n--" + boundary_ + "--\r\n");
    firstPart_ = true;
}

qint64 MultiPartFormData::size() const
{
    qint64 total = 0;
    for (const auto& s : segments_)
        total += s.size;
    return total;
}

std::unique_ptr<QIODevice> MultiPartFormData::device() const
{
    auto d = std::make_unique<BodyDevice>(segments_);
    d->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return d;
}

QByteArray MultiPartFormData::readAll() const
{
    auto d = device();
    return d->readAll();
}

// --- transfer -----------------------------------------------------------

Uploader::Uploader(UploadSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), manager_(new QNetworkAccessManager(this))
{
    if (settings_.useSystemProxy)
        manager_->setProxyFactory(new SystemProxyFactory);
    else
        manager_->setProxy(QNetworkProxy::NoProxy);
}

Uploader::~Uploader() { abort(); }

bool Uploader::start(const MultiPartFormData& body)
{
    if (reply_)
        return false;
    const QUrl url(settings_.address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return false;

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, body.BodyContentType());
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setRawHeader("User-Agent", settings_.userAgent);
    request.setRawHeader("Accept", settings_.accept);
    // A redirect would have to send the movie again somewhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (settings_.transferTimeoutMs > 0)
        request.setTransferTimeout(settings_.transferTimeoutMs);

    std::unique_ptr<QIODevice> device = body.device();
    begun_ = false;
    QNetworkReply* reply = manager_->post(request, device.get());
    // The device must live as long as the reply reads from it.
    device.release()->setParent(reply);
    reply_ = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // The reply reports (0, 0) once the body is out; that is no progress.
        if (total <= 0)
            return;
        if (!begun_) {
            begun_ = true;
            emit workBegin(total);
        }
        emit work(sent);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxReply)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &Uploader::onFinished);
    return true;
}

void Uploader::abort()
{
    if (reply_)
        reply_->abort();
}

void Uploader::onFinished()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    reply_ = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray data = reply->isOpen() ? reply->read(kMaxReply) : QByteArray();
    QString message;
    bool ok = true;
    if (error != QNetworkReply::NoError) {
        ok = false;
        message = reply->errorString();
    } else if (status < 200 || status > 299) {
        ok = false;
        message = QStringLiteral("HTTP status %1").arg(status);
    }
    reply->deleteLater();
    if (ok && begun_)
        emit workEnd();
    emit finished(ok, ok ? data : QByteArray(), message);
}

}  // namespace zib
