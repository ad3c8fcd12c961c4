/*
 * Builds the shared settings widgets and helpers: a scrolling page whose rows sit above a trailing
 * stretch, section labels and notes, dialogs and snack messages, and rows that read and write
 * settings. Toggle and radio rows take their start value from the settings store and write each
 * change back. A toggle bound to a server-kept key instead waits for the service's changed signal
 * before it shows the new value. Navigation rows either run a tap callback or build a page and
 * push it onto the navigator of the nearest enclosing page. The font slider maps slider positions
 * to the three text-size steps, and the sound row runs the push service's pick or reset while it
 * marks itself busy.
 */
#include "settings/settings_kit.h"

#include "core/app_settings.h"
#include "core/push_service.h"
#include "core/service/tivu_service.h"
#include "core/setting_keys.h"
#include "messaging/home/home_texts.h"
#include "settings/settings_style.h"
#include "settings/settings_texts.h"
#include "ui/buttons/toggle_switch.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tivu
{

SettingsPage::SettingsPage(const QString &title, QWidget *parent) : Page(title, parent)
{
    // The list widget sits in an unframed area that resizes it to the viewport, so rows take the
    // viewport's width.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _list = new QWidget;
    theme::setRole(_list, theme::role::page);
    _rows = new QVBoxLayout(_list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    // The stretch is always the last item. add and addSpace insert before count() - 1, and
    // clearRows stops when one item is left, so rows gather at the top.
    _rows->addStretch(1);
    scroll->setWidget(_list);
    setBody(scroll);
}

QWidget *SettingsPage::add(QWidget *row)
{
    // Inserting into the layout reparents the row to the list, and that is how the page comes to
    // own it.
    _rows->insertWidget(_rows->count() - 1, row);
    // Rows added to a page already on screen show at once, not on the next pass.
    row->show();
    return row;
}

void SettingsPage::addSpace(int px)
{
    _rows->insertSpacing(_rows->count() - 1, px);
}

void SettingsPage::clearRows()
{
    // Takes items from the front until only the trailing stretch remains. Spacing items from
    // addSpace have no widget, so they are only deleted.
    while (_rows->count() > 1) {
        QLayoutItem *item = _rows->takeAt(0);
        if (QWidget *w = item->widget()) {
            // The row is hidden and detached at once so it vanishes now. It is deleted later so
            // that a row still handling the event that caused the clear is not destroyed under it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QLabel *makeHeader(const QString &text)
{
    // Turkish upper case, so "Gizlilik" reads "GİZLİLİK".
    QLabel *l = styledLabel(QLocale(QLocale::Turkish).toUpper(text), settingsstyle::kHeader);
    l->setContentsMargins(kit::space::l, kit::space::xl, kit::space::l, kit::space::xs);
    return l;
}

QLabel *makeNote(const QString &text)
{
    QLabel *l = styledLabel(text, settingsstyle::kNote);
    l->setWordWrap(true);
    l->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    return l;
}

void openPage(QWidget *from, Page *page)
{
    // Walks up the parent chain to the nearest Page that has a navigator. A Page without one is
    // passed over, and the search goes on above it.
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *p = qobject_cast<Page *>(w); p && p->navigator()) {
            p->navigator()->push(page);
            return;
        }
    }
    // When no host page is found, the page is deleted, so the caller hands over ownership in every
    // case.
    delete page;
}

Overlay *showInfo(QWidget *from, const QString &title, const QString &body)
{
    QLabel *text = styledLabel(body, settingsstyle::kInfoBody);
    text->setWordWrap(true);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(text);
    // The scroll area would fill the text with the page colour; the dialog shows through.
    text->setAutoFillBackground(false);
    // The minimum height is twice the text's preferred height plus 20, capped at 240. A 60 px text
    // gives 140, and a 150 px text gives 240.
    scroll->setMinimumHeight(qMin(240, text->sizeHint().height() * 2 + 20));
    return showDialog(OverlayHost::of(from), title, scroll, {DialogButton(scaffoldstexts::closeAction())});
}

Overlay *showLink(QWidget *from, const QString &title, const std::optional<QString> &value)
{
    // An absent value and an empty one both count as not yet known, and both show the fetching
    // text.
    const bool has = value && !value->isEmpty();
    QLabel *text = styledLabel(has ? *value : hometexts::fetching(), settingsstyle::kLinkValue);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QList<DialogButton> buttons;
    if (has) {
        // The value is copied into the lambda, so the copy button still works after the optional
        // it came from is gone.
        const QString v = *value;
        buttons.append(DialogButton(scaffoldstexts::copyAction(), DialogButton::Role::Text,
                                    [v] { QApplication::clipboard()->setText(v); }));
    }
    buttons.append(DialogButton(scaffoldstexts::closeAction()));
    return showDialog(OverlayHost::of(from), title, text, buttons);
}

void showSettingsSnack(QWidget *from, const QString &text)
{
    showSnack(from, text, kSnackDefault);
}

NavRow::NavRow(const QString &iconName, const QString &title, const QString &subtitle, PageFactory target,
               std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), _iconName(iconName), _target(std::move(target)), _onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::space::l, kit::space::sm, kit::space::m, kit::space::sm);
    row->setSpacing(kit::space::l);
    _icon = iconLabel(iconName, 24, palette::primary, this);
    row->addWidget(_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::space::hair);
    _title = styledLabel(title, settingsstyle::kRowTitle, this);
    _subtitle = styledLabel(subtitle, settingsstyle::kRowSubtitle, this);
    _subtitle->setVisible(!subtitle.isEmpty());
    _subtitle->setWordWrap(true);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    // A row with neither action gets no chevron, so _chevron stays null. It is also disabled with
    // a plain cursor, which keeps clicks from reaching activate.
    if (_target || _onTap) {
        _chevron = iconLabel(QStringLiteral("chevron_right"), 22, settingsstyle::kMuted, this);
        row->addWidget(_chevron);
    } else {
        setEnabled(false);
        setCursor(Qt::ArrowCursor);
    }
    connect(this, &QAbstractButton::clicked, this, &NavRow::activate);
}

QString NavRow::titleText() const
{
    return _title->text();
}

QString NavRow::subtitleText() const
{
    return _subtitle->text();
}

void NavRow::setSubtitle(const QString &text)
{
    _subtitle->setText(text);
    _subtitle->setVisible(!text.isEmpty());
}

void NavRow::setColor(const QColor &color)
{
    // The icon is recoloured at the same 24 px size the constructor uses. The chevron and subtitle
    // keep their colours.
    _icon->setPixmap(tivu::icon(_iconName, color).pixmap(24, 24));
    applyTextStyle(_title, settingsstyle::kRowTitle.withColour(color));
}

void NavRow::setChevronShown(bool shown)
{
    if (_chevron)
        _chevron->setVisible(shown);
}

// The size follows the child layout, because QAbstractButton has no content of its own to size.
QSize NavRow::sizeHint() const
{
    return layout()->sizeHint();
}

// Only the hover background is painted here; the icon and labels are child widgets that draw
// themselves. QAbstractButton declares paintEvent pure, so this override is required.
void NavRow::paintEvent(QPaintEvent *)
{
    if (underMouse() && isEnabled()) {
        QPainter p(this);
        p.fillRect(rect(), settingsstyle::kRowHover);
    }
}

// The tap callback takes precedence. Otherwise the factory builds a fresh page on every click, and
// openPage either pushes it or deletes it.
void NavRow::activate()
{
    if (_onTap)
        _onTap();
    else if (_target)
        openPage(this, _target());
}

// With a key, the start value is read from the settings store and defaultValue is not used.
// Without a key, the row starts at defaultValue and keeps its value only in _v.
ToggleRow::ToggleRow(const QString &title, const QString &subtitle, bool defaultValue, bool locked,
                     const QString &settingKey, QWidget *parent, Look look)
    : QWidget(parent), _v(settingKey.isEmpty() ? defaultValue : settingkeys::readBool(settingKey)),
      _locked(locked), _key(settingKey)
{
    // Only the Kit look sets spacings and wraps the title. The Page look keeps the layout defaults
    // and a one-line title.
    const bool kit = look == Look::Kit;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::space::l, kit::space::sm, kit::space::l, kit::space::sm);
    if (kit)
        row->setSpacing(kit::space::m);
    if (locked)
        row->addWidget(iconLabel(QStringLiteral("lock"), 18, palette::primary, this));
    auto *texts = new QVBoxLayout;
    if (kit)
        texts->setSpacing(kit::space::hair);
    _title = styledLabel(title, kit ? settingsstyle::kRowTitle : settingsstyle::kPageRowTitle, this);
    _title->setWordWrap(kit);
    texts->addWidget(_title);
    if (!subtitle.isEmpty()) {
        QLabel *sub = styledLabel(subtitle, settingsstyle::kRowSubtitle, this);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    _switch = new ToggleSwitch(this);
    _switch->setOn(_v);
    // A locked switch is disabled, and toggle also returns early for it, so a click never changes
    // a locked row.
    _switch->setEnabled(!locked);
    _switch->setAccessibleName(title);
    row->addWidget(_switch);
    connect(_switch, &QAbstractButton::clicked, this, &ToggleRow::toggle);
    // For a server-kept key, every service change re-reads the key and shows it. The row is the
    // connection's context, so the connection ends with the row.
    const settingkeys::Key *k = settingkeys::find(settingKey);
    if (k && k->store == settingkeys::Store::Server)
        connect(&tivu(), &TivuService::changed, this, [this] { showValue(settingkeys::readBool(_key)); });
}

ToggleRow *ToggleRow::bound(const QString &title, const QString &settingKey, const QString &subtitle,
                            Look look)
{
    const settingkeys::Key *k = settingkeys::find(settingKey);
    // The row is never locked and is made without a parent; adding it to a page's layout reparents
    // it. An unknown key starts off.
    return new ToggleRow(title, subtitle, k ? k->defaultValue.toBool() : false, false, settingKey, nullptr,
                         look);
}

QString ToggleRow::titleText() const
{
    return _title->text();
}

void ToggleRow::showValue(bool value)
{
    _v = value;
    _switch->setOn(_v);
}

// A row with no key only flips its own value. A keyed row writes the opposite of what it shows,
// and a device key then shows that value at once: a row showing true writes false and shows false.
void ToggleRow::toggle()
{
    if (_locked)
        return;
    if (_key.isEmpty()) {
        showValue(!_v);
        return;
    }
    settingkeys::writeBool(_key, !_v);
    // A server key shows the server's answer once it comes.
    const settingkeys::Key *k = settingkeys::find(_key);
    if (!k || k->store != settingkeys::Store::Server)
        showValue(!_v);
}

// The selection starts at the stored integer for the key, or at defaultIndex if none is stored.
// The button whose id equals that index is checked, so an out-of-range value checks none.
RadioList::RadioList(const QString &title, const QStringList &options, int defaultIndex,
                     const QString &settingKey, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent), _group(new QButtonGroup(this)), _key(settingKey), _onChanged(std::move(onChanged)),
      _sel(int(settings().getInt(settingKey, defaultIndex)))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(makeHeader(title));
    for (int i = 0; i < options.size(); ++i) {
        auto *b = new QRadioButton(options.at(i), this);
        theme::setFontPx(b, kit::type::lead);
        b->setStyleSheet(QStringLiteral("QRadioButton { color: %1; padding: %2px %3px; }")
                             .arg(settingsstyle::kTitleColour.name())
                             .arg(kit::space::s)
                             .arg(kit::space::l));
        b->setChecked(i == _sel);
        // Each button's id is its position, so the clicked id passed to choose is the option index
        // that gets stored.
        _group->addButton(b, i);
        col->addWidget(b);
    }
    connect(_group, &QButtonGroup::idClicked, this, &RadioList::choose);
}

