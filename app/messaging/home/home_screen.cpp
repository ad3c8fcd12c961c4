#include "messaging/home/home_screen.h"

#include "auth/auth.h"
#include "core/app_state.h"
#include "core/push_service.h"
#include "core/service/first_frame.h"
#include "core/service/tivu_service.h"
#include "messaging/chat_list/chat_list_view.h"
#include "messaging/chat_list/home_list_page.h"
#include "messaging/chat_list/home_rows.h"
#include "messaging/home/home_access.h"
#include "messaging/home/home_actions.h"
#include "messaging/home/home_pieces.h"
#include "messaging/home/home_style.h"
#include "messaging/home/home_texts.h"
#include "platform/lifecycle.h"
#include "ui/buttons/floating_button.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/drawer.h"
#include "ui/frame/tab_bar.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/brand_title.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Delay, measured from construction, before the push hook is installed.
constexpr int kPushHookDelayMs = 3000;

// The connection state in the header: teal while connected, orange otherwise.
class ConnectionDot : public QWidget
{
public:
    explicit ConnectionDot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(8, 8);
        setObjectName(QStringLiteral("connectionDot"));
    }
    // Repaints only when the state actually changes.
    void setConnected(bool on)
    {
        if (on == _on)
            return;
        _on = on;
        update();
    }
    // Also read by connectionDotColor, so callers can inspect the state without painting.
    QColor color() const { return _on ? palette::primary : palette::secondary; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color());
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool _on = false;
};

// The strip under the header while the connection is down.
class OfflineBanner : public QWidget
{
public:
    explicit OfflineBanner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("offlineBanner"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kit::space::ml, kit::space::xs, kit::space::ml, kit::space::xs);
        row->setSpacing(kit::space::sm);
        row->addStretch(1);
        auto *spin = new Spinner(14, this);
        spin->setColor(palette::secondary);
        spin->setStroke(2);
        row->addWidget(spin);
        auto *text = styledLabel(hometexts::connecting(), home_style::kBannerText, this);
        row->addWidget(text);
        row->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), home_style::offlineBanner);
    }
};

} // namespace

HomeScreen::HomeScreen(QList<HomeTabEntry> tabs, QList<HomeDrawerEntry> entries, QWidget *parent)
    : Page(parent), _tabs(std::move(tabs))
{
    setObjectName(QStringLiteral("homeScreen"));
    setBackEnabled(false);

    // 1. The lifecycle becomes presence.
    connect(&Lifecycle::instance(), &Lifecycle::stateChanged, this, &HomeScreen::_onLifecycle);

    // Header.
    auto *menu = new IconButton(icon(QStringLiteral("menu")), hometexts::menuButton());
    menu->setSide(44);
    connect(menu, &QAbstractButton::clicked, this, &HomeScreen::openDrawer);
    setLeadingWidget(menu);
    setTitleWidget(_buildTitle());
    for (const HomeHeaderAction &a : homeHeaderActions())
        addAction(icon(a.icon), a.toolTip, [this, act = a.action] {
            if (act)
                act(*this);
        });

    // 2. The tab pages.
    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _banner = new OfflineBanner(body());
    col->addWidget(_banner);
    auto *area = new QWidget(body());
    auto *areaCol = new QVBoxLayout(area);
    areaCol->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(area);
    areaCol->addWidget(_stack);
    col->addWidget(area, 1);
    _tabBar = new TabBar(body());
    col->addWidget(_tabBar);
    // _pages stays index-aligned with _tabs and the stack. Slot 0 holds a real page; the others
    // are nullptr, with an empty QWidget in the stack until _page replaces it.
    for (int i = 0; i < _tabs.size(); ++i) {
        // The other pages are built when first shown: nobody sees them before.
        _pages << (i == 0 ? _makePage(i) : nullptr);
        _stack->addWidget(i == 0 ? _pages[i] : new QWidget);
        _tabBar->addTab(icon(_tabs[i].icon, home_style::iconOnFill), _tabs[i].label);
    }
    // Parented to the area but not added to its layout, so it floats over the stacked pages;
    // _updateFab raises it above them.
    _fab = new FloatingButton(QIcon(), area);
    connect(_fab, &QAbstractButton::clicked, this, [this] {
        // Uses the fab action of whichever tab is current at click time, so one button serves
        // every tab.
        const int i = currentIndex();
        if (i >= 0 && _tabs[i].fab)
            _tabs[i].fab(*this);
    });
    // Tab 0 is selected before currentChanged is connected, so _onTabChanged does not run during
    // construction.
    if (!_tabs.isEmpty())
        _tabBar->setCurrentIndex(0);
    connect(_tabBar, &TabBar::currentChanged, this, &HomeScreen::_onTabChanged);
    _updateFab();
    // The drawer is built when first opened.
    _entries = std::move(entries);

    // A page that watches while hidden is needed only once the connection is
    // open, so at a start it waits for the first frame like the socket (and
    // before it, so it misses nothing); otherwise it is made now.
    for (int i = 1; i < _tabs.size(); ++i)
        if (_tabs[i].buildAtStart)
            first_frame::after(this, [this, i] {
                // Checked again because a tab change may already have built this page before the
                // first frame.
                if (!_pages[i]) {
                    _page(i);
                    _placeInFocusChain(i);
                }
            });

    // 3. The connection; it stays open when this page goes.
    connect(&tivu(), &TivuService::changed, this, &HomeScreen::_scheduleRefresh);
    // At a start, right after the first frame: the socket loads the network
    // module and TLS, which would slow the building of this page.
    first_frame::after(&tivu(), [] { tivu().connect(); });

    // 4. The push hook, a little later, while the page lives.
    QTimer::singleShot(kPushHookDelayMs, this, [this] {
        // Installs the hook only if isInStack still holds when the delay ends. The timer is owned
        // by this page, so it never fires after the page is destroyed.
        if (isInStack())
            pushPlatformHook();
    });
    // An initial refresh makes the dot, banner, names and badges match the service before any
    // change signal arrives.
    _refresh();
}

