#include "platform/textrenderer.h"

#include "platform/codepage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <new>

namespace zib {

namespace {

constexpr const char* kSans = "NanumGothic";
constexpr const char* kSerif = "NanumMyeongjo";
constexpr const char* kFixed = "NanumGothicCoding";
// The sans face of the same family that holds the letters NanumGothic lacks
// among those of code page 949, such as the postal mark ㉾ (A2 E8); left to
// the system, that mark would come from NanumMyeongjo, whose ㉾ is a dot.
constexpr const char* kSansMore = "NanumBarunGothic";
constexpr int kMaxPixelSize = 4096;
// The most columns rasterised past a region on either side for slanted
// letters: enough for every letter up to the largest size unstretched.
constexpr int kMaxSlantReach = 4096;
constexpr int kDefaultCellHeight = 16;  // lfHeight 0: the system's default size

std::string asciiLower(const std::string& s)
{
    std::string l = s;
    for (char& c : l)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return l;
}

// The installed family that stands for a Windows face name.
QString mapFamily(const LogFontA& lf)
{
    const std::string face = lf.faceUtf8();
    const std::string l = asciiLower(face);
    struct Alias {
        const char* face;
        const char* family;
    };
    static const Alias kAliases[] = {
        {"굴림", kSans},        {"gulim", kSans},         {"새굴림", kSans},
        {"돋움", kSans},        {"dotum", kSans},         {"맑은 고딕", kSans},
        {"malgun gothic", kSans}, {"나눔고딕", kSans},     {"바탕", kSerif},
        {"batang", kSerif},     {"궁서", kSerif},         {"gungsuh", kSerif},
        {"나눔명조", kSerif},   {"굴림체", kFixed},       {"gulimche", kFixed},
        {"돋움체", kFixed},     {"dotumche", kFixed},     {"바탕체", kFixed},
        {"batangche", kFixed},  {"궁서체", kFixed},       {"gungsuhche", kFixed},
    };
    for (const Alias& a : kAliases)
        if (l == a.face)
            return QString::fromUtf8(a.family);
    const QString qface = QString::fromStdString(face);
    if (!qface.isEmpty() && QFontDatabase::hasFamily(qface))
        return qface;
    return QString::fromUtf8((lf.pitchAndFamily & 0x03) == 1 ? kFixed : kSans);
}

QFont baseFont(const LogFontA& lf)
{
    QFont f;
    const QString family = mapFamily(lf);
    // Letters missing from an installed Latin face still come out in Korean.
    f.setFamilies({family, QString::fromUtf8(kSans), QString::fromUtf8(kSansMore)});
    f.setWeight(lf.weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Everything the drawing needs about one LOGFONTA.
struct Metrics {
    QFont font;       // pixel size set, no stretch
    double sx = 1.0;  // horizontal stretch from lfWidth
    int lineHeight = 0;
    int ascent = 0;   // baseline offset inside a line cell
};

Metrics metricsOf(const LogFontA& lf)
{
    Metrics m;
    m.font = baseFont(lf);
    int64_t h = lf.height == 0 ? kDefaultCellHeight : lf.height;
    if (h > 0) {
        // Cell height: find the pixel size whose ascent + descent is h.
        h = std::min<int64_t>(h, kMaxPixelSize);
        QFont ref = m.font;
        ref.setPixelSize(200);
        const QFontMetricsF fm(ref);
        const double cellPerPixel = (fm.ascent() + fm.descent()) / 200.0;
        const int px = int(std::lround(double(h) / (cellPerPixel > 0 ? cellPerPixel : 1.0)));
        m.font.setPixelSize(std::clamp(px, 1, kMaxPixelSize));
        m.lineHeight = int(h);
    } else {
        const int px = int(std::min<int64_t>(-h, kMaxPixelSize));
        m.font.setPixelSize(std::max(px, 1));
        const QFontMetricsF fm(m.font);
        m.lineHeight = std::max(1, int(std::lround(fm.ascent() + fm.descent())));
    }
    const QFontMetricsF fm(m.font);
    const double asc = fm.ascent(), desc = fm.descent();
    m.ascent = asc + desc > 0 ? int(std::lround(asc * m.lineHeight / (asc + desc))) : m.lineHeight;
    if (lf.width != 0) {
        const double avg = fm.averageCharWidth();
        if (avg > 0)
            m.sx = std::clamp(std::abs(double(lf.width)) / avg, 0.01, 100.0);
    }
    return m;
}

int lineWidth(const Metrics& m, const QFontMetricsF& fm, const QString& line)
{
    return int(std::lround(fm.horizontalAdvance(line) * m.sx));
}

struct PlacedLine {
    QString text;
    int x = 0, y = 0, width = 0;  // y: top of the line cell
};

// Places lines [first, last) of a text's lines where they go in rect: line
// i at y0 + i line heights, each aligned as the flags say.
std::vector<PlacedLine> placeLines(const std::vector<std::string>& lines, size_t first, size_t last,
                                   const Metrics& m, const QRect& rect, uint32_t flags, int y0)
{
    const QFontMetricsF fm(m.font);
    std::vector<PlacedLine> out;
    out.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
        PlacedLine p;
        p.text = QString::fromStdString(shownText(lines[i]));
        p.width = lineWidth(m, fm, p.text);
        p.y = int(std::clamp<int64_t>(y0 + int64_t(i) * m.lineHeight, INT_MIN, INT_MAX));
        if (flags & dtRight)
            p.x = rect.left() + rect.width() - p.width;
        else if (flags & dtCenter)
            p.x = rect.left() + (rect.width() - p.width) / 2;
        else
            p.x = rect.left();
        out.push_back(p);
    }
    return out;
}

std::vector<PlacedLine> layout(const std::string& utf8, const Metrics& m, const QRect& rect,
                               uint32_t flags)
{
    std::vector<std::string> lines;
    if (flags & dtSingleLine) {
        std::string one;
        for (char c : utf8)
            if (c != '\r' && c != '\n')
                one += c;
        lines.push_back(one);
    } else {
        lines = TextRenderer::splitLines(utf8);
    }
    int y = rect.top();
    if (flags & dtSingleLine) {
        if (flags & dtBottom)
            y = rect.top() + rect.height() - m.lineHeight;
        else if (flags & dtVCenter)
            y = rect.top() + (rect.height() - m.lineHeight) / 2;
    }
    return placeLines(lines, 0, lines.size(), m, rect, flags, y);
}

thread_local TextRenderer::AllocationWatcher tAllocationWatcher;

void announce(size_t bytes)
{
    if (tAllocationWatcher)
        tAllocationWatcher(bytes);
}

// How far a letter's ink may reach sideways past the box by which the
// painter decides whether to draw it at all.  That box leaves out the slant
// of the slanted style made for faces without an italic of their own, which
// leans the top of a letter right and its descender left by about a fifth of
// their height above and below the baseline (stretched with the letter); a
// third of the line's height leaves room to spare.
int slantReach(const Metrics& m)
{
    if (!m.font.italic())
        return 0;
    const double reach = std::ceil(m.lineHeight * m.sx / 3.0) + 2;
    return int(std::min(reach, double(kMaxSlantReach)));
}

// Coverage of the laid-out lines inside region (target coordinates).  Only
// the region is rasterised, and of the lines only those whose cells, with a
// line's height of room above and below for glyphs that reach out of them,
// meet it.  The rasterised columns reach past the region on either side by
// the slant, so that a letter beside the region whose ink leans into it is
// drawn: the painter leaves out the letters whose box lies off its target.
std::vector<uint8_t> render(const std::vector<PlacedLine>& lines, const Metrics& m,
                            const QRect& region, const QRect& clip, bool clipped)
{
    if (region.isEmpty())
        return {};
    const size_t pixels = size_t(region.width()) * size_t(region.height());
    announce(pixels);
    std::vector<uint8_t> cov(pixels, 0);
    const int reach = slantReach(m);
    const QRect drawn = region.adjusted(-reach, 0, reach, 0);
    const QRect area = clipped ? clip.intersected(drawn) : drawn;
    const int64_t top = region.top(), bottom = int64_t(region.top()) + region.height();
    std::vector<const PlacedLine*> shown;
    for (const PlacedLine& l : lines)
        if (!l.text.isEmpty() && int64_t(l.y) + 2 * int64_t(m.lineHeight) > top &&
            int64_t(l.y) - m.lineHeight < bottom)
            shown.push_back(&l);
    if (shown.empty() || area.isEmpty() || !area.intersects(region))
        return cov;
    announce(size_t(drawn.width()) * size_t(drawn.height()) * 4);
    QImage img(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        throw std::bad_alloc();
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.translate(-drawn.left(), -drawn.top());
        if (clipped)
            p.setClipRect(area);
        p.setPen(Qt::white);
        p.setFont(m.font);
        for (const PlacedLine* l : shown) {
            p.save();
            p.translate(l->x, l->y + m.ascent);
            if (m.sx != 1.0)
                p.scale(m.sx, 1.0);
            p.drawText(QPointF(0, 0), l->text);
            p.restore();
        }
    }
    for (int y = 0; y < region.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y)) + reach;
        uint8_t* dst = cov.data() + size_t(y) * size_t(region.width());
        for (int x = 0; x < region.width(); ++x)
            dst[x] = uint8_t(qAlpha(row[x]));
    }
    return cov;
}

// The part of the target that the text can touch.
QRect inkRegion(const std::vector<PlacedLine>& lines, const Metrics& m, const QRect& rect,
                uint32_t flags, const QRect& bounds)
{
    if (!(flags & dtNoClip))
        return rect.intersected(bounds);
    QRect block;
    for (const PlacedLine& l : lines)
        block = block.united(QRect(l.x, l.y, std::max(l.width, 1), m.lineHeight));
    // Italic slant, overhanging glyphs and underline may reach past the cells.
    const int margin = m.lineHeight;
    return block.adjusted(-margin, -margin, margin, margin).intersected(bounds);
}

}  // namespace

