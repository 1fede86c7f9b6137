/*
 * Builds a multipart/form-data POST body and sends it on a worker thread. MultiPartFormData keeps
 * the body as a list of segments: text in memory is merged into one segment, and each opened file
 * is a segment of its own. device() hands a copy of that list to BodyDevice, which reads across
 * the segments as one seekable stream. Uploader::start copies the settings into an http::Request
 * and Policy and runs http::post on a worker thread. That thread posts progress and the result
 * back with queued calls, so onProgress and onFinished run on the owner's thread. onFinished joins
 * the worker and emits the signals; until it has run, running_ stays true and start refuses.
 */
#include "editor/upload.h"

#include "engine/util_common.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/ini.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace zib {

namespace {

const char* const kSection = "Upload";

// Texts for the body go out in the ANSI code page through toAnsi, not as UTF-8.
QByteArray ansi(const QString& text) { return QByteArray::fromStdString(toAnsi(text.toStdString())); }

// Each key falls back to def, the member's value before the read, so a missing key keeps the
// default.
QByteArray iniBytes(const IniFile& ini, const char* key, const QByteArray& def)
{
    return QByteArray::fromStdString(ini.readString(kSection, key, def.toStdString()));
}

// Reads the body's segments one after the other as one device.  It keeps
// its own list of the segments (their texts and files are shared).
class BodyDevice : public QIODevice {
public:
    explicit BodyDevice(std::vector<MultiPartFormData::Segment> segments) : segments_(std::move(segments))
    {
        for (const auto& s : segments_)
            total_ += s.size;
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return total_; }
    // QIODevice::seek is called too, so the base class's idea of the position matches cur_.
    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > total_ || !QIODevice::seek(pos))
            return false;
        cur_ = pos;
        return true;
    }
    bool atEnd() const override { return cur_ >= total_; }

protected:
    // Walks the segments from the start, skipping those that end at or before cur_, and copies
    // from each following one until maxlen is filled. For example, with segments of 10 and 5
    // bytes, cur_ = 8 and maxlen = 4, it takes 2 bytes from the first at offset 8 and 2 from the
    // second at offset 0, returning 4.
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
    // The device is read-only, so any write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::vector<MultiPartFormData::Segment> segments_;
    qint64 total_ = 0;
    qint64 cur_ = 0;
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
    // An empty config folder gives an empty path, and load() then falls back to the defaults.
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
    // Twenty-seven dashes followed by the time down to milliseconds, so two bodies built in
    // different milliseconds get different boundaries.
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
    // A zero or negative time is counted as 1 ms, which avoids dividing by zero.
    if (elapsedMs <= 0)
        elapsedMs = 1;
    // Kilobytes per second. For example, 2,048,000 bytes in 1000 ms is 2000 KB/s, at least 1000,
    // so the text is "1.95 MByte / sec.".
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
        // The thumbnail is scaled into the rectangle FitRect gives within the 434 x 324 canvas;
        // the rest stays black.
        const IntRect r = FitRect(0, 0, kW, kH, thumbnail.width(), thumbnail.height(), true, false);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r.toQRect(), thumbnail);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // An empty array means the JPEG could not be written.
    if (!canvas.save(&buffer, "JPG"))
        return {};
    return jpeg;
}

UploadReply ParseUploadReply(const QByteArray& reply)
{
    UploadReply r;
    std::string text = fromAnsi(reply.toStdString());
    // An empty reply, or one holding RESULT=FAIL in any letter case, leaves ok false and all three
    // fields empty.
    if (text.empty() || QString::fromStdString(text).toUpper().contains(QStringLiteral("RESULT=FAIL")))
        return r;
    r.ok = true;
    // Each NextToken call takes the next field from text, so the three calls read the first three
    // fields in order.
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
    // Text is appended to the last segment when that segment is in memory; a new segment starts
    // only at the beginning or after a file.
    if (!segments_.empty() && !segments_.back().file) {
        segments_.back().bytes += text;
        segments_.back().size = segments_.back().bytes.size();
        return;
    }
    segments_.push_back({text, nullptr, text.size()});
}

void MultiPartFormData::AddFormField(const QString& name, const QByteArray& value)
{
    // Every part after the first begins with CRLF, which ends the previous part's data before the
    // next boundary line.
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
    // A file part's header always begins with CRLF, which ends the part before it.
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
    // When the file cannot be opened, nothing is added and false is returned.
    if (!file->open(QIODevice::ReadOnly))
        return false;
    addText(fileHeader(boundary_, name, fileName, contentType));
    // The size is taken now; BodyDevice fails the transfer if the file can no longer give that
    // many bytes.
    const qint64 size = file->size();
    segments_.push_back({QByteArray(), std::move(file), size});
    return true;
}

void MultiPartFormData::PrepareStreamForDispatch()
{
    // The closing delimiter; firstPart_ is reset afterwards so that a following form field gets no
    // leading CRLF.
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
    // Unbuffered, so every read goes straight to readData at cur_ and no read-ahead runs past a
    // seek.
    d->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return d;
}