HomeScreen::~HomeScreen() = default;

QWidget *HomeScreen::_buildTitle()
{
    auto *title = new QWidget;
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(brandTitle(20, title));
    row->addSpacing(kit::space::sm);
    _dot = new ConnectionDot(title);
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    row->addSpacing(kit::space::s);
    // Starts empty; _refresh fills it with the display name and hides it when none is known.
    _name = styledLabel({}, home_style::kHeaderName, title);
    _name->setObjectName(QStringLiteral("headerName"));
    _name->setElide(Qt::ElideRight);
    row->addWidget(_name, 1);
    // Holds brand, dot and name together on the left also while the name is hidden.
    row->addStretch(1);
    return title;
}

QWidget *HomeScreen::_makePage(int index)
{
    const HomeTabEntry &t = _tabs[index];
    // A tab without a page factory gets an empty widget. List pages report their typed filter text
    // back to the screen.
    QWidget *page = t.page ? t.page() : new QWidget;
    if (auto *list = qobject_cast<HomeListPage *>(page))
        connect(list, &HomeListPage::filterEdited, this, &HomeScreen::_setFilter);
    return page;
}

// Returns the page if already built; otherwise builds it and swaps it in at the same stack index.
QWidget *HomeScreen::_page(int index)
{
    if (QWidget *built = _pages[index])
        return built;
    QWidget *page = _pages[index] = _makePage(index);
    // The page takes the place of its stand-in.
    const bool current = _stack->currentIndex() == index;
    QWidget *standIn = _stack->widget(index);
    _stack->insertWidget(index, page);
    _stack->removeWidget(standIn);
    delete standIn;
    if (current)
        _stack->setCurrentIndex(index);
    return page;
}

