#pragma once
// The in-window layer for dialogs and bottom sheets: each open overlay dims the
// window under it and holds one panel. No nested event loops: results come back
// through callbacks.
#include <QPointer>
#include <QWidget>

#include <vector>

namespace tivu
{

class Overlay : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Dialog, Sheet };

    Kind kind() const { return _kind; }
    QWidget *panel() const { return _panel; }
    // Click on the scrim and Escape close the overlay when dismissible (the default).
    void setDismissible(bool on) { _dismissible = on; }
    bool isDismissible() const { return _dismissible; }
    bool isClosed() const { return _closed; }

public Q_SLOTS:
    // Removes the overlay (deleted later); emits closed() once.
    void close();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class OverlayHost;
    Overlay(Kind kind, QWidget *content, QWidget *host);
    void place();

    Kind _kind;
    QWidget *_panel;
    bool _dismissible = true;
    bool _closed = false;
    bool _held = false;
};

class OverlayHost : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayHost(QWidget *parent = nullptr);

    // Shows content in a new overlay above the others; the overlay owns it.
    Overlay *open(QWidget *content, Overlay::Kind kind);
    int count() const { return int(_open.size()); }
    // The topmost overlay that is shown (not put aside).
    Overlay *top() const;
    void closeAll();

    // Puts every open overlay aside: hidden, kept as it is, until releaseHeld().
    // Overlays opened meanwhile show as usual and do not bring them back.
    void holdOpen();
    void releaseHeld();

    // The overlay host of the application frame that holds w.
    static OverlayHost *of(const QWidget *w);

Q_SIGNALS:
    void countChanged(int count);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void forget(Overlay *o);
    bool anyShown() const;

    std::vector<QPointer<Overlay>> _open;
};

} // namespace tivu
