#pragma once
// The one message-bar host of the window, with one queue: a bar shows for its
// duration and the next one appears when it has gone. Bars hold plain text and,
// rarely, one action button. The host installs itself as the core's sink for
// showAppSnack.
#include "core/app_snack.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>

class QTimer;

namespace tivu
{

class PlainLabel;
class TextButton;

// A widget with this property set to true (the bottom tab bar, a chat's
// composer) is never covered by a bar: bars are placed above it while it is
// visible. Neither is the text field that has the focus.
inline constexpr char kKeepClearOfBars[] = "tivuKeepClearOfBars";

class SnackHost : public QWidget
{
    Q_OBJECT
public:
    explicit SnackHost(QWidget *parent = nullptr);
    ~SnackHost() override;

    void show(const QString &text, int ms = kSnackDefault);
    void showError(const QString &text, int ms = kSnackDefault);
    // A bar with an action button at its end; a click runs action (only while
    // context lives) and ends the bar.
    void showWithAction(const QString &text, int ms, const QString &actionText, const QObject *context,
                        std::function<void()> action);
    // The action button of the bar on screen, if it has one.
    TextButton *actionButton() const;

    // The bar on screen, if any.
    bool isShowing() const { return _showing; }
    QString currentText() const;
    int currentDuration() const { return _current.ms; }
    bool currentIsError() const { return _current.error; }
    // The bars waiting behind it, in order.
    QStringList queuedTexts() const;
    int queuedCount() const { return int(_queue.size()); }

    // Places the bar on screen again, clear of what it must not cover (the
    // page under it changed).
    void updatePlace();

    // Ends the current bar now; the next one follows.
    void dismissCurrent();
    // Drops the current bar and everything queued.
    void clear();

    // While held (the app lock is shown) no bar appears: the one on screen goes
    // back to the front of the queue and every bar waits until the hold ends.
    void setHeld(bool held);
    bool isHeld() const { return _held; }

    // Makes this host the target of showAppSnack (the newest host wins).
    void installAsAppSink();
    // The host that showAppSnack reaches, if any.
    static SnackHost *appHost();

    // Real durations are ms times this factor; tests shrink it.
    static void setTimeScale(double factor);
    static double timeScale();

    // The frame's host for a widget inside it, else the application host.
    static SnackHost *of(const QWidget *w);

Q_SIGNALS:
    void barShown(const QString &text, int ms);
    void barHidden(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Item {
        QString text;
        int ms = 0;
        bool error = false;
        QString actionText;
        QPointer<const QObject> context;
        std::function<void()> action;
    };
    void enqueue(Item item);
    void showNext();
    void place();

    std::deque<Item> _queue;
    Item _current;
    bool _showing = false;
    bool _held = false;
    void runAction();
    QTimer *_timer;
    PlainLabel *_label;
    TextButton *_action;
};

// Shows a bar through the host of context's frame (or the application host).
void showSnack(const QWidget *context, const QString &text, int ms = kSnackDefault);
void showErrorSnack(const QWidget *context, const QString &text, int ms = kSnackDefault);

} // namespace tivu