void HomeScreen::_placeInFocusChain(int index)
{
    // Tab moves through the pages in tab order after the tab bar, whenever each
    // page was built: the page's fields follow the last one of the pages before it.
    const auto pageOf = [this](QWidget *w) {
        for (int i = 0; i < _pages.size(); ++i)
            if (_pages[i] && _pages[i]->isAncestorOf(w))
                return i;
        return -1;
    };
    QWidget *top = window();
    QWidget *after = _tabBar;
    QList<QWidget *> fields;
    // Walks the window's whole focus chain once. It collects this page's tabbable widgets in chain
    // order and tracks the last tabbable widget of any earlier page, starting from the tab bar.
    // For example, building page 2 chains its fields after page 1's last field, or after the tab
    // bar when pages 0 and 1 have none.
    for (QWidget *w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        const int page = pageOf(w);
        if (page == index)
            fields << w;
        else if (page >= 0 && page < index)
            after = w;
    }
    // Each field is linked after the previous one, so the page's fields keep their relative order.
    for (QWidget *w : std::as_const(fields)) {
        QWidget::setTabOrder(after, w);
        after = w;
    }
}

Drawer *HomeScreen::drawer()
{
    if (!_drawer)
        _buildDrawer();
    return _drawer;
}

QString HomeScreen::_drawerNameText() const
{
    // An unset and an empty display name both read as the no-name text; otherwise the name is
    // shown with an @ prefix.
    const QString name = tivu().displayName.value_or(QString());
    return name.isEmpty() ? hometexts::noNameKnown() : QStringLiteral("@") + name;
}

void HomeScreen::_buildDrawer()
{
    _drawer = new Drawer(this);
    _drawer->headerLayout()->addWidget(brandTitle(26, _drawer->header()), 0, Qt::AlignLeft);
    _drawerName = styledLabel({}, home_style::kDrawerName, _drawer->header());
    _drawerName->setObjectName(QStringLiteral("drawerName"));
    _drawerName->setText(_drawerNameText());
    _drawer->headerLayout()->addWidget(_drawerName);
    QList<Drawer::Entry> list;
    for (const HomeDrawerEntry &e : std::as_const(_entries)) {
        if (e.divider) {
            list << Drawer::Entry::line();
            continue;
        }
        Drawer::Entry d;
        d.icon = icon(e.icon, palette::primary);
        d.text = e.label;
        d.closeFirst = e.closeFirst;
        // With a guarded pointer, an entry triggered after the screen is gone does nothing, as
        // does an entry without an action.
        QPointer<HomeScreen> self(this);
        d.action = [self, action = e.action] {
            if (self && action)
                action(*self);
        };
        list << d;
    }
    _drawer->setEntries(list);
}

int HomeScreen::currentIndex() const
{
    return _tabBar->currentIndex();
}

HomeTab HomeScreen::currentTab() const
{
    const int i = currentIndex();
    // With no current tab, Chats is reported as the fallback.
    return i >= 0 ? _tabs[i].id : HomeTab::Chats;
}

int HomeScreen::indexOf(HomeTab tab) const
{
    for (int i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].id == tab)
            return i;
    return -1;
}

void HomeScreen::showTab(HomeTab tab)
{
    const int i = indexOf(tab);
    // A tab the screen does not have is ignored.
    if (i >= 0)
        _tabBar->setCurrentIndex(i);
}

QWidget *HomeScreen::tabPage(HomeTab tab)
{
    const int i = indexOf(tab);
    // Builds the page if needed; nullptr when the screen lacks the tab.
    return i >= 0 ? _page(i) : nullptr;
}

void HomeScreen::_onTabChanged(int index)
{
    // Ignores an index outside the tab list, such as -1 when nothing is selected.
    if (index < 0 || index >= _tabs.size())
        return;
    // Each page starts unfiltered.
    if (!_filter.isEmpty()) {
        _filter.clear();
        _filterC.clear();
    }
    // Every built list page, not only the new one, gets the cleared field text and filter, so a
    // page returned to later is also unfiltered.
    for (QWidget *p : std::as_const(_pages))
        if (auto *list = qobject_cast<HomeListPage *>(p)) {
            list->setFieldText(_filterC);
            list->setFilter(_filter);
        }
    _page(index);
    _stack->setCurrentIndex(index);
    // Pages built later, or that add fields when shown, keep their place in the tab order.
    _placeInFocusChain(index);
    // Without an animated change every selection is an arrival.
    switch (_tabs[index].id) {
    // Arriving on Status reloads statuses; arriving on Calls clears missed calls.
    case HomeTab::Status:
        tivu().loadStatuses();
        break;
    case HomeTab::Calls:
        tivu().clearMissedCalls();
        break;
    default:
        break;
    }
    _updateFab();
}