RadioList *RadioList::bound(const QString &title, const QString &settingKey,
                            std::function<void(int)> onChanged)
{
    const settingkeys::Key *k = settingkeys::find(settingKey);
    // An unknown key gives an empty option list and a default of 0, so the list shows only its
    // header.
    return new RadioList(title, k ? k->values : QStringList(), k ? int(k->defaultValue.toLongLong()) : 0,
                         settingKey, std::move(onChanged));
}

// This also works when called from code. It checks the matching button (the group's exclusivity
// unchecks the rest), stores the index and calls onChanged. An index with no button is still
// stored and reported.
void RadioList::choose(int index)
{
    if (QAbstractButton *b = _group->button(index))
        b->setChecked(true);
    _sel = index;
    settings().setInt(_key, index);
    if (_onChanged)
        _onChanged(index);
}

QAbstractButton *RadioList::option(int index) const
{
    return _group->button(index);
}

const QList<TextSizeStep> &textSizeSteps()
{
    // The steps run from smallest to largest, and slider positions 0 to 2 index this list
    // directly.
    static const QList<TextSizeStep> steps = {
        {settingstexts::fontSmall(), 0.9},
        {settingstexts::fontMedium(), 1.0},
        {settingstexts::fontLarge(), 1.15},
    };
    return steps;
}

