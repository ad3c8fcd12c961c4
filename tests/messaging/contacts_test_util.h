#pragma once
// Shared set-up of the contacts, invitation and info page tests: the home
// environment (fake server, stores, opening "state"), a shown frame with a
// base page under the page under test, a recording URL opener and clipboard.
#include "home_test_util.h"

#include "platform/clipboard.h"
#include "platform/media.h"

#include <QTextEdit>

namespace tivu::test
{

// Records every address; refuses those whose text starts with a refused prefix.
class RecordingOpener : public UrlOpener
{
public:
    QList<QUrl> urls;
    QStringList refused;
    bool openUrl(const QUrl &url) override
    {
        urls << url;
        const QString s = QString::fromUtf8(url.toEncoded());
        for (const QString &r : std::as_const(refused))
            if (s.startsWith(r))
                return false;
        return true;
    }
    bool openLocalFile(const QString &) override { return false; }
};

// A shown frame: a base page, then the page under test on top.
template <class P> struct PageWindow {
    std::unique_ptr<AppFrame> frame;
    Page *base = nullptr;
    P *page = nullptr;

    explicit PageWindow(P *p, int w = 420, int h = 800)
    {
        frame = std::make_unique<AppFrame>();
        frame->resize(w, h);
        base = new Page(QStringLiteral("base"));
        frame->navigator()->replaceAll(base);
        page = p;
        frame->navigator()->push(page);
        frame->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
        settle();
    }
    Navigator *nav() const { return frame->navigator(); }
    OverlayHost *overlays() const { return frame->overlay(); }
    SnackHost *snacks() const { return frame->snacks(); }
};

// The text of the share sheet on top, or empty.
inline QString shareSheetText(OverlayHost *host)
{
    Overlay *o = host ? host->top() : nullptr;
    auto *box = o ? o->findChild<QTextEdit *>(QStringLiteral("shareText")) : nullptr;
    return box ? box->toPlainText() : QString();
}

// The link dialog's text on top, or empty.
inline QString linkText(OverlayHost *host)
{
    Overlay *o = host ? host->top() : nullptr;
    auto *box = o ? o->findChild<QTextEdit *>(QStringLiteral("linkText")) : nullptr;
    return box ? box->toPlainText() : QString();
}

// Every bar shown so far in the window: the current one and those queued.
inline QStringList barTexts(SnackHost *h)
{
    QStringList out;
    if (h->isShowing())
        out << h->currentText();
    return out << h->queuedTexts();
}

inline void connectService()
{
    svc().connect();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 20000); }();
}

} // namespace tivu::test