void HomeScreen::_setFilter(const QString &typed)
{
    // The raw text is kept for the field, while the normalized form is what pages filter by. Only
    // the current list page is refiltered here; a tab change resets all of them.
    _filterC = typed;
    _filter = normalizeFilter(typed);
    const int i = currentIndex();
    if (i >= 0)
        if (auto *list = qobject_cast<HomeListPage *>(_pages[i]))
            list->setFilter(_filter);
}

void HomeScreen::_updateFab()
{
    const int i = currentIndex();
    // The button shows only when the current tab has both an icon and an action.
    const bool has = i >= 0 && !_tabs[i].fabIcon.isEmpty() && _tabs[i].fab;
    if (has) {
        _fab->setIcon(icon(_tabs[i].fabIcon, home_style::iconOnFill));
        _fab->setToolTip(_tabs[i].fabTip);
        _fab->setAccessibleName(_tabs[i].fabTip);
        _fab->raise();
    }
    _fab->setVisible(has);
    // The current list gets bottom room equal to the button's, or none when it is hidden, so the
    // button does not cover its last rows.
    if (auto *list = i >= 0 ? qobject_cast<HomeListPage *>(_pages[i]) : nullptr)
        list->list()->setBottomRoom(has ? _fab->room() : 0);
}

void HomeScreen::_scheduleRefresh()
{
    // Many changed signals in one event-loop turn lead to a single queued _refresh.
    if (_refreshPending)
        return;
    _refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _refreshPending = false;
            _refresh();
        },
        Qt::QueuedConnection);
}

void HomeScreen::_refresh()
{
    const TivuService &s = tivu();
    // The dot and the banner both follow the service's connected flag.
    static_cast<ConnectionDot *>(_dot)->setConnected(s.connected);
    // Only real changes: showing a widget polishes and lays it out at once,
    // which is wasted before the screen is on the navigator.
    if (_banner->isVisibleTo(body()) == s.connected)
        _banner->setVisible(!s.connected);
    // A display name x shows "@x" and makes the label visible; an unset or empty name clears the
    // label and hides it.
    const QString name = s.displayName.value_or(QString());
    _name->setText(name.isEmpty() ? QString() : QStringLiteral("@") + name);
    if (_name->isVisibleTo(_name->parentWidget()) == name.isEmpty())
        _name->setVisible(!name.isEmpty());
    if (_drawerName)
        _drawerName->setText(_drawerNameText());
    // A tab without a badge function shows 0.
    for (int i = 0; i < _tabs.size(); ++i)
        _tabBar->setBadge(i, _tabs[i].badge ? _tabs[i].badge() : 0);
}

QColor HomeScreen::connectionDotColor() const
{
    return static_cast<ConnectionDot *>(_dot)->color();
}

QString HomeScreen::headerName() const
{
    // Reports the name only while the label is visible.
    return _name->isVisibleTo(_name->parentWidget()) ? _name->text() : QString();
}

bool HomeScreen::isOfflineBannerShown() const
{
    return _banner->isVisibleTo(body());
}

QString HomeScreen::drawerName() const
{
    // Before the drawer exists, computes the same text directly.
    return _drawerName ? _drawerName->text() : _drawerNameText();
}

void HomeScreen::openDrawer()
{
    drawer()->open();
}

void HomeScreen::_onLifecycle(const QString &state)
{
    // Only the resumed state counts as foreground. Every lifecycle change is sent to the service
    // as presence.
    appInForeground = state == Lifecycle::resumed;
    tivu().sendPresence(appInForeground);
}

void HomeScreen::signOut()
{
    authSignOut(this);
}

QWidget *homeWidget(HomeScreen &home)
{
    return &home;
}

void homeSignOut(HomeScreen &home)
{
    home.signOut();
}

void homeShowTab(HomeScreen &home, HomeTab tab)
{
    home.showTab(tab);
}

} // namespace tivu
