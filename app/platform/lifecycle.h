#pragma once
// The application's lifecycle as the screens need it, fed from the top-level
// window: minimised reports "paused", losing the focus "inactive", coming back
// "resumed". The same state is never reported twice in a row.
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace tivu
{

class Lifecycle : public QObject
{
    Q_OBJECT
public:
    static inline const QString resumed = QStringLiteral("resumed");
    static inline const QString inactive = QStringLiteral("inactive");
    static inline const QString paused = QStringLiteral("paused");

    explicit Lifecycle(QObject *parent = nullptr);

    // The application's one instance, created on first use.
    static Lifecycle &instance();

    // Follows the top-level window of w, also after w is put into another window.
    void watch(QWidget *w);
    // The last state reported ("resumed" before any).
    QString state() const { return _state; }
    // Reports a state (platform code and tests).
    void report(const QString &state);

Q_SIGNALS:
    void stateChanged(const QString &state);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void followWindow();
    void windowChanged();

    QPointer<QWidget> _watched;
    QPointer<QWidget> _window;
    QString _state = resumed;
};

} // namespace tivu
