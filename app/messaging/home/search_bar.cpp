/*
 * Builds the filter field: an outer margin layout holding a pill-shaped RoundedBox, and inside the
 * box a search icon, a frameless QLineEdit and a hidden clear button. Typing and the clear button
 * both report through edited(). setTextSilently changes the text without that signal. syncClear
 * keeps the cross visible exactly while the field holds text.
 */
#include "messaging/home/search_bar.h"

#include "messaging/home/home_texts.h"
#include "messaging/messaging_texts.h"
#include "ui/buttons/icon_button.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/rounded_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tivu
{

namespace
{

constexpr int kBoxHeight = 42;
constexpr int kBarRadius = 24;

} // namespace

SearchBar::SearchBar(const QString &hint, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(kit::space::m, kit::space::s, kit::space::m, kit::space::xxs);
    auto *box = new RoundedBox(palette::surface, kBarRadius, this);
    box->setPill(true);
    box->setFixedHeight(kBoxHeight);
    outer->addWidget(box);

    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(kit::space::ml, 0, kit::space::xs, 0);
    row->setSpacing(kit::space::sm);
    row->addWidget(iconLabel(QStringLiteral("search"), 20, kit::muted(), box));
    _edit = new QLineEdit(box);
    _edit->setFrame(false);
    _edit->setPlaceholderText(hint);
    // The line edit's own clear button stays off; the IconButton added below plays that part.
    _edit->setClearButtonEnabled(false);
    theme::setFontPx(_edit, 14.5);
    // The style sheet makes the edit transparent so the box's fill shows through. The placeholder
    // colour is set through the palette, just after.
    _edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; }")
            .arg(palette::onSurface.name()));
    QPalette pal = _edit->palette();
    pal.setColor(QPalette::PlaceholderText, kit::muted());
    _edit->setPalette(pal);
    row->addWidget(_edit, 1);
    _clear = new IconButton(icon(QStringLiteral("close"), kit::muted()), hometexts::clearFilter(), box);
    _clear->setIconPx(18);
    _clear->setSide(32);
    _clear->setIconColor(kit::muted());
    // With NoFocus, clicking the cross does not take keyboard focus from the edit.
    _clear->setFocusPolicy(Qt::NoFocus);
    _clear->hide();
    row->addWidget(_clear);

    setFocusProxy(_edit);
    // textEdited fires only for user edits and not for setText, which is what keeps
    // setTextSilently silent.
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString &t) {
        syncClear();
        Q_EMIT edited(t);
    });
    // clear() does not raise textEdited, so the cross's visibility and edited() are updated by
    // hand, with an empty string.
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        _edit->clear();
        syncClear();
        Q_EMIT edited(QString());
    });
}

QString SearchBar::text() const
{
    return _edit->text();
}

void SearchBar::setTextSilently(const QString &text)
{
    // An equal text is not set again, so the cursor position is left alone.
    if (_edit->text() != text)
        _edit->setText(text);
    syncClear();
}

void SearchBar::syncClear()
{
    _clear->setVisible(!_edit->text().isEmpty());
}

} // namespace tivu
