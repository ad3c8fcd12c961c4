#pragma once
// The frame of every page: an app bar (title, back button, actions, optional
// leading widget) over a body. Pages live in a Navigator.
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tivu
{

class AppBar;
class IconButton;
class Navigator;
class Page;

// The stack a page lives in, as the page sees it; the navigator is the one
// stack. It tells the page when it enters and leaves.
class PageStack
{
public:
    virtual Navigator *navigator() = 0;
    virtual Page *top() const = 0;
    virtual int indexOf(const Page *page) const = 0;
    virtual bool remove(Page *page, const QVariant &result) = 0;

protected:
    ~PageStack() = default;
};

class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(QWidget *parent = nullptr);
    explicit Page(const QString &title, QWidget *parent = nullptr);
    ~Page() override;

    void setTitle(const QString &title);
    QString title() const;
    // A widget in place of the title text (brand title, search field); owned by the bar.
    void setTitleWidget(QWidget *w);
    // A widget in place of the back button (e.g. the drawer button); owned by the bar.
    void setLeadingWidget(QWidget *w);
    // With back enabled (the default) the back button shows whenever a page lies
    // below this one; Escape and Alt+Left act like it.
    void setBackEnabled(bool enabled);
    bool isBackShown() const;
    IconButton *addAction(const QIcon &icon, const QString &toolTip, std::function<void()> onClick);
    void addActionWidget(QWidget *w);
    void setAppBarVisible(bool visible);
    AppBar *appBar() const { return _bar; }

    // The area under the bar; give it a layout, or replace it with setBody.
    QWidget *body() const { return _body; }
    void setBody(QWidget *w);

    // The navigator holding this page; nullptr once it has left the stack.
    Navigator *navigator() const;
    // In a navigator, on top of it, and visible: the test before a page shows a
    // bar, dialog or page after an awaited step.
    bool isShown() const;
    // Still in a navigator's stack, possibly covered by other pages.
    bool isInStack() const;

    // Keyboard focus on showing: every page takes it in its first field, so the
    // user can type at once. The navigator calls focusFirstField whenever a page
    // comes to the top; a page names another field with setInitialFocus. The
    // first field is the first visible, enabled text input in the focus chain;
    // a page without one takes the focus itself (so Escape still reaches it).
    void setInitialFocus(QWidget *w) { _initialFocus = w; }
    void focusFirstField();

    // The page shows what it asks the server for: load asks again whenever the
    // connection comes back while the page is shown (at its next showing when
    // it was covered then); refresh, when given, runs whenever the connection
    // goes or comes back, so an empty state can say it is offline. One per page.
    void followConnection(std::function<void()> load, std::function<void()> refresh = {});

    // Leaves the stack, reporting result to whoever pushed this page for one.
    void finish(const QVariant &result = {});
    // What the back button does: leaves the stack without a result.
    void back();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // Escape or Alt+Left: the keys that go back a page.
    static bool isBackKey(const QKeyEvent *e);
    void paintEvent(QPaintEvent *) override;

private:
    friend class Navigator;
    void updateBackButton();

    // Set by the stack while the page is in it; the stack clears it when the
    // page leaves and when the stack itself goes.
    PageStack *_stack = nullptr;
    QPointer<QWidget> _initialFocus;
    QVBoxLayout *_layout;
    AppBar *_bar;
    QWidget *_body;
    bool _backEnabled = true;
    std::function<void()> _reload;
    bool _reloadWhenShown = false;
};

} // namespace tivu