QFont TextRenderer::qfont(const LogFontA& lf)
{
    const Metrics m = metricsOf(lf);
    QFont f = m.font;
    if (m.sx != 1.0)
        f.setStretch(std::clamp(int(std::lround(m.sx * 100)), 1, 4000));
    return f;
}

std::vector<std::string> TextRenderer::splitLines(const std::string& utf8)
{
    std::vector<std::string> lines;
    std::string cur;
    bool open = false;  // a line has begun that no break has ended yet
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            lines.push_back(cur);
            cur.clear();
            open = false;
        } else {
            cur += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(cur);
    return lines;
}

int TextRenderer::lineHeight(const LogFontA& lf) { return metricsOf(lf).lineHeight; }

QSize TextRenderer::measure(const std::string& utf8, const LogFontA& lf)
{
    const Metrics m = metricsOf(lf);
    const QFontMetricsF fm(m.font);
    const std::vector<std::string> lines = splitLines(utf8);
    int w = 0;
    for (const std::string& l : lines)
        w = std::max(w, lineWidth(m, fm, QString::fromStdString(shownText(l))));
    return QSize(w, int(lines.size()) * m.lineHeight);
}

std::vector<uint8_t> TextRenderer::coverage(const QRect& region, const std::string& utf8, const LogFontA& lf,
                                            const QRect& rect, uint32_t flags)
{
    if (region.isEmpty())
        return {};
    const Metrics m = metricsOf(lf);
    return render(layout(utf8, m, rect, flags), m, region, rect, !(flags & dtNoClip));
}

