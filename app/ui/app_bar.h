#pragma once
// The bar at the top of a page: a leading slot (back button or a widget such as
// the drawer button), a title (text or any widget) and icon actions on the right.
#include <QWidget>

#include <functional>

class QHBoxLayout;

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

    QSize sizeHint() const override;

Q_SIGNALS:
    void backClicked();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void updateMargins();

    QHBoxLayout *_row;
    QHBoxLayout *_actions;
    IconButton *_back;
    QWidget *_leading = nullptr;
    PlainLabel *_title;
    QWidget *_titleWidget = nullptr;
};

} // namespace tivu
