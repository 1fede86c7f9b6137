// Upload of a produced movie to the maker's upload receiver: the settings of
// the receiver, the multipart/form-data request body (the movie is streamed
// from its file, never held in memory) and the HTTP transfer.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class QFile;


namespace zib {

class IniFile;

// Where and as whom the upload goes.  Read from the [Upload] section of the
// editor's settings file; each key defaults to the value shown.
struct UploadSettings {
    // Address=  (only http and https addresses are used; no redirect is
    // followed, since it would send the movie somewhere else)
    QString address = QStringLiteral("https://upload.lbvideo.invalid/_zibstudio/qmreciveurl.asp");
    QByteArray userAgent = "Mozilla/3.0 (compatible; Indy Library)";  // UserAgent=
    QByteArray accept = "text/html, */*";                              // Accept=
    // The form fields sent before the files, in this order.
    QByteArray workKind = "movie";    // WorkKind=
    QByteArray id = "test";           // Id=
    QByteArray nickname = "test";     // Nickname=
    QByteArray category = "test";     // Category=
    QByteArray title = "test";        // Title=
    QByteArray size = "1000";         // Size=
    QByteArray time = "00:00:00";     // Time=
    QByteArray privateFlag = "F";     // Private=
    bool useSystemProxy = true;       // UseSystemProxy=  (proxy from the environment)
    int transferTimeoutMs = 60000;    // TimeoutMs=  (no data moving for this long fails)

    static UploadSettings fromIni(const IniFile& ini);
    // <user config folder>/editor.ini
    static UploadSettings load();
    static QString settingsPath();
};

// "---------------------------" and the local time as "MMddyyhhmmsszzz".
QByteArray GenerateUniqueBoundary(const QDateTime& now = QDateTime::currentDateTime());
// Year, month, day, hour, minute, second with two digits at least and the
// milliseconds without leading zeros: "%02d%02d%02d%02d%02d%02d%d".
QString FormatTimestamp(const QDateTime& now = QDateTime::currentDateTime());
// The upload speed text of the time label: KByte / sec. below 1000 KB/s,
// MByte / sec. above, two decimals.
QString FormatUploadSpeed(qint64 bytes, qint64 elapsedMs);
// The thumbnail as sent: a 434 x 324 black picture with the thumbnail fitted
// into its middle, as JPEG.
QByteArray ThumbnailJpeg(const QImage& thumbnail);

// The reply of the receiver: it failed when it holds "RESULT=FAIL" in any
// letter case (or is empty); otherwise its first three fields, split at
// "/nn", are handed back.
struct UploadReply {
    bool ok = false;
    QString field1, field2, field3;
};
UploadReply ParseUploadReply(const QByteArray& reply);

// The request body: form fields and files as multipart/form-data parts.
// Texts go out as bytes of the ANSI code page.
class MultiPartFormData {
public:
    explicit MultiPartFormData(QByteArray boundary = GenerateUniqueBoundary());
    ~MultiPartFormData();
    MultiPartFormData(const MultiPartFormData&) = delete;
    MultiPartFormData& operator=(const MultiPartFormData&) = delete;

    const QByteArray& boundary() const { return boundary_; }
    QByteArray BodyContentType() const { return "multipart/form-data; boundary=" + boundary_; }

    void AddFormField(const QString& name, const QByteArray& value);
    void AddFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                 const QByteArray& data);
    // The file's bytes are read while the body is sent; the file is opened
    // now (false when it cannot be) and its present size is what is sent.
    bool AddFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                 const QString& path);
    // The file at path, with the path as its file name.
    bool AddFile(const QString& name, const QString& path, const QByteArray& contentType)
    {
        return AddFile(name, path, contentType, path);
    }
    // Ends the body.
    void PrepareStreamForDispatch();

    qint64 size() const;
    // A device reading the whole body from its start.  It shares the body's
    // texts and open files, so it may outlive this object.
    std::unique_ptr<QIODevice> device() const;
    // The whole body in memory (for tests and small bodies).
    QByteArray readAll() const;

    struct Segment {
        QByteArray bytes;               // text or data in memory
        std::shared_ptr<QFile> file;    // or a file's first `size` bytes
        qint64 size = 0;
    };

private:
    void addText(const QByteArray& text);

    QByteArray boundary_;
    bool firstPart_ = true;
    std::vector<Segment> segments_;
};

// One HTTP POST of a body to the receiver, with progress.  The transfer
// runs on a thread of its own (the suite's HTTP client); the signals arrive
// on the thread that owns this object.
class Uploader : public QObject {
    Q_OBJECT
public:
    explicit Uploader(UploadSettings settings, QObject* parent = nullptr);
    // Ends a running transfer and waits for its thread.
    ~Uploader() override;

    // Starts the POST; false (and no signal) when the address is not an http
    // or https address or a transfer is running.  The body is read through
    // its own device, so it need not outlive the transfer.
    bool start(const MultiPartFormData& body);
    // Ends a running transfer; it finishes as failed.
    void abort();
    bool running() const { return running_; }

    // Largest reply that is read.
    static constexpr qint64 kMaxReply = 1 << 20;

signals:
    void workBegin(qint64 maximum);
    void work(qint64 count);
    void workEnd();
    // ok: transport and HTTP status fine (2xx); reply: the body of the
    // answer; error: what failed, naming the receiver's host only.
    void finished(bool ok, const QByteArray& reply, const QString& error);

private:
    void onProgress(qint64 sent, qint64 total);
    void onFinished(bool ok, const QByteArray& reply, const QString& error, qint64 size);

    UploadSettings settings_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool running_ = false;
    bool begun_ = false;
    qint64 lastWork_ = -1;
};

}  // namespace zib