int nearestTextSizeStep(double scale)
{
    // The search starts at the middle step with a distance of 9. Any scale within 9 of a step
    // replaces it, while anything farther keeps step 1.
    int best = 1;
    double bestDistance = 9;
    for (int i = 0; i < textSizeSteps().size(); ++i) {
        // For 0.95, the first two distances are equal in decimal terms: step 0 is taken first, and
        // step 1 fails the strict test, giving 0. For 1.3, the distance of 0.15 to the last step
        // wins, giving 2.
        const double d = std::abs(scale - textSizeSteps().at(i).scale);
        // A tiny tolerance so a scale halfway between two steps goes to the lower one
        // despite binary rounding; NaN never compares smaller.
        if (d < bestDistance - 1e-9) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The start position is the step nearest the stored text scale, so a stored scale that is not
// exactly one of the steps still lands on a slider position.
FontSlider::FontSlider(QWidget *parent) : QWidget(parent), _index(nearestTextSizeStep(settings().textScale))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::space::l, kit::space::xs, kit::space::l, kit::space::xs);
    _slider = new QSlider(Qt::Horizontal, this);
    // The range 0 to 2 matches the three steps, and a page step of 1 moves one step at a time.
    _slider->setRange(0, 2);
    _slider->setPageStep(1);
    _slider->setTickPosition(QSlider::TicksBelow);
    _slider->setTickInterval(1);
    _slider->setValue(_index);
    _slider->setAccessibleName(settingstexts::fontSize());
    _label = styledLabel(textSizeSteps().at(_index).label, settingsstyle::kSliderValue, this);
    _label->setMinimumWidth(60);
    row->addWidget(_slider, 1);
    row->addWidget(_label);
    // Changing the value from code also fires valueChanged, so every move updates both the label
    // and the stored scale.
    connect(_slider, &QSlider::valueChanged, this, &FontSlider::onMoved);
}

