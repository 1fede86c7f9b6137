#include "editor/content/shop_browser.h"

#include <QWidget>

namespace zib {

ShopBrowser::~ShopBrowser() = default;

void ShopBrowser::setLoadDeadline(int ms)
{
    // Zero and negative values are both stored as 0. The hook runs after the value is stored, so a
    // subclass reads the new value.
    loadDeadlineMs_ = ms > 0 ? ms : 0;
    loadDeadlineChanged();
}

const char* const kShopUnreachableText = "콘텐츠 상점에 연결할 수 없습니다.";

QString shopUnreachablePage()
{
    // The same text serves as both the page title and its heading.
    return QStringLiteral("<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\"><title>") +
           QString::fromUtf8(kShopUnreachableText) +
           QStringLiteral("</title></head>"
                          "<body style=\"margin:0;font-family:'NanumGothic',sans-serif;background:#fff;color:#333\">"
                          "<div style=\"padding:48px 16px;text-align:center\">"
                          "<p style=\"font-size:15px;font-weight:bold;margin:0 0 12px\">") +
           QString::fromUtf8(kShopUnreachableText) +
           QStringLiteral("</p><p style=\"font-size:12px;line-height:1.6;margin:0\">"
                          "인터넷 연결을 확인한 후<br>창을 닫고 다시 열어 주십시오.</p>"
                          "</div></body></html>");
}

namespace {

// The stand-in of a program without a web browser.
class NoShopBrowser : public ShopBrowser {
public:
    explicit NoShopBrowser(QWidget* parent) : widget_(new QWidget(parent)) {}
    QWidget* widget() const override { return widget_; }
    void load(const QUrl&) override {}

private:
    QWidget* widget_;
};

ShopBrowserFactory& factoryRef()
{
    static ShopBrowserFactory f;
    return f;
}

}  // namespace

ShopBrowserFactory setShopBrowserFactory(ShopBrowserFactory factory)
{
    // The previous factory is returned so a caller, such as a test, can put it back later.
    ShopBrowserFactory previous = std::move(factoryRef());
    factoryRef() = std::move(factory);
    return previous;
}

std::unique_ptr<ShopBrowser> createShopBrowser(QWidget* parent)
{
    if (factoryRef())
        if (auto b = factoryRef()(parent))
            return b;
    return std::make_unique<NoShopBrowser>(parent);
}

}  // namespace zib