void TextRenderer::setAllocationWatcher(AllocationWatcher watcher) { tAllocationWatcher = std::move(watcher); }

namespace {

// The coverage of the texts drawn last.  A subtitle or a balloon's text is
// drawn again with the same font at the same place in frame after frame of a
// movie and of a preview; laying it out and rendering it is most of the
// cost, so the result is kept.  It depends on nothing but the key.
struct CoverageKey {
    std::string utf8;             // the text, or the lines drawn of a text's lines, each followed by LF
    size_t firstLine = SIZE_MAX;  // the first of those lines; SIZE_MAX for a whole text
    std::array<uint8_t, LogFontA::kSize> font{};
    QRect rect;
    QRect bounds;
    uint32_t flags = 0;
    bool operator==(const CoverageKey&) const = default;
};
struct CoverageEntry {
    CoverageKey key;
    QRect region;
    std::shared_ptr<const std::vector<uint8_t>> cov;
};
constexpr size_t kCoverageEntries = 48;
std::mutex gCoverageMutex;
std::list<CoverageEntry> gCoverage;  // most recent first

// Blends the coverage kept for key, or made by make (which gives it with
// the region it covers), onto target in colour.
void drawCoverage(Bitmap32& target, CoverageKey&& key, Color32 colour,
                  const std::function<std::vector<uint8_t>(QRect& region)>& make)
{
    QRect region;
    std::shared_ptr<const std::vector<uint8_t>> cov;
    bool found = false;
    {
        std::lock_guard lk(gCoverageMutex);
        for (auto it = gCoverage.begin(); it != gCoverage.end(); ++it) {
            if (it->key == key) {
                gCoverage.splice(gCoverage.begin(), gCoverage, it);
                region = gCoverage.front().region;
                cov = gCoverage.front().cov;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        cov = std::make_shared<const std::vector<uint8_t>>(make(region));
        std::lock_guard lk(gCoverageMutex);
        gCoverage.push_front(CoverageEntry{std::move(key), region, cov});
        if (gCoverage.size() > kCoverageEntries)
            gCoverage.pop_back();
    }
    if (region.isEmpty())
        return;
    for (int y = 0; y < region.height(); ++y)
        blendCoverageRun(target.scanLine(region.top() + y) + region.left(),
                         cov->data() + size_t(y) * size_t(region.width()), size_t(region.width()), colour);
}

CoverageKey keyOf(const Bitmap32& target, std::string&& text, const LogFontA& lf, const QRect& rect, uint32_t flags)
{
    CoverageKey key;
    key.utf8 = std::move(text);
    lf.encode(key.font.data());
    key.rect = rect;
    key.bounds = target.boundsRect();
    key.flags = flags;
    return key;
}

}  // namespace

void TextRenderer::draw(Bitmap32& target, const std::string& utf8, const LogFontA& lf,
                        Color32 colour, const QRect& rect, uint32_t flags)
{
    if (target.empty())
        return;
    drawCoverage(target, keyOf(target, std::string(utf8), lf, rect, flags), colour, [&](QRect& region) {
        const Metrics m = metricsOf(lf);
        const std::vector<PlacedLine> lines = layout(utf8, m, rect, flags);
        region = inkRegion(lines, m, rect, flags, target.boundsRect());
        return render(lines, m, region, rect, !(flags & dtNoClip));
    });
}

void TextRenderer::draw(Bitmap32& target, const std::vector<std::string>& lines, const LogFontA& lf,
                        Color32 colour, const QRect& rect, uint32_t flags)
{
    if (target.empty())
        return;
    if (flags & (dtSingleLine | dtNoClip)) {
        std::string text;
        for (const std::string& l : lines)
            text += l + '\n';
        draw(target, text, lf, colour, rect, flags);
        return;
    }
    const QRect region = rect.intersected(target.boundsRect());
    if (region.isEmpty())
        return;
    // The lines that render() takes for the region (their cells, with a
    // line's height of room above and below, meet it), and a line more on
    // either side: their place does not depend on the others.
    const Metrics m = metricsOf(lf);
    const int64_t lineHeight = std::max(1, m.lineHeight);
    const int64_t above = int64_t(region.top()) - rect.top();
    const int64_t below = int64_t(region.top()) + region.height() - rect.top();
    const size_t first = size_t(std::clamp<int64_t>(above / lineHeight - 3, 0, int64_t(lines.size())));
    const size_t last = size_t(std::clamp<int64_t>(below / lineHeight + 3, int64_t(first), int64_t(lines.size())));
    std::string drawn;
    for (size_t i = first; i < last; ++i)
        drawn += lines[i] + '\n';
    CoverageKey key = keyOf(target, std::move(drawn), lf, rect, flags);
    key.firstLine = first;
    drawCoverage(target, std::move(key), colour, [&](QRect& covered) {
        covered = region;
        return render(placeLines(lines, first, last, m, rect, flags, rect.top()), m, region, rect, true);
    });
}

}  // namespace zib
