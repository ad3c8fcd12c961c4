/*
 * Keeps pages in a QStackedWidget, plus a parallel list of entries holding each page's result
 * callback and optional context. Every change goes through add and take, then settle, which shows
 * the new top, refreshes back buttons, emits pagesChanged and only then runs the collected
 * callbacks. Removed pages are detached, hidden and deleted later; pages deleted elsewhere are
 * dropped by onPageDestroyed.
 */
#include "ui/navigator.h"

#include "ui/page.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace tivu
{

Navigator::Navigator(QWidget *parent) : QWidget(parent), _stack(new QStackedWidget(this))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(_stack);
}

Navigator::~Navigator()
{
    // Children die after this body; their destroyed() must not reach _entries.
    for (const Entry &e : _entries) {
        if (e.page) {
            disconnect(e.page, nullptr, this, nullptr);
            e.page->_navigator = nullptr;
        }
    }
    _entries.clear();
}

QWidget *Navigator::pageParent() const
{
    return _stack;
}

Page *Navigator::top() const
{
    return _entries.empty() ? nullptr : _entries.back().page.data();
}

Page *Navigator::pageAt(int index) const
{
    if (index < 0 || index >= depth())
        return nullptr;
    return _entries[size_t(index)].page.data();
}

int Navigator::indexOf(const Page *page) const
{
    for (size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].page == page)
            return int(i);
    return -1;
}

void Navigator::add(Page *page, ResultCallback onResult, QObject *context)
{
    Entry e;
    e.page = page;
    e.object = page;
    e.onResult = std::move(onResult);
    e.context = context;
    // This records that a context was given, so a later null pointer means it died rather than
    // that there was none.
    e.hasContext = context != nullptr;
    _entries.push_back(std::move(e));
    // The back-link is cleared again in take and in the destructor.
    page->_navigator = this;
    connect(page, &QObject::destroyed, this, &Navigator::onPageDestroyed);
    _stack->addWidget(page);
    _stack->setCurrentWidget(page);
}

Navigator::Done Navigator::take(int index, const QVariant &result)
{
    // The index must be valid; callers pass depth() - 1, depth() - 2 or an indexOf result.
    Entry e = std::move(_entries[size_t(index)]);
    _entries.erase(_entries.begin() + index);
    if (Page *p = e.page.data()) {
        // Disconnected first so the deferred delete does not reach onPageDestroyed for an entry
        // already removed.
        disconnect(p, &QObject::destroyed, this, &Navigator::onPageDestroyed);
        p->_navigator = nullptr;
        _stack->removeWidget(p);
        p->hide();
        p->deleteLater();
    }
    // The callback is returned rather than run, so it fires in settle once the stack is
    // consistent.
    return Done{std::move(e.onResult), e.context, e.hasContext, result};
}

void Navigator::settle(std::vector<Done> done)
{
    if (Page *t = top()) {
        _stack->setCurrentWidget(t);
        // Focus moves to the new top's first field only while the navigator is enabled.
        if (isEnabled())
            t->focusFirstField();
    }
    for (const Entry &e : _entries)
        if (e.page)
            e.page->updateBackButton();
    Q_EMIT pagesChanged();
    // Results run last, on a settled stack, so a callback may navigate again.
    for (Done &d : done) {
        if (!d.onResult)
            continue;
        // A callback whose given context has been destroyed is skipped; one added without a
        // context always runs.
        if (d.hasContext && !d.context)
            continue;
        d.onResult(d.result);
    }
}

void Navigator::push(Page *page)
{
    pushForResult(page, {}, nullptr);
}

void Navigator::pushForResult(Page *page, ResultCallback onResult, QObject *context)
{
    // Null pages and pages already on the stack are ignored.
    if (!page || indexOf(page) >= 0)
        return;
    add(page, std::move(onResult), context);
    settle({});
}

bool Navigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    std::vector<Done> done;
    done.push_back(take(depth() - 1, result));
    settle(std::move(done));
    return true;
}

bool Navigator::remove(Page *page, const QVariant &result)
{
    const int i = indexOf(page);
    // Removing from any position, not just the top, still requires canPop.
    if (i < 0 || !canPop())
        return false;
    std::vector<Done> done;
    done.push_back(take(i, result));
    settle(std::move(done));
    return true;
}

void Navigator::replaceTop(Page *page)
{
    if (!page || indexOf(page) >= 0)
        return;
    std::vector<Done> done;
    // The old top's callback, if any, receives an empty result.
    if (!_entries.empty())
        done.push_back(take(depth() - 1, {}));
    add(page, {}, nullptr);
    settle(std::move(done));
}

void Navigator::replaceAll(Page *page)
{
    if (!page || indexOf(page) >= 0)
        return;
    std::vector<Done> done;
    // Add first so the stack never shows an empty frame in between.
    add(page, {}, nullptr);
    while (depth() > 1)
        done.push_back(take(depth() - 2, {}));
    settle(std::move(done));
}

void Navigator::popToFirst()
{
    if (!canPop())
        return;
    std::vector<Done> done;
    // Taken from the top down, so callbacks run in that order with empty results.
    while (depth() > 1)
        done.push_back(take(depth() - 1, {}));
    settle(std::move(done));
}

void Navigator::onPageDestroyed(QObject *page)
{
    // A page deleted behind our back leaves the stack without a result. Its
    // Page part is already gone, so it is found by identity alone.
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].object == page) {
            // No result callback runs for a page removed this way.
            _entries.erase(_entries.begin() + long(i));
            break;
        }
    }
    if (Page *t = top())
        _stack->setCurrentWidget(t);
    for (const Entry &e : _entries)
        if (e.page)
            e.page->updateBackButton();
    Q_EMIT pagesChanged();
}

} // namespace tivu
