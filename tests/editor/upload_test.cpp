// The upload of a produced movie: the request body byte for byte, the small
// helpers, and the transfer against a local HTTP server (success, a failure
// reply, an HTTP error status, a dropped connection), also from the
// production dialog's upload mode.
#include "editor/upload.h"

#include "av/zibav_fake.h"
#include "editor/dlg_save_video.h"
#include "engine/cut_info.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "tests/common/event_wait.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zib;
using zib::test::kEventTimeoutMs;

namespace {

// The user agent that UploadSettings gives when the ini file sets none, and that the requests in
// the transfer test must carry.
const QByteArray kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// An HTTP server on 127.0.0.1 that keeps what it was sent on its latest
// connection.
class HttpStub {
public:
    // Reply answers once the whole request has arrived, DropMidway aborts the connection after
    // more than 1000 body bytes, Hold reads everything and never answers.
    enum class Mode { Reply, DropMidway, Hold };
    Mode mode = Mode::Reply;
    int status = 200;
    QByteArray replyBody;
    QByteArray received;

    HttpStub()
    {
        // Port 0 lets the system choose a free port; url() reads it back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            // Each new connection clears what was kept and the answered flag, so only the latest
            // request is held.
            received.clear();
            answered_ = false;
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                received += s->readAll();
                handle(s);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/_zibstudio/qmreciveurl.asp").arg(server_.serverPort());
    }
    QByteArray head() const { return received.left(received.indexOf("\r\n\r\n") + 4); }
    QByteArray body() const { return received.mid(received.indexOf("\r\n\r\n") + 4); }

private:
    // Called on every read: nothing is done until the blank line ending the headers has arrived,
    // and answered_ keeps a connection from being answered twice.
    void handle(QTcpSocket* s)
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0 || answered_)
            return;
        // have counts the body bytes received so far, after the four bytes of the blank line.
        const qsizetype have = received.size() - end - 4;
        if (mode == Mode::Hold)
            return;  // takes everything and never answers
        if (mode == Mode::DropMidway) {
            if (have > 1000) {
                answered_ = true;
                s->abort();
            }
            return;
        }
        const QRegularExpression re("\r\ncontent-length: *(\\d+)", QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(QString::fromLatin1(received.left(end)));
        // While the body is shorter than the Content-Length header says, wait for more; a request
        // with no such header is answered once its headers are in.
        if (m.hasMatch() && have < m.captured(1).toLongLong())
            return;
        answered_ = true;
        s->write("HTTP/1.1 " + QByteArray::number(status) + " Something\r\nContent-Type: text/html\r\n" +
                 "Content-Length: " + QByteArray::number(replyBody.size()) + "\r\nConnection: close\r\n\r\n" +
                 replyBody);
        // Closing after the reply, with Connection: close in the headers, ends the exchange for
        // the client.
        s->disconnectFromHost();
    }

    QTcpServer server_;
    bool answered_ = false;
};

UploadSettings localSettings(const QString& url)
{
    UploadSettings s;
    s.address = url;
    s.useSystemProxy = false;  // the test server is local whatever the environment says
    s.transferTimeoutMs = 20000;
    return s;
}

QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& data)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return f.fileName();
}

}  // namespace

