#pragma once
// Shared set-up of the search, starred, blocked and safety-code page tests: a
// connected service against the fake server, a shown frame with one page on
// top of a plain base page, and helpers to read and click list rows.
#include "home_test_util.h"

#include "messaging/search/result_list_model.h"
#include "messaging/search/result_list_view.h"

#include <QElapsedTimer>

namespace tivu::test
{

// Connects the service and waits for the opening "state".
inline void connectAndClear(FakeServer *server)
{
    svc().connect();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
    server->clearFrames();
}

// Forgets what earlier tests left in the fields these pages read.
inline void clearSearchState()
{
    svc().searchResults = {};
    svc().starredList.clear();
    svc().blocked.clear();
    svc().secCodeChatId.reset();
    svc().secCode.reset();
    svc().secVerified.reset();
    svc().secVerifiedEvent.reset();
    svc().secVerifiedChatId.reset();
    svc().history.clear();
    svc().hadState = false;
}

// A shown frame holding a base page with page pushed on it.
template <class P> struct ListPageWindow {
    std::unique_ptr<AppFrame> frame;
    QPointer<P> page;

    explicit ListPageWindow(P *p, int w = 420, int h = 760)
    {
        frame = std::make_unique<AppFrame>();
        frame->resize(w, h);
        frame->navigator()->replaceAll(new Page(QStringLiteral("base")));
        page = p;
        frame->navigator()->push(p);
        frame->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
        settle();
    }
    ~ListPageWindow()
    {
        frame.reset();
        settle();
    }
    Navigator *nav() const { return frame->navigator(); }
    SnackHost *snacks() const { return frame->snacks(); }
};

inline QStringList rowTitles(ResultListView *v, ResultRow::Kind kind)
{
    QStringList out;
    for (const ResultRow &r : v->listModel()->rows())
        if (r.kind == kind)
            out << r.title;
    return out;
}

inline const ResultRow *resultRow(ResultListView *v, ResultRow::Kind kind, const QString &title)
{
    return v->listModel()->rowAt(v->listModel()->indexOf(kind, title));
}

// Scrolls a row into view and clicks it, or its button.
inline bool clickResult(ResultListView *v, ResultRow::Kind kind, const QString &title, bool onButton = false)
{
    const int r = v->listModel()->indexOf(kind, title);
    if (r < 0)
        return false;
    const QModelIndex i = v->model()->index(r, 0);
    v->scrollTo(i);
    settle();
    const QRect rect = onButton ? v->buttonRectOf(r) : v->visualRect(i);
    if (rect.isEmpty())
        return false;
    const QPoint at = onButton ? rect.center() : QPoint(rect.left() + 90, rect.center().y());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Sends a command through the service and waits until the server has it: every
// frame handed over before it has arrived by then.
inline bool flushFrames(FakeServer *server)
{
    const qsizetype before = server->framesOfType(QStringLiteral("presence")).size();
    svc().sendPresence(true);
    QElapsedTimer t;
    t.start();
    while (server->framesOfType(QStringLiteral("presence")).size() <= before && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return server->framesOfType(QStringLiteral("presence")).size() > before;
}

} // namespace tivu::test
