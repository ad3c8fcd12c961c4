/*
 * Records each sent user message's request by message id, so it can later be cancelled, finished
 * or sent again. sendMessage stores the request before handing the text on, and retry sends the
 * stored text and path again.
 */
#include "assistant/engine/qiro_transport.h"

namespace tivu
{

QiroRequest QiroConnector::sendMessage(const QString &id, const QString &text,
                                       const std::optional<QString> &attachmentPath)
{
    QiroRequest r{text, attachmentPath, false};
    requests.insert(id, r);
    transport.send(text);
    return r;
}

void QiroConnector::cancel(const QString &id)
{
    const auto it = requests.find(id);
    if (it != requests.end())
        it->cancelled = true;
}

bool QiroConnector::isCancelled(const QString &id) const
{
    const auto it = requests.constFind(id);
    return it != requests.cend() && it->cancelled;
}

std::optional<QiroRequest> QiroConnector::done(const QString &id)
{
    const auto it = requests.find(id);
    if (it == requests.end())
        return std::nullopt;
    QiroRequest r = *it;
    requests.erase(it);
    return r;
}

void QiroConnector::retry(const QString &id)
{
    // done() removes the old entry first, so the resent request starts uncancelled.
    const std::optional<QiroRequest> old = done(id);
    sendMessage(id, old ? old->text : QString(), old ? old->attachmentPath : std::nullopt);
}

} // namespace tivu
