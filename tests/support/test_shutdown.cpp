#include "support/test_main.h"

#include "platform/net/http_client.h"

#include <QCoreApplication>
#include <QEvent>

namespace tivu::test
{

void endNetwork()
{
    // The shared client belongs to the application object; one made only for
    // a test is that test's own. Deleting it aborts whatever is still out.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const QList<HttpClient *> clients =
        app->findChildren<HttpClient *>(QString(), Qt::FindDirectChildrenOnly);
    if (clients.isEmpty())
        return;
    qDeleteAll(clients);
    // The aborted replies and their jobs go through deleteLater, and the
    // network thread hands its own objects back through the event queue.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace tivu::test
