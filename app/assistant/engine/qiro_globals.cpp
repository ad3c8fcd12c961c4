#include "assistant/engine/qiro_globals.h"

#include <QCryptographicHash>
#include <QTimer>

#include "assistant/engine/chat_controller.h"
#include "assistant/engine/message_manager.h"
#include "assistant/engine/tivu_qiro_transport.h"
#include "core/app_settings.h"
#include "core/service/tivu_service.h"
#include "platform/pref_store.h"

namespace tivu
{

namespace
{

constexpr auto kUntagged = "qiro";

// The stored conversation of the signed-in account: one per account, so
// signing in again brings it back and another account never reads it.
QString accountScope(const TivuService &s)
{
    if (!s.token || s.token->isEmpty())
        return {};
    const QString account = s._outboxAccount();
    if (account.isEmpty())
        return QString::fromLatin1(kUntagged);
    const QByteArray tag = QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(kUntagged) + QLatin1Char('_') + QString::fromLatin1(tag.left(16));
}

void useAccount(MessageManager &m)
{
    const QString scope = accountScope(tivu());
    // What is held goes to its own scope first, so the move below is final.
    m._flushPersist();
    PrefStore *prefs = settings().prefs();
    // Before conversations were kept per account, sign-out removed the one
    // stored conversation: one still stored is the signed-in account's.
    if (prefs && !scope.isEmpty() && scope != QLatin1String(kUntagged)) {
        MessageManager probe(prefs);
        probe.scope = scope;
        const QString legacy = QStringLiteral("qiro_history_") + QLatin1String(kUntagged);
        const std::optional<QString> old = prefs->getString(legacy);
        if (old && !prefs->getString(probe._prefsKey())) {
            prefs->setString(probe._prefsKey(), *old);
            prefs->remove(legacy);
        }
    }
    m.switchScope(scope);
}

} // namespace

MessageManager &qiroManager()
{
    static MessageManager *instance = [] {
        auto *m = new MessageManager;
        TivuService &s = tivu();
        m->scope = accountScope(s);
        // A deleted account's conversation goes from the device; a signed-out
        // one is put away, and comes back when the same account signs in.
        QObject::connect(&s, &TivuService::accountForgotten, m, &MessageManager::forget);
        QObject::connect(&s, &TivuService::sessionEnded, m, [m] { m->switchScope({}); });
        QObject::connect(&s, &TivuService::accountKnown, m, [m] { useAccount(*m); });
        return m;
    }();
    return *instance;
}

_TivuQiroTransport &_qiroTransport()
{
    static _TivuQiroTransport *instance = new _TivuQiroTransport(tivu());
    return *instance;
}

ChatController &qiroController()
{
    static QiroConnector *connector = new QiroConnector(_qiroTransport());
    static ChatController *instance = [] {
        auto *c = new ChatController(*connector, qiroManager());
        QObject::connect(&tivu(), &TivuService::sessionEnded, c, &ChatController::forget);
        return c;
    }();
    return *instance;
}

void assistantStartup()
{
    useAccount(qiroManager());
    ChatController &c = qiroController();
    // Once the start step is over the identity and the outbox are known, and
    // the messages left sending by the last run can be settled.
    QTimer::singleShot(0, &c, &ChatController::resumeStored);
}

} // namespace tivu
