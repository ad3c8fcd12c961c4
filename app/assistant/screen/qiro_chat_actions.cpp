// What the page does for a message and its buttons: the actions of a reply,
// the message menu and clearing the conversation.
#include "assistant/screen/qiro_chat_screen.h"

#include <QUrlQuery>

#include <cmath>

#include "assistant/engine/chat_controller.h"
#include "assistant/engine/qiro_recordings.h"
#include "assistant/qiro_texts.h"
#include "assistant/screen/qiro_style.h"
#include "platform/clipboard.h"
#include "platform/media.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"

namespace tivu
{

namespace
{

using qiro_style::kOrange;
using qiro_style::kTeal;
// The web map the "navigate" action opens.
const QString kMapHost = QStringLiteral("www.openstreetmap.org");

// A coordinate from an action's data: a finite number within limit, from a
// number or a text that reads as one.
std::optional<QString> coordinate(const QiroJson &data, const char *key, double limit)
{
    // Gives back the value's own text rather than a reformatted double, so a URL carries the
    // coordinate as it was written; e.g. " 41.01 " trims to "41.01" and passes, while "abc", or 95
    // as a latitude, gives nullopt.
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return std::nullopt;
    double v = 0;
    QString text;
    if (it->is_number()) {
        v = it->get<double>();
        text = qiroTextForm(*it);
    } else {
        text = qiroTextForm(*it).trimmed();
        bool ok = false;
        v = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Rejects NaN and infinities first, then anything beyond the limit: 90 for lat and 180 for lng
    // at the call sites.
    if (!std::isfinite(v) || std::abs(v) > limit)
        return std::nullopt;
    return text;
}

} // namespace

// Only text blocks count, joined by line breaks; a message made only of cards gives an empty
// string, which hides the copy row in the menu.
QString QiroChatScreen::_copyText(const QiroMessage &message)
{
    QStringList parts;
    for (const QiroBlock &b : message.blocks)
        if (b.type == QiroBlockType::text)
            parts << b.text();
    return parts.join(QLatin1Char('\n'));
}

// No URL unless both coordinates pass. The position goes in twice: as mlat and mlon query items,
// and in a map=17/lat/lng fragment, using the same texts.
std::optional<QUrl> QiroChatScreen::_mapUrl(const QiroJson &data)
{
    if (!data.is_object())
        return std::nullopt;
    const std::optional<QString> lat = coordinate(data, "lat", 90);
    const std::optional<QString> lng = coordinate(data, "lng", 180);
    if (!lat || !lng)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kMapHost);
    url.setPath(QStringLiteral("/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("mlat"), *lat);
    q.addQueryItem(QStringLiteral("mlon"), *lng);
    url.setQuery(q);
    url.setFragment(QStringLiteral("map=17/") + *lat + QLatin1Char('/') + *lng);
    return url;
}

std::optional<QUrl> QiroChatScreen::_openableUrl(const QString &text)
{
    // Strict parsing, then a host and an http or https scheme are required; a mailto text or a
    // host-less file URL, for example, gives nullopt.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

void QiroChatScreen::_onAction(const QiroAction &action)
{
    // A navigate action whose coordinates fail the checks does nothing at all and falls through to
    // no other branch.
    if (action.action == QLatin1String("navigate")) {
        if (const std::optional<QUrl> url = _mapUrl(action.data))
            UrlOpener::instance().openUrl(*url);
        return;
    }
    if (action.action == QLatin1String("open") || action.action == QLatin1String("link")) {
        if (!action.data.is_object())
            return;
        const auto it = action.data.find("url");
        if (it == action.data.end() || it->is_null())
            return;
        if (const std::optional<QUrl> url = _openableUrl(qiroTextForm(*it)))
            UrlOpener::instance().openUrl(*url);
        return;
    }
    // Any other action name, known or not, is answered by sending its label as a new user message.
    controller.sendText(action.label);
}

void QiroChatScreen::_msgMenu(const QiroMessagePtr &message)
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host || !message)
        return;
    // The sheet's callbacks can run after the page is gone, so each checks the guarded pointer
    // before touching it.
    const QPointer<QiroChatScreen> self(this);
    QList<SheetAction> rows;
    rows.append({icon(QStringLiteral("reply"), kTeal), qirotexts::reply(),
                 [self, message] {
                     if (self)
                         self->_setReplyTo(message);
                 },
                 kTeal});
    const QString copy = _copyText(*message);
    if (!copy.isEmpty())
        rows.append({icon(QStringLiteral("content_copy"), kTeal), scaffoldstexts::copyAction(),
                     [copy] { copyToClipboard(copy); }, kTeal});
    // Resend appears only for a message whose send failed, and passes just the id so retry looks
    // the message up itself.
    if (message->status == QiroSendStatus::failed) {
        const QString id = message->id;
        rows.append({icon(QStringLiteral("refresh"), kOrange), qirotexts::resend(),
                     [self, id] {
                         if (self)
                             self->controller.retry(id);
                     },
                     kOrange});
    }
    const QString id = message->id;
    rows.append({icon(QStringLiteral("delete"), palette::error), scaffoldstexts::deleteAction(),
                 [self, id] {
                     if (!self)
                         return;
                     MessageManager &m = self->controller.manager;
                     // The recording paths are gathered before remove, while the message is still
                     // in items to read att from; the files are deleted only after the list has
                     // changed.
                     QStringList recordings;
                     for (const QiroMessagePtr &x : std::as_const(m.items))
                         if (x->id == id && x->att)
                             recordings << *x->att;
                     m.remove(id);
                     for (const QString &path : std::as_const(recordings))
                         qiroDropRecording(path);
                 },
                 palette::error, true});
    showActionSheet(host, nullptr, rows);
}

void QiroChatScreen::_confirmClear()
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    const QPointer<QiroChatScreen> self(this);
    showDialog(host, qirotexts::clearChat(), qirotexts::clearText(),
               {DialogButton(scaffoldstexts::cancelAction()),
                DialogButton(qirotexts::clear(), DialogButton::Role::Destructive, [self] {
                    if (!self)
                        return;
                    MessageManager &m = self->controller.manager;
                    QStringList recordings;
                    // The same order as deleting one message, over every message: collect
                    // attachment paths, clear, then delete the files.
                    for (const QiroMessagePtr &x : std::as_const(m.items))
                        if (x->att)
                            recordings << *x->att;
                    m.clear();
                    for (const QString &path : std::as_const(recordings))
                        qiroDropRecording(path);
                })});
}

} // namespace tivu