QString FontSlider::labelText() const
{
    return _label->text();
}

void FontSlider::onMoved(int value)
{
    // The value is clamped so the index stays inside the three steps, whatever value arrives.
    _index = qBound(0, value, 2);
    _label->setText(textSizeSteps().at(_index).label);
    settings().setTextScale(textSizeSteps().at(_index).scale);
}

SoundRow::SoundRow(const QString &title, const QString &settingKey, bool ringtone, QWidget *parent)
    : QAbstractButton(parent), _key(settingKey), _ringtone(ringtone)
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::space::l, kit::space::sm, kit::space::m, kit::space::sm);
    row->setSpacing(kit::space::l);
    row->addWidget(iconLabel(QStringLiteral("music_note"), 24, palette::primary, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::space::hair);
    _title = styledLabel(title, settingsstyle::kRowTitle, this);
    _subtitle = styledLabel({}, settingsstyle::kRowSubtitle, this);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), 22, settingsstyle::kMuted, this));
    refresh();
    connect(this, &QAbstractButton::clicked, this, &SoundRow::openMenu);
}

QString SoundRow::labelText() const
{
    // An empty stored path means the default sound. Otherwise backslashes become slashes and only
    // the last segment is shown: C:\Sounds\ding.wav shows ding.wav.
    QString current = settingkeys::readText(_key);
    if (current.isEmpty())
        return settingstexts::soundDefault();
    current.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return current.section(QLatin1Char('/'), -1);
}

