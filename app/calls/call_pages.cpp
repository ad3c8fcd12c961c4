/*
 * Counts live one-to-one and group call pages in two file-level counters and keeps the
 * inCall/inGroupCall flags true while the matching count is above zero. It also holds process-wide
 * single instances of the call timeouts and the group call opener. When a call page is pushed, it
 * closes open popups, hides the overlay host and restores the overlays after the last such page is
 * destroyed.
 */
#include "calls/call_pages.h"

#include "core/app_state.h"
#include "ui/app_frame.h"
#include "ui/overlay_host.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

namespace tivu
{

namespace
{
int g_calls = 0;
int g_groupCalls = 0;
} // namespace

LiveCallPage::LiveCallPage(bool group) : _group(group)
{
    // The count rises before the comparison, so the first page of a kind turns its flag on: 0
    // becomes 1, and 1 > 0.
    if (_group)
        inGroupCall = ++g_groupCalls > 0;
    else
        inCall = ++g_calls > 0;
}

LiveCallPage::~LiveCallPage()
{
    // With two pages of a kind, destroying the first leaves 1 and the flag stays true; only the
    // last page brings the count to 0.
    if (_group)
        inGroupCall = --g_groupCalls > 0;
    else
        inCall = --g_calls > 0;
}

int liveCallPages()
{
    return g_calls;
}
int liveGroupCallPages()
{
    return g_groupCalls;
}

CallTimeouts &callTimeouts()
{
    static CallTimeouts t;
    return t;
}

void bringCallAbove(QWidget *page)
{
    AppFrame *frame = page ? AppFrame::of(page) : nullptr;
    if (!frame)
        return;
    // Menus (and drop-down lists) are windows of their own: they close.
    for (int i = 0; i < 16; ++i) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
    // Dialogs and sheets keep what the user typed: hidden, not closed, while a
    // call page exists. One opened during the call shows as usual.
    OverlayHost *overlays = frame->overlay();
    // The property counts the call pages holding the overlays hidden: two calls make it 2, and
    // only the second destruction shows them again.
    const int held = overlays->property("tivuCallPages").toInt();
    overlays->setProperty("tivuCallPages", held + 1);
    if (overlays->isVisible())
        overlays->hide();
    // The QPointer lets the handler return early if the overlay host is already gone when the page
    // is destroyed.
    QPointer<OverlayHost> host = overlays;
    QObject::connect(page, &QObject::destroyed, overlays, [host] {
        if (!host)
            return;
        const int left = host->property("tivuCallPages").toInt() - 1;
        host->setProperty("tivuCallPages", std::max(0, left));
        if (left <= 0 && host->count() > 0) {
            host->show();
            if (Overlay *top = host->top())
                top->setFocus(Qt::OtherFocusReason);
        }
    });
    page->setFocus(Qt::OtherFocusReason);
}

std::function<void(QWidget *, const GroupCallArgs &)> &groupCallOpener()
{
    static std::function<void(QWidget *, const GroupCallArgs &)> opener;
    return opener;
}

} // namespace tivu
