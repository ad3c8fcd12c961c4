#include "ui/frame/navigator.h"

#include <QResizeEvent>

namespace tivu
{

Navigator::Navigator(QWidget *parent) : QWidget(parent) {}

Navigator::~Navigator()
{
    // Children die after this body; their destroyed() must not reach _entries.
    for (const Entry &e : _entries) {
        if (e.page) {
            disconnect(e.page, nullptr, this, nullptr);
            e.page->_stack = nullptr;
        }
    }
    _entries.clear();
}

QWidget *Navigator::pageParent()
{
    return this;
}

void Navigator::showTop()
{
    Page *t = top();
    for (const Entry &e : _entries)
        if (e.page && e.page != t)
            e.page->hide();
    if (!t)
        return;
    t->setGeometry(rect());
    t->raise();
    // A page built here before the first show is shown with the navigator;
    // show() now would polish and lay it out before the window has its size.
    if (t->isHidden())
        t->show();
}

void Navigator::resizeEvent(QResizeEvent *e)
{
    for (const Entry &entry : _entries)
        if (entry.page)
            entry.page->setGeometry(QRect(QPoint(0, 0), e->size()));
    QWidget::resizeEvent(e);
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
    e.hasContext = context != nullptr;
    _entries.push_back(std::move(e));
    page->_stack = this;
    connect(page, &QObject::destroyed, this, &Navigator::onPageDestroyed);
    if (page->parentWidget() != this)
        page->setParent(this);
    showTop();
}

Navigator::Done Navigator::take(int index, const QVariant &result)
{
    Entry e = std::move(_entries[size_t(index)]);
    _entries.erase(_entries.begin() + index);
    if (Page *p = e.page.data()) {
        disconnect(p, &QObject::destroyed, this, &Navigator::onPageDestroyed);
        p->_stack = nullptr;
        p->hide();
        p->deleteLater();
    }
    return Done{std::move(e.onResult), e.context, e.hasContext, result};
}

void Navigator::settle(std::vector<Done> done)
{
    showTop();
    if (Page *t = top(); t && isEnabled())
        t->focusFirstField();
    for (const Entry &e : _entries)
        if (e.page)
            e.page->updateBackButton();
    Q_EMIT pagesChanged();
    // Results run last, on a settled stack, so a callback may navigate again.
    for (Done &d : done) {
        if (!d.onResult)
            continue;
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
            _entries.erase(_entries.begin() + long(i));
            break;
        }
    }
    showTop();
    for (const Entry &e : _entries)
        if (e.page)
            e.page->updateBackButton();
    Q_EMIT pagesChanged();
}

} // namespace tivu
