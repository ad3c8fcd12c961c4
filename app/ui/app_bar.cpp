/*
 * Builds a page's top bar as one horizontal row: a back button hidden until asked for, an optional
 * leading widget inserted before it, the title label or a title widget put in its place, and then
 * a nested row of icon actions. A new leading or title widget replaces the previous one, which is
 * deleted later. Each change to the leading slot or to the back button's visibility recomputes the
 * left margin.
 */
#include "ui/app_bar.h"

#include "ui/icon_button.h"
#include "ui/kit_style.h"
#include "ui/palette.h"
#include "ui/plain_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tivu
{

namespace
{
constexpr int kBarHeight = 56;
}

AppBar::AppBar(QWidget *parent)
    : QWidget(parent), _row(new QHBoxLayout(this)), _actions(new QHBoxLayout),
      _back(new IconButton(kit::icon(QStringLiteral("arrow_back"), palette::onSurface),
                           QStringLiteral("Geri"), this)),
      _title(new PlainLabel(this))
{
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _row->setSpacing(4);
    _back->setSide(44);
    _back->setVisible(false);
    connect(_back, &QAbstractButton::clicked, this, &AppBar::backClicked);
    _title->setElide(Qt::ElideRight);
    _title->setPixelSize(18, QFont::DemiBold);
    _title->setColor(palette::onSurface);
    // The Ignored horizontal policy lets the title shrink below its text width, so a long title is
    // elided instead of pushing the actions off the bar.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _actions->setSpacing(2);
    _row->addWidget(_back);
    _row->addWidget(_title, 1);
    _row->addLayout(_actions);
    updateMargins();
}

void AppBar::updateMargins()
{
    // The left margin is 6 when a button or widget stands at the left edge, and 16 otherwise, so a
    // bare title does not sit flush against the edge.
    const bool lead = isBackVisible() || (_leading && !_leading->isHidden());
    _row->setContentsMargins(lead ? 6 : 16, 0, 6, 0);
}

void AppBar::setTitle(const QString &title)
{
    _title->setText(title);
}

QString AppBar::title() const
{
    return _title->text();
}

void AppBar::setTitleWidget(QWidget *w)
{
    if (_titleWidget == w)
        return;
    if (_titleWidget)
        _titleWidget->deleteLater();
    _titleWidget = w;
    if (w) {
        // Inserted at the label's index, so the widget takes the label's place between the leading
        // slot and the actions, with the same stretch; the label stays in the layout, only hidden.
        _row->insertWidget(_row->indexOf(_title), w, 1);
        _title->hide();
    } else {
        _title->show();
    }
}

void AppBar::setLeadingWidget(QWidget *w)
{
    if (_leading == w)
        return;
    if (_leading)
        _leading->deleteLater();
    _leading = w;
    if (w)
        _row->insertWidget(0, w);
    updateMargins();
}

void AppBar::setBackVisible(bool visible)
{
    // While a leading widget is set, the back button stays hidden even when visible is true.
    _back->setVisible(visible && !_leading);
    updateMargins();
}

bool AppBar::isBackVisible() const
{
    return !_back->isHidden();
}

IconButton *AppBar::addAction(const QIcon &icon, const QString &toolTip, std::function<void()> onClick)
{
    auto *b = new IconButton(icon, toolTip, this);
    b->setSide(44);
    if (onClick)
        connect(b, &QAbstractButton::clicked, this, [f = std::move(onClick)] { f(); });
    _actions->addWidget(b);
    return b;
}

void AppBar::addActionWidget(QWidget *w)
{
    _actions->addWidget(w);
}

QSize AppBar::sizeHint() const
{
    // The width comes from the layout; the height matches the fixed height set in the constructor.
    return {QWidget::sizeHint().width(), kBarHeight};
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::surface);
}

} // namespace tivu