TEST(Upload, BodyLayout)
{
    QTemporaryDir dir;
    const QString movie = writeFile(dir, "movie.wmv", "MOVIE");
    MultiPartFormData body("B");
    EXPECT_EQ(body.BodyContentType(), QByteArray("multipart/form-data; boundary=B"));
    body.AddFormField("work_kind", "movie");
    body.AddFormField("id", "test");
    body.AddFile("file_thumb", "uploaddirlistview.jpg", QByteArray(), QByteArray("JPEG"));
    // The movie part takes its contents from the file at the path given last, while the thumbnail
    // part above takes its bytes directly.
    ASSERT_TRUE(body.AddFile("file_data", "20261214101112123.wmv", QByteArray(), movie));
    body.PrepareStreamForDispatch();
    // Parts are separated by CRLF and the boundary, a file part given no type gets an empty
    // Content-Type line, and the body ends with the closing boundary, two dashes and CRLF.
    const QByteArray expected =
        "--B\r\nContent-Disposition: form-data; name=\"work_kind\"\r\n\r\nmovie"
        "\r\n--B\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\ntest"
        "\r\n--B\r\nContent-Disposition: form-data; name=\"file_thumb\"; filename=\"uploaddirlistview.jpg\"\r\n"
        "Content-Type: \r\n\r\nJPEG"
        "\r\n--B\r\nContent-Disposition: form-data; name=\"file_data\"; filename=\"20261214101112123.wmv\"\r\n"
        "Content-Type: \r\n\r\nMOVIE"
        "\r\n--B--\r\n";
    EXPECT_EQ(body.readAll(), expected);
    // size() must equal the length of the bytes read.
    EXPECT_EQ(body.size(), expected.size());

    // Read in small pieces and from the middle, as a network sender does.
    auto dev = body.device();
    QByteArray pieces;
    // Reads seven bytes at a time, as a network sender might; each read must return something
    // until the end.
    while (!dev->atEnd()) {
        const QByteArray piece = dev->read(7);
        ASSERT_FALSE(piece.isEmpty());
        pieces += piece;
    }
    EXPECT_EQ(pieces, expected);
    // Seeking to the movie's offset and reading five bytes must give the file's contents, so the
    // body can be read from any position.
    ASSERT_TRUE(dev->seek(expected.indexOf("MOVIE")));
    EXPECT_EQ(dev->read(5), QByteArray("MOVIE"));

    // The path form takes the path as the file name; file names go out in the
    // ANSI code page; a missing file is refused.
    MultiPartFormData second("B");
    // Given only a path, the file's path becomes the file name in the part.
    ASSERT_TRUE(second.AddFile("f", movie, "video/x-ms-wmv"));
    ASSERT_TRUE(second.AddFile("g", QStringLiteral("동영상.wmv"), QByteArray(), movie));
    // A missing file is refused with false.
    EXPECT_FALSE(second.AddFile("h", dir.filePath("missing.wmv"), QByteArray()));
    const QByteArray all = second.readAll();
    // The first part here is a file part, and it starts with CRLF before the boundary, unlike the
    // form field that opened the first body.
    EXPECT_TRUE(all.startsWith("\r\n--B\r\n"));  // a file part always starts with CRLF
    EXPECT_TRUE(all.contains("filename=\"" + movie.toLocal8Bit() + "\"\r\nContent-Type: video/x-ms-wmv\r\n"));
    // A non-ASCII file name goes out as the bytes toAnsi gives for it.
    EXPECT_TRUE(all.contains("filename=\"" + QByteArray::fromStdString(toAnsi("동영상.wmv")) + "\""));
}

TEST(Upload, AShrunkFileFailsTheBodyInsteadOfSendingItShort)
{
    QTemporaryDir dir;
    const QString movie = writeFile(dir, "movie.wmv", QByteArray(5000, 'm'));
    MultiPartFormData body("B");
    ASSERT_TRUE(body.AddFile("file_data", movie, QByteArray()));
    body.PrepareStreamForDispatch();
    // Shrinks the file from 5000 to 10 bytes after the body was prepared, so the body's size still
    // counts 5000.
    QFile(movie).resize(10);
    auto dev = body.device();
    QByteArray got;
    char buf[512];
    qint64 n = 0;
    while ((n = dev->read(buf, sizeof buf)) > 0)
        got.append(buf, n);
    // The read ends in -1 rather than 0, so a sender sees an error instead of a short body, and
    // fewer bytes than size() came out.
    EXPECT_EQ(n, -1);
    EXPECT_LT(got.size(), body.size());
}

