#pragma once
// The frame of every sign-in page: a centred, scrolling column at most 420 wide
// with the brand title, the tag line and the page title, then the page's own
// children, among them its red error line and its main button. The page makes
// each child inside the column, in the order of its focus chain, and adds it
// as it goes; the frame keeps the request state the main button shows.
#include "ui/frame/page.h"

class QColor;
class QVBoxLayout;

namespace tivu
{

class AuthResult;
class BusyButton;
class PlainLabel;

class AuthShell : public Page
{
    Q_OBJECT
public:
    explicit AuthShell(const QString &title, QWidget *parent = nullptr);

    // While a request of the page runs: the main button spins, a second one is refused.
    bool isBusy() const { return _busy; }
    // The error line's text; empty while it is hidden.
    QString errorText() const;

    static constexpr int kMaxWidth = 420;

protected:
    // The parent of every child of the page.
    QWidget *columnWidget() const { return _columnWidget; }
    // Children, stretched to the column's width, in the order added.
    void addChild(QWidget *w);
    // A child made later, placed above one already in the column.
    void insertChild(QWidget *before, QWidget *w);
    // A grey intro, teal info or red error line, hidden while empty; the one
    // made by addErrorLine is the page's error line.
    PlainLabel *addFormLine(const QColor &colour);
    PlainLabel *addErrorLine();
    BusyButton *addMainButton(const QString &text = {});
    BusyButton *mainButton() const { return _mainButton; }

    void setError(const QString &text);
    virtual void setBusy(bool busy);
    // Starts a request: false while one runs; otherwise busy, with the error cleared.
    bool beginRequest();
    // A successful sign-in reply: its session is stored and the home screen takes
    // the stack (a success without a usable identity is dropped); true when r
    // was a success.
    bool enterSession(const AuthResult &r);

    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;

private:
    void syncAppBar();

    QWidget *_columnWidget;
    QVBoxLayout *_column;
    PlainLabel *_error = nullptr;
    BusyButton *_mainButton = nullptr;
    bool _busy = false;
    bool _followsStack = false;
};

// The text of a form line; empty while it is hidden.
QString _shownText(const PlainLabel *line);
void _setFormText(PlainLabel *label, const QString &text);
// Widgets kept closer together than the column's spacing (a field and its hint).
QWidget *_group(int spacing, QWidget *parent);

} // namespace tivu
