#pragma once
// The bar at the top of a page: a leading slot (back button or a widget such as
// the drawer button), a title (text or any widget) and icon actions on the right.
// The title keeps at least kMinTitleWidth (or its widget's minimum width); the
// icon actions that do not fit then move, in their order and with their
// labels, into a "more" menu at the right end.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QMenu;

namespace tivu
{

class IconButton;
class PlainLabel;

class AppBar : public QWidget
{
    Q_OBJECT
public:
    explicit AppBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Replaces the title text; the bar takes ownership. nullptr brings the text back.
    void setTitleWidget(QWidget *w);
    QWidget *titleWidget() const { return _titleWidget; }

    // A widget in place of the back button; the bar takes ownership.
    void setLeadingWidget(QWidget *w);
    QWidget *leadingWidget() const { return _leading; }
    void setBackVisible(bool visible);
    bool isBackVisible() const;
    IconButton *backButton() const { return _back; }

    IconButton *addAction(const QIcon &icon, const QString &toolTip, std::function<void()> onClick);
    void addActionWidget(QWidget *w);

    static constexpr int kMinTitleWidth = 120;
    // The "more" button; hidden while every action fits.
    IconButton *moreButton() const { return _more; }
    // The actions shown in the "more" menu, in their order.
    QList<IconButton *> overflowActions() const;
    // Opens the "more" menu (without a nested event loop); it deletes itself once closed.
    QMenu *openMoreMenu();

    QSize sizeHint() const override;

Q_SIGNALS:
    void backClicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void updateMargins();
    void fitActions();
    void orderTabs();
    int titleMinimum() const;

    QHBoxLayout *_row;
    QHBoxLayout *_actions;
    IconButton *_back;
    QWidget *_leading = nullptr;
    PlainLabel *_title;
    QWidget *_titleWidget = nullptr;
    IconButton *_more;
    // Icon actions in their order, and those of them moved into the menu.
    QList<QPointer<IconButton>> _buttons;
    QList<QPointer<IconButton>> _overflow;
    bool _fitting = false;
};

} // namespace tivu
