#include "editor/content/shop_browser.h"

#include <QWidget>

namespace zib {

ShopBrowser::~ShopBrowser() = default;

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
