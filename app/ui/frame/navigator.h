#pragma once
// The application's page stack: the top page fills the navigator, those below
// it are hidden. Pages are owned here and deleted (later) when
// they leave the stack. A page pushed for a result reports it exactly once,
// when it leaves the stack in any way; leaving without finish(result) reports
// an invalid QVariant ("nothing").
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

#include "ui/frame/page.h"

namespace tivu
{

class Navigator : public QWidget, public PageStack
{
    Q_OBJECT
public:
    using ResultCallback = std::function<void(const QVariant &result)>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    void push(Page *page);
    // onResult runs after the stack has settled, once, when page leaves it; it is
    // skipped when context is given and has been destroyed by then.
    void pushForResult(Page *page, ResultCallback onResult, QObject *context = nullptr);
    // Pops the top page; never the last one. Returns whether a page was popped.
    bool pop(const QVariant &result = {});
    // Puts page in place of the top page (pushes it on an empty stack).
    void replaceTop(Page *page);
    // Removes every page and shows page alone.
    void replaceAll(Page *page);
    // Removes every page above the first.
    void popToFirst();
    // Removes page wherever it lies in the stack, reporting result for it;
    // refuses the last page. Returns whether it was removed.
    bool remove(Page *page, const QVariant &result = {}) override;

    // The parent to build a page in before it is pushed: made in place, a page
    // is styled once, not again when it enters the stack.
    QWidget *pageParent();

    bool canPop() const { return depth() > 1; }
    int depth() const { return int(_entries.size()); }
    Page *top() const override;
    Page *pageAt(int index) const;
    int indexOf(const Page *page) const override;

Q_SIGNALS:
    // After every change of the stack.
    void pagesChanged();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    Navigator *navigator() override { return this; }

    struct Entry {
        QPointer<Page> page;
        // The page's identity for its destroyed() signal, compared but never
        // used: by then the object is no longer a Page.
        const QObject *object = nullptr;
        ResultCallback onResult;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    struct Done {
        ResultCallback onResult;
        QPointer<QObject> context;
        bool hasContext;
        QVariant result;
    };

    void add(Page *page, ResultCallback onResult, QObject *context);
    Done take(int index, const QVariant &result);
    void settle(std::vector<Done> done);
    void onPageDestroyed(QObject *page);
    // Shows the top page over the others, which are hidden, at the navigator's size.
    void showTop();

    std::vector<Entry> _entries;
};

} // namespace tivu