TEST(Upload, BoundaryTimestampAndSpeed)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    const QByteArray b = GenerateUniqueBoundary(t);
    // 27 dashes and 15 digits of month, day, two-digit year, hours, minutes, seconds and
    // three-digit milliseconds make 42 characters; without an argument the current time gives the
    // same length.
    EXPECT_EQ(b, QByteArray(27, '-') + "030426050607089");
    EXPECT_EQ(b.size(), 42);
    EXPECT_EQ(GenerateUniqueBoundary().size(), 42);
    // FormatTimestamp writes a four-digit year and the milliseconds without padding: 7 ms ends in
    // "7" for 15 digits, while 123 ms gives 17 digits.
    EXPECT_EQ(FormatTimestamp(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 7))), "202603040506077");
    EXPECT_EQ(FormatTimestamp(QDateTime(QDate(2026, 12, 24), QTime(23, 59, 58, 123))), "20261224235958123");

    struct Case {
        qint64 bytes, ms;
        const char* text;
    };
    // Worked numbers: 2,048,000 bytes in 1000 ms is 2000 KB/s, shown as 2000/1024 = 1.95 MB; 1000
    // bytes in 0 ms is taken as 1 ms, so 1,000,000 bytes a second, 976.5625 KB shown as 976.56 and
    // still in kilobytes.
    const Case cases[] = {
        {2'048'000, 1000, "1.95 MByte / sec."},  // 2,000 KB/s
        {512'000, 1000, "500.00 KByte / sec."},
        {1000, 0, "976.56 KByte / sec."},  // no time yet counts as 1 ms
        {0, 500, "0.00 KByte / sec."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatUploadSpeed(c.bytes, c.ms), QString::fromLatin1(c.text)) << c.bytes << " " << c.ms;
}

TEST(Upload, ReplyParsing)
{
    struct Case {
        QByteArray reply;
        bool ok;
        const char *f1, *f2, *f3;
    };
    // Fields are split on "/nn" and only the first three are kept; a field reading "null" becomes
    // empty and a missing one stays empty. A reply holding result=fail in any letter case, or an
    // empty reply, is not ok and yields no fields.
    const Case cases[] = {
        {"12/nnhttp://x/a.wmv/nnok", true, "12", "http://x/a.wmv", "ok"},
        {"null/nnB/nnC/nnD", true, "", "B", "C"},
        {"only", true, "only", "", ""},
        {"result=fail", false, "", "", ""},
        {"xx Result=Fail yy", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        const UploadReply r = ParseUploadReply(c.reply);
        EXPECT_EQ(r.ok, c.ok) << c.reply.constData();
        EXPECT_EQ(r.field1, c.f1);
        EXPECT_EQ(r.field2, c.f2);
        EXPECT_EQ(r.field3, c.f3);
    }
}

TEST(Upload, ThumbnailIsFittedOnBlack)
{
    QImage red(100, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage jpeg;
    // The thumbnail comes back as JPEG bytes that load again as a 434 by 324 picture.
    ASSERT_TRUE(jpeg.loadFromData(ThumbnailJpeg(red), "JPG"));
    EXPECT_EQ(jpeg.size(), QSize(434, 324));
    // Fitted with its shape kept, 100 by 50 scales by 434/100 = 4.34 to 434 by about 217, leaving
    // about 53 black rows above and below; row 10 is in that band and row 162 is the middle of the
    // red. JPEG shifts colours slightly, hence limits rather than exact values.
    EXPECT_LT(qRed(jpeg.pixel(217, 10)), 30);   // above the fitted picture
    EXPECT_GT(qRed(jpeg.pixel(217, 162)), 200);  // its middle
    EXPECT_LT(qGreen(jpeg.pixel(217, 162)), 50);
    // An empty picture still gives a JPEG that loads, all black.
    QImage none;
    ASSERT_TRUE(none.loadFromData(ThumbnailJpeg(QImage()), "JPG"));
    EXPECT_LT(qRed(none.pixel(217, 162)), 30);
}

TEST(Upload, SettingsFromTheIniFile)
{
    IniFile ini;
    // Spaces around '=' are allowed; nickname and accept, which the file leaves out, take their
    // defaults.
    ini.parse("[upload]\nAddress = http://127.0.0.1:8080/x.asp\nId=member7\nUserAgent=Kinemark\n");
    const UploadSettings s = UploadSettings::fromIni(ini);
    EXPECT_EQ(s.address, "http://127.0.0.1:8080/x.asp");
    EXPECT_EQ(s.id, "member7");
    EXPECT_EQ(s.userAgent, "Kinemark");
    EXPECT_EQ(s.nickname, "test");
    EXPECT_EQ(s.accept, "text/html, */*");
    // An empty ini file gives an https address ending in the receiving page's path, and the
    // default user agent.
    const UploadSettings d = UploadSettings::fromIni(IniFile());
    EXPECT_TRUE(d.address.startsWith("https://"));
    EXPECT_TRUE(d.address.endsWith("/_zibstudio/qmreciveurl.asp"));
    EXPECT_EQ(d.userAgent, kUserAgent);
}

TEST(Upload, TransferAgainstALocalServer)
{
    struct Case {
        const char* what;
        HttpStub::Mode mode;
        int status;
        QByteArray reply;
        bool transportOk;
        bool uploaded;
    };
    // Only a 200 reply counts as a transport success; other statuses, including the 302 that is
    // never followed, a dropped connection and a reply one byte over Uploader::kMaxReply all fail,
    // while a failure reply over a good transport is caught by ParseUploadReply.
    const Case cases[] = {
        {"success", HttpStub::Mode::Reply, 200, "A/nnB/nnC", true, true},
        {"failure reply", HttpStub::Mode::Reply, 200, "RESULT=FAIL", true, false},
        {"HTTP error", HttpStub::Mode::Reply, 500, "A/nnB/nnC", false, false},
        {"dropped connection", HttpStub::Mode::DropMidway, 200, "", false, false},
        {"redirect (never followed)", HttpStub::Mode::Reply, 302, "A/nnB/nnC", false, false},
        {"reply above the cap", HttpStub::Mode::Reply, 200, QByteArray(Uploader::kMaxReply + 1, 'x'), false, false},
    };
    QTemporaryDir dir;
    QByteArray movieBytes(300'000, '\0');
    // The bytes vary with i, so a piece sent out of place would show in the comparison with the
    // body.
    for (int i = 0; i < movieBytes.size(); ++i)
        movieBytes[i] = char(i * 7);
    const QString movie = writeFile(dir, "movie.wmv", movieBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server for each case, so each listens on its own port and keeps only its own
        // request.
        HttpStub stub;
        stub.mode = c.mode;
        stub.status = c.status;
        stub.replyBody = c.reply;
        MultiPartFormData body;
        body.AddFormField("work_kind", "movie");
        body.AddFile("file_thumb", "uploaddirlistview.jpg", QByteArray(), QByteArray("JPEG"));
        ASSERT_TRUE(body.AddFile("file_data", "x.wmv", QByteArray(), movie));
        body.PrepareStreamForDispatch();

        Uploader up(localSettings(stub.url()));
        QSignalSpy begin(&up, &Uploader::workBegin);
        QSignalSpy work(&up, &Uploader::work);
        QSignalSpy finished(&up, &Uploader::finished);
        ASSERT_TRUE(up.start(body));
        // finished carries the transport result, the reply bytes and an error text, in that order.
        ASSERT_TRUE(finished.wait(kEventTimeoutMs));
        EXPECT_EQ(finished.first()[0].toBool(), c.transportOk) << finished.first()[2].toString().toStdString();
        const QByteArray reply = finished.first()[1].toByteArray();
        EXPECT_EQ(c.transportOk && ParseUploadReply(reply).ok, c.uploaded);
        // The request is inspected only when the server answered it; with DropMidway it never
        // arrives whole.
        if (c.mode == HttpStub::Mode::Reply) {
            EXPECT_TRUE(stub.head().startsWith("POST /_zibstudio/qmreciveurl.asp HTTP/1.1\r\n"));
            const QByteArray head = stub.head().toLower();
            // The headers and the boundary are compared in lower case, since HTTP header names are
            // not case-sensitive.
            EXPECT_TRUE(head.contains("\r\ncontent-type: multipart/form-data; boundary=" + body.boundary().toLower() +
                                      "\r\n"));
            EXPECT_TRUE(head.contains("\r\nuser-agent: " + kUserAgent.toLower() + "\r\n"));
            EXPECT_TRUE(head.contains("\r\naccept: text/html, */*\r\n"));
            EXPECT_EQ(stub.body(), body.readAll());
            ASSERT_FALSE(begin.isEmpty());
            // workBegin announces the whole body size, and the last work signal reaches that same
            // size.
            EXPECT_EQ(begin.first()[0].toLongLong(), body.size());
            EXPECT_EQ(work.last()[0].toLongLong(), body.size());
        }
    }
}

TEST(Upload, TheErrorNamesTheHostOnly)
{
    HttpStub stub;
    stub.status = 500;
    stub.replyBody = "A/nnB/nnC";
    QString url = stub.url();
    // Puts a user name and password into the address and a query after it; these, like the path,
    // must be kept out of the error text.
    url.replace("http://", "http://member:pa55word@");
    url += "?key=s3cret";
    MultiPartFormData body;
    body.AddFormField("work_kind", "movie");
    body.PrepareStreamForDispatch();
    Uploader up(localSettings(url));
    QSignalSpy finished(&up, &Uploader::finished);
    ASSERT_TRUE(up.start(body));
    ASSERT_TRUE(finished.wait(kEventTimeoutMs));
    EXPECT_FALSE(finished.first()[0].toBool());
    const QString error = finished.first()[2].toString();
    EXPECT_TRUE(error.contains("127.0.0.1")) << error.toStdString();
    for (const char* hidden : {"member", "pa55word", "s3cret", "key", "_zibstudio", "qmreciveurl"})
        EXPECT_FALSE(error.contains(QString::fromLatin1(hidden))) << error.toStdString();
}

TEST(Upload, RefusesAddressesThatAreNotHttp)
{
    MultiPartFormData body("B");
    body.PrepareStreamForDispatch();
    // An empty address, other schemes and an http address with no host are all refused before
    // anything is sent.
    for (const char* address : {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "http://"}) {
        Uploader up(localSettings(QString::fromLatin1(address)));
        EXPECT_FALSE(up.start(body)) << address;
    }
}

namespace {

// A production dialog in upload mode, stopped at its thumbnails.
struct UploadDialog {
    av::FakeLibrary fake;
    std::unique_ptr<CutInfo> cut = std::make_unique<CutInfo>();
    std::unique_ptr<DlgSaveVideo> dlg;

    explicit UploadDialog(const UploadSettings& settings)
    {
        // A one-second fake clip, with a single checked cut covering all of it, is what the dialog
        // produces.
        fake.clips["clip"] = av::FakeClip::regular(av::kTicksPerSecond);
        cut->sourceFile = "clip";
        cut->end = av::kTicksPerSecond;
        cut->checked = true;
        dlg = std::make_unique<DlgSaveVideo>(nullptr, fake);
        dlg->AddCut(cut.get());
        dlg->SetOutput(0, 800, 64, 48);
        dlg->setUploadSettings(settings);
        // No pause before the upload, so the test does not wait for one.
        dlg->setUploadPauseMs(0);
        // The constructor waits until production has finished, leaving the dialog in upload mode
        // with its thumbnails shown.
        QSignalSpy ended(dlg.get(), &DlgSaveVideo::productionFinished);
        dlg->show();
        ended.wait(kEventTimeoutMs);
    }
};

}  // namespace

TEST(Upload, FromTheProductionDialog)
{
    HttpStub stub;
    stub.replyBody = "7/nnhttp://example/v/nnnull";
    UploadDialog u(localSettings(stub.url()));
    DlgSaveVideo& dlg = *u.dlg;
    ASSERT_FALSE(dlg.findChild<QWidget*>("btnUpload")->isHidden());
    QSignalSpy finished(&dlg, &QDialog::finished);
    QStringList statuses;
    QObject::connect(&dlg, &DlgSaveVideo::statusChanged, [&](const QString& t) { statuses << t; });
    // Picks the third thumbnail before the upload starts.
    QTest::mouseClick(dlg.findChild<QWidget*>("imgThumb3"), Qt::LeftButton);
    QTest::mouseClick(dlg.findChild<QWidget*>("btnUpload"), Qt::LeftButton, {}, QPoint(10, 10));
    // The upload button hides as soon as the upload starts.
    EXPECT_TRUE(dlg.findChild<QWidget*>("btnUpload")->isHidden());
    ASSERT_TRUE(finished.wait(kEventTimeoutMs));
    // A successful upload closes the dialog with ResultOk, and the status is set only once, to the
    // sending text.
    EXPECT_EQ(finished.first()[0].toInt(), DlgSaveVideo::ResultOk);
    EXPECT_EQ(statuses, QStringList{QStringLiteral("동영상을 서버로 전송중 입니다...")});
    EXPECT_EQ(dlg.reply1(), "7");
    EXPECT_EQ(dlg.reply2(), "http://example/v");
    // The reply's third field reads "null" and so comes back empty.
    EXPECT_EQ(dlg.reply3(), "");

    // The form fields in their order, then the thumbnail and the movie.
    const QByteArray body = stub.body();
    const char* fields[][2] = {{"work_kind", "movie"}, {"id", "test"},     {"nickname", "test"},
                               {"category", "test"},   {"title", "test"},  {"size", "1000"},
                               {"time", "00:00:00"},   {"ext", ".wmv"},    {"private", "F"}};
    // Each field is searched from where the previous one was found, so they must come in this
    // order; a field not found gives -1, which fails the check because at is never below 0.
    qsizetype at = 0;
    for (const auto& f : fields) {
        const QByteArray part = QByteArray("name=\"") + f[0] + "\"\r\n\r\n" + f[1] + "\r\n--";
        const qsizetype found = body.indexOf(part, at);
        EXPECT_GT(found, at - 1) << f[0];
        at = found;
    }
    // The thumbnail part must come after the last field, its contents starting with JPEG bytes.
    EXPECT_GT(body.indexOf("name=\"file_thumb\"; filename=\"uploaddirlistview.jpg\"\r\nContent-Type: \r\n\r\n\xFF\xD8"),
              at);
    // The movie is named by a timestamp whose millisecond digits are not padded, giving 15 to 17
    // digits.
    const QRegularExpression movieName("name=\"file_data\"; filename=\"\\d{15,17}\\.wmv\"");
    EXPECT_TRUE(movieName.match(QString::fromLatin1(body)).hasMatch());
    EXPECT_TRUE(body.endsWith("--\r\n"));
}

TEST(Upload, AFailedUploadCanBeTriedAgain)
{
    HttpStub stub;
    stub.replyBody = "RESULT=FAIL";
    UploadDialog u(localSettings(stub.url()));
    DlgSaveVideo& dlg = *u.dlg;
    QSignalSpy status(&dlg, &DlgSaveVideo::statusChanged);
    QTest::mouseClick(dlg.findChild<QWidget*>("btnUpload"), Qt::LeftButton, {}, QPoint(10, 10));
    auto* info = dlg.findChild<QLabel*>("lblInfo");
    // The failure reaches the label through the event loop, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->text() == QStringLiteral("서버전송에 실패하였습니다."); },
                                kEventTimeoutMs));
    EXPECT_EQ(info->text(), QStringLiteral("서버전송에 실패하였습니다."));
    EXPECT_TRUE(dlg.isVisible());
    // After a failure the dialog stays open with the upload button back and cancel hidden, so the
    // user can try again; the gauge is reset to 0 of 100 and no reply is kept.
    EXPECT_FALSE(dlg.findChild<QWidget*>("btnUpload")->isHidden());
    EXPECT_TRUE(dlg.findChild<QWidget*>("btnCancel")->isHidden());
    EXPECT_EQ(dlg.gaugePosition(), 0);
    EXPECT_EQ(dlg.gaugeMaximum(), 100);
    EXPECT_TRUE(dlg.reply1().isEmpty());
    const QString movie = dlg.outputPath();
    EXPECT_TRUE(QFileInfo::exists(movie));
    // Destroying the dialog removes the movie file it produced.
    u.dlg.reset();
    EXPECT_FALSE(QFileInfo::exists(movie));  // the private movie file goes with the dialog
}

TEST(Upload, CancelEndsARunningUpload)
{
    HttpStub stub;
    stub.mode = HttpStub::Mode::Hold;
    UploadDialog u(localSettings(stub.url()));
    DlgSaveVideo& dlg = *u.dlg;
    QTest::mouseClick(dlg.findChild<QWidget*>("btnUpload"), Qt::LeftButton, {}, QPoint(10, 10));
    auto* info = dlg.findChild<QLabel*>("lblInfo");
    // The sending text is shown at once, before anything reaches the server.
    EXPECT_EQ(info->text(), QStringLiteral("동영상을 서버로 전송중 입니다..."));
    // Waits until the server has received data so the cancel stops a transfer in progress; Hold
    // never answers, so only the cancel can end it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stub.received.isEmpty(); }, kEventTimeoutMs));
    QTest::mouseClick(dlg.findChild<QWidget*>("btnCancel"), Qt::LeftButton, {}, QPoint(10, 10));
    // A cancelled upload ends like a failed one: the failure text in the label and the upload
    // button shown again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->text() == QStringLiteral("서버전송에 실패하였습니다."); },
                                kEventTimeoutMs));
    EXPECT_EQ(info->text(), QStringLiteral("서버전송에 실패하였습니다."));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.findChild<QWidget*>("btnUpload")->isHidden());
}
