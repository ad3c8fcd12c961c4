/*
 * Implements the home screen's shared pieces: the snack, a dialog showing selectable link text,
 * the empty-state panel and the avatar. _showRequestedLink sends the link request and waits
 * delayMs. It then opens _linkDialog with whatever answer matches that request. When none has come
 * yet, a timer and a service-delta listener keep checking until the link arrives or the request is
 * no longer open. setLinkText refits the text box's height each time its text changes.
 */
#include "messaging/home/home_pieces.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "messaging/home/home_style.h"
#include "messaging/home/home_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"

#include "ui/frame/page.h"
#include "ui/scaffolds/scaffolds_texts.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

namespace tivu
{

namespace
{
constexpr int kLinkWidth = 320;
constexpr int kLinkMaxHeight = 200;

// Shows the text, or the fetching placeholder while waiting, or the not-fetched one. It then lays
// the document out at the box's fixed width minus both margins and fits the height to it plus 4
// px, capped at 200 so that longer text scrolls. For example, a 150 px document gives a 154 px
// box, and a 260 px one gives 200.
void setLinkText(QTextEdit *box, const std::optional<QString> &text, bool waiting = true)
{
    box->setPlainText(text ? *text : waiting ? hometexts::fetching() : hometexts::notFetched());
    box->document()->setTextWidth(kLinkWidth - 2 * box->document()->documentMargin());
    const int h = int(box->document()->documentLayout()->documentSize().height()) + 4;
    box->setFixedHeight(qMin(h, kLinkMaxHeight));
}

// Walks up from w itself to the nearest Page ancestor; nullptr when w is not inside any page.
Page *pageOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *page = qobject_cast<Page *>(p))
            return page;
    return nullptr;
}
} // namespace

void _soonSnack(const QWidget *context, const QString &text)
{
    showSnack(context, text, kSnackSoon);
}

Overlay *_linkDialog(const QWidget *context, const QString &title, const std::optional<QString> &text,
                     const QList<DialogButton> &before)
{
    // Without an overlay host for the context, no dialog is made and the caller gets nullptr.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return nullptr;
    // A read-only text box: selectable, scrolls, and breaks long links anywhere.
    auto *box = new QTextEdit;
    // The object name lets _showRequestedLink find this box again and fill it in place.
    box->setObjectName(QStringLiteral("linkText"));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setFrameShape(QFrame::NoFrame);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->viewport()->setAutoFillBackground(false);
    box->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
    theme::setFontPx(box, kit::type::caption);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, palette::onSurface);
    box->setPalette(pal);
    box->setFixedWidth(kLinkWidth);
    setLinkText(box, text);
    // The caller's buttons come first, and the default close button is always appended last.
    QList<DialogButton> buttons = before;
    buttons << DialogButton(scaffoldstexts::closeAction()).asDefault();
    return showDialog(host, title, box, buttons);
}

void _showRequestedLink(QWidget *context, const QString &command, qint64 chatId, const QString &title,
                        int delayMs, const std::optional<LinkCopy> &copy)
{
    // The returned serial ties every later lookup to this request. Zero is treated as no request:
    // linkNow then yields nothing and ended reports true.
    const quint64 asked = tivu().shareLink(command, chatId);
    // Guarded pointers: if the page or the context is destroyed during the delay, the callback
    // finds them null and shows nothing, as it also does when the page is no longer shown.
    QPointer<Page> page(pageOf(context));
    QPointer<QWidget> ctx(context);
    QTimer::singleShot(delayMs, context, [page, ctx, chatId, asked, title, copy] {
        if (!page || !page->isShown() || !ctx)
            return;
        // Only this chat's link, answering this request: neither a late reply for
        // another chat nor one older than this request is shown here.
        const auto linkNow = [chatId, asked] {
            return asked ? tivu().shareLinkFor(chatId, asked) : std::optional<QString>();
        };
        const std::optional<QString> link = linkNow();
        QList<DialogButton> extra;
        if (copy)
            extra << DialogButton(copy->text, DialogButton::Role::Text, [linkNow, done = copy->done] {
                // Reads the link again at click time, so the copy hands over the answer that is
                // current then, not the one seen when the dialog opened.
                if (const std::optional<QString> l = linkNow(); l && done)
                    done(*l);
            });
        Overlay *dialog = _linkDialog(ctx, title, link, extra);
        if (!dialog)
            return;
        // The copy button is found by matching its text among the dialog's buttons. It stays
        // hidden until there is a link to copy.
        QAbstractButton *copyButton = nullptr;
        if (copy)
            for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                if (b->text() == copy->text)
                    copyButton = b;
        if (copyButton)
            copyButton->setVisible(link.has_value());
        if (link)
            return;
        auto *box = dialog->findChild<QTextEdit *>(QStringLiteral("linkText"));
        // Refused, unsent or past its limit: nothing more will come for it.
        const auto ended = [asked] { return !asked || !tivu()._replies.isOpenSerial(asked); };
        if (ended()) {
            setLinkText(box, std::nullopt, false);
            return;
        }
        // The answer may still come while the request waits: it fills the dialog
        // in place; a refusal or the limit ends the wait.
        QPointer<QAbstractButton> shownCopy(copyButton);
        // Parented to the dialog, so closing the dialog ends the waiting. check deletes the timer
        // once a link or the end of the request is seen, and returns early while neither has
        // happened.
        auto *wait = new QTimer(dialog);
        const auto check = [wait, box, shownCopy, linkNow, ended] {
            if (const std::optional<QString> l = linkNow()) {
                setLinkText(box, l);
                if (shownCopy)
                    shownCopy->setVisible(true);
            } else if (ended()) {
                setLinkText(box, std::nullopt, false);
            } else {
                return;
            }
            wait->deleteLater();
        };
        // A service delta that touches the Other list triggers an immediate check. The 250 ms
        // timer catches answers or endings that arrive without such a delta.
        QObject::connect(&tivu(), &TivuService::delta, wait, [check](const ServiceDelta &d) {
            if (d.touchesList(ServiceDelta::Other))
                check();
        });
        QObject::connect(wait, &QTimer::timeout, wait, check);
        wait->start(250);
    });
}

QWidget *_empty(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
{
    return new EmptyState(tivu::icon(icon, palette::divider), title, subtitle, parent);
}

Avatar *_avatar(const QString &name, const QColor &colour, const QString &icon, QWidget *parent)
{
    auto *a = new Avatar(name, colour, parent);
    // An empty icon name keeps the avatar's own rendering of the name; otherwise the icon is drawn
    // at 20 px.
    if (!icon.isEmpty())
        a->setIcon(tivu::icon(icon, home_style::iconOnFill), 20);
    return a;
}

void _showAddress(const QWidget *context)
{
    _linkDialog(context, hometexts::myAddress(), tivu().address);
}

} // namespace tivu
