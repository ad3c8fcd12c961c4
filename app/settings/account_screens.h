#pragma once
// The account pages of the settings, the desktop-link page, the updates page
// and the account dialogs.
class QWidget;

namespace tivu
{

class Page;

Page *makeAccountCenterScreen();
Page *makeDevicesScreen();
Page *makeSubscriptionScreen();
Page *makeAccountScreen();
// The address of the configured server for the web interface, with a copy button.
Page *makeDesktopLinkScreen();
Page *makeUpdatesScreen();

// The display name: "Kaydet" sends a non-blank name and closes.
void showEditNameDialog(QWidget *from);
// The password: local checks, then the account request; the outcome as a bar.
void showChangePasswordDialog(QWidget *from);
// The deletion: only a successful one signs out (and forgets the account on
// this device); any failure says why and keeps the session.
void showDeleteAccountDialog(QWidget *from);

} // namespace tivu