QByteArray MultiPartFormData::readAll() const
{
    auto d = device();
    return d->readAll();
}

// --- transfer -----------------------------------------------------------

Uploader::Uploader(UploadSettings settings, QObject* parent) : QObject(parent), settings_(std::move(settings)) {}

Uploader::~Uploader()
{
    // Sets the cancel flag so http::post stops, then waits for the worker to end before the
    // members it uses go away.
    abort();
    if (worker_.joinable())
        worker_.join();
}

bool Uploader::start(const MultiPartFormData& body)
{
    if (running_)
        return false;
    const std::string address = settings_.address.toStdString();
    // The scheme is whatever comes before the first colon; an address without a colon is taken
    // whole and so is rejected.
    const std::string scheme = address.substr(0, address.find(':'));
    if ((scheme != "http" && scheme != "https") || http::hostOf(address).empty())
        return false;
    // A finished worker is joined here before the thread object is reassigned, since assigning to
    // a joinable std::thread terminates the program.
    if (worker_.joinable())
        worker_.join();

    http::Request request;
    request.url = address;
    request.userAgent = settings_.userAgent.toStdString();
    request.headers.push_back("Accept: " + settings_.accept.toStdString());
    request.maxBytes = kMaxReply;
    http::Policy policy;
    // The receiver's address is the user's setting, http or https.
    policy.plainHttp = http::PlainHttp::Allowed;
    policy.maxRedirects = 0;
    policy.useProxy = settings_.useSystemProxy;
    if (settings_.transferTimeoutMs > 0) {
        policy.connectTimeoutMs = settings_.transferTimeoutMs;
        policy.lowSpeedBytes = 1;
        // The timeout rounded up to whole seconds: 60000 ms gives 60 s and 1500 ms gives 2 s; with
        // a lowSpeedBytes of 1, a transfer with no bytes moving for that long fails.
        policy.lowSpeedSeconds = std::max(1, (settings_.transferTimeoutMs + 999) / 1000);
    } else {
        policy.lowSpeedSeconds = 0;
    }

    // A fresh flag for each transfer; the worker keeps its own reference, and request.cancel
    // points at it for http::post.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    // The device holds copies of the segments and shared file handles, so the body object may go
    // away while the worker still reads.
    std::shared_ptr<QIODevice> device(body.device());
    const QByteArray contentType = body.BodyContentType();
    const qint64 size = body.size();
    running_ = true;
    begun_ = false;
    lastWork_ = -1;
    worker_ = std::thread([this, request, policy, cancel, device, contentType, size]() mutable {
        QElapsedTimer sinceReport;
        sinceReport.start();
        request.cancel = cancel.get();
        request.progress = [this, &sinceReport, size](int64_t sent, int64_t total) {
            // Progress goes to the owner's thread at most every 30 ms, and
            // always when everything is out.
            if (total > 0 && (sent >= size || sinceReport.elapsed() >= 30)) {
                sinceReport.restart();
                QMetaObject::invokeMethod(
                    this, [this, sent, total] { onProgress(sent, total); }, Qt::QueuedConnection);
            }
            return true;
        };
        http::Body source;
        source.contentType = contentType.toStdString();
        source.size = size;
        // Reads and rewinds go to the BodyDevice, whose seek(0) lets http::post send the body
        // again from its start.
        source.read = [device](char* buffer, size_t maxBytes) -> int64_t {
            return device->read(buffer, qint64(maxBytes));
        };
        source.rewind = [device] { return device->seek(0); };
        const http::Result r = http::post(request, source, policy);
        const QByteArray reply = QByteArray::fromStdString(r.body);
        const QString error = r.ok() ? QString() : QString::fromStdString(r.message);
        const bool ok = r.ok();
        // The result is posted with this as context, so onFinished runs on the owner's thread and
        // not on the worker.
        QMetaObject::invokeMethod(
            this, [this, ok, reply, error, size] { onFinished(ok, reply, error, size); }, Qt::QueuedConnection);
    });
    return true;
}

void Uploader::abort()
{
    if (cancel_)
        cancel_->store(true);
}

void Uploader::onProgress(qint64 sent, qint64 total)
{
    // Progress that arrives after onFinished has cleared running_ is dropped.
    if (!running_)
        return;
    if (!begun_) {
        begun_ = true;
        emit workBegin(total);
    }
    // A count equal to the last one is not emitted again.
    if (sent != lastWork_) {
        lastWork_ = sent;
        emit work(sent);
    }
}

void Uploader::onFinished(bool ok, const QByteArray& reply, const QString& error, qint64 size)
{
    if (!running_)
        return;
    // Brings the gauge to the full size when the last queued report fell short.
    if (ok && begun_ && lastWork_ < size)
        onProgress(size, size);
    running_ = false;
    // The worker has nothing left to do after posting this call, so joining waits at most for the
    // thread to exit.
    if (worker_.joinable())
        worker_.join();
    if (ok && begun_)
        emit workEnd();
    // A reply is passed on only when the transfer succeeded; on failure it is empty.
    emit finished(ok, ok ? reply : QByteArray(), error);
}

}  // namespace zib
