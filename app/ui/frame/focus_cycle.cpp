/*
 * Builds the list of Tab-reachable widgets under scope, in focus-chain order, and moves the focus
 * one step along it.
 */
#include "ui/frame/focus_cycle.h"

#include <QApplication>
#include <QList>
#include <QWidget>

namespace tivu
{

QWidget *cycleFocus(QWidget *scope, bool next, const QWidget *visibleTo)
{
    if (!visibleTo)
        visibleTo = scope;
    QList<QWidget *> chain;
    for (QWidget *w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain())
        if (scope->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(visibleTo) &&
            w->isEnabled())
            chain << w;
    if (chain.isEmpty())
        return nullptr;
    const int at = int(chain.indexOf(QApplication::focusWidget()));
    // When the focus is outside the list, Tab starts at the first widget and Shift+Tab at the
    // last. The list also wraps: from index 2 of 3, next gives (3+3)%3 = 0.
    int i = at < 0 ? (next ? 0 : int(chain.size()) - 1) : at + (next ? 1 : -1);
    i = (i + int(chain.size())) % int(chain.size());
    chain[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return chain[i];
}

} // namespace tivu
