#pragma once
// The root of the window. Bottom to top: the navigator (pages), the overlay host
// (dialogs, sheets), the lock layer (when one is set) and the message bars.
// While the lock layer is visible everything beneath it is disabled, so no
// click or key reaches a page or dialog under the lock.
#include <QPointer>
#include <QWidget>

namespace tivu
{

class Navigator;
class OverlayHost;
class SnackHost;

class AppFrame : public QWidget
{
    Q_OBJECT
public:
    explicit AppFrame(QWidget *parent = nullptr);

    // The smallest window the application allows; every page lays out without
    // overlap down to it.
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 560;

    Navigator *navigator() const { return _navigator; }
    OverlayHost *overlay() const { return _overlay; }
    SnackHost *snacks() const { return _snacks; }

    // The layer above pages and dialogs (the app lock); the frame takes ownership,
    // keeps it window-sized and follows its visibility. Replaces any earlier layer.
    void setLockLayer(QWidget *layer);
    QWidget *lockLayer() const { return _lock; }
    bool isLocked() const;

    // The frame that holds w, or nullptr.
    static AppFrame *of(const QWidget *w);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void restack();
    void lockChanged();

    Navigator *_navigator;
    OverlayHost *_overlay;
    QPointer<QWidget> _lock;
    SnackHost *_snacks;
};

} // namespace tivu
