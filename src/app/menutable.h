#pragma once
#include <QString>
#include <vector>

namespace hb {

// The main menu in one table: the main window builds its menu and toolbar
// from it, the login applies rights strings against it and the rights editor
// builds its tree from it. Position 1 of a rights string is the root of the
// rights tree; each entry states its own position: 2 ... 44 in menu order for
// the first commands, then 45 ... for commands added later wherever their menu
// puts them, so that no stored rights string changes its meaning.
struct MenuEntry {
    QString item;    // object name of the menu action (N1 ... N43, A1)
    QString caption; // "-" for a separator
    bool topLevel;   // a menu of the menu bar
    int position;    // position in the rights string, counted from 1
};

struct ToolbarEntry {
    QString button;  // SpeedButtonN
    QString caption;
    QString item;    // the menu item whose command it runs and whose rights it follows; empty: exit
    const char* icon; // name of the style's standard picture (QStyle::StandardPixmap), e.g. "SP_DirHomeIcon"
};

const std::vector<MenuEntry>& menuTable();
const std::vector<ToolbarEntry>& toolbarTable();

// Index in menuTable() of an item name, -1 when unknown.
int menuIndex(const QString& item);

// Number of nodes of the rights tree (root + menu entries).
int rightsNodeCount();

// The root node of the rights tree.
QString rightsRootCaption();

// Own visibility of every menu entry (in table order) under a rights string:
// character p decides about position p, "1" grants, anything else and any
// position past the end hides. Character 1 is never read.
std::vector<bool> menuVisibility(const QString& rights);

// Visibility of every toolbar button (in table order) given the menu's own
// visibility: a button hides when the item it follows is hidden; exit always
// shows.
std::vector<bool> toolbarVisibility(const std::vector<bool>& menuVisible);

} // namespace hb
