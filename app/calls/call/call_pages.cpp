#include "calls/call/call_pages.h"

#include "core/app_state.h"
#include "platform/media_failure.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/overlay_host.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace tivu
{

namespace
{
int g_calls = 0;
int g_groupCalls = 0;

// Dialogs in windows of their own (the file picker) that a ring put aside, by
// the overlay host of their frame.
QHash<const QObject *, QList<QPointer<QDialog>>> &heldWindows()
{
    static QHash<const QObject *, QList<QPointer<QDialog>>> held;
    return held;
}
} // namespace

LiveCallPage::LiveCallPage(bool group) : _group(group)
{
    if (_group)
        inGroupCall = ++g_groupCalls > 0;
    else
        inCall = ++g_calls > 0;
}

LiveCallPage::~LiveCallPage()
{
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
    // call page exists. One opened during the call shows as usual, alone.
    OverlayHost *overlays = frame->overlay();
    const int held = overlays->property("tivuCallPages").toInt();
    overlays->setProperty("tivuCallPages", held + 1);
    overlays->holdOpen();
    // A dialog window of the app's own (the file picker) is modal to the window
    // and would keep the answer buttons from being pressed: it is hidden the same way.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog && dialog->isVisible() && dialog->parentWidget() &&
            dialog->parentWidget()->window() == frame->window()) {
            dialog->hide();
            heldWindows()[overlays].append(dialog);
        }
    }
    QPointer<OverlayHost> host = overlays;
    QObject::connect(page, &QObject::destroyed, overlays, [host] {
        if (!host)
            return;
        const int left = host->property("tivuCallPages").toInt() - 1;
        host->setProperty("tivuCallPages", std::max(0, left));
        if (left > 0)
            return;
        host->releaseHeld();
        for (const QPointer<QDialog> &dialog : heldWindows().take(host.data()))
            if (dialog)
                dialog->show();
    });
    page->setFocus(Qt::OtherFocusReason);
}

QString callFailureText(const QString &mediaText, const QString &fallback)
{
    if (mediaText.isEmpty() || mediaText == mediaFailureText(MediaFailure::Connection) ||
        !mediaFailureTexts().contains(mediaText))
        return fallback;
    return mediaText;
}

} // namespace tivu