// The row is disabled while a choice runs, which blocks clicks and also drops the hover fill.
void SoundRow::refresh()
{
    _subtitle->setText(labelText());
    setEnabled(!_busy);
}

void SoundRow::openMenu()
{
    if (_busy)
        return;
    // The actions hold a guarded pointer, so a choice made after the row is destroyed does
    // nothing.
    QPointer<SoundRow> self(this);
    QList<SheetAction> actions;
    actions.append({tivu::icon(QStringLiteral("audiotrack")), settingstexts::soundPick(),
                    [self] {
                        if (self)
                            self->run(QStringLiteral("pick"));
                    },
                    QColor()});
    // Going back to the default is only offered while a sound path is stored.
    if (!settingkeys::readText(_key).isEmpty()) {
        actions.append({tivu::icon(QStringLiteral("restart_alt")), settingstexts::soundReset(),
                        [self] {
                            if (self)
                                self->run(QStringLiteral("reset"));
                        },
                        settingsstyle::kMuted});
    }
    showActionSheet(OverlayHost::of(this), nullptr, actions);
}

void SoundRow::run(const QString &choice)
{
    // Busy is set and shown before the push service call and cleared after it returns.
    _busy = true;
    refresh();
    bool ok = true;
    // Any choice other than pick counts as a reset: of the call sound for a ringtone row, of the
    // message sound otherwise. A reset leaves ok true, so only a failed pick shows the message.
    if (choice == QLatin1String("pick")) {
        ok = PushService::pickMessageSound(_ringtone);
    } else if (_ringtone) {
        PushService::resetCallSound();
    } else {
        PushService::resetMessageSound();
    }
    _busy = false;
    // Refreshing again re-reads the stored path, so a changed sound shows in the subtitle at once.
    refresh();
    if (!ok)
        showSettingsSnack(this, settingstexts::soundPickFailed());
}

QSize SoundRow::sizeHint() const
{
    return layout()->sizeHint();
}

void SoundRow::paintEvent(QPaintEvent *)
{
    if (underMouse() && isEnabled()) {
        QPainter p(this);
        p.fillRect(rect(), settingsstyle::kRowHover);
    }
}

ServerField::ServerField(QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    col->setSpacing(kit::space::xs);
    col->addWidget(styledLabel(settingstexts::serverFieldLabel(), settingsstyle::kRowSubtitle, this));
    auto *row = new QHBoxLayout;
    row->setSpacing(kit::space::s);
    // The field starts from the service's current host. The button and the Enter key both call
    // save.
    _edit = new QLineEdit(tivu().host, this);
    _edit->setPlaceholderText(QStringLiteral("ip:port"));
    _save = new QPushButton(scaffoldstexts::saveAction(), this);
    row->addWidget(_edit, 1);
    row->addWidget(_save);
    col->addLayout(row);
    connect(_save, &QPushButton::clicked, this, &ServerField::save);
    connect(_edit, &QLineEdit::returnPressed, this, &ServerField::save);
}

void ServerField::save()
{
    // The text is trimmed and the service reconnects at once; nothing here checks the form of the
    // text.
    tivu().host = _edit->text().trimmed();
    tivu().connect();
    showSettingsSnack(this, settingstexts::reconnecting());
}

void followProfile(QObject *context, std::function<void()> show)
{
    // show runs once now, then again on each service delta that touches the profile list. Passing
    // context makes Qt drop the connection when context is destroyed.
    show();
    QObject::connect(&tivu(), &TivuService::delta, context, [show](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Profile))
            show();
    });
}

} // namespace tivu
